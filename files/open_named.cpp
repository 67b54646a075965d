// Turning names into open files.
//
// A plain path is the program's own or the command line's and is opened as
// it stands. A data name ("@tracks/x/terrain.hf") may come from outside (a
// demo, a server, a track's own files), so it must pass file_name_is_safe
// before it is joined to a search folder; there it is tried as a loose file in
// each folder in order, then looked up in the index (archive members, and
// loose files whose name differs only in case). Reads also try the ".gz",
// ".scram" and ".gz.scram" variants of every name.
//
// Below the search folders only regular files are opened for reading: a FIFO
// or a device there would block the game, and a folder would read as empty.
#include "files/files.h"
#include "files/files_local.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct NameVariant {
    const char *suffix;
    int gzip, scrambled;
};
static const NameVariant k_variants[] = {
    {"", 0, 0}, {".gz", 1, 0}, {".scram", 0, 1}, {".gz.scram", 1, 1},
};

int stream_mode_is_write(const char *mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

FILE *file_open_regular(const char *path, const char *mode)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

static int fits(const char *a, const char *b, char *out, size_t size)
{
    int n = snprintf(out, size, "%s%s", a, b);
    return n >= 0 && (size_t)n < size;
}

static int open_path(Stream *s, const char *path, const char *mode, int regular_only)
{
    if (stream_mode_is_write(mode)) {
        file_make_folders(path);
        FILE *f = fopen(path, mode);
        return f && stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, 0, 0);
    }
    for (const NameVariant &v : k_variants) {
        char variant[FILE_PATH_MAX];
        const char *candidate = path;
        if (v.suffix[0]) {
            if (!fits(path, v.suffix, variant, sizeof variant))
                continue;
            candidate = variant;
        }
        FILE *f = regular_only ? file_open_regular(candidate, mode) : fopen(candidate, mode);
        if (f)
            return stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, v.gzip, v.scrambled);
    }
    return 0;
}

int stream_open_file(Stream *s, const char *path, const char *mode)
{
    return open_path(s, path, mode, 0);
}

// The lowest-source index entry for name or one of its variants; between
// variants of one source the earlier in k_variants wins.
static int open_from_index(Stream *s, const char *name)
{
    const FileIndexEntry *best = nullptr;
    const NameVariant *best_variant = nullptr;
    for (const NameVariant &v : k_variants) {
        char key[FILE_PATH_MAX];
        if (!fits(name, v.suffix, key, sizeof key))
            continue;
        int32_t at = file_index_find(&g_file_index, key);
        if (at < 0)
            continue;
        const FileIndexEntry *e = (const FileIndexEntry *)grow_array_at(&g_file_index, at);
        if (!best || e->source < best->source) {
            best = e;
            best_variant = &v;
        }
    }
    if (!best)
        return 0;
    FILE *f = file_open_regular(best->path, "rb");
    if (!f)
        return 0;
    if (fseeko(f, best->offset, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    // A loose file is read whole: the size noted when the index was built
    // would cut short a file rewritten since.
    int loose = best->source < file_search_folder_count();
    int32_t size = loose ? STREAM_SIZE_UNLIMITED : best->size;
    return stream_attach(s, f, best->offset, size, best_variant->gzip, best_variant->scrambled);
}

int stream_open_named(Stream *s, const char *name, const char *mode)
{
    file_index_build();
    if (name[0] != '@')
        return stream_open_file(s, name, mode);
    if (!file_name_is_safe(name))
        return 0;
    const char *rest = name + 1;
    for (int i = 0; const char *folder = file_search_folder(i); i++) {
        char path[FILE_NAME_PATH_MAX];
        if (!fits(folder, rest, path, sizeof path)) {
            msg_printf("File name too long: '%.900s'\n", name);
            return 0;
        }
        if (open_path(s, path, mode, 1))
            return 1;
    }
    if (stream_mode_is_write(mode))
        return 0;
    return open_from_index(s, rest);
}

// 1 when the folder that path's file goes into exists and takes new files.
static int folder_takes_files(const char *path)
{
    if (!file_make_folders(path))
        return 0;
    char dir[FILE_PATH_MAX];
    if (!fits(path, "", dir, sizeof dir))
        return 0;
    char *slash = strrchr(dir, '/');
    if (slash)
        slash[1] = 0;
    return access(slash ? dir : ".", W_OK) == 0;
}

int file_resolve_write_path(const char *name, char *out, size_t size)
{
    file_index_build();
    if (name[0] != '@') {
        if (!fits(name, "", out, size))
            return 0;
        file_make_folders(out);
        return 1;
    }
    if (!file_name_is_safe(name))
        return 0;
    for (int i = 0; const char *folder = file_search_folder(i); i++) {
        char path[FILE_NAME_PATH_MAX];
        if (!fits(folder, name + 1, path, sizeof path) || !fits(path, "", out, size)) {
            msg_printf("File name too long: '%.900s'\n", name);
            return 0;
        }
        if (folder_takes_files(out))
            return 1;
    }
    return 0;
}
