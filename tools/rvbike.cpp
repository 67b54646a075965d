// rvbike: the bikes and riders of the starter data, made in code.
//
//   rvbike OUTDIR
//
// Two sets of bike parts, one per engine type (a four-stroke's pipe, a
// two-stroke's expansion chamber), each part in its physics body's own
// frame; every art prefix of the bike table names them through LINK files
// and has its own painted texture. The wheels with knobby tyres, hubs and
// spokes; the skinned rider figure (nine bones), its first-person variant,
// the helmeted head, the number plates; the riding gear and helmet
// textures with their alternatives. Deterministic: no clock, no random
// numbers, PNGs without time stamps.
#include "files/files.h"
#include "gfx/model.h"
#include "riders/bike_models.h"
#include "tools/common/course.h"
#include "tools/common/course_pictures.h"
#include "tools/common/mesh_build.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static const char *g_out;

// path becomes path.gz (no name or time stamp in the header: the same bytes
// every build), which the file layer opens under the plain name.
static int gzip_file(const char *path)
{
    FILE *in = fopen(path, "rb");
    if (!in)
        return 0;
    std::vector<char> data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(in);
    const std::string out = std::string(path) + ".gz";
    gzFile g = gzopen(out.c_str(), "wb9");
    int ok = g && gzwrite(g, data.data(), unsigned(data.size())) == int(data.size());
    ok &= g && gzclose(g) == Z_OK;
    return ok && remove(path) == 0;
}

static int write_model(const char *file, Model *m, const char *skeleton)
{
    char path[1024];
    course_path(path, sizeof path, g_out, file);
    FILE *f = fopen(path, "wb");
    if (!f || !m)
        return 0;
    fclose(f);
    int ok = 0;
    if (Stream *s = stream_open_replace(path)) {
        if (model_write_qm(m, s, skeleton))
            ok = stream_commit_replace(s);
        else
            stream_abandon_replace(s);
    }
    model_free(m);
    ok = ok && gzip_file(path);
    if (!ok)
        fprintf(stderr, "rvbike: could not write '%s'\n", path);
    return ok;
}

static int write_text(const char *file, const char *text)
{
    char path[1024];
    course_path(path, sizeof path, g_out, file);
    FILE *f = fopen(path, "wb");
    int ok = f && fputs(text, f) >= 0;
    ok &= f && fclose(f) == 0;
    return ok;
}

static int write_picture(const char *file, const Picture &p)
{
    char path[1024];
    course_path(path, sizeof path, g_out, file);
    return course_write_png(path, p.pixels.data(), p.width, p.height, p.channels);
}

// ---------------------------------------------------------------- texture regions

// The bike texture's four quarters: main plastic, second plastic, seat and
// rubber, metal.
static constexpr float UV_MAIN[4] = {0, 0, 0.5f, 0.5f}, UV_SECOND[4] = {0.5f, 0, 1, 0.5f};
static constexpr float UV_DARK[4] = {0, 0.5f, 0.5f, 1}, UV_METAL[4] = {0.5f, 0.5f, 1, 1};

static void region(MeshPart *m, const float *uv) { memcpy(m->uv_box, uv, sizeof m->uv_box); }

// Bike-space point p in the frame of a body at rest position o.
static void at(float *out, const float *o, float x, float y, float z) { out[0] = x - o[0], out[1] = y - o[1], out[2] = z - o[2]; }

// Set while the far forms of the bike parts are made: 1 from BIKE_FAR_LOD's
// distance, where a frame tube is a few pixels across, tubes have at most
// six sides (the thin ones four) and the tank and shrouds eight; 2 from
// BIKE_FARTHER_LOD's, where a tube is a pixel or two, four sides (three for
// the thin ones) and six, and each part's pieces drawn as one in the first
// piece's material, the chrome too: a reflection a pixel wide is not seen.
static int g_far_form;
static constexpr int BIKE_FAR_LOD = 5;      // 2^5 = 32 ft
static constexpr int BIKE_FARTHER_LOD = 6;  // 2^6 = 64 ft

static constexpr float THIN = 0.1f;  // ft: a tube thinner is a few pixels across in the far form, one in the farther

static void tube(MeshPart *m, const float *o, float ax, float ay, float az, float bx, float by, float bz, float ra, float rb,
                 int seg = 8)
{
    const int thin = ra < THIN && rb < THIN;
    const int most = g_far_form > 1 ? (thin ? 3 : 4) : thin ? 4 : 6;
    if (g_far_form && seg > most)
        seg = most;
    float a[3], b[3];
    at(a, o, ax, ay, az);
    at(b, o, bx, by, bz);
    mesh_tube(m, a, b, ra, rb, seg);
}

static void blob(MeshPart *m, const float *o, float x, float y, float z, float rx, float ry, float rz, int seg = 12)
{
    const int most = g_far_form > 1 ? 6 : 8;
    if (g_far_form && seg > most)
        seg = most;
    float c[3];
    at(c, o, x, y, z);
    const float r[3] = {rx, ry, rz};
    mesh_ellipsoid(m, c, r, seg);
}

static void block(MeshPart *m, const float *o, float x, float y, float z, float hx, float hy, float hz, float angle = 0)
{
    float c[3];
    at(c, o, x, y, z);
    const float h[3] = {hx, hy, hz};
    mesh_box(m, c, h, angle);
}

// b's triangles after a's, in a's material.
static void mesh_append(MeshPart *a, const MeshPart &b)
{
    const int32_t base = int32_t(a->v.size());
    a->v.insert(a->v.end(), b.v.begin(), b.v.end());
    for (const int32_t i : b.f)
        a->f.push_back(base + i);
}

