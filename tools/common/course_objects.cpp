// What stands on the current track: the start gate pieces (model, painted
// picture and shape, named from the data root as every start slot's
// default), tape on stakes along both edges of the course and hay bales on
// the outside of the turns, trees, bushes and a banner, the flag marshals with the
// starter and the lap board, the chalk-line decals and the roost clod.
#include "tools/common/course.h"

#include "riders/shapes.h"
#include "terrain/track_gen.h"
#include "tools/common/course_pictures.h"
#include "tools/common/stock_shapes.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------- models

// One QM part built from boxes: 24 vertices and 12 triangles each, wound
// counter-clockwise seen from outside, every face mapped onto the whole picture.
struct BoxPart {
    std::string vertices, faces;
    int32_t vertex_count = 0, face_count = 0;
};

static void add_box(BoxPart *part, const float centre[3], const float size[3])
{
    // Per face: the normal axis and sign, then the two axes across it (u, v)
    // chosen so that u x v points along the normal.
    static const struct { int n, u, v; float sign; } k_sides[6] = {
        {0, 2, 1, 1}, {0, 1, 2, -1}, {1, 0, 2, 1}, {1, 2, 0, -1}, {2, 1, 0, 1}, {2, 0, 1, -1},
    };
    for (const auto &f : k_sides) {
        // u x v = +n for the first of each pair; the second swaps them.
        float n[3] = {0, 0, 0};
        n[f.n] = f.sign;
        static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto &c : corners) {
            float p[3];
            p[f.n] = centre[f.n] + 0.5f * size[f.n] * f.sign;
            p[f.u] = centre[f.u] + 0.5f * size[f.u] * c[0];
            p[f.v] = centre[f.v] + 0.5f * size[f.v] * c[1];
            course_appendf(&part->vertices, "%g %g %g %g %g %g %g %g\n", double(p[0]), double(p[1]), double(p[2]), double(n[0]),
                    double(n[1]), double(n[2]), double(0.5f + 0.5f * c[0]), double(0.5f + 0.5f * c[1]));
        }
        const int32_t b = part->vertex_count;
        course_appendf(&part->faces, "%d %d %d\n%d %d %d\n", b, b + 1, b + 2, b, b + 2, b + 3);
        part->vertex_count += 4;
        part->face_count += 2;
    }
}

static std::string qm_text(const BoxPart &part, float shininess, float r, float g, float b)
{
    std::string out = "QM1\n";
    course_appendf(&out, "%g 1 %g %g %g %d %d\n", double(shininess), double(r), double(g), double(b), part.vertex_count,
            part.face_count);
    return out + part.vertices + part.faces;
}

static int write_shape(const char *folder, const char *name, const std::vector<ShapePoint> &points)
{
    char path[1024];
    course_path(path, sizeof path, folder, name);
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "can't write '%s'\n", path);
        return 0;
    }
    const int ok = shape_text_write(f, points.data(), int32_t(points.size()));
    return (fclose(f) == 0) & ok;
}

static int write_picture(const char *folder, const char *name, const Picture &p)
{
    char path[1024];
    course_path(path, sizeof path, folder, name);
    return course_write_png(path, p.pixels.data(), p.width, p.height, p.channels);
}

