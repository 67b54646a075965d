// Robot lines for an event that was just reset, taught by the line teacher
// from the track's start slots: what the race tests and the race benchmark
// ride with while the starter data has no lines files.
#pragma once
#include <cstdint>

// Rides the teacher from the first `starts` start slots (three full courses
// side by side, then the first section from each further slot) into the
// line library, thins the crowded sections and plans, as the race reset
// does after reading a lines file. Uses rider slot 159; the event's clock
// and its standings are left as the reset made them.
void race_teach_lines(int32_t starts);