// The parts as a model, each run of neighbours in one material drawn as one
// part (the same triangles in the same order: one draw where there were
// several). With `as_one` every part joins the first, in its material, a
// reflective one drawn lit.
static Model *parts_model(const char *name, std::vector<MeshPart> parts, int32_t bone_count, int as_one = 0)
{
    std::vector<MeshPart> joined;
    for (MeshPart &p : parts) {
        if (as_one && p.shininess == MODEL_SHININESS_REFLECTIVE)
            p.shininess = 60;
        if (!joined.empty()) {
            MeshPart &last = joined.back();
            const int lit = p.shininess >= 0 && last.shininess >= 0;
            const int same = !memcmp(p.colour, last.colour, sizeof p.colour) && p.shininess == last.shininess;
            if (lit && (same || as_one)) {
                mesh_append(&last, p);
                continue;
            }
        }
        joined.push_back(p);
    }
    return mesh_model(name, joined, bone_count);
}

// ---------------------------------------------------------------- bike parts

static Model *make_frame(const BikeModel &b, int two_stroke)
{
    const float *o = b.frame_pos;
    std::vector<MeshPart> parts(4);
    MeshPart &main = parts[0], &second = parts[1], &dark = parts[2], &metal = parts[3];
    mesh_part_init(&main, 1, 1, 1, 40);
    region(&main, UV_MAIN);
    mesh_part_init(&second, 1, 1, 1, 40);
    region(&second, UV_SECOND);
    mesh_part_init(&dark, 1, 1, 1, 8);
    region(&dark, UV_DARK);
    mesh_part_init(&metal, 1, 1, 1, 60);
    region(&metal, UV_METAL);
    // Tank and radiator shrouds in the main colour.
    blob(&main, o, 0, 3.28f, 3.05f, 0.42f, 0.3f, 0.72f);
    for (float s : {-1.0f, 1.0f})
        block(&main, o, s * 0.4f, 2.85f, 2.75f, 0.05f, 0.38f, 0.45f, -0.5f);
    // Side panels and the rear fender.
    for (float s : {-1.0f, 1.0f})
        block(&second, o, s * 0.36f, 3.05f, 4.85f, 0.04f, 0.32f, 0.62f, 0.25f);
    block(&second, o, 0, 3.55f, 6.15f, 0.26f, 0.03f, 0.95f, -0.28f);
    // The seat from the tank to the fender.
    block(&dark, o, 0, 3.5f, 4.6f, 0.27f, 0.1f, 1.15f, -0.06f);
    // Frame rails, engine and pipe.
    for (float s : {-1.0f, 1.0f}) {
        tube(&metal, o, s * 0.12f, 2.95f, 2.3f, s * 0.3f, 3.1f, 4.3f, 0.07f, 0.07f, 6);
        tube(&metal, o, s * 0.3f, 3.1f, 4.3f, s * 0.35f, 1.6f, 4.2f, 0.07f, 0.07f, 6);
        tube(&metal, o, s * 0.1f, 2.8f, 2.3f, s * 0.25f, 1.25f, 3.1f, 0.07f, 0.07f, 6);
        tube(&metal, o, s * 0.25f, 1.25f, 3.1f, s * 0.35f, 1.6f, 4.2f, 0.07f, 0.07f, 6);
        tube(&metal, o, s * 0.28f, 3.1f, 4.6f, s * 0.22f, 3.45f, 6.2f, 0.05f, 0.05f, 6);
    }
    block(&metal, o, 0, 1.85f, 3.65f, 0.3f, 0.42f, 0.5f);
    tube(&metal, o, 0, 2.1f, 3.4f, 0, 2.75f, 3.2f, 0.24f, 0.2f, 10);
    MeshPart pipe;
    mesh_part_init(&pipe, 0.75f, 0.75f, 0.78f, MODEL_SHININESS_REFLECTIVE);
    region(&pipe, UV_METAL);
    if (two_stroke) {
        // The expansion chamber's belly under the engine, then the silencer.
        tube(&pipe, o, 0.15f, 2.3f, 3.0f, 0.1f, 1.7f, 2.9f, 0.1f, 0.2f);
        tube(&pipe, o, 0.1f, 1.7f, 2.9f, 0.25f, 1.5f, 3.7f, 0.2f, 0.22f);
        tube(&pipe, o, 0.25f, 1.5f, 3.7f, 0.4f, 2.6f, 4.6f, 0.22f, 0.06f);
        tube(&pipe, o, 0.4f, 2.6f, 4.6f, 0.42f, 3.05f, 5.9f, 0.13f, 0.13f);
    } else {
        tube(&pipe, o, 0.12f, 2.5f, 3.0f, 0.3f, 2.2f, 2.8f, 0.08f, 0.08f);
        tube(&pipe, o, 0.3f, 2.2f, 2.8f, 0.42f, 2.55f, 4.2f, 0.08f, 0.08f);
        tube(&pipe, o, 0.42f, 2.55f, 4.2f, 0.45f, 3.1f, 5.0f, 0.08f, 0.08f);
        tube(&pipe, o, 0.45f, 3.1f, 5.0f, 0.45f, 3.35f, 6.1f, 0.16f, 0.14f);
    }
    // The parts up to the first reflective one are drawn lit: chrome last.
    parts.push_back(pipe);
    return parts_model("frame", parts, 0, g_far_form > 1);
}