// A box for a part that is stored turned about the x axis (y' = c y - s z,
// z' = s y + c z), its faces mapped upright: the picture's top up on the
// four sides and read the right way round from outside on the front and back.
static void add_turned_box(BoxPart *part, const float centre[3], const float size[3], float c, float s)
{
    // Per face: the normal axis and sign, the axis across the picture with
    // its sign and the axis up it, so that across x up points outward.
    static const struct { int n, u, v; float sign, u_sign; } k_sides[6] = {
        {2, 0, 1, 1, 1}, {2, 0, 1, -1, -1}, {0, 2, 1, 1, -1}, {0, 2, 1, -1, 1}, {1, 0, 2, 1, -1}, {1, 0, 2, -1, 1},
    };
    for (const auto &f : k_sides) {
        float n[3] = {0, 0, 0};
        n[f.n] = f.sign;
        static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto &k : corners) {
            float p[3];
            p[f.n] = centre[f.n] + 0.5f * size[f.n] * f.sign;
            p[f.u] = centre[f.u] + 0.5f * size[f.u] * k[0] * f.u_sign;
            p[f.v] = centre[f.v] + 0.5f * size[f.v] * k[1];
            const float py = c * p[1] - s * p[2], pz = s * p[1] + c * p[2];
            const float ny = c * n[1] - s * n[2], nz = s * n[1] + c * n[2];
            course_appendf(&part->vertices, "%g %g %g %g %g %g %g %g\n", double(p[0]), double(py), double(pz),
                    double(n[0]), double(ny), double(nz), double(0.5f + 0.5f * k[0]), double(0.5f + 0.5f * k[1]));
        }
        const int32_t b = part->vertex_count;
        course_appendf(&part->faces, "%d %d %d\n%d %d %d\n", b, b + 1, b + 2, b, b + 2, b + 3);
        part->vertex_count += 4;
        part->face_count += 2;
    }
}

// The start gate piece turns about its origin's x axis, raised by
// COURSE_GATE_HINGE_HEIGHT above the ground; the race raises it by this
// angle before the drop and lowers it to the pose stored in the files.
static constexpr float GATE_TURN = 0.5890486f;                 // 3 pi / 16
static constexpr float GATE_PANEL_Z = 3.36f;                   // the panel's middle ahead of the hinge, toward the rider
static constexpr float GATE_PANEL_WIDTH = 3.4f;                // a hair under the slot spacing: one row of panels
static constexpr float GATE_PANEL_HEIGHT = 1.6f;               // above the ground when raised
static constexpr float GATE_PANEL_SUNK = 0.1f;                 // below the ground when raised
static constexpr float GATE_PANEL_THICK = 0.1f;

// The start gate piece: an upright steel panel standing on the ground in
// front of the slot's front wheel while raised. The hinge line is above the
// panel and ahead of it, so every point of the panel moves forward, away
// from the wheel, and down as the gate drops: lowered, all of it lies under
// the ground. The files hold the lowered pose (the raised pose turned back
// by GATE_TURN).
static int write_start_gate(const char *root)
{
    static_assert(GATE_PANEL_HEIGHT < COURSE_GATE_HINGE_HEIGHT, "the hinge line above the panel");
    const float c = std::cos(GATE_TURN), s = std::sin(GATE_TURN);
    BoxPart part;
    const float bottom = -COURSE_GATE_HINGE_HEIGHT - GATE_PANEL_SUNK, top = GATE_PANEL_HEIGHT - COURSE_GATE_HINGE_HEIGHT;
    const float panel_c[3] = {0, 0.5f * (bottom + top), GATE_PANEL_Z};
    const float panel_s[3] = {GATE_PANEL_WIDTH, top - bottom, GATE_PANEL_THICK};
    add_turned_box(&part, panel_c, panel_s, c, s);
    if (!terrain_gen_write_text(root, "startgate.qm", qm_text(part, 48, 0.9f, 0.9f, 0.92f).c_str()))
        return 0;
    Picture panel;
    pic_gate_panel(&panel);
    if (!terrain_gen_write_pnm(root, "startgate.ppm", "P6", panel.width, panel.height, panel.pixels.data(),
                               panel.pixels.size()))
        return 0;
    // Steel: stiff, a little slippery. Three rows across the panel, from
    // under the axle of a front wheel standing against it to near its top.
    std::vector<ShapePoint> points;
    for (float above : {0.45f, 0.95f, 1.4f})
        for (int i = 0; i < 9; i++) {
            const float y = above - COURSE_GATE_HINGE_HEIGHT, z = GATE_PANEL_Z;
            points.push_back({-1.5f + 0.375f * float(i), c * y - s * z, s * y + c * z, 0.12f, 0.5f, 20000, 1500});
        }
    return write_shape(root, "startgate.shp", points);
}

