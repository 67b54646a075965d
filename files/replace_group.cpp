// Replacing several files of one folder as one: the way databases commit.
// Every new file is written and synced first; then one small journal naming
// the set is written (itself through the replace helper, so it is whole
// once it has its name) and the folder synced; only then are the
// temporaries renamed, and the journal removed last. A kill before the
// journal leaves the old files and temporaries no journal names (a later
// load removes them); a kill after it leaves a journal whose temporaries
// are whole, and the next load of the folder finishes the renames.
#include "files/files_local.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void (*g_replace_group_step)(int32_t step);

constexpr size_t GROUP_PATH_MAX = 1024;

static void group_step(int32_t step)
{
    if (g_replace_group_step)
        g_replace_group_step(step);
}

// The folder of a target, '/' included; 0 when it does not fit.
static int folder_of(const char *target, char *out, size_t size)
{
    const char *slash = strrchr(target, '/');
    const size_t n = slash ? size_t(slash + 1 - target) : 0;
    if (n + 1 > size)
        return 0;
    memcpy(out, target, n);
    out[n] = 0;
    return 1;
}

// Checks the set, finishes and closes every temporary; -2 when all are
// ready, else the index of the first that failed (-1: the set itself).
static int32_t group_prepare(Stream *const *streams, int32_t count, char *folder, size_t size)
{
    if (count < 1 || count > REPLACE_GROUP_MAX)
        return -1;
    for (int32_t i = 0; i < count; i++)
        if (!streams[i] || !streams[i]->replace_temp)
            return i;
    if (!folder_of(streams[0]->replace_target, folder, size))
        return -1;
    int32_t failed = -2;
    for (int32_t i = 0; i < count; i++) {
        Stream *s = streams[i];
        char other[GROUP_PATH_MAX];
        const char *leaf = s->replace_target + strlen(folder);
        // The journal names each file on a line of its own.
        const int same = folder_of(s->replace_target, other, sizeof other) && strcmp(other, folder) == 0 &&
                         strlen(leaf) <= REPLACE_LEAF_MAX && !strchr(leaf, '\n');
        if (!same && failed == -2) {
            failed = i;
            errno = EXDEV;
        }
        if (failed == -2 && !stream_finish_replace(s))
            failed = i;
        const int error = errno;
        if (fclose(s->file) != 0 && failed == -2)
            failed = i;
        else
            errno = error;
        s->file = nullptr;
    }
    return failed;
}

static void group_discard(Stream *const *streams, int32_t count, int32_t from)
{
    for (int32_t i = from; i < count; i++) {
        if (!streams[i])
            continue;
        if (streams[i]->file)
            fclose(streams[i]->file);
        if (streams[i]->replace_temp)
            remove(streams[i]->replace_temp);
        replace_free(streams[i]);
    }
}

// The journal's path in folder; 0 when it does not fit.
static int journal_path(const char *folder, char *out, size_t size)
{
    const int n = snprintf(out, size, "%s%s", folder, REPLACE_JOURNAL);
    if (n >= 0 && size_t(n) < size)
        return 1;
    errno = ENAMETOOLONG;
    return 0;
}

// Quiet: a failure is the group's, said once in its words. errno holds why.
static int journal_write(const char *folder, const char *path, Stream *const *streams, int32_t count)
{
    int error = 0;
    Stream *j = replace_open_path(path, &error);
    if (j) {
        stream_printf(j, "rutvane journal 1\npid %ld\n", long(getpid()));
        for (int32_t i = 0; i < count; i++)
            stream_printf(j, "%s\n", streams[i]->replace_target + strlen(folder));
        stream_printf(j, "end\n");
        if (replace_close(j, &error))  // synced, renamed, the folder synced
            return 1;
    }
    errno = error;
    return 0;
}

int stream_commit_replace_group(Stream *const *streams, int32_t count, int32_t *failed)
{
    char folder[GROUP_PATH_MAX] = "", journal[GROUP_PATH_MAX + 32];
    int32_t bad = group_prepare(streams, count, folder, sizeof folder);
    if (bad == -2 && (!journal_path(folder, journal, sizeof journal) ||
                      !journal_write(folder, journal, streams, count)))
        bad = -1;
    if (bad != -2) {
        const int error = errno;
        const char *reason = error ? strerror(error) : "an earlier write failed";
        if (bad >= 0 && streams[bad] && streams[bad]->replace_target)
            msg_printf_loud("Error writing '%.512s': %s\n", streams[bad]->replace_target, reason);
        else
            msg_printf_loud("Error writing the journal in '%.512s': %s\n", folder, reason);
        group_discard(streams, count, 0);
        if (failed)
            *failed = bad;
        errno = error;
        return 0;
    }
    group_step(1);
    for (int32_t i = 0; i < count; i++) {
        if (rename(streams[i]->replace_temp, streams[i]->replace_target) != 0) {
            const int error = errno;
            // The journal stays: the next load of the folder finishes the set.
            msg_printf_loud("Error writing '%.512s': %s\n", streams[i]->replace_target, strerror(error));
            for (int32_t k = i; k < count; k++)
                replace_free(streams[k]);
            if (failed)
                *failed = i;
            errno = error;
            return 0;
        }
        replace_free(streams[i]);
        group_step(2 + i);
    }
    replace_sync_folder(folder);
    unlink(journal);
    replace_sync_folder(folder);
    group_step(count + 2);
    if (failed)
        *failed = -2;
    return 1;
}