static Model *make_fork_upper(const BikeModel &b)
{
    const float *o = b.steering_head;
    std::vector<MeshPart> parts(3);
    mesh_part_init(&parts[0], 1, 1, 1, 60);
    region(&parts[0], UV_METAL);
    mesh_part_init(&parts[1], 1, 1, 1, 8);
    region(&parts[1], UV_DARK);
    mesh_part_init(&parts[2], 1, 1, 1, 40);
    region(&parts[2], UV_SECOND);
    const float hx = b.fork_leg_spacing / 2;
    // Triple clamps and stanchions along the steering axis.
    const float d[3] = {b.fork_lower_pos[0] - o[0], b.fork_lower_pos[1] - o[1], b.fork_lower_pos[2] - o[2]};
    block(&parts[0], o, 0, 3.02f, 2.2f, hx + 0.1f, 0.06f, 0.14f);
    block(&parts[0], o, 0, 2.7f, 2.06f, hx + 0.1f, 0.07f, 0.16f);
    for (float s : {-1.0f, 1.0f})
        tube(&parts[0], o, s * hx, 3.1f, 2.24f, s * hx, o[1] + 1.05f * d[1], o[2] + 1.05f * d[2], 0.09f, 0.09f);
    // Bar risers and the handlebar out to the grips (black grips at the ends).
    const float *gl = b.grip_points[0];
    const float gy = o[1] + gl[1], gz = o[2] + gl[2];
    tube(&parts[0], o, -0.2f, 3.05f, 2.25f, -0.25f, gy - 0.05f, gz - 0.1f, 0.05f, 0.05f, 6);
    tube(&parts[0], o, 0.2f, 3.05f, 2.25f, 0.25f, gy - 0.05f, gz - 0.1f, 0.05f, 0.05f, 6);
    tube(&parts[0], o, -0.8f, gy, gz, 0.8f, gy, gz, 0.05f, 0.05f, 6);
    tube(&parts[0], o, -0.25f, gy - 0.05f, gz - 0.1f, -0.8f, gy, gz, 0.05f, 0.05f, 6);
    tube(&parts[0], o, 0.25f, gy - 0.05f, gz - 0.1f, 0.8f, gy, gz, 0.05f, 0.05f, 6);
    for (float s : {-1.0f, 1.0f})
        tube(&parts[1], o, s * 0.8f, gy, gz, s * 1.25f, gy, gz, 0.07f, 0.07f, 6);
    // The front fender above the tyre, and the number board the front
    // plate's digits sit on: just behind the plate, leaning back with it.
    block(&parts[2], o, 0, 2.45f, 1.05f, 0.25f, 0.03f, 0.75f, 0.12f);
    block(&parts[2], o, 0, 2.712f, 1.894f, 0.34f, 0.27f, 0.025f, 0.4636f);
    return parts_model("fork_upper", parts, 0, g_far_form > 1);
}

static Model *make_fork_lower(const BikeModel &b)
{
    const float *o = b.fork_lower_pos, *axle = b.front_axle;
    std::vector<MeshPart> parts(1);
    mesh_part_init(&parts[0], 0.25f, 0.25f, 0.28f, 60);
    region(&parts[0], UV_METAL);
    const float hx = b.fork_leg_spacing / 2;
    float u[3] = {b.steering_head[0] - o[0], b.steering_head[1] - o[1], b.steering_head[2] - o[2]};
    const float l = sqrtf(u[1] * u[1] + u[2] * u[2]);
    u[1] /= l, u[2] /= l;
    for (float s : {-1.0f, 1.0f}) {
        tube(&parts[0], o, s * hx, axle[1] - 0.1f, axle[2] + 0.05f, s * hx, axle[1] + 1.5f * u[1],
             axle[2] + 1.5f * u[2], 0.13f, 0.12f);
        block(&parts[0], o, s * hx, axle[1], axle[2], 0.08f, 0.12f, 0.12f);
    }
    return parts_model("fork_lower", parts, 0, g_far_form > 1);
}

static Model *make_swingarm(const BikeModel &b)
{
    const float *o = b.swingarm_pos, *p = b.swingarm_pivot, *a = b.rear_axle;
    std::vector<MeshPart> parts(2);
    mesh_part_init(&parts[0], 1, 1, 1, 60);
    region(&parts[0], UV_METAL);
    mesh_part_init(&parts[1], 1, 1, 1, 8);
    region(&parts[1], UV_DARK);
    const float hx = b.frame_box[0] / 2;
    for (float s : {-1.0f, 1.0f})
        tube(&parts[0], o, s * hx * 0.8f, p[1], p[2], s * hx, a[1], a[2] + 0.15f, 0.11f, 0.08f, 6);
    tube(&parts[0], o, -hx * 0.8f, p[1], p[2], hx * 0.8f, p[1], p[2], 0.09f, 0.09f, 6);
    // Chain guide and the shock's lower end.
    block(&parts[1], o, -hx - 0.05f, (p[1] + a[1]) / 2, (p[2] + a[2]) / 2, 0.03f, 0.12f, 0.6f,
          atanf((p[1] - a[1]) / (a[2] - p[2])));
    tube(&parts[0], o, 0, 1.5f, 4.5f, 0, 3.05f, 4.1f, 0.09f, 0.12f, 8);
    return parts_model("swingarm", parts, 0, g_far_form > 1);
}

// The two plates: one quad each side of the rear (side plates) or on the
// front of the fork (front plate), mapped 0..1 onto the number texture.
static Model *make_side_plates(const BikeModel &b)
{
    const float *o = b.frame_pos;
    std::vector<MeshPart> parts(1);
    mesh_part_init(&parts[0], 1, 1, 1, 20);
    float p[4][3];
    for (float s : {-1.0f, 1.0f}) {
        const float x = s * 0.41f, z0 = s < 0 ? 4.45f : 5.35f, z1 = s < 0 ? 5.35f : 4.45f;
        at(p[0], o, x, 2.8f, z0);
        at(p[1], o, x, 2.8f, z1);
        at(p[2], o, x, 3.35f, z1 + 0.12f);
        at(p[3], o, x, 3.35f, z0 + 0.12f);
        mesh_quad(&parts[0], p[0], p[1], p[2], p[3]);
    }
    return parts_model("side_plates", parts, 0);
}

static Model *make_front_plate(const BikeModel &b)
{
    const float *o = b.steering_head;
    std::vector<MeshPart> parts(1);
    mesh_part_init(&parts[0], 1, 1, 1, 20);
    float p[4][3];
    // A small panel on the front of the fork legs, its top edge under the
    // top clamp, leaning back about as far as the fork (1 in 2): from the
    // saddle the rider sees no more than its top edge, low beside the bars.
    at(p[0], o, -0.32f, 2.5f, 1.755f);
    at(p[1], o, 0.32f, 2.5f, 1.755f);
    at(p[2], o, 0.32f, 2.95f, 1.98f);
    at(p[3], o, -0.32f, 2.95f, 1.98f);
    mesh_quad(&parts[0], p[1], p[0], p[3], p[2]);  // faces forward (-z)
    return parts_model("front_plate", parts, 0);
}