// A hay bale, 8 ft long, 3 ft high and 4 ft deep, standing on its origin.
static int write_hay_bale(const char *track)
{
    BoxPart part;
    const float c[3] = {0, 1.5f, 0}, s[3] = {8, 3, 4};
    add_box(&part, c, s);
    if (!terrain_gen_write_text(track, "haybale.qm", qm_text(part, 4, 1, 1, 1).c_str()))
        return 0;
    Picture straw;
    pic_straw(&straw);
    if (!terrain_gen_write_pnm(track, "haybale.ppm", "P6", straw.width, straw.height, straw.pixels.data(),
                               straw.pixels.size()))
        return 0;
    // Straw: soft and grippy, spheres filling the bale.
    std::vector<ShapePoint> points;
    for (int i = 0; i < 4; i++)
        for (float z : {-0.8f, 0.8f})
            points.push_back({-3.0f + 2.0f * float(i), 1.3f, z, 1.3f, 0.8f, 3000, 600});
    return write_shape(track, "haybale.shp", points);
}

// A stake with a length of marking tape running from it toward local -z
// (forward along the statue's heading) to where the next stake stands.
static constexpr float TAPE_SPAN = 16.0f;  // ft between stakes
static int write_tape(const char *track)
{
    BoxPart part;
    const float stake_c[3] = {0, 1.1f, 0}, stake_s[3] = {0.14f, 2.6f, 0.14f};
    const float tape_c[3] = {0, 2.05f, -0.5f * TAPE_SPAN}, tape_s[3] = {0.02f, 0.28f, TAPE_SPAN};
    add_box(&part, stake_c, stake_s);
    add_box(&part, tape_c, tape_s);
    if (!terrain_gen_write_text(track, "tape.qm", qm_text(part, 8, 1, 1, 1).c_str()))
        return 0;
    Picture tape;
    pic_tape(&tape);
    return terrain_gen_write_pnm(track, "tape.ppm", "P6", tape.width, tape.height, tape.pixels.data(),
                                 tape.pixels.size());
}

// ---------------------------------------------------------------- placement

static void side_point(const CourseLoop *l, float s, float lateral, float *x, float *z, float *dx, float *dz)
{
    course_point(l, s, x, z, dx, dz);
    // Left of travel is (dz, -dx).
    *x += *dz * lateral;
    *z -= *dx * lateral;
}

// Gates within a stretch of the loop, up to four (-1 for the rest).
static void gates_near(const CourseLoop *l, float s0, float s1, int32_t out[4])
{
    float arcs[256];
    const int32_t count = course_gate_arcs(l, arcs, 256);
    int32_t n = 0;
    for (int32_t i = 0; i < 4; i++)
        out[i] = -1;
    for (int32_t g = 0; g < count && n < 4; g++)
        if (arcs[g] >= s0 && arcs[g] <= s1)
            out[n++] = g;
}

