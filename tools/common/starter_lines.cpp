// The starter lines (see starter_lines.h).
#include "tools/common/starter_lines.h"

#include "riders/race_harness.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "state/race.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "tools/common/line_teacher.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Fills the line library by sending one temporary rider from each start slot in turn through
// teacher_ride, at the speeds of a row of this table. starter_frame_height measures the standing
// height that the teaching takes as frame_height, so it runs first. Both borrow a place in
// g_riders, put back what was there, and leave g_tick at 0.
const StarterSkill g_starter_skills[3] = {
    {44, 0.45f, 10, 12, 0.80f},
    {56, 0.52f, 12, 14, 0.85f},
    {70, 0.60f, 13, 14, 0.88f},
};

// ft to the right of the middle of the track (kept inside each gate).
static constexpr float FULL_RIDE_OFFSETS[] = {-12, -8, -4, 0, 4, 8, 12};

int starter_lines_teach(int32_t skill, float frame_height)
{
    if (skill < 0 || skill > 2)
        return 0;
    return starter_lines_teach_at(g_starter_skills[skill], frame_height);
}

int starter_lines_teach_at(const StarterSkill &k, float frame_height)
{
    // Checked before anything is emptied, so a refused call changes nothing.
    if (!g_line_library || g_start_slot_count <= 0)
        return 0;
    lines_empty_all();
    g_line_next_id = 0;
    int32_t slots = std::min(g_start_slot_count, MAX_RIDERS);
    // For each offset of FULL_RIDE_OFFSETS the slot nearest it rides the
    // whole race at that offset: parallel lines a robot can keep to
    // beside its neighbours.
    std::vector<float> offsets(size_t(slots), 0), full(size_t(slots), NAN);
    for (int32_t i = 0; i < slots; i++)
        offsets[size_t(i)] = teacher_start_offset(g_start_positions[i][0], g_start_positions[i][2]);
    // Offsets choose in order, each taking the nearest slot still free (NAN in full); a tie goes
    // to the lower slot. With only two slots, at -3 and 1, -12 takes the first, -8 the second, and
    // the other offsets go unridden.
    for (float want : FULL_RIDE_OFFSETS) {
        int32_t best = -1;
        for (int32_t i = 0; i < slots; i++)
            if (std::isnan(full[size_t(i)]) &&
                (best < 0 || std::fabs(offsets[size_t(i)] - want) < std::fabs(offsets[size_t(best)] - want)))
                best = i;
        if (best >= 0)
            full[size_t(best)] = want;
    }
    Rider *r = rider_create(g_bike_models[0]->name, MAX_RIDERS - 1, "0", nullptr, nullptr, nullptr, nullptr);
    Rider *was = g_riders[MAX_RIDERS - 1];
    g_riders[MAX_RIDERS - 1] = r;
    for (int32_t i = 0; i < slots; i++) {
        TeacherCourse c = {};
        c.start_x = g_start_positions[i][0];
        c.start_z = g_start_positions[i][2];
        c.start_heading = g_start_angles[i];
        bool whole = !std::isnan(full[size_t(i)]);
        // A slot not chosen keeps its own offset and rides the first section only.
        c.offset = whole ? full[size_t(i)] : offsets[size_t(i)];
        c.checkpoints = whole ? teacher_full_checkpoints() : teacher_first_section_checkpoints();
        c.top_speed = k.top_speed, c.lateral_g = k.lateral_g, c.accel = k.accel, c.brake = k.brake;
        c.crest_g = k.crest_g;
        c.frame_height = frame_height;
        teacher_ride(r, c);
    }
    g_riders[MAX_RIDERS - 1] = was;
    rider_free(r);
    // A tick far in the past keeps the fresh lines from looking recently picked.
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        g_line_library[i].last_picked_tick = -1000000;
    g_tick = 0;
    return 1;
}

float starter_frame_height()
{
    Rider *r = rider_create(g_bike_models[0]->name, 0, "0", nullptr, nullptr, nullptr, nullptr);
    Rider *was = g_riders[0];
    g_riders[0] = r;
    race_harness_place(r, g_start_positions[0][0], g_start_positions[0][2], g_start_angles[0]);
    // The bike needs these ticks to settle on its suspension before it is measured.
    for (int i = 0; i < 256; i++)
        race_harness_tick(nullptr);
    float pos[3], heading;
    race_harness_frame_pose(r, pos, &heading);
    // To a 64th of a foot: the same value from every build of the tool.
    float h = std::round((pos[1] - terrain_height_at(g_terrain, pos[0], pos[2])) * 64) / 64;
    // The slot gets its old pointer back before the rider is freed, so g_riders does not hold a
    // dead one.
    g_riders[0] = was;
    rider_free(r);
    g_tick = 0;
    return h;
}
