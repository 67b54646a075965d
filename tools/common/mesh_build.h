// A mesh builder for the data tools: swept tubes, ellipsoids, boxes and a
// knobby tyre, appended to one part at a time and turned into QM parts.
// Counter-clockwise seen from outside, y up, feet.
#pragma once
#include <cstdint>
#include <vector>

struct Model;

struct MeshVertex {
    float p[3], n[3], uv[2];
    int32_t bone[2];  // two bones blended by w (1 = all bone[0]); -1 unskinned
    float w;
};

struct MeshPart {
    float colour[4];
    float shininess;
    std::vector<MeshVertex> v;
    std::vector<int32_t> f;
    int32_t bone[2];  // the bones of what is added next, and the blend
    float w;
    float uv_box[4];  // u0, v0, u1, v1: the texture region of what is added next
};

void mesh_part_init(MeshPart *m, float r, float g, float b, float shininess);
// How a tube passes from bone[0] to bone[1]: bone[0]'s weight is 1 from a
// to the fraction `knee` of the way, then falls in a straight line to `end`
// at b. Rings at a, the knee and b carry it exactly: more in between would
// lie on the same surface.
struct TubeBlend {
    float knee, end;
};
// A tube from a (radius ra) to b (radius rb), seg sides, closed ends; the
// texture region wraps once around. blend: when not null, bone[0]'s weight
// along it, else m->w throughout.
void mesh_tube(MeshPart *m, const float a[3], const float b[3], float ra, float rb, int seg,
               const TubeBlend *blend = nullptr);
// An ellipsoid at c with radii r, seg around and seg/2 from pole to pole.
void mesh_ellipsoid(MeshPart *m, const float c[3], const float r[3], int seg);
// A box at c of half sides h, turned by angle about x.
void mesh_box(MeshPart *m, const float c[3], const float h[3], float angle);
// A flat quad a, b, c, d (counter-clockwise seen from the front), UV 0..1.
void mesh_quad(MeshPart *m, const float a[3], const float b[3], const float c[3], const float d[3]);
// A tyre about the x axis through c: tube radius r on a circle of radius
// big, with knobs of height k, seg around and around sides to its tube.
void mesh_tyre(MeshPart *m, const float c[3], float big, float r, float k, float width, int seg, int around = 12);
// A flat disc about the x axis through c, radius r, seg sides, seen from
// both faces; the texture region holds the disc's square (for a picture
// with holes, such as spokes carried by alpha).
void mesh_disc(MeshPart *m, const float c[3], float r, int seg);
// The parts as one model named name (bone_count 0 for a rigid one).
Model *mesh_model(const char *name, const std::vector<MeshPart> &parts, int32_t bone_count);
