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
#include "riders/physics.h"
#include "riders/robots.h"
#include "riders/shapes.h"
#include "state/physics.h"
#include "state/track.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "tools/common/starter_lines.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>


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
    float frame_height = ok ? starter_frame_height() : 0;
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
