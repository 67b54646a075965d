// A track scene the frame benchmarks share: a 1280 x 720 window with the
// shader programs and fonts, the built data, and a race of robots reset on
// a track (standing at the gate, the clock at zero).
#pragma once
#include <cstdint>

constexpr int32_t BENCH_SCENE_WIDTH = 1280, BENCH_SCENE_HEIGHT = 720;

// 1 with the window open and the race of robots entries reset on track
// (a name from the track list); 0 without a display, the data or the track.
int bench_scene_open(const char *track, int32_t robots);
