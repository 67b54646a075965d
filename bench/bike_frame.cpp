// Bikes and riders: 40 of them drawn in a 1280 x 720 frame with the scene
// otherwise empty (finished with glFinish), on the driver the display gives
// (Mesa llvmpipe under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"
// bench/bench_bike_frame); frames per second are the "fps" counter,
// bikes_over_empty the frame's time over the same camera's frame with no
// bikes (timed in turn with it), triangles_per_bike what one bike and its
// rider draw. And
// the processor's cost of posing one figure from its bodies.
#include "bench/common/bench_dir.h"
#include "present/globals/present_globals.h"
#include "present/tests/bike_gl_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// 40 riders in eight rows of five, 8 ft apart side by side and 9 ft from row to row.
struct Field {
    Rider *riders[40];
};

void field_make(Field *f)
{
    file_index_reset();
    riders_init();
    physics_world_open();
    for (int i = 0; i < 40; i++) {
        f->riders[i] = rider_create(g_bike_models[i % BIKE_MODEL_COUNT]->name, i, "12", nullptr, nullptr, nullptr,
                                    nullptr);
        rider_translate(f->riders[i], float(i % 5) * 8 - 16, 0, float(i / 5) * -9);
    }
}

void field_free(Field *f)
{
    for (Rider *r : f->riders)
        rider_free(r);
    physics_world_close();
    riders_shutdown();
}

// One frame of the field's bikes (all of them, or none) from the camera.
double bike_frame_seconds(Field *f, const float eye[3], const float target[3], int bikes)
{
    const auto t0 = std::chrono::steady_clock::now();
    bike_gl_camera(eye, target);
    if (bikes)
        for (Rider *r : f->riders)
            render_draw_bike(r, 0, eye);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FortyBikesFrame(benchmark::State &state)
{
    static int ready = bench_install_archive() && bike_gl_open();
    if (!ready) {
        state.SkipWithError("no display or no game data");
        return;
    }
    g_use_shaders = 1;
    g_reflections = 1;
    Field f;
    field_make(&f);
    const float eye[3] = {0, 14, 20}, target[3] = {0, 2, -30};
    // The empty frame is timed beside each bikes' frame, so both see the
    // same load on the machine.
    double with = 0, without = 0;
    for (auto _ : state) {
        without += bike_frame_seconds(&f, eye, target, 0);
        const double t = bike_frame_seconds(&f, eye, target, 1);
        with += t;
        state.SetIterationTime(t);
    }
    g_stat_model_faces = 0;
    bike_frame_seconds(&f, eye, target, 1);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bikes_over_empty"] = without > 0 ? with / without : 0;
    state.counters["triangles_per_bike"] = double(g_stat_model_faces) / 40;
    field_free(&f);
}
BENCHMARK(BM_FortyBikesFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PoseOneFigure(benchmark::State &state)
{
    bench_install_archive();
    file_index_reset();
    riders_init();
    physics_world_open();
    Rider *r = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        FigureInput in;
        FigurePose pose;
        render_figure_input(r, &in);
        render_pose_figure(&r->model, &in, &pose);
        benchmark::DoNotOptimize(pose);
    }
    rider_free(r);
    physics_world_close();
    riders_shutdown();
}
BENCHMARK(BM_PoseOneFigure);

}  // namespace
