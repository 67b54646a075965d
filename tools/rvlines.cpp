// rvlines: writes the starter lines files of a track.
//
//   rvlines <data folder> <track> <out folder>
//
// Loads the track folder <data folder>/<track> (its ground and timing gates,
// headless), then, for each robot skill, teaches the line library by riding
// a bike kinematically along a smooth course through the gates, from every
// start slot through the first section and the whole race distance at
// seven offsets 4 ft apart across the track, and lets the game's own
// line recorder learn what it rides; the speeds follow the grip in the
// curves, gentler for novices (see tools/common/starter_lines.cpp). Writes
// "lines_novice", "lines_amateur" and "lines_expert" into the out folder.
// No random numbers and no clock: the same bytes on every run.
#include "riders/riders.h"
#include "terrain/terrain.h"
#include "tools/common/starter_lines.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The frame's height above the ground of a bike standing at start slot 0.
float standing_frame_height()
{
    Rider *r = rider_create(g_bike_models[0]->name, 0, "0", nullptr, nullptr, nullptr, nullptr);
    g_riders[0] = r;
    race_harness_place(r, g_start_positions[0][0], g_start_positions[0][2], g_start_angles[0]);
    for (int i = 0; i < 256; i++)
        race_harness_tick(nullptr);
    float pos[3], heading;
    race_harness_frame_pose(r, pos, &heading);
    // To a 64th of a foot: the same value from every build of the tool.
    float h = std::round((pos[1] - terrain_height_at(g_terrain, pos[0], pos[2])) * 64) / 64;
    g_riders[0] = nullptr;
    rider_free(r);
    g_tick = 0;
    return h;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || argv[1][0] == '-') {
        fprintf(stderr, "usage: rvlines <data folder> <track> <out folder>\n");
        return 2;
    }
    // Only the given data folder: a private, empty per-user folder.
    char home[] = "/tmp/rvlines.XXXXXX";
    if (!mkdtemp(home)) {
        perror("rvlines");
        return 1;
    }
    setenv("XDG_DATA_HOME", home, 1);
    setenv("RV_HOME", argv[1], 1);
    g_roost_frequency = 0;
    riders_init();
    physics_world_open();
    riders_install_track_hooks();
    g_track_dir = argv[2];
    int ok = track_load() && g_line_library && g_start_slot_count > 0;
    if (!ok)
        fprintf(stderr, "rvlines: track '%s' has no ground, gates or start slots\n", argv[2]);
    float frame_height = ok ? standing_frame_height() : 0;
    for (int32_t skill = 0; skill < 3 && ok; skill++) {
        std::string out = std::string(argv[3]) + "/" + g_lines_file_names[skill];
        Stream *s = starter_lines_teach(skill, frame_height) ? stream_open_replace(out.c_str()) : nullptr;
        if (s && !lines_write(s)) {
            stream_abandon_replace(s);
            s = nullptr;
        }
        ok = s && stream_commit_replace(s);
        if (!ok)
            fprintf(stderr, "rvlines: could not write '%s'\n", out.c_str());
    }
    track_free();
    physics_world_close();
    riders_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ok ? 0 : 1;
}