// A wheel about the x axis through the origin: knobby tyre, hub, and the
// rim and spokes painted on a disc each side (the wheel texture's spoke
// quarter, open between the spokes by its alpha). The far form (far 1),
// from WHEEL_FAR_LOD's distance, keeps the tyre's outline and the discs;
// the farther one (far 2, from BIKE_FARTHER_LOD's) draws them as one part.
static constexpr int WHEEL_FAR_LOD = 5;  // 2^5 = 32 ft

static Model *make_wheel(float rim, float tyre, int far)
{
    std::vector<MeshPart> parts(far ? 2 : 3);
    const float c[3] = {0, 0, 0};
    mesh_part_init(&parts[0], 1, 1, 1, 4);
    parts[0].uv_box[0] = 0, parts[0].uv_box[1] = 0, parts[0].uv_box[2] = 0.5f, parts[0].uv_box[3] = 1;
    mesh_tyre(&parts[0], c, rim, tyre * 0.85f, tyre * 0.15f, 0.3f, far ? 12 : 24, far > 1 ? 3 : far ? 4 : 6);
    mesh_part_init(&parts[1], 1, 1, 1, 80);
    parts[1].uv_box[0] = 0.5f, parts[1].uv_box[1] = 0.5f, parts[1].uv_box[2] = 1, parts[1].uv_box[3] = 1;
    for (float side : {-0.1f, 0.1f}) {
        const float at[3] = {side, 0, 0};
        mesh_disc(&parts[1], at, rim - tyre * 0.6f, far > 1 ? 8 : far ? 10 : 16);
    }
    if (!far) {
        mesh_part_init(&parts[2], 1, 1, 1, 80);
        parts[2].uv_box[0] = 0.5f, parts[2].uv_box[1] = 0, parts[2].uv_box[2] = 1, parts[2].uv_box[3] = 0.5f;
        const float hub_a[3] = {-0.22f, 0, 0}, hub_b[3] = {0.22f, 0, 0};
        mesh_tube(&parts[2], hub_a, hub_b, 0.2f, 0.2f, 8);
    }
    return parts_model("wheel", parts, 0, far > 1);
}

// ---------------------------------------------------------------- paint

struct Brand {
    const char *prefix;
    float main[3], second[3], metal[3];
};

// Each prefix's colours by its maker: the plastics, the second plastics and the frame.
static const Brand *brand_of(const char *prefix)
{
    static const Brand BRANDS[] = {
        {"cr", {0.85f, 0.06f, 0.05f}, {0.95f, 0.95f, 0.95f}, {0.75f, 0.75f, 0.78f}},
        {"kx", {0.35f, 0.85f, 0.08f}, {0.35f, 0.85f, 0.08f}, {0.12f, 0.12f, 0.12f}},
        {"rm", {1.0f, 0.86f, 0.05f}, {1.0f, 0.86f, 0.05f}, {0.2f, 0.3f, 0.7f}},
        {"yz", {0.1f, 0.25f, 0.85f}, {0.95f, 0.95f, 0.95f}, {0.2f, 0.3f, 0.8f}},
        {"sx", {1.0f, 0.45f, 0.0f}, {0.95f, 0.95f, 0.95f}, {0.95f, 0.4f, 0.05f}},
    };
    for (const Brand &b : BRANDS)
        if (strstr(prefix, b.prefix))
            return &b;
    return &BRANDS[0];
}

static void paint_bike(Picture *p, const float *main, const float *second, const float *metal, int number)
{
    pic_init(p, 256, 256, 3);
    pic_rect(p, 0, 0, 128, 128, main[0], main[1], main[2], 1);
    // Graphics: a white and a dark swoosh across the main plastic.
    for (int i = 0; i < 3; i++) {
        const float y = 20.0f + 38 * float(i);
        pic_rect(p, 0, y, 128, y + 9, 1, 1, 1, 0.85f);
        pic_rect(p, 0, y + 12, 128, y + 16, 0.1f, 0.1f, 0.1f, 0.7f);
    }
    pic_rect(p, 128, 0, 256, 128, second[0], second[1], second[2], 1);
    pic_rect(p, 128, 90, 256, 128, main[0], main[1], main[2], 1);
    pic_rect(p, 0, 128, 128, 256, 0.08f, 0.08f, 0.09f, 1);
    for (int i = 0; i < 16; i++)
        pic_rect(p, 0, 128 + 8.0f * float(i), 128, 130 + 8.0f * float(i), 0.16f, 0.16f, 0.17f, 1);
    pic_rect(p, 128, 128, 256, 256, metal[0], metal[1], metal[2], 1);
    for (int i = 0; i < 8; i++)
        pic_rect(p, 128, 128 + 16.0f * float(i), 256, 131 + 16.0f * float(i), 1, 1, 1, 0.12f + 0.01f * float(number % 3));
}

// A height picture turned into a normal map (RGB = normal) and a specular
// map (grey): the stripes raised, the plastics shiny, the seat dull.
static void paint_maps(const Picture &colour, Picture *normal, Picture *spec)
{
    pic_init(normal, colour.width, colour.height, 3);
    pic_init(spec, colour.width, colour.height, 3);
    auto height = [&](int x, int y) {
        x = (x + colour.width) % colour.width, y = (y + colour.height) % colour.height;
        const uint8_t *c = &colour.pixels[size_t(3 * (y * colour.width + x))];
        return (c[0] + c[1] + c[2]) / (3 * 255.0f);
    };
    for (int y = 0; y < colour.height; y++)
        for (int x = 0; x < colour.width; x++) {
            const float dx = height(x + 1, y) - height(x - 1, y), dy = height(x, y + 1) - height(x, y - 1);
            float n[3] = {-dx * 2, -dy * 2, 1};
            const float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            uint8_t *o = &normal->pixels[size_t(3 * (y * colour.width + x))];
            for (int i = 0; i < 3; i++)
                o[i] = uint8_t(127.5f + 127 * n[i] / l);
            const float s = y >= colour.height / 2 && x < colour.width / 2 ? 0.1f : 0.8f;
            uint8_t *q = &spec->pixels[size_t(3 * (y * colour.width + x))];
            q[0] = q[1] = q[2] = uint8_t(255 * s);
        }
}

