// The line teacher: rides a rider that is not a robot, kinematically (its
// bodies are put where the course says, tick by tick, with no physics
// step), along a smooth course through the timing gates, and lets the
// game's own line recorder learn the lines it rides into g_line_library.
// The course runs from a start point through the gate points of the lap
// sequence, each passed along its gate's direction; the speed along it
// follows the grip in its curves (lateral acceleration `lateral_g` x 32
// ft/s2, at most `top_speed`), reached with `accel` and braked with `brake`
// ft/s2, from a standstill at the start; over crests of the ground it is
// held below the speed at which the bike would take off (crest_g 1: just
// keeps the ground), so rollers and whoops are ridden, not jumped. A jump
// whose gap would be worse to roll through (a steep face or drop after its
// lip) is taken at the lowest speed that lands on the far side's down
// slope, reached with JUMP_ACCEL; the course then flies over the gap.
#pragma once
#include <cstdint>
#include <vector>

struct Rider;

struct TeacherCourse {
    float start_x, start_z, start_heading;  // heading: radians about the vertical, 0 facing -z
    float offset;        // ft to the rider's right of every gate point (kept inside the gate)
    int32_t checkpoints; // gates to pass: the course ends just after the last of them
    float top_speed, lateral_g, accel, brake;
    float crest_g;       // over a crest at most the speed whose centripetal need is crest_g x 32 ft/s2
    float frame_height;  // frame above the ground, ft
};

struct TeacherPoint {
    float x, z, heading, curvature;  // curvature: 1/ft, positive turning left
    float s;                         // arc length from the start, ft
    float speed;                     // ft/s
    float air;                       // > 0: in the air over a jump, the height above the ground (ft)
};

// The course as points about every half foot.
std::vector<TeacherPoint> teacher_course(const TeacherCourse &c);
// Rides rider (in its slot of g_riders, not a robot) along the course from
// g_tick 0, calling lines_record_tick each tick, until the course ends or
// the rider has passed course.checkpoints gates. The rider is reset first;
// g_tick is left where the ride ended. The number of ticks ridden.
int32_t teacher_ride(Rider *rider, const TeacherCourse &course);
// The checkpoints to ride so that every section of the library gets a
// line: the first lap, two normal laps and the next switch point.
int32_t teacher_full_checkpoints();
// The checkpoints up to the second switch point: the first section's line.
int32_t teacher_first_section_checkpoints();
// How far (ft) the point (x, z) lies to the right of the first gate's
// centre, across the direction it is passed in: the offset that keeps a
// course from a start point beside its neighbours'.
float teacher_start_offset(float x, float z);
