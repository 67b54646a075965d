// The track list and the loaded track's folder and name.
#pragma once
#include <cstdint>

extern const char *g_track_dir;    // folder of the track to load; null after a failed load
extern const char **g_track_dirs;  // the start-up track list: folder names,
extern const char **g_track_names; // display names (first line of "desc", else the folder name)
extern int32_t g_track_count;
extern const char *g_track_name;   // display name of the loaded track; null after a failed load