static std::string flaggers_text(const CourseLoop *l, const char *dir)
{
    std::string out;
    // The starter stands ahead of the gate row beside the slots with his
    // board, then walks off the pad.
    float x0, z0, x1, z1, dx, dz;
    side_point(l, l->start_s + 14, -(0.5f * COURSE_SLOT_SPACING * COURSE_START_SLOTS + 8), &x0, &z0, &dx, &dz);
    side_point(l, l->start_s + 14, -(0.5f * COURSE_SLOT_SPACING * COURSE_START_SLOTS + 28), &x1, &z1, &dx, &dz);
    course_appendf(&out, "[%f %f %f] [%f %f %f] %f %f %f\n", double(x0), 3.0, double(z0), double(x1), 3.0, double(z1), 6.0, 0.5,
            3.0);
    for (int i = 0; i < 5; i++)
        course_appendf(&out, "@%s/starter%d.png%s", dir, i, i < 4 ? " " : "\n");
    // The lap board beside the finish line.
    float arcs[256];
    const int32_t count = course_gate_arcs(l, arcs, 256);
    side_point(l, arcs[count - 1], -26, &x0, &z0, &dx, &dz);
    course_appendf(&out, "[%f %f %f] %f %f\n", double(x0), 3.0, double(z0), 6.0, 0.5);
    for (int i = 0; i < 4; i++)
        course_appendf(&out, "@%s/lapboard%d.png%s", dir, i, i < 3 ? " " : "\n");
    // A marshal beside every jump and the whoops, watching the gates there.
    float features[16];
    const int32_t n = course_feature_arcs(features, 16);
    for (int32_t f = 0; f < n; f++) {
        side_point(l, features[f] + 20, -30, &x0, &z0, &dx, &dz);
        int32_t g[4];
        gates_near(l, features[f] - 40, features[f] + 200, g);
        course_appendf(&out, "[%f %f %f] %f %f %d %d %d %d @%s/marshal_calm.png @%s/marshal_warning.png\n", double(x0), 3.0,
                double(z0), 6.0, 0.5, g[0], g[1], g[2], g[3], dir, dir);
    }
    return out;
}

static std::string billboards_text(const CourseLoop *l, const char *dir)
{
    std::string out;
    // Trees and bushes scattered by the fixed-seed hash, clear of the track
    // and the pad; a banner beside the start straight.
    int trees = 0, bushes = 0;
    for (int32_t i = 0; i < 400 && (trees < 14 || bushes < 6); i++) {
        const uint32_t h = terrain_gen_hash(i, 7, course_def()->seed);
        const float x = COURSE_ORIGIN + 40 + float(h % 944), z = COURSE_ORIGIN + 40 + float((h >> 12) % 944);
        if (course_nearest(l, x, z).d < 50 || course_pad_distance(l, x, z) < 40)
            continue;
        if (trees < 14) {
            const float size = 26 + float((h >> 24) % 12);
            course_appendf(&out, "[%f %f %f] %f %f @%s/tree.png\n", double(x), double(size * 0.5f - 0.5f), double(z),
                    double(size), 0.5, dir);
            trees++;
        } else {
            course_appendf(&out, "[%f %f %f] %f %f @%s/bush.png\n", double(x), 2.5, double(z), 6.0, 1.0, dir);
            bushes++;
        }
    }
    // Woods on the hills around: the far land is more than bare slopes.
    for (int32_t i = 0, woods = 0; i < 4000 && woods < 90; i++) {
        const uint32_t h = terrain_gen_hash(i, 11, course_def()->seed);
        const float x = 20 + float(h % 2008), z = 20 + float((h >> 11) % 2008);
        if (course_rim_height(x, z) < 20 || course_nearest(l, x, z).d < 120)
            continue;
        const float size = 30 + float((h >> 24) % 16);
        course_appendf(&out, "[%f %f %f] %f %f @%s/tree.png\n", double(x), double(size * 0.5f - 0.5f), double(z),
                       double(size), 0.5, dir);
        woods++;
    }
    float x, z, dx, dz;
    side_point(l, l->start_s + 60, 0.5f * COURSE_SLOT_SPACING * COURSE_START_SLOTS + 14, &x, &z, &dx, &dz);
    course_appendf(&out, "[%f %f %f] %f %f @%s/banner.png\n", double(x), 3.0, double(z), 6.0, 4.0, dir);
    return out;
}

// A heading in (-pi, pi]: the statue turns by it and tilts with the ground.
static float ground_heading(float dx, float dz)
{
    return atan2f(-dx, -dz);
}