static int write_bike_texture(const char *name, const Brand *b, const float *main, int n, int maps)
{
    Picture p, nm, sp;
    paint_bike(&p, main, b->second, b->metal, n);
    int ok = write_picture(name, p);
    if (maps) {
        std::string base(name, strlen(name) - 4);
        paint_maps(p, &nm, &sp);
        ok &= write_picture((base + "_norm.png").c_str(), nm);
        ok &= write_picture((base + "_spec.png").c_str(), sp);
    }
    return ok;
}

// The wheel texture: the tyre (left half), the hub in the rim colour (top
// right) and the spoke disc (bottom right): the rim band in its colour,
// 24 chrome spokes laced from the hub to the rim, the hub flange, and
// nothing (alpha 0, dark) between the spokes and outside the rim.
static void paint_wheels(Picture *p, const float *rim)
{
    pic_init(p, 128, 128, 4);
    pic_rect(p, 0, 0, 64, 128, 0.1f, 0.1f, 0.1f, 1);
    for (int i = 0; i < 8; i++)
        pic_rect(p, 4, 16.0f * float(i), 60, 16.0f * float(i) + 8, 0.2f, 0.2f, 0.2f, 1);
    pic_rect(p, 64, 0, 128, 64, rim[0], rim[1], rim[2], 1);
    constexpr float TWO_PI = 6.2831853f, HUB = 0.18f, RIM = 0.86f, SPOKE = 0.035f;
    for (int y = 64; y < 128; y++)
        for (int x = 64; x < 128; x++) {
            const float u = (float(x - 64) + 0.5f) / 32 - 1, v = (float(y - 64) + 0.5f) / 32 - 1;
            const float r = sqrtf(u * u + v * v);
            float colour[4] = {0.15f, 0.15f, 0.15f, 0};
            if (r <= 1 && r >= RIM)
                colour[0] = rim[0], colour[1] = rim[1], colour[2] = rim[2], colour[3] = 1;
            else if (r <= HUB)
                colour[0] = colour[1] = 0.7f, colour[2] = 0.72f, colour[3] = 1;
            else if (r < RIM)
                for (int i = 0; i < 24 && colour[3] == 0; i++) {
                    // A spoke leaves the flange at a tangent and meets the rim.
                    const float a = TWO_PI * float(i) / 24, lean = i % 2 ? 0.5f : -0.5f;
                    const float hx = HUB * cosf(a + lean), hy = HUB * sinf(a + lean);
                    const float ex = RIM * cosf(a), ey = RIM * sinf(a);
                    const float dx = ex - hx, dy = ey - hy, len2 = dx * dx + dy * dy;
                    float t = ((u - hx) * dx + (v - hy) * dy) / len2;
                    t = t < 0 ? 0 : t > 1 ? 1 : t;
                    const float px = hx + t * dx - u, py = hy + t * dy - v;
                    if (px * px + py * py <= SPOKE * SPOKE)
                        colour[0] = colour[1] = 0.85f, colour[2] = 0.88f, colour[3] = 1;
                }
            uint8_t *out = &p->pixels[size_t(y * 128 + x) * 4];
            for (int k = 0; k < 4; k++)
                out[k] = uint8_t(colour[k] * 255 + 0.5f);
        }
}

// ---------------------------------------------------------------- the rider

// The rest pose: T-pose facing -z, bone centres from the bike table.
enum { B_LFORE, B_RFORE, B_LUPPER, B_RUPPER, B_LSHIN, B_RSHIN, B_LTHIGH, B_RTHIGH, B_PELVIS };

// Regions of the riding gear texture: jersey, pants, boots, gloves.
static constexpr float UV_JERSEY[4] = {0, 0, 0.5f, 0.5f}, UV_PANTS[4] = {0.5f, 0, 1, 0.5f};
static constexpr float UV_BOOTS[4] = {0, 0.5f, 0.5f, 1}, UV_GLOVES[4] = {0.5f, 0.5f, 1, 1};

// Near the joint (the last fifth of a segment ending at its child's
// centre) the weight passes to the next bone, half of it at the centre.
static constexpr TubeBlend BLEND_END = {0.8f, 0.5f};

// Eight sides around a limb: seen from the chase camera a few yards off,
// more only add triangles forty bikes pay for. The far figure, from
// FIGURE_FAR_LOD's distance where a limb is a few pixels across, has five
// and rounder parts of six.
static constexpr int LIMB_SIDES = 8, LIMB_SIDES_FAR = 5, ROUND_SIDES_FAR = 6;
static constexpr int FIGURE_FAR_LOD = 5;  // 2^5 = 32 ft
// From BIKE_FARTHER_LOD's distance, where a limb is a pixel or three: four,
// and four round a glove or a boot.
static constexpr int LIMB_SIDES_FARTHER = 4, ROUND_SIDES_FARTHER = 4;

static void limb(MeshPart *m, int bone, int next, const float *a, const float *b, float ra, float rb, const float *uv,
                 int sides = LIMB_SIDES)
{
    m->bone[0] = bone, m->bone[1] = next;
    region(m, uv);
    mesh_tube(m, a, b, ra, rb, sides, next >= 0 ? &BLEND_END : nullptr);
    m->bone[1] = -1;
}

static void add_ball(MeshPart *m, int bone, float x, float y, float z, float rx, float ry, float rz, const float *uv,
                     int seg = LIMB_SIDES)
{
    m->bone[0] = bone, m->bone[1] = -1, m->w = 1;
    region(m, uv);
    const float c[3] = {x, y, z}, r[3] = {rx, ry, rz};
    mesh_ellipsoid(m, c, r, seg);
}

