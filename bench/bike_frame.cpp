// Bikes and riders: 40 of them standing behind cedarcreek's gate in a 1280 x
// 720 frame of the scene (sky, terrain, objects; finished with glFinish),
// on the driver the display gives (Mesa llvmpipe under Xvfb: xvfb-run -a
// -s "-screen 0 1280x1024x24" bench/bench_bike_frame). Frames per second
// are the "fps" counter; bikes_over_empty is the frame's time over the same
// camera's frame with the riders out of their slots (timed in turn with
// it, so both see the same load on the machine); triangles_per_bike what
// one bike and its rider add to the frame. And the processor's cost of
// posing one figure from its bodies.
#include "bench/common/bench_dir.h"
#include "bench/scene/bench_scene.h"
#include "game/race.h"
#include "gfx/gl_local.h"
#include "present/bike.h"
#include "present/scene.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

static constexpr int32_t FIELD = 40;

// Eight rows of five behind the gate, 8 ft apart side by side and 9 ft
// from row to row, on the gate's heading (nothing ticks the race).
static constexpr float ACROSS = 8, ROW = 9;

struct FieldPlace {
    float gate[3], heading;  // the middle of the gate's riders, their heading
};
static FieldPlace g_place;

// The race's riders, and copies of them past its start slots, placed in
// the rows.
static int field_open()
{
    if (!bench_scene_open("cedarcreek", FIELD))
        return 0;
    int32_t gridded = 0;
    while (gridded < FIELD && g_riders[gridded])
        gridded++;
    if (!gridded)
        return 0;
    FieldPlace &f = g_place;
    float pos[3];
    for (int32_t k = 0; k < gridded; k++) {
        race_harness_frame_pose(g_riders[k], pos, &f.heading);
        for (int i = 0; i < 3; i++)
            f.gate[i] += pos[i] / float(gridded);
    }
    race_harness_frame_pose(g_riders[0], pos, &f.heading);
    for (int32_t k = gridded; k < FIELD; k++) {
        Rider *r = rider_create(rider_get_model_name(g_riders[k % gridded]), k, "12", nullptr, nullptr, nullptr,
                                nullptr);
        if (!r)
            return 0;
        g_riders[k] = r;
        g_rider_slot_kind[k] = SLOT_ROBOT;
    }
    // Backward along the heading is (sin, cos); right of it (cos, -sin).
    const float bx = std::sin(f.heading), bz = std::cos(f.heading);
    for (int32_t k = 0; k < FIELD; k++) {
        const float side = ACROSS * float(k % 5 - 2), back = ROW * float(k / 5);
        if (!race_harness_place(g_riders[k], f.gate[0] + back * bx + side * bz, f.gate[2] + back * bz - side * bx,
                                f.heading))
            return 0;
    }
    return 1;
}

// 20 ft behind the last row and 14 ft over the ground, looking down the
// gate's heading at the middle of the field.
static void field_camera(float eye[3], float m[9])
{
    const FieldPlace &f = g_place;
    const float bx = std::sin(f.heading), bz = std::cos(f.heading), last = ROW * 7;
    eye[0] = f.gate[0] + (last + 20) * bx, eye[2] = f.gate[2] + (last + 20) * bz;
    eye[1] = terrain_height_at(g_terrain, eye[0], eye[2]) + 14;
    const float target[3] = {f.gate[0] + last / 2 * bx, f.gate[1], f.gate[2] + last / 2 * bz};
    float b[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    for (float &c : b)
        c /= lb;
    // Columns right, up, backward: right = y x backward, up = backward x right.
    float r[3] = {b[2], 0, -b[0]};
    const float lr = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= lr, r[2] /= lr;
    const float u[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0]};
    for (int i = 0; i < 3; i++)
        m[3 * i] = r[i], m[3 * i + 1] = u[i], m[3 * i + 2] = b[i];
}

// One frame from the camera, with the field or with its slots empty.
static double field_frame_seconds(const float eye[3], const float m[9], int bikes)
{
    Rider *kept[FIELD];
    for (int32_t k = 0; k < FIELD; k++) {
        kept[k] = g_riders[k];
        if (!bikes)
            g_riders[k] = nullptr;
    }
    const auto t0 = std::chrono::steady_clock::now();
    render_scene(eye, m, float(g_fov), -1);
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < FIELD; k++)
        g_riders[k] = kept[k];
    return std::chrono::duration<double>(t1 - t0).count();
}

static int g_field_ready = -1;  // -1 not tried yet

static void BM_FortyBikesFrame(benchmark::State &state)
{
    if (g_field_ready < 0)
        g_field_ready = field_open();
    if (!g_field_ready) {
        state.SkipWithError("no display, no game data or no track");
        return;
    }
    g_reflections = 1;
    // Lens flares read pixels back, a wait that would pad both frames alike.
    g_lens_flares = 0;
    float eye[3], m[9];
    field_camera(eye, m);
    for (int i = 0; i < 30; i++)  // the ground textures near the camera drawn first
        field_frame_seconds(eye, m, 1);
    double with = 0, without = 0;
    for (auto _ : state) {
        without += field_frame_seconds(eye, m, 0);
        const double t = field_frame_seconds(eye, m, 1);
        with += t;
        state.SetIterationTime(t);
    }
    field_frame_seconds(eye, m, 0);
    const double empty_faces = g_stat_model_faces;
    field_frame_seconds(eye, m, 1);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bikes_over_empty"] = without > 0 ? with / without : 0;
    state.counters["triangles_per_bike"] = (double(g_stat_model_faces) - empty_faces) / FIELD;
}
BENCHMARK(BM_FortyBikesFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_PoseOneFigure(benchmark::State &state)
{
    // The field's world when the frame benchmark opened it, else one of its own.
    const int own = g_field_ready != 1;
    if (own) {
        bench_install_archive();
        file_index_reset();
        riders_init();
        physics_world_open();
    }
    Rider *r = rider_create("crf450(2013)", MAX_RIDERS - 1, "1", nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        FigureInput in;
        FigurePose pose;
        render_figure_input(r, &in);
        render_pose_figure(&r->model, &in, &pose);
        benchmark::DoNotOptimize(pose);
    }
    rider_free(r);
    if (own) {
        physics_world_close();
        riders_shutdown();
    }
}
BENCHMARK(BM_PoseOneFigure);
