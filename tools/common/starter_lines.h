// The starter lines of a track: the three lines files a track ships with so
// that robots can ride it before anyone has taught them.
#pragma once
#include <cstdint>

// Teaching speeds per skill (novice, amateur, expert).
struct StarterSkill {
    float top_speed, lateral_g, accel, brake;  // ft/s, g, ft/s2, ft/s2
    float crest_g;                             // see TeacherCourse
};
extern const StarterSkill g_starter_skills[3];

// The lines of skill (0..2) for the loaded track (g_line_library, the
// gates and start slots): the line teacher rides from every start slot
// through the first section, keeping the slot's offset from the middle of
// the first gate, and the whole race distance at seven offsets 4 ft apart
// across the middle of the track, each from the slot nearest it. The
// library is emptied first. frame_height: the frame above the ground of a
// bike standing still (ft). 1, or 0 without a library or start slots.
int starter_lines_teach(int32_t skill, float frame_height);
// The same at the speeds k.
int starter_lines_teach_at(const StarterSkill &k, float frame_height);
// The frame's height above the ground of the first bike of the table
// standing at start slot 0 (ft, to a 64th), for starter_lines_teach; rides
// it through the race tick for 2 s, so slot 0 of g_riders must be free.
float starter_frame_height();