// A gloved fist at the end of a forearm along x (sign x = side), the
// knuckles forward: the palm and back of the hand, four curled fingers
// side by side, the thumb over them and the glove's cuff round the wrist.
static void add_glove(MeshPart *m, int bone, float x, const float *uv)
{
    m->bone[0] = bone, m->bone[1] = -1, m->w = 1;
    region(m, uv);
    const float wrist[3] = {x * 2.44f, 0.875f, 0.01f}, cuff[3] = {x * 2.6f, 0.875f, 0.01f};
    mesh_tube(m, wrist, cuff, 0.15f, 0.14f, 16);
    const float palm[3] = {x * 2.72f, 0.875f, 0.01f}, pr[3] = {0.16f, 0.13f, 0.09f};
    mesh_ellipsoid(m, palm, pr, 16);
    for (int f = 0; f < 4; f++) {
        // Curled: a short roll each, down and back under the palm.
        const float zf = -0.075f + 0.05f * float(f);
        const float k0[3] = {x * 2.84f, 0.9f, zf}, k1[3] = {x * 2.9f, 0.8f, zf}, k2[3] = {x * 2.82f, 0.73f, zf};
        mesh_tube(m, k0, k1, 0.032f, 0.03f, 8);
        mesh_tube(m, k1, k2, 0.03f, 0.027f, 8);
        const float tip[3] = {k2[0], k2[1], k2[2]}, tr[3] = {0.028f, 0.028f, 0.026f};
        mesh_ellipsoid(m, tip, tr, 8);
    }
    const float t0[3] = {x * 2.66f, 0.95f, -0.1f}, t1[3] = {x * 2.82f, 0.98f, -0.12f};
    mesh_tube(m, t0, t1, 0.038f, 0.032f, 8);
}

static Model *make_body(int first_person, int far = 0)
{
    std::vector<MeshPart> parts(1);
    MeshPart &m = parts[0];
    mesh_part_init(&m, 1, 1, 1, 10);
    // The first-person figure is seen from a foot or two: rounder limbs.
    const int limb_far = far > 1 ? LIMB_SIDES_FARTHER : LIMB_SIDES_FAR;
    const int seg = 20, leg = first_person ? 12 : far ? limb_far : LIMB_SIDES;
    const int arm = far ? limb_far : LIMB_SIDES, round = far ? ROUND_SIDES_FAR : 10;
    const int end_sides = far > 1 ? ROUND_SIDES_FARTHER : far ? ROUND_SIDES_FAR : LIMB_SIDES;
    for (int s = 0; s < 2; s++) {
        const float x = s ? 1.0f : -1.0f;
        // Arms: shoulder to elbow to wrist, glove at the hand.
        const float sh[3] = {x * 0.556f, 0.875f, 0.01f}, el[3] = {x * 1.456f, 0.875f, 0.01f};
        const float wr[3] = {x * 2.48f, 0.875f, 0.01f};
        if (first_person) {
            // Sleeves that swell over the forearm's muscle, an elbow pad,
            // and a fist in the glove.
            m.bone[0] = B_LUPPER + s, m.bone[1] = B_LFORE + s;
            region(&m, UV_JERSEY);
            mesh_tube(&m, sh, el, 0.2f, 0.16f, seg, &BLEND_END);
            m.bone[1] = -1;
            const float mid[3] = {x * 1.85f, 0.875f, 0.01f};
            m.bone[0] = B_LFORE + s;
            mesh_tube(&m, el, mid, 0.16f, 0.165f, seg);
            mesh_tube(&m, mid, wr, 0.165f, 0.12f, seg);
            add_ball(&m, B_LFORE + s, x * 1.47f, 0.875f, 0.05f, 0.17f, 0.17f, 0.14f, UV_BOOTS, 12);
            add_glove(&m, B_LFORE + s, x, UV_GLOVES);
        } else {
            limb(&m, B_LUPPER + s, B_LFORE + s, sh, el, 0.19f, 0.15f, UV_JERSEY, arm);
            limb(&m, B_LFORE + s, -1, el, wr, 0.15f, 0.12f, UV_JERSEY, arm);
            add_ball(&m, B_LFORE + s, x * 2.55f, 0.875f, 0.01f, 0.13f, 0.1f, 0.1f, UV_GLOVES, end_sides);
        }
        // Legs: hip to knee to ankle, boot at the foot.
        const float hp[3] = {x * 0.269f, -0.75f, 0.01f}, kn[3] = {x * 0.269f, -2.208f, 0.01f};
        const float an[3] = {x * 0.269f, -3.75f, 0.01f};
        limb(&m, B_LTHIGH + s, B_LSHIN + s, hp, kn, 0.27f, 0.19f, UV_PANTS, leg);
        const float top[3] = {x * 0.269f, -2.5f, 0.01f};
        limb(&m, B_LSHIN + s, -1, kn, top, 0.19f, 0.19f, UV_PANTS, leg);
        limb(&m, B_LSHIN + s, -1, top, an, 0.21f, 0.17f, UV_BOOTS, leg);
        add_ball(&m, B_LSHIN + s, x * 0.269f, -3.82f, -0.12f, 0.16f, 0.12f, 0.3f, UV_BOOTS,
                 far ? end_sides : leg);
    }
    if (!first_person) {
        // Torso from the pelvis to the shoulders, a neck for the head.
        add_ball(&m, B_PELVIS, 0, -0.55f, 0.03f, 0.42f, 0.38f, 0.3f, UV_PANTS, round);
        m.bone[0] = B_PELVIS;
        region(&m, UV_JERSEY);
        const float a[3] = {0, -0.6f, 0.03f}, b[3] = {0, 0.8f, 0.03f};
        mesh_tube(&m, a, b, 0.4f, 0.5f, round);
        add_ball(&m, B_PELVIS, 0, 0.8f, 0.03f, 0.62f, 0.2f, 0.32f, UV_JERSEY, round);
        const float n0[3] = {0, 0.8f, 0.03f}, n1[3] = {0, 1.05f, 0.0f};
        mesh_tube(&m, n0, n1, 0.15f, 0.13f, arm);
    }
    return mesh_model(first_person ? "rider_body_fp" : "rider_body", parts, 9);
}

