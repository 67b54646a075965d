// The text files of the current track that place things along the loop: the
// start slots, timing gates and lap lists, the trackside cameras, and the
// display name.
#include "tools/common/course.h"

#include "terrain/track_gen.h"

#include <cmath>
#include <cstdio>
#include <string>

static constexpr int32_t MAX_GATES = 256;
static constexpr float GATE_RADIUS = COURSE_HALF_WIDTH + COURSE_SHOULDER;  // the whole ribbon and its shoulders

static std::string timing_gates_text(const CourseLoop *loop)
{
    std::string out = "startinggate:\n";
    for (int32_t i = 0; i < COURSE_START_SLOTS; i++) {
        float x, z, a;
        course_slot(loop, i, &x, &z, &a);
        // y is the gate piece's height above the ground: its hinge line.
        course_appendf(&out, "[%f %f %f] %f\n", double(x), double(COURSE_GATE_HINGE_HEIGHT), double(z), double(a));
    }
    out += "checkpoints:\n";
    float arcs[MAX_GATES];
    const int32_t count = course_gate_arcs(loop, arcs, MAX_GATES);
    for (int32_t i = 0; i < count; i++) {
        float x, z, dx, dz;
        course_point(loop, arcs[i], &x, &z, &dx, &dz);
        course_appendf(&out, "%f [%f %f %f] [%f %f %f]\n", double(GATE_RADIUS), double(x),
                double(course_ground_height(loop, x, z)), double(z), double(dx), 0.0, double(dz));
    }
    // A lap from the start runs through every gate to the finish line, and
    // so does every later lap; every gate is a switch point for the robots.
    for (const char *list : {"firstlap:\n", "normallap:\n"}) {
        out += list;
        for (int32_t i = 0; i < count; i++)
            course_appendf(&out, "%d ", i);
        out += "\n";
    }
    return out;
}

// Cameras stand outside the loop, each covering a run of gates; its "gate"
// line comes before its "addcamera" line, so it names the camera that follows.
static std::string cameras_text(const CourseLoop *loop)
{
    constexpr int32_t CAMERAS = 10;
    float arcs[MAX_GATES];
    const int32_t count = course_gate_arcs(loop, arcs, MAX_GATES);
    std::string out;
    for (int32_t c = 0; c < CAMERAS; c++) {
        const int32_t first = c * count / CAMERAS, last = (c + 1) * count / CAMERAS;  // gates first..last-1
        const float s = 0.5f * (arcs[first] + arcs[last - 1]);
        float x, z, dx, dz;
        course_point(loop, s, &x, &z, &dx, &dz);
        // Stand on the outside of the bend (or to the right on a straight).
        const CourseNear n = course_nearest(loop, x, z);
        const float side = loop->curvature[n.i] > 0 ? -1.0f : 1.0f;  // -1: right of travel
        constexpr float OFF = 45.0f;  // ft from the centre line
        float cx = x + side * dz * OFF, cz = z - side * dx * OFF;
        constexpr float FAR = COURSE_SIDE - 20;
        cx = cx < 20 ? 20 : (cx > FAR ? FAR : cx);
        cz = cz < 20 ? 20 : (cz > FAR ? FAR : cz);
        course_appendf(&out, "fov %d\nautofovsize 40\ngate", c % 2 ? 60 : 70);
        for (int32_t g = first; g < last; g++)
            course_appendf(&out, " %d", g);
        course_appendf(&out, "\naddcamera %f %f %f\n", double(cx), 12.0, double(cz));
    }
    return out;
}

int course_write_track(const char *track)
{
    const CourseLoop *loop = course_loop();
    return terrain_gen_write_text(track, "timing_gates", timing_gates_text(loop).c_str()) &&
           terrain_gen_write_text(track, "cameras", cameras_text(loop).c_str()) &&
           terrain_gen_write_text(track, "desc", (std::string(course_def()->title) + "\n").c_str());
}
