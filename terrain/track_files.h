// The track folder: loading and releasing the running track, its object
// file readers and writers, the save sets that replace track files as one,
// and track display names.
//
// A track is a folder of files reached as "@" + g_track_dir + "/" + name:
// the ground files (terrain/terrain.h), and "lighting", "cameras",
// "timing_gates", "flaggers", "billboards", "statues", "map.png" and "desc".
// What the track code needs of the modules above it (statue shapes, the
// robot line library) it calls through g_game_hooks (state/hooks.h).
#pragma once
#include <cstdint>

struct Rmd160Context;
struct Stream;
struct Terrain;

// ================================================================ loading and saving

// Loads the track of g_track_dir into g_terrain and the track globals; 1, or
// 0 when the terrain does not load (g_track_dir and g_track_name then null).
int track_load();
// 1 when track_load would find the ground files of folder (a name as in
// g_track_dirs) whole, judged without touching the running track; 0 with
// terrain_load_failure() (terrain/terrain.h) saying why, as after a failed
// track_load.
[[nodiscard]] int track_check(const char *folder);
// Releases what track_load built (textures and models stay in their caches).
void track_free();
// The readers track_load runs, each on a data name such as "@valley/lighting".
void track_lighting_load(const char *name);
void track_cameras_load(const char *name);
void track_timing_gates_load(const char *name);
// Adds each distinct statue shape file's bytes to ctx, in statue order.
void track_digest_statue_shapes(Rmd160Context *ctx);
// The editor's saves of "timing_gates", "billboards" and "statues" into
// "@" + g_track_dir; each keeps the old file when the write fails. 1, or 0
// after a message naming the file.
int track_timing_gates_save();
int trackobj_billboards_save();
int trackobj_statues_save();
// A save of track files that belong together (the editor's Save), all in
// one folder: each file is written to a temporary and synced as it is
// added; the commit replaces the old files as one set through
// stream_commit_replace_group, and only when every one was written, so a
// kill at any moment leaves the old set or (once the next load has rolled
// its journal forward) the new one. After a failure nothing is replaced
// (commit abandons).
constexpr int32_t TRACK_SAVE_FILES_MAX = 16;
struct TrackSaveSet {
    Stream *streams[TRACK_SAVE_FILES_MAX];
    char files[TRACK_SAVE_FILES_MAX][64];  // their names in the folder
    int32_t count;
    char failed[64];   // the file that failed, "" while none did
    char reason[96];   // why, as the system puts it
};
// 1 when every write went through (the stream's error is tested too).
using TrackSaveWrite = int (*)(Stream *s, const void *context);
// Writes folder + "/" + file (a data name or a path) through write into a
// new temporary of the set and syncs it; 0 after a message naming the file
// and noting it in the set (as does any add after a failure).
int track_save_add(TrackSaveSet *set, const char *folder, const char *file, TrackSaveWrite write,
                   const void *context);
// Test hook: called (when set) once each file is written and synced, with
// the number of files the set now holds.
extern void (*g_track_save_step)(int32_t files);
int track_save_commit(TrackSaveSet *set);  // 1 when every file replaced its old one
void track_save_abandon(TrackSaveSet *set);  // removes the temporaries; the old files stay
// The ground files of terrain_save, and each object file, added to a set
// (the objects into "@" + g_track_dir).
int terrain_save_add(Terrain *t, const char *folder, TrackSaveSet *set);
int track_timing_gates_save_add(TrackSaveSet *set);
int trackobj_billboards_save_add(TrackSaveSet *set);
int trackobj_statues_save_add(TrackSaveSet *set);
// The display name of a track folder (folder name, as in g_track_dirs): the
// first line of its "desc", else the folder name. Pooled.
const char *track_display_name(const char *folder);