static Model *make_rider_plate()
{
    std::vector<MeshPart> parts(1);
    MeshPart &m = parts[0];
    mesh_part_init(&m, 1, 1, 1, 20);
    m.bone[0] = B_PELVIS;
    // Curved over the back (+z), four strips.
    for (int i = 0; i < 4; i++) {
        const float a0 = -0.6f + 0.3f * float(i), a1 = a0 + 0.3f, r = 0.52f, y0 = -0.1f, y1 = 0.6f;
        const float p0[3] = {r * sinf(a0), y0, 0.03f + r * cosf(a0)}, p1[3] = {r * sinf(a1), y0, 0.03f + r * cosf(a1)};
        const float p2[3] = {r * sinf(a1), y1, 0.03f + r * cosf(a1)}, p3[3] = {r * sinf(a0), y1, 0.03f + r * cosf(a0)};
        m.uv_box[0] = 1 - 0.25f * float(i), m.uv_box[2] = 1 - 0.25f * float(i + 1);
        m.uv_box[1] = 0, m.uv_box[3] = 1;
        mesh_quad(&m, p0, p1, p2, p3);
    }
    return mesh_model("rider_plate", parts, 9);
}

// The far head, from the far figure's distance, has ten sides round the
// shell where the near one has fourteen; the farther one, a dozen pixels
// across, six.
static Model *make_head(int far = 0)
{
    std::vector<MeshPart> parts(3);
    mesh_part_init(&parts[0], 1, 1, 1, 60);
    parts[0].uv_box[2] = 1, parts[0].uv_box[3] = 0.75f;
    // The shell and the goggle strap round it share their sides, so the
    // strap's facets lie just outside the shell's all the way round.
    const int SHELL_SIDES = far > 1 ? 6 : far ? 10 : 14;
    const float shell[3] = {0, 0.45f, 0.05f}, r[3] = {0.4f, 0.44f, 0.48f};
    mesh_ellipsoid(&parts[0], shell, r, SHELL_SIDES);
    // Peak over the eyes and the chin guard, each set into the shell by a
    // few hundredths of a foot so no gap shows between them.
    const float peak[3] = {0, 0.7f, -0.28f}, ph[3] = {0.24f, 0.02f, 0.22f};
    mesh_box(&parts[0], peak, ph, -0.3f);
    const float chin[3] = {0, 0.2f, -0.34f}, ch[3] = {0.24f, 0.1f, 0.12f};
    mesh_box(&parts[0], chin, ch, 0.3f);
    // Goggles: strap and lens.
    mesh_part_init(&parts[1], 0.1f, 0.1f, 0.1f, 10);
    parts[1].uv_box[1] = 0.75f, parts[1].uv_box[2] = 0.5f, parts[1].uv_box[3] = 1;
    const float strap[3] = {0, 0.5f, 0.05f}, sr[3] = {0.42f, 0.07f, 0.5f};
    mesh_ellipsoid(&parts[1], strap, sr, SHELL_SIDES);
    mesh_part_init(&parts[2], 0.9f, 0.6f, 0.2f, MODEL_SHININESS_REFLECTIVE);
    parts[2].uv_box[0] = 0.5f, parts[2].uv_box[1] = 0.75f, parts[2].uv_box[2] = 1, parts[2].uv_box[3] = 1;
    const float lens[3] = {0, 0.5f, -0.43f}, lh[3] = {0.25f, 0.09f, 0.04f};
    mesh_box(&parts[2], lens, lh, 0);
    return parts_model("rider_head", parts, 0, far > 1);
}

struct Gear {
    const char *suffix;
    float jersey[3], pants[3], boots[3], helmet[3], stripe[3];
};

static const Gear GEARS[] = {
    {"", {0.9f, 0.1f, 0.1f}, {0.15f, 0.15f, 0.18f}, {0.92f, 0.92f, 0.92f}, {0.95f, 0.95f, 0.95f}, {0.9f, 0.1f, 0.1f}},
    {"-alt1", {0.1f, 0.3f, 0.9f}, {0.9f, 0.9f, 0.92f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.3f, 0.9f}, {1, 1, 1}},
    {"-alt2", {0.1f, 0.75f, 0.2f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.75f, 0.2f}},
    {"-alt3", {1.0f, 0.6f, 0.0f}, {0.2f, 0.2f, 0.45f}, {1.0f, 0.6f, 0.0f}, {1.0f, 0.85f, 0.0f}, {0.1f, 0.1f, 0.1f}},
};

static void paint_gear(Picture *p, const Gear &g)
{
    pic_init(p, 256, 256, 3);
    pic_rect(p, 0, 0, 128, 128, g.jersey[0], g.jersey[1], g.jersey[2], 1);
    pic_rect(p, 0, 40, 128, 56, g.stripe[0], g.stripe[1], g.stripe[2], 0.5f);
    pic_rect(p, 0, 100, 128, 108, 1, 1, 1, 0.6f);
    pic_rect(p, 128, 0, 256, 128, g.pants[0], g.pants[1], g.pants[2], 1);
    pic_rect(p, 128, 60, 256, 70, g.jersey[0], g.jersey[1], g.jersey[2], 1);
    pic_rect(p, 0, 128, 128, 256, g.boots[0], g.boots[1], g.boots[2], 1);
    for (int i = 0; i < 4; i++)
        pic_rect(p, 0, 150 + 24.0f * float(i), 128, 156 + 24.0f * float(i), 0.3f, 0.3f, 0.3f, 1);
    pic_rect(p, 128, 128, 256, 256, 0.15f, 0.15f, 0.15f, 1);
    pic_rect(p, 128, 128, 256, 160, g.jersey[0], g.jersey[1], g.jersey[2], 1);
}

static void paint_helmet(Picture *p, const Gear &g)
{
    pic_init(p, 128, 128, 3);
    pic_rect(p, 0, 0, 128, 96, g.helmet[0], g.helmet[1], g.helmet[2], 1);
    for (int i = 0; i < 3; i++)
        pic_rect(p, 20.0f + 36 * float(i), 0, 30.0f + 36 * float(i), 96, g.stripe[0], g.stripe[1], g.stripe[2], 1);
    pic_rect(p, 0, 96, 64, 128, 0.1f, 0.1f, 0.1f, 1);
    pic_rect(p, 64, 96, 128, 128, 0.9f, 0.7f, 0.3f, 1);
}