static std::string statues_text(const CourseLoop *l, const char *dir)
{
    std::string out;
    // Tape on stakes along both edges, just outside the track surface:
    // walk each edge line and plant a stake every TAPE_SPAN ft of it. No
    // stake on the start pad, nor where another stretch of the course
    // runs close by (the tape would cross it), nor on the inside of a turn
    // so tight that the edge line folds back.
    constexpr float EDGE = COURSE_DIRT_HALF_WIDTH + 3;
    for (float side : {1.0f, -1.0f}) {
        std::vector<float> xs, zs;
        for (int32_t i = 0; i < COURSE_SAMPLES; i++) {
            float x, z, dx, dz;
            side_point(l, float(i) * l->step, side * EDGE, &x, &z, &dx, &dz);
            xs.push_back(x), zs.push_back(z);
        }
        float run = 0;
        for (int32_t i = 0; i < COURSE_SAMPLES; i++) {
            const int32_t j = (i + 1) % COURSE_SAMPLES;
            run += hypotf(xs[size_t(j)] - xs[size_t(i)], zs[size_t(j)] - zs[size_t(i)]);
            if (run < TAPE_SPAN)
                continue;
            run = 0;
            // The next stake: TAPE_SPAN ft further along this edge line.
            float ahead = 0;
            int32_t k = j;
            while (ahead < TAPE_SPAN) {
                const int32_t n = (k + 1) % COURSE_SAMPLES;
                ahead += hypotf(xs[size_t(n)] - xs[size_t(k)], zs[size_t(n)] - zs[size_t(k)]);
                k = n;
            }
            const float x = xs[size_t(j)], z = zs[size_t(j)];
            const float tx = xs[size_t(k)] - x, tz = zs[size_t(k)] - z, chord = hypotf(tx, tz);
            if (chord < 0.9f * TAPE_SPAN || course_pad_distance(l, x, z) < 4 ||
                course_pad_distance(l, xs[size_t(k)], zs[size_t(k)]) < 4)
                continue;
            bool clear = true;
            for (float f = 0; f <= 1.0f && clear; f += 0.25f)
                clear = course_nearest(l, x + tx * f, z + tz * f).d > EDGE - 1;
            if (!clear)
                continue;
            course_appendf(&out, "[%f %f %f] %f @%s/tape.qm @%s/tape.ppm null\n", double(x), 0.0, double(z),
                           double(ground_heading(tx / chord, tz / chord)), dir, dir);
        }
    }
    // Hay bales behind the tape on the outside of the turns, end to end
    // along the edge: they stop a rider who runs wide.
    constexpr float BALE_LINE = EDGE + 5;
    for (int32_t i = 0; i < COURSE_SAMPLES;) {
        const float k = l->curvature[size_t(i)];
        if (fabsf(k) < 0.009f) {
            i++;
            continue;
        }
        const float s = float(i) * l->step, outside = k > 0 ? -1.0f : 1.0f;
        float x, z, dx, dz;
        side_point(l, s, outside * BALE_LINE, &x, &z, &dx, &dz);
        // Clear of the pad and of every other stretch of the course.
        if (course_pad_distance(l, x, z) > 10 && course_nearest(l, x, z).d > BALE_LINE - 1.5f) {
            // The bale's long side along the track.
            float h = ground_heading(dx, dz) + float(M_PI) / 2;
            h = h > float(M_PI) ? h - 2 * float(M_PI) : h;
            course_appendf(&out, "[%f %f %f] %f @%s/haybale.qm @%s/haybale.ppm @%s/haybale.shp\n", double(x), 0.0,
                           double(z), double(h), dir, dir, dir);
        }
        // The next bale 8 ft further along the bale line, which on the
        // outside of a turn is longer than the centre line.
        i += std::max(1, int32_t(8.0f / (l->step * (1 + fabsf(k) * BALE_LINE))));
    }
    return out;
}

