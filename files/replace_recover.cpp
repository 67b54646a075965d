// What a killed game leaves of the replace helper's work: temporaries, and
// the journal of a group commit that had started renaming. A journal is
// only ever written once every temporary it names was whole and synced, so
// the files it names are rolled forward; any other temporary of a game
// that ended is half a write and goes, but for a demo's: a recording is
// whole up to its last block, so it is put where the player finds it.
//
// Journal text: "rutvane journal 1", "pid <writer>", one target name per
// line, "end". Only names in the journal's own folder, and only the helper's
// temporaries of that writer, are ever renamed: a journal is a file in a
// folder anyone may have copied.
#include "files/files_local.h"
#include "loam/loam.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr size_t RECOVER_PATH_MAX = 1024;

int replace_temp_parse(const char *leaf, long *pid, const char **target, size_t *len)
{
    const size_t prefix = strlen(REPLACE_TEMP_PREFIX), suffix = strlen(REPLACE_TEMP_SUFFIX);
    const size_t n = strlen(leaf);
    if (n <= prefix + suffix || strncmp(leaf, REPLACE_TEMP_PREFIX, prefix) != 0 ||
        strcmp(leaf + n - suffix, REPLACE_TEMP_SUFFIX) != 0)
        return 0;
    const char *p = leaf + prefix;
    long v = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; p++, digits++)
        v = v * 10 + (*p - '0');
    if (!digits || *p != '-' || v <= 0)
        return 0;
    p++;
    const char *end = leaf + n - suffix;
    if (p >= end)
        return 0;
    *pid = v;
    *target = p;
    *len = size_t(end - p);
    return 1;
}

