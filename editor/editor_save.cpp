// Saving the edited track: "billboards", "timing_gates", the ground files,
// "statues" and "edinfo", as one save. Every file is written to a
// temporary and synced before any is renamed over its old file, so a save
// that fails part way (a full disk, a folder that refuses a file) keeps the
// whole old track, and the status line says which file failed and why
// instead of "Saved!".
//
// The folder name is checked first: the files land in "@" + folder, so a
// name that is empty, absolute, or holds "..", "/" or "\\" (a track named
// by a demo or a server) could write outside the data folders.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "state/track.h"
#include "terrain/track_files.h"

#include <cstdio>
#include <cstring>

static int write_edinfo(Stream *s, const void *) { return editor_write_edinfo(s); }

static void status_failed(const char *file, const char *reason)
{
    snprintf(g_editor_status_text, sizeof g_editor_status_text, "Save failed: %.60s: %.80s", file, reason);
    g_editor.status = g_editor_status_text;
}

int editor_track_dir_ok(const char *dir)
{
    if (!dir || !dir[0] || dir[0] == '/')
        return 0;
    return !strstr(dir, "..") && !strchr(dir, '/') && !strchr(dir, '\\');
}

int editor_save()
{
    EditorState *e = &g_editor;
    if (!e->terrain)
        return 0;
    if (!editor_track_dir_ok(g_track_dir)) {
        msg_printf("Refused to save into the track folder '%.900s'\n", g_track_dir ? g_track_dir : "");
        status_failed("track folder", "bad folder name");
        return 0;
    }
    char folder[1024];
    snprintf(folder, sizeof folder, "@%s", g_track_dir);
    TrackSaveSet set = {};
    const int written = trackobj_billboards_save_add(&set) && track_timing_gates_save_add(&set) &&
                        terrain_save_add(e->terrain, folder, &set) && trackobj_statues_save_add(&set) &&
                        track_save_add(&set, folder, "edinfo", write_edinfo, nullptr);
    if (!written) {
        track_save_abandon(&set);
        status_failed(set.failed, set.reason);
        return 0;
    }
    if (!track_save_commit(&set)) {
        status_failed(set.failed, set.reason);
        return 0;
    }
    e->status = "Saved!";
    return 1;
}

void editor_save_edinfo()
{
    if (!editor_track_dir_ok(g_track_dir)) {
        msg_print("Can't open 'edinfo'\n");
        return;
    }
    char folder[1024];
    snprintf(folder, sizeof folder, "@%s", g_track_dir);
    TrackSaveSet set = {};
    if (!track_save_add(&set, folder, "edinfo", write_edinfo, nullptr))
        track_save_abandon(&set);
    else
        track_save_commit(&set);
}
