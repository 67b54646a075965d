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
//
// Names read from data files (a texture a tileinfo names, a decal, a LINK
// target, a ".seq" frame, anything a track file names) go through
// stream_open_data_ref alone: only '@' names, never a path relative to the
// working folder, and the file that opens must lie below a search folder
// once every symbolic link is resolved, so a link planted in a track folder
// cannot lead a read elsewhere.
#include "files/files.h"
#include "files/files_local.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

// 1 when the open file f lies below one of the search folders, links resolved.
static int file_lies_under_search_folder(FILE *f)
{
    char proc[64], real[FILE_PATH_MAX];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fileno(f));
    ssize_t n = readlink(proc, real, sizeof real - 1);
    if (n <= 0)
        return 0;
    real[n] = 0;
    for (int i = 0; const char *folder = file_search_folder(i); i++) {
        char root[PATH_MAX];
        if (!realpath(folder, root))
            continue;
        size_t len = strlen(root);
        if (strncmp(real, root, len) == 0 && (real[len] == '/' || (len == 1 && root[0] == '/')))
            return 1;
    }
    return 0;
}

// How a read opens a candidate file.
enum OpenRule : int {
    OPEN_ANY = 0,          // fopen: the program's own paths
    OPEN_REGULAR = 1,      // regular files only
    OPEN_INSIDE = 2,       // regular files that lie below a search folder
};

static FILE *open_candidate(const char *path, const char *mode, int rule)
{
    if (rule == OPEN_ANY)
        return fopen(path, mode);
    FILE *f = file_open_regular(path, mode);
    if (f && rule == OPEN_INSIDE && !file_lies_under_search_folder(f)) {
        msg_printf("Refused file '%.900s' (outside the data folders)\n", path);
        fclose(f);
        return nullptr;
    }
    return f;
}

// 1 opened; 0 no candidate exists; -1 a candidate exists but is damaged (a
// bad gzip or scrambled header, already reported where it was found).
static int open_path(Stream *s, const char *path, const char *mode, int rule)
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
        FILE *f = open_candidate(candidate, mode, rule);
        if (f)
            return stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, v.gzip, v.scrambled, candidate) ? 1 : -1;
    }
    return 0;
}

int stream_open_file(Stream *s, const char *path, const char *mode)
{
    return open_path(s, path, mode, OPEN_ANY) == 1;
}

// The lowest-source index entry for name or one of its variants; between
// variants of one source the earlier in k_variants wins.
static int open_from_index(Stream *s, const char *name, int rule)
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
    FILE *f = open_candidate(best->path, "rb", rule);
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
    return stream_attach(s, f, best->offset, size, best_variant->gzip, best_variant->scrambled, best->name);
}

// An '@' name that has passed the name check, through the folders, then the index.
static int open_data_name(Stream *s, const char *name, const char *mode, int rule)
{
    const char *rest = name + 1;
    int damaged = 0;
    for (int i = 0; const char *folder = file_search_folder(i); i++) {
        char path[FILE_NAME_PATH_MAX];
        if (!fits(folder, rest, path, sizeof path)) {
            msg_printf("File name too long: '%.900s'\n", name);
            return 0;
        }
        const int opened = open_path(s, path, mode, rule);
        if (opened > 0)
            return 1;
        damaged |= opened < 0;
    }
    // A damaged loose file is the index's lowest source too: it would only be
    // tried (and reported) again.
    if (damaged)
        return 0;
    return open_from_index(s, rest, rule);
}

int stream_open_named(Stream *s, const char *name, const char *mode)
{
    file_index_build();
    if (name[0] != '@')
        return stream_open_file(s, name, mode);
    if (!file_name_is_safe(name))
        return 0;
    if (stream_mode_is_write(mode)) {
        char path[FILE_PATH_MAX];
        return file_resolve_write_path(name, path, sizeof path) && open_path(s, path, mode, OPEN_ANY) == 1;
    }
    return open_data_name(s, name, mode, OPEN_REGULAR);
}

int file_data_ref_is_safe(const char *name)
{
    if (name[0] != '@' || !name[1]) {
        msg_printf("Refused file name '%.900s' (not a data name)\n", name);
        return 0;
    }
    return file_name_is_safe(name);
}

Stream *stream_open_data_ref(const char *name)
{
    file_index_build();
    if (!file_data_ref_is_safe(name))
        return nullptr;
    Stream *s = stream_alloc();
    if (!s)
        return nullptr;
    if (!open_data_name(s, name, "rb", OPEN_INSIDE)) {
        free(s);
        return nullptr;
    }
    return s;
}

// Why the folders of dir (a path ending in '/') cannot all be there: the
// error of the first that is no folder or cannot be made.
static int folder_error(char *dir)
{
    struct stat st;
    for (char *p = strchr(dir + 1, '/'); p; p = strchr(p + 1, '/')) {
        *p = 0;
        int error = 0;
        if (stat(dir, &st) != 0)
            error = mkdir(dir, 0700) == 0 ? 0 : errno;
        else if (!S_ISDIR(st.st_mode))
            error = ENOTDIR;
        *p = '/';
        if (error)
            return error;
    }
    return ENOTDIR;
}

// 1 when the folder that path's file goes into exists and takes new files;
// else 0 with errno saying why.
static int folder_takes_files(const char *path)
{
    char dir[FILE_PATH_MAX];
    if (!fits(path, "", dir, sizeof dir)) {
        errno = ENAMETOOLONG;
        return 0;
    }
    char *slash = strrchr(dir, '/');
    if (slash)
        slash[1] = 0;
    if (!file_make_folders(path)) {
        errno = slash ? folder_error(dir) : ENOTDIR;
        return 0;
    }
    return access(slash ? dir : ".", W_OK | X_OK) == 0;
}

// Everything the game writes under an '@' name goes to the per-user folder:
// never to a data folder, which every player of the installation reads.
// A refusal is loud: it means a save is lost, often at exit, when only
// standard error is still seen.
int file_resolve_write_path(const char *name, char *out, size_t size)
{
    file_index_build();
    if (name[0] != '@') {
        if (!fits(name, "", out, size)) {
            msg_printf_loud("File name too long: '%.900s'\n", name);
            errno = ENAMETOOLONG;
            return 0;
        }
        file_make_folders(out);
        return 1;
    }
    if (!file_name_is_safe(name))
        return 0;
    const char *folder = file_user_folder();
    if (!folder) {
        msg_printf_loud("Can't write '%.900s': no per-user folder\n", name);
        errno = ENOENT;
        return 0;
    }
    char path[FILE_NAME_PATH_MAX];
    if (!fits(folder, name + 1, path, sizeof path) || !fits(path, "", out, size)) {
        msg_printf_loud("File name too long: '%.900s'\n", name);
        errno = ENAMETOOLONG;
        return 0;
    }
    if (folder_takes_files(out))
        return 1;
    // The path, as the other save failures give it: the player can look there.
    const int error = errno;
    msg_printf_loud("Can't write '%.900s': %s\n", out, strerror(error));
    errno = error;
    return 0;
}