static int two_stroke(const char *prefix)
{
    return !strstr(prefix, "f") && (strstr(prefix, "250") || strstr(prefix, "125"));
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: rvbike OUTDIR\n");
        return 2;
    }
    g_out = argv[1];
    file_make_folders((std::string(g_out) + "/").c_str());
    const BikeModel &b = *g_bike_models[0];
    int ok = 1;
    // One set of parts per engine type, every art prefix linked to its set.
    static const char *const PARTS[] = {"frame", "fork_upper", "fork_lower", "swingarm", "side_plates",
                                        "front_plate"};
    static const char *const FAR_PARTS[] = {"frame", "fork_upper", "fork_lower", "swingarm"};
    static const int FAR_LODS[2] = {BIKE_FAR_LOD, BIKE_FARTHER_LOD};
    for (int t = 0; t < 2; t++) {
        const char *set = t ? "bike2" : "bike4";
        // The near form, then the far ones (the plates have none).
        for (int far = 0; far <= 2; far++) {
            g_far_form = far;
            char suffix[16] = "";
            if (far)
                snprintf(suffix, sizeof suffix, "_lod%d", FAR_LODS[far - 1]);
            auto write_part = [&](const char *part, Model *m) {
                char name[64];
                snprintf(name, sizeof name, "%s_%s%s.qm", set, part, suffix);
                ok &= write_model(name, m, nullptr);
            };
            write_part("frame", make_frame(b, t));
            write_part("fork_upper", make_fork_upper(b));
            write_part("fork_lower", make_fork_lower(b));
            write_part("swingarm", make_swingarm(b));
            if (!far) {
                write_part("side_plates", make_side_plates(b));
                write_part("front_plate", make_front_plate(b));
            }
        }
        g_far_form = 0;
    }
    int n = 0;
    for (int i = 0; g_bike_models[i]; i++) {
        const BikeModel &m = *g_bike_models[i];
        if (!m.bike_texture_file || !m.frame_model_file)
            continue;
        const char *tex = m.bike_texture_file + 1;
        char path[1024];
        course_path(path, sizeof path, g_out, tex);
        if (FILE *f = fopen(path, "rb")) {  // a prefix shared by several rows
            fclose(f);
            continue;
        }
        const Brand *br = brand_of(tex);
        ok &= write_bike_texture(tex, br, br->main, n++, 0);
        const char *frame = m.frame_model_file + 1;
        const std::string prefix(frame, strlen(frame) - strlen("_frame.qm"));
        const char *set = two_stroke(prefix.c_str()) ? "bike2" : "bike4";
        for (const char *part : PARTS) {
            char link[256], file[256];
            snprintf(link, sizeof link, "LINK @%s_%s.qm\n", set, part);
            snprintf(file, sizeof file, "%s_%s.qm", prefix.c_str(), part);
            ok &= write_text(file, link);
        }
        for (const char *part : FAR_PARTS)
            for (const int lod : FAR_LODS) {
                char link[256], file[256];
                snprintf(link, sizeof link, "LINK @%s_%s_lod%d.qm\n", set, part, lod);
                snprintf(file, sizeof file, "%s_%s_lod%d.qm", prefix.c_str(), part, lod);
                ok &= write_text(file, link);
            }
    }
    // Graphics variants with normal and specular maps.
    const float black[3] = {0.12f, 0.12f, 0.13f}, white[3] = {0.95f, 0.95f, 0.95f};
    ok &= write_bike_texture("crf450v2013-black.png", brand_of("cr"), black, 0, 1);
    ok &= write_bike_texture("yz250f-white.png", brand_of("yz"), white, 0, 1);
    for (int far = 0; far < 3; far++) {
        char front[64], rear[64];
        const int lod = far > 1 ? BIKE_FARTHER_LOD : WHEEL_FAR_LOD;
        snprintf(front, sizeof front, far ? "front_wheel_lod%d.qm" : "front_wheel.qm", lod);
        snprintf(rear, sizeof rear, far ? "rear_wheel_lod%d.qm" : "rear_wheel.qm", lod);
        ok &= write_model(front, make_wheel(b.front_rim_radius, b.front_tyre_radius, far), nullptr);
        ok &= write_model(rear, make_wheel(b.rear_rim_radius, b.rear_tyre_radius, far), nullptr);
    }
    Picture p;
    const float silver[3] = {0.8f, 0.8f, 0.82f}, gold[3] = {0.85f, 0.65f, 0.2f};
    paint_wheels(&p, silver);
    ok &= write_picture("wheels.png", p);
    paint_wheels(&p, gold);
    ok &= write_picture("wheels-gold.png", p);
    ok &= write_model("rider_body.qm", make_body(0), "rider");
    char far_body[64];  // and the far head
    snprintf(far_body, sizeof far_body, "rider_body_lod%d.qm", FIGURE_FAR_LOD);
    ok &= write_model(far_body, make_body(0, 1), "rider");
    snprintf(far_body, sizeof far_body, "rider_body_lod%d.qm", BIKE_FARTHER_LOD);
    ok &= write_model(far_body, make_body(0, 2), "rider");
    ok &= write_model("rider_body_fp.qm", make_body(1), "rider");
    ok &= write_model("rider_plate.qm", make_rider_plate(), "rider");
    ok &= write_model("rider_head.qm", make_head(), nullptr);
    snprintf(far_body, sizeof far_body, "rider_head_lod%d.qm", FIGURE_FAR_LOD);
    ok &= write_model(far_body, make_head(1), nullptr);
    snprintf(far_body, sizeof far_body, "rider_head_lod%d.qm", BIKE_FARTHER_LOD);
    ok &= write_model(far_body, make_head(2), nullptr);
    for (const Gear &g : GEARS) {
        char name[64];
        paint_gear(&p, g);
        snprintf(name, sizeof name, "rider_body%s.png", g.suffix);
        ok &= write_picture(name, p);
        paint_helmet(&p, g);
        snprintf(name, sizeof name, "rider_head%s.png", g.suffix);
        ok &= write_picture(name, p);
    }
    return ok ? 0 : 1;
}
