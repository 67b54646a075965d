// Saves of several track files that belong together. Each file goes to a
// temporary beside it and is synced to the disk as it is added; the commit
// replaces them all as one (a journal names the set before the first
// rename, so a kill part way is finished at the next load), and only once
// every one was written, so a disk that fills or a folder that refuses a
// file part way keeps every old file of the track as it was.
#include "terrain/track_files.h"

#include "files/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void (*g_track_save_step)(int32_t files);

static void note_failure(TrackSaveSet *set, const char *file, int error, const char *fallback)
{
    snprintf(set->failed, sizeof set->failed, "%s", file);
    snprintf(set->reason, sizeof set->reason, "%s", error ? strerror(error) : fallback);
}

int track_save_add(TrackSaveSet *set, const char *folder, const char *file, TrackSaveWrite write,
                   const void *context)
{
    if (set->failed[0])
        return 0;
    if (set->count >= TRACK_SAVE_FILES_MAX) {
        note_failure(set, file, 0, "too many files");
        return 0;
    }
    const size_t a = strlen(folder), b = strlen(file);
    char *name = static_cast<char *>(mem_alloc_or_die(a + b + 2));
    memcpy(name, folder, a);
    name[a] = '/';
    memcpy(name + a + 1, file, b + 1);
    errno = 0;
    Stream *s = stream_open_replace(name);
    if (!s) {  // the opener said which file and why
        const int error = errno;
        note_failure(set, file, error, "can't open");
        free(name);
        return 0;
    }
    errno = 0;
    int ok = write(s, context) && !stream_error(s);
    int error = errno;
    if (ok && !stream_finish_replace(s)) {
        ok = 0;
        error = errno;
    }
    if (!ok) {
        msg_printf_loud("Error writing '%.512s': %s\n", name, error ? strerror(error) : "write failed");
        note_failure(set, file, error, "write failed");
        stream_abandon_replace(s);
        free(name);
        return 0;
    }
    free(name);
    snprintf(set->files[set->count], sizeof set->files[0], "%s", file);
    set->streams[set->count++] = s;
    if (g_track_save_step)
        g_track_save_step(set->count);
    return 1;
}

int track_save_commit(TrackSaveSet *set)
{
    if (set->failed[0]) {
        track_save_abandon(set);
        return 0;
    }
    if (set->count == 0)
        return 1;
    int32_t failed = -1;
    errno = 0;
    const int ok = stream_commit_replace_group(set->streams, set->count, &failed);  // reported there
    if (!ok)
        note_failure(set, failed >= 0 && failed < set->count ? set->files[failed] : "journal", errno,
                     "rename failed");
    for (int32_t i = 0; i < set->count; i++)
        set->streams[i] = nullptr;
    set->count = 0;
    return ok;
}

void track_save_abandon(TrackSaveSet *set)
{
    for (int32_t i = 0; i < set->count; i++) {
        stream_abandon_replace(set->streams[i]);
        set->streams[i] = nullptr;
    }
    set->count = 0;
}
