// Rewriting a file safely. The new contents go to a temporary beside the
// target (".rutvane-" + the process id + "-" + its name + ".partial": no
// person names a file so, and two running games never share one);
// the commit flushes it, syncs it to the disk, closes it and renames it over
// the target. A writer of several files that belong together finishes
// (flushes and syncs) every one of them before it commits any, so a disk that
// fills while saving leaves all the old files in place. rename() within one folder is atomic, so at every moment the
// target holds either the whole old file or the whole new one. On any
// failure the temporary is removed and the old file stays as it was.
//
// A save that fails says so once, loudly (log, message lines and standard
// error: the log may sit in the very folder that is full), naming the
// target and the reason; the temporary's name is never shown, as no player
// knows it. A failed write call only notes its errno in the stream, so a
// save that fails on every write still gives one line, at the commit.
#include "files/files_local.h"
#include "loam/loam.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths of the write side stay below this, as the opener's do.
constexpr size_t REPLACE_PATH_MAX = 1024;

// The temporary is created with the target's permissions when it exists, so
// the rename keeps them. It is created exclusively and never through a
// symbolic link: whatever sits at its name (a temporary left by a crash of
// a process with the same id, or a link planted there) is removed first,
// and the link itself goes, never the file it points to.
static FILE *replace_create_temp(const char *target, const char *temp)
{
    struct stat st;
    mode_t mode = stat(target, &st) == 0 ? (st.st_mode & 07777) : 0666;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(temp, flags, mode);
    if (fd < 0 && errno == EEXIST && unlink(temp) == 0)
        fd = open(temp, flags, mode);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        const int error = errno;
        close(fd);
        remove(temp);
        errno = error;
    }
    return f;
}

int file_replace_temp_path(const char *target, char *out, size_t size)
{
    const char *slash = strrchr(target, '/');
    const int folder = slash ? int(slash + 1 - target) : 0;
    const int n = snprintf(out, size, "%.*s%s%ld-%s%s", folder, target, REPLACE_TEMP_PREFIX, long(getpid()),
                           target + folder, REPLACE_TEMP_SUFFIX);
    return n > 0 && size_t(n) < size && target[folder];
}

Stream *replace_open_path(const char *target, int *error)
{
    char temp[REPLACE_PATH_MAX];
    if (!file_replace_temp_path(target, temp, sizeof temp)) {
        *error = ENAMETOOLONG;
        return nullptr;
    }
    Stream *s = stream_alloc();
    if (!s) {
        *error = ENOMEM;
        return nullptr;
    }
    FILE *f = replace_create_temp(target, temp);
    if (!f) {
        *error = errno;
        free(s);
        return nullptr;
    }
    if (!stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, 0, 0)) {  // the attach closed f
        *error = errno ? errno : EIO;
        remove(temp);
        free(s);
        return nullptr;
    }
    s->replace_target = mem_strdup_or_die(target);
    s->replace_temp = mem_strdup_or_die(temp);
    return s;
}

Stream *stream_open_replace(const char *name)
{
    char target[REPLACE_PATH_MAX];
    if (!file_resolve_write_path(name, target, sizeof target))
        return nullptr;  // said there
    int error = 0;
    Stream *s = replace_open_path(target, &error);
    if (!s) {
        msg_printf_loud("Can't write '%.900s': %s\n", target, strerror(error));
        errno = error;
    }
    return s;
}

// Makes the rename itself last across a power cut; a failure here loses
// nothing that the rename has not already done.
void replace_sync_folder(const char *target)
{
    char dir[REPLACE_PATH_MAX];
    snprintf(dir, sizeof dir, "%s", target);
    char *slash = strrchr(dir, '/');
    if (slash)
        slash[1] = 0;
    int fd = open(slash ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void replace_free(Stream *s)
{
    free(s->replace_target);
    free(s->replace_temp);
    free(s);
}

int stream_finish_replace(Stream *s)
{
    if (!s || !s->replace_temp)
        return 0;
    if (s->replace_synced)
        return 1;
    if (s->write_error) {
        errno = s->write_error;
        return 0;
    }
    if (fflush(s->file) != 0 || fsync(fileno(s->file)) != 0 || ferror(s->file)) {
        s->write_error = errno ? errno : EIO;
        return 0;
    }
    s->replace_synced = 1;
    return 1;
}

int replace_close(Stream *s, int *error)
{
    int ok = stream_finish_replace(s);
    *error = ok ? 0 : errno;
    if (fclose(s->file) != 0 && ok) {
        ok = 0;
        *error = errno;
    }
    if (ok && rename(s->replace_temp, s->replace_target) != 0) {
        ok = 0;
        *error = errno;
    }
    if (ok)
        replace_sync_folder(s->replace_target);
    else
        remove(s->replace_temp);
    replace_free(s);
    return ok;
}

int stream_commit_replace(Stream *s)
{
    if (!s)
        return 0;
    if (!s->replace_temp && !s->replace_target)  // not a replace stream: an ordinary close
        return stream_close(s);
    char target[REPLACE_PATH_MAX];
    snprintf(target, sizeof target, "%s", s->replace_target);
    int error = 0;
    int ok;
    if (s->replace_temp) {
        ok = replace_close(s, &error);
    } else {  // published: the file is written in place, and its close is the save
        error = s->write_error;
        errno = 0;
        ok = stream_close(s);
        error = ok ? 0 : error ? error : errno;
    }
    if (!ok) {
        msg_printf_loud("Error writing '%.512s': %s\n", target, error ? strerror(error) : "an earlier write failed");
        errno = error;
    }
    return ok;
}

void stream_abandon_replace(Stream *s)
{
    if (!s)
        return;
    if (!s->replace_temp) {
        stream_close(s);
        return;
    }
    fclose(s->file);
    remove(s->replace_temp);
    replace_free(s);
}