int replace_pid_is_gone(long pid)
{
    // Our own id on a file here is an earlier game's that had the same id
    // (ids repeat in a fresh container): this process sweeps at start-up,
    // before it writes, and loads a folder only between its saves. A
    // process we may not signal still runs.
    return pid == long(getpid()) || (kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

static int leaf_is_plain(const char *leaf)
{
    return leaf[0] && strlen(leaf) <= REPLACE_LEAF_MAX && !strchr(leaf, '/') && strcmp(leaf, ".") != 0 &&
           strcmp(leaf, "..") != 0;
}

static int journal_parse(FILE *f, ReplaceJournal *j)
{
    char line[REPLACE_LEAF_MAX + 8];
    j->count = 0;
    j->pid = 0;
    if (!fgets(line, sizeof line, f) || strcmp(line, "rutvane journal 1\n") != 0)
        return 0;
    if (!fgets(line, sizeof line, f) || sscanf(line, "pid %ld", &j->pid) != 1 || j->pid <= 0)
        return 0;
    while (fgets(line, sizeof line, f)) {
        char *nl = strchr(line, '\n');
        if (!nl)
            return 0;  // cut short or too long
        *nl = 0;
        if (strcmp(line, "end") == 0)
            return j->count > 0;
        if (j->count >= REPLACE_GROUP_MAX || !leaf_is_plain(line))
            return 0;
        memcpy(j->targets[j->count++], line, strlen(line) + 1);
    }
    return 0;
}

int replace_journal_read(const char *folder, ReplaceJournal *j)
{
    char path[RECOVER_PATH_MAX];
    const int n = snprintf(path, sizeof path, "%s%s", folder, REPLACE_JOURNAL);
    if (n < 0 || size_t(n) >= sizeof path)
        return 0;
    FILE *f = file_open_regular(path, "rb");
    if (!f)
        return 0;
    const int ok = journal_parse(f, j);
    fclose(f);
    return ok;
}

int replace_journal_names(const ReplaceJournal *j, const char *leaf)
{
    long pid;
    const char *target;
    size_t len;
    if (!replace_temp_parse(leaf, &pid, &target, &len) || pid != j->pid)
        return 0;
    for (int32_t i = 0; i < j->count; i++)
        if (strlen(j->targets[i]) == len && memcmp(j->targets[i], target, len) == 0)
            return 1;
    return 0;
}

// folder + leaf into out; 0 when it does not fit.
static int join(const char *folder, const char *leaf, char *out, size_t size)
{
    const int n = snprintf(out, size, "%s%s", folder, leaf);
    return n >= 0 && size_t(n) < size;
}

// Renames what the journal names over its targets; one renamed already has
// no temporary left. 1 when every one is in place and the journal is gone.
static int roll_forward(const char *folder, const ReplaceJournal *j)
{
    int ok = 1;
    for (int32_t i = 0; i < j->count && ok; i++) {
        char temp_leaf[REPLACE_LEAF_MAX + 64], temp[RECOVER_PATH_MAX], target[RECOVER_PATH_MAX];
        snprintf(temp_leaf, sizeof temp_leaf, "%s%ld-%s%s", REPLACE_TEMP_PREFIX, j->pid, j->targets[i],
                 REPLACE_TEMP_SUFFIX);
        if (!join(folder, temp_leaf, temp, sizeof temp) || !join(folder, j->targets[i], target, sizeof target))
            return 0;
        struct stat st;
        if (lstat(temp, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (rename(temp, target) != 0) {
            msg_printf("Can't finish saving '%.900s': %s\n", target, strerror(errno));
            ok = 0;
        }
    }
    replace_sync_folder(folder);
    if (!ok)
        return 0;
    char journal[RECOVER_PATH_MAX];
    if (join(folder, REPLACE_JOURNAL, journal, sizeof journal))
        unlink(journal);
    replace_sync_folder(folder);
    loam_log("Finished the save of '%.900s' that a game ending early left\n", folder);
    return 1;
}

static int is_kept(const char *target, size_t len)
{
    const size_t n = strlen(REPLACE_KEPT_SUFFIX);
    return len > n && memcmp(target + len - n, REPLACE_KEPT_SUFFIX, n) == 0;
}

// The demo a game ending early was recording (path, whose target's name is
// the len bytes at target) moved to that name in folder when it is free,
// else to the first free "<name>-N.rvdemo"; never over another file. 1
// when moved.
static int keep_demo(const char *folder, const char *path, const char *target, size_t len)
{
    const int stem = int(len - strlen(REPLACE_KEPT_SUFFIX));
    char to[RECOVER_PATH_MAX];
    for (int32_t n = 0; n < 1000; n++) {
        const int k = n == 0 ? snprintf(to, sizeof to, "%s%.*s", folder, int(len), target)
                             : snprintf(to, sizeof to, "%s%.*s-%d%s", folder, stem, target, int(n), REPLACE_KEPT_SUFFIX);
        if (k < 0 || size_t(k) >= sizeof to)
            return 0;
        int moved = file_rename_no_replace(path, to);
        if (!moved && errno != EEXIST) {
            // A folder without hard links: a rename onto a name seen free.
            struct stat st;
            if (lstat(to, &st) == 0)
                continue;
            if (errno != ENOENT || rename(path, to) != 0)
                return 0;
            moved = 1;
        }
        if (moved) {
            replace_sync_folder(folder);
            msg_printf("Kept the demo a game ending early was recording as '%.900s'\n", to);
            return 1;
        }
    }
    return 0;
}

// Removes the temporaries in folder (ending in '/') that games which have
// ended left and that j (when given) does not name, but keeps a demo's
// (keep_demo); returns how many were removed.
static int32_t remove_unnamed(const char *folder, const ReplaceJournal *j)
{
    DIR *d = opendir(folder);
    if (!d)
        return 0;
    int32_t removed = 0;
    while (dirent *e = readdir(d)) {
        long pid;
        const char *target;
        size_t len;
        char path[RECOVER_PATH_MAX];
        struct stat st;
        if (!replace_temp_parse(e->d_name, &pid, &target, &len) || !replace_pid_is_gone(pid) ||
            (j && replace_journal_names(j, e->d_name)) || !join(folder, e->d_name, path, sizeof path) ||
            lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // An empty one is a demo that never had its header: nothing to keep.
        if (is_kept(target, len) && st.st_size > 0) {
            keep_demo(folder, path, target, len);
            continue;
        }
        if (unlink(path) == 0) {
            loam_log("Removed '%.900s', left by a game that ended early\n", path);
            removed++;
        }
    }
    closedir(d);
    return removed;
}

// The folder a data name's files are written to (per-user folder + name +
// '/'), or a path with a '/' at its end.
static int write_folder(const char *folder, char *out, size_t size)
{
    const char *base = "";
    const char *rest = folder;
    if (folder[0] == '@') {
        if (!file_name_is_safe(folder) || !(base = file_user_folder()))
            return 0;
        rest = folder + 1;
    }
    const size_t n = strlen(rest);
    const int k = snprintf(out, size, "%s%s%s", base, rest, n && rest[n - 1] == '/' ? "" : "/");
    return k > 0 && size_t(k) < size;
}

int file_replace_recover(const char *folder)
{
    char dir[RECOVER_PATH_MAX];
    if (!write_folder(folder, dir, sizeof dir))
        return 1;
    ReplaceJournal j;
    int ok = 1;
    const int journal = replace_journal_read(dir, &j);
    if (journal && replace_pid_is_gone(j.pid))
        ok = roll_forward(dir, &j);
    remove_unnamed(dir, journal ? &j : nullptr);
    return ok;
}

int32_t file_remove_stale_temporaries()
{
    const char *user = file_user_folder();
    if (!user)
        return 0;
    ReplaceJournal j;
    int32_t removed = remove_unnamed(user, replace_journal_read(user, &j) ? &j : nullptr);
    // The folders of tracks, demos and setups, one level down.
    DIR *d = opendir(user);
    if (!d)
        return removed;
    while (dirent *e = readdir(d)) {
        char path[RECOVER_PATH_MAX];
        struct stat st;
        const int n = snprintf(path, sizeof path, "%s%s", user, e->d_name);
        if (e->d_name[0] == '.' || n < 0 || size_t(n) + 2 > sizeof path || lstat(path, &st) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;  // a link to a folder elsewhere is not ours to sweep
        memcpy(path + n, "/", 2);
        removed += remove_unnamed(path, replace_journal_read(path, &j) ? &j : nullptr);
    }
    closedir(d);
    return removed;
}
