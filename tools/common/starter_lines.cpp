// The starter lines (see starter_lines.h).
#include "tools/common/starter_lines.h"

#include "riders/riders.h"
#include "terrain/terrain.h"
#include "tools/common/line_teacher.h"

#include <algorithm>
#include <cmath>
#include <vector>

const StarterSkill g_starter_skills[3] = {
    {32, 0.40f, 8, 12, 0.9f},
    {40, 0.50f, 10, 15, 0.9f},
    {46, 0.60f, 12, 15, 0.9f},
};

namespace {

constexpr int32_t FULL_RIDES = 5;
constexpr float FULL_RIDE_OFFSET = 6;  // ft from the middle at most

}  // namespace

int starter_lines_teach(int32_t skill, float frame_height)
{
    if (!g_line_library || g_start_slot_count <= 0 || skill < 0 || skill > 2)
        return 0;
    lines_empty_all();
    g_line_next_id = 0;
    const StarterSkill &k = g_starter_skills[skill];
    int32_t slots = std::min(g_start_slot_count, MAX_RIDERS);
    // The slots nearest the middle of the first gate ride the whole race.
    std::vector<int32_t> order(size_t(slots), 0);
    std::vector<float> offsets(size_t(slots), 0);
    for (int32_t i = 0; i < slots; i++) {
        order[size_t(i)] = i;
        offsets[size_t(i)] = teacher_start_offset(g_start_positions[i][0], g_start_positions[i][2]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return std::fabs(offsets[size_t(a)]) < std::fabs(offsets[size_t(b)]); });
    std::vector<bool> full(size_t(slots), false);
    for (int32_t i = 0; i < std::min(FULL_RIDES, slots); i++)
        full[size_t(order[size_t(i)])] = true;
    Rider *r = rider_create(g_bike_models[0]->name, MAX_RIDERS - 1, "0", nullptr, nullptr, nullptr, nullptr);
    Rider *was = g_riders[MAX_RIDERS - 1];
    g_riders[MAX_RIDERS - 1] = r;
    for (int32_t i = 0; i < slots; i++) {
        TeacherCourse c = {};
        c.start_x = g_start_positions[i][0];
        c.start_z = g_start_positions[i][2];
        c.start_heading = g_start_angles[i];
        c.offset = full[size_t(i)] ? std::clamp(offsets[size_t(i)], -FULL_RIDE_OFFSET, FULL_RIDE_OFFSET)
                                   : offsets[size_t(i)];
        c.checkpoints = full[size_t(i)] ? teacher_full_checkpoints() : teacher_first_section_checkpoints();
        c.top_speed = k.top_speed, c.lateral_g = k.lateral_g, c.accel = k.accel, c.brake = k.brake;
        c.crest_g = k.crest_g;
        c.frame_height = frame_height;
        teacher_ride(r, c);
    }
    g_riders[MAX_RIDERS - 1] = was;
    rider_free(r);
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        g_line_library[i].last_picked_tick = -1000000;
    g_tick = 0;
    return 1;
}