// Chalk lines across the track at the finish line and across the pad at
// the start slots' row. A decal's v axis, size long, runs along
// (sin a, cos a); its u axis, size x size2 long, across.
static std::string decals_text(const CourseLoop *l, const char *dir)
{
    std::string out;
    float arcs[256];
    const int32_t count = course_gate_arcs(l, arcs, 256);
    float x, z, dx, dz;
    course_point(l, arcs[count - 1], &x, &z, &dx, &dz);
    course_appendf(&out, "[%f %f] %f %f %f @%s/chalk.png\n", double(x), double(z), double(atan2f(dx, dz)), 2.0, 18.0, dir);
    course_point(l, l->start_s + 1.5f, &x, &z, &dx, &dz);
    course_appendf(&out, "[%f %f] %f %f %f @%s/chalk.png\n", double(x), double(z), double(atan2f(dx, dz)), 1.5, 96.0, dir);
    return out;
}

static int write_sprites(const char *track)
{
    Picture p;
    pic_tree(&p, COURSE_PICTURE_SEED + 1);
    int ok = write_picture(track, "tree.png", p);
    pic_bush(&p, COURSE_PICTURE_SEED + 2);
    ok = ok && write_picture(track, "bush.png", p);
    pic_banner(&p);
    ok = ok && write_picture(track, "banner.png", p);
    pic_chalk(&p, COURSE_PICTURE_SEED + 3);
    ok = ok && write_picture(track, "chalk.png", p);
    // Marshals in orange: calm with the flag furled, waving yellow.
    pic_person(&p, 0.95f, 0.5f, 0.1f);
    pic_held(&p, 3, 0.95f, 0.85f, 0.1f, 0);
    ok = ok && write_picture(track, "marshal_calm.png", p);
    pic_person(&p, 0.95f, 0.5f, 0.1f);
    pic_held(&p, 0, 0.98f, 0.88f, 0.08f, 1);
    ok = ok && write_picture(track, "marshal_warning.png", p);
    // The starter in blue: the 30-second board up, the board turned, then
    // three steps of walking off.
    static const struct { int kind, up; } starter[5] = {{0, 1}, {3, 1}, {3, 0}, {3, 0}, {3, 0}};
    for (int i = 0; i < 5; i++) {
        pic_person(&p, 0.15f, 0.3f, 0.75f);
        pic_held(&p, starter[i].kind, 0.95f, 0.95f, 0.9f, starter[i].up);
        if (i >= 3)  // walking: one leg forward
            pic_rect(&p, 33, 100, 45, 124, 0.20f, 0.22f, 0.35f, 1);
        char name[32];
        snprintf(name, sizeof name, "starter%d.png", i);
        ok = ok && write_picture(track, name, p);
    }
    // The lap board: blank, halfway (green), last lap (white flag), finish (chequered).
    static const struct { int kind; float r, g, b; int up; } lap[4] = {
        {3, 0.9f, 0.9f, 0.9f, 0}, {0, 0.1f, 0.7f, 0.2f, 1}, {0, 0.97f, 0.97f, 0.97f, 1}, {1, 0, 0, 0, 1}};
    for (int i = 0; i < 4; i++) {
        pic_person(&p, 0.2f, 0.2f, 0.2f);
        pic_held(&p, lap[i].kind, lap[i].r, lap[i].g, lap[i].b, lap[i].up);
        char name[32];
        snprintf(name, sizeof name, "lapboard%d.png", i);
        ok = ok && write_picture(track, name, p);
    }
    return ok;
}

int course_write_objects(const char *track, const char *root, const char *track_dir)
{
    const CourseLoop *l = course_loop();
    Picture roost;
    pic_roost(&roost, COURSE_PICTURE_SEED + 4);
    return write_start_gate(root) && write_hay_bale(track) && write_tape(track) && write_sprites(track) &&
           write_picture(root, "roost.png", roost) &&
           terrain_gen_write_text(track, "flaggers", flaggers_text(l, track_dir).c_str()) &&
           terrain_gen_write_text(track, "billboards", billboards_text(l, track_dir).c_str()) &&
           terrain_gen_write_text(track, "statues", statues_text(l, track_dir).c_str()) &&
           terrain_gen_write_text(track, "decals", decals_text(l, track_dir).c_str());
}
