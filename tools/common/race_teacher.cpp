// See race_teacher.h.
#include "tools/common/race_teacher.h"

#include "game/game.h"
#include "riders/riders.h"
#include "terrain/terrain.h"
#include "tools/common/line_teacher.h"

// Puts a temporary rider in the last slot, lets teacher_ride take it over one course per start
// slot, and removes it before the lines are thinned and planned.
void race_teach_lines(int32_t starts)
{
    const int32_t tick = g_tick;
    const int32_t slot = MAX_RIDERS - 1;
    Rider *t = rider_create(g_bike_models[0]->name, slot, "0", nullptr, nullptr, nullptr, nullptr);
    g_riders[slot] = t;
    g_rider_slot_kind[slot] = SLOT_LOCAL;
    TeacherCourse c = {0, 0, 0, 0, 0, 40, 0.5f, 10, 15, 1.75f};
    for (int32_t i = 0; i < starts && i < g_start_slot_count; i++) {
        c.start_x = g_start_positions[i][0];
        c.start_z = g_start_positions[i][2];
        c.start_heading = g_start_angles[i];
        c.checkpoints = i < 3 ? teacher_full_checkpoints() : teacher_first_section_checkpoints();
        // The first three slots ride at -3, 0 and 3 ft; later ones keep to 0.
        c.offset = i < 3 ? float(i - 1) * 3 : 0;
        teacher_ride(t, c);
    }
    rider_free(t);
    g_riders[slot] = nullptr;
    g_rider_slot_kind[slot] = SLOT_REMOTE;
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        g_line_library[i].last_picked_tick = -1000000;
    lines_prune_crowded();
    robot_plan_lines();
    // The teaching moved the clock, so it goes back before the standings are worked out again.
    g_tick = tick;
    g_results_final = 0;
    results_update();
}
