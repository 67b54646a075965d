// rvtitle: paints the title picture "title.png" (1024 x 512, drawn at 2:1):
// the evening sky, hills and track of pic_title, and over them the first
// bike of the table with its rider, drawn from the models the game draws
// (read from the data folder), posed by the game's own figure posing,
// standing in the air over the jump, lit from the low sun.
//
//   rvtitle <data folder> <out folder>
//
// The same bytes on every run.
#include "gfx/model.h"
#include "gfx/model_local.h"
#include "gfx/texture.h"
#include "present/bike.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/riders.h"
#include "state/graphics.h"
#include "terrain/terrain.h"
#include "tools/common/course.h"
#include "tools/common/course_pictures.h"
#include "tools/common/soft_render.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static SoftTexture texture(const char *name)
{
    SoftTexture t = {nullptr, 0, 0};
    uint8_t *pixels = nullptr;
    if (name && tex_load_image(name, &pixels, &t.width, &t.height))
        t.pixels = pixels;
    return t;
}

// Rotates p about the point o by pitch about x, then yaw about y.
static void turn(const float *o, float pitch, float yaw, const float *p, float *out)
{
    const float d[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const float y1 = d[1] * cosf(pitch) - d[2] * sinf(pitch), z1 = d[1] * sinf(pitch) + d[2] * cosf(pitch);
    out[0] = o[0] + d[0] * cosf(yaw) + z1 * sinf(yaw);
    out[1] = o[1] + y1;
    out[2] = o[2] - d[0] * sinf(yaw) + z1 * cosf(yaw);
}

int main(int argc, char **argv)
{
    if (argc != 3 || argv[1][0] == '-') {
        fprintf(stderr, "usage: rvtitle <data folder> <out folder>\n");
        return 2;
    }
    char home[] = "/tmp/rvtitle.XXXXXX";
    if (!mkdtemp(home)) {
        perror("rvtitle");
        return 1;
    }
    setenv("XDG_DATA_HOME", home, 1);
    setenv("RV_HOME", argv[1], 1);
    g_use_shaders = 0;  // the figure is skinned on the CPU
    riders_init();
    physics_world_open();
    if (!terrain_make_grid(g_terrain, 7, 4.0f)) {
        fprintf(stderr, "rvtitle: no ground\n");
        return 1;
    }
    // The rider settles on his bike on flat ground, as at the gate.
    Rider *r = rider_create(g_bike_models[0]->name, 0, "7", nullptr, nullptr, nullptr, nullptr);
    g_riders[0] = r;
    if (!r || !race_harness_place(r, 256, 256, 0) || !r->frame_model || !r->body_model) {
        fprintf(stderr, "rvtitle: the bike or the rider did not load from '%s'\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < 256; i++)
        race_harness_tick(nullptr);

    // The poses the drawing would use.
    PoseBody bodies[RIDER_BODY_COUNT];
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        pose_read_body(r->bodies[i], &bodies[i]);
    FigureInput in;
    render_figure_input(r, &in);
    FigurePose pose;
    render_pose_figure(&r->model, &in, &pose);

    // The whole bike nose up over the jump and turned three-quarters to the
    // viewer: every placed point goes through turn() about the frame.
    const float *o = bodies[RIDER_BODY_FRAME].pos;
    const float pitch = 0.2f, yaw = -0.5f;
    SoftCanvas c;
    soft_canvas_init(&c, 1024, 512);
    // Camera 14 ft off along +x, looking back at the frame (-x).
    c.eye[0] = o[0] + 14, c.eye[1] = o[1] + 0.8f, c.eye[2] = o[2];
    const float basis[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};  // right -z, up +y, back +x
    for (int k = 0; k < 9; k++)
        c.basis[k] = basis[k];
    c.focal = 560, c.centre[0] = 700, c.centre[1] = 262;
    // The sun low on the left of the picture, a little behind the bike.
    const float light[3] = {0.35f, 0.55f, 0.76f};
    for (int k = 0; k < 3; k++)
        c.light[k] = light[k];
    c.ambient = 0.42f;

    auto draw_rigid = [&](const Model *m, const PoseBody &b, const SoftTexture &t) {
        if (!m)
            return;
        for (const Model *p = m; p; p = p->next) {
            // Place each vertex in the world, then turn it with the bike.
            std::vector<float> saved(p->positions, p->positions + 3 * p->vertex_count);
            std::vector<float> saved_n(p->normals, p->normals + 3 * p->vertex_count);
            const float zero[3] = {0, 0, 0};
            for (int32_t i = 0; i < p->vertex_count; i++) {
                float w[3], n[3], tw[3], tn[3];
                for (int k = 0; k < 3; k++) {
                    w[k] = b.pos[k];
                    n[k] = 0;
                    for (int j = 0; j < 3; j++)
                        w[k] += b.rot[3 * k + j] * saved[size_t(3 * i + j)], n[k] += b.rot[3 * k + j] * saved_n[size_t(3 * i + j)];
                }
                turn(o, pitch, yaw, w, tw);
                turn(zero, pitch, yaw, n, tn);
                for (int k = 0; k < 3; k++)
                    p->positions[3 * i + k] = tw[k], p->normals[3 * i + k] = tn[k];
            }
            Model one = *p;
            one.next = nullptr;
            soft_draw_model(&c, &one, nullptr, nullptr, t);
            std::copy(saved.begin(), saved.end(), p->positions);
            std::copy(saved_n.begin(), saved_n.end(), p->normals);
        }
    };
    const SoftTexture bike = texture(rider_get_bike_texture_name(r)), wheels = texture(rider_get_wheel_texture_name(r));
    const SoftTexture gear = texture(rider_get_body_texture_name(r)), helmet = texture(rider_get_head_texture_name(r));
    draw_rigid(r->frame_model, bodies[RIDER_BODY_FRAME], bike);
    draw_rigid(r->fork_upper_model, bodies[RIDER_BODY_FORK_UPPER], bike);
    draw_rigid(r->fork_lower_model, bodies[RIDER_BODY_FORK_LOWER], bike);
    draw_rigid(r->swingarm_model, bodies[RIDER_BODY_SWINGARM], bike);
    draw_rigid(r->front_wheel_model, bodies[RIDER_BODY_FRONT_WHEEL], wheels);
    draw_rigid(r->rear_wheel_model, bodies[RIDER_BODY_REAR_WHEEL], wheels);
    const PoseBody head = {{pose.head_pos[0], pose.head_pos[1], pose.head_pos[2]},
                           {pose.head_rot[0], pose.head_rot[1], pose.head_rot[2], pose.head_rot[3], pose.head_rot[4],
                            pose.head_rot[5], pose.head_rot[6], pose.head_rot[7], pose.head_rot[8]}};
    draw_rigid(r->head_model, head, helmet);
    // The figure: skinned into the world, then drawn as a rigid model at rest.
    for (Model *p = r->body_model; p; p = p->next)
        model_skin(p, &r->model.pose_points[0][0], pose.translations, pose.rotations, FIGURE_BONES);
    const PoseBody world = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    draw_rigid(r->body_model, world, gear);

    Picture title;
    pic_title(&title);
    soft_canvas_over(&c, &title);
    char path[1024];
    course_path(path, sizeof path, argv[2], "title.png");
    const int ok = course_write_png(path, title.pixels.data(), title.width, title.height, title.channels);
    g_riders[0] = nullptr;
    rider_free(r);
    terrain_free(g_terrain);
    physics_world_close();
    riders_shutdown();
    rmdir(home);
    if (!ok) {
        fprintf(stderr, "rvtitle: could not write '%s'\n", path);
        return 1;
    }
    return 0;
}
