// The search folders and the path helpers around them.
//
// Folder 0 is the per-user folder ($XDG_DATA_HOME/Rutvane/ when
// XDG_DATA_HOME is absolute, else ~/.local/share/Rutvane/); it holds the
// configuration, the log, demos and a player's own overrides. Folder 1 is the
// data folder: RV_HOME, or else the folder of the program's own file. A folder
// that cannot be formed is left out, so the list has at most two entries and
// the data folder may well be number 0.
#include "files/files.h"
#include "files/files_local.h"
#include "loam/loam.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

const char *g_search_folders[FILE_MAX_SEARCH_FOLDERS + 1];
int32_t g_search_folder_count = -1;
int32_t g_search_has_user_folder;

char *file_path_join(const char *a, const char *b)
{
    if (!a || !b)
        return nullptr;
    size_t la = strlen(a), lb = strlen(b);
    char *out = (char *)mem_alloc_or_die(la + lb + 1);
    size_t n = 0;
    for (size_t i = 0; i < la + lb; i++) {
        char c = i < la ? a[i] : b[i - la];
        if (c == '\\')
            c = '/';
        if (c == '/' && n > 0 && out[n - 1] == '/')
            continue;
        out[n++] = c;
    }
    out[n] = 0;
    return out;
}

static int is_absolute(const char *p) { return p && p[0] == '/'; }

// The folder holding the program's own file, ending in '/', or null.
static char *program_folder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || n >= (ssize_t)sizeof buf)
        return nullptr;  // failed, or cut short
    buf[n] = 0;
    char *slash = strrchr(buf, '/');
    if (!slash)
        return nullptr;
    slash[1] = 0;
    return file_path_join(buf, "/");
}

// 1 when the environment names a per-user folder (search folder 0 is then it).
static int user_folder_formable()
{
    return is_absolute(getenv("XDG_DATA_HOME")) || is_absolute(getenv("HOME"));
}

int file_form_search_folders(char *out[FILE_MAX_SEARCH_FOLDERS])
{
    int count = 0;
    const char *xdg = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (is_absolute(xdg))
        out[count++] = file_path_join(xdg, "/Rutvane/");
    else if (is_absolute(home))
        out[count++] = file_path_join(home, "/.local/share/Rutvane/");

    // An empty RV_HOME counts as unset: joined with "/" it would name the root.
    const char *rv_home = getenv("RV_HOME");
    char *data = rv_home && rv_home[0] ? file_path_join(rv_home, "/") : program_folder();
    if (data)
        out[count++] = data;
    return count;
}

static void build_search_folders()
{
    char *folders[FILE_MAX_SEARCH_FOLDERS] = {};
    int n = file_form_search_folders(folders);
    for (int i = 0; i < n; i++)
        g_search_folders[i] = folders[i];
    g_search_folders[n] = nullptr;
    g_search_folder_count = n;
    g_search_has_user_folder = n > 0 && user_folder_formable();
}

void file_search_folders_reset()
{
    for (int i = 0; i < FILE_MAX_SEARCH_FOLDERS; i++) {
        free((void *)g_search_folders[i]);
        g_search_folders[i] = nullptr;
    }
    g_search_folder_count = -1;
    g_search_has_user_folder = 0;
}

const char *file_search_folder(int i)
{
    if (g_search_folder_count < 0)
        build_search_folders();
    if (i < 0 || i >= g_search_folder_count)
        return nullptr;
    return g_search_folders[i];
}

const char *file_user_folder()
{
    const char *first = file_search_folder(0);
    return g_search_has_user_folder ? first : nullptr;
}

int file_search_folder_count()
{
    if (g_search_folder_count < 0)
        build_search_folders();
    return g_search_folder_count;
}

static int is_folder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int file_make_folders(const char *path)
{
    size_t len = strlen(path);
    if (len >= FILE_PATH_MAX)
        return 0;
    char buf[FILE_PATH_MAX];
    memcpy(buf, path, len + 1);
    char *last = nullptr;  // the '/' that ends the innermost folder
    for (size_t i = 1; i < len; i++) {
        if (buf[i] != '/' || buf[i - 1] == '/')
            continue;
        buf[i] = 0;
        mkdir(buf, 0700);  // one that exists or cannot be made is passed over
        buf[i] = '/';
        last = &buf[i];
    }
    if (!last)
        return 1;  // no folder to make ("name" or "/name")
    *last = 0;
    return is_folder(buf);
}

int file_name_is_safe(const char *name)
{
    const char *n = name[0] == '@' ? name + 1 : name;
    const char *why = nullptr;
    if (n[0] == '/')
        why = "absolute";
    else if (strchr(n, '\\'))
        why = "backslash";
    else {
        for (const char *p = n; *p; ) {
            const char *end = strchr(p, '/');
            size_t part = end ? (size_t)(end - p) : strlen(p);
            if (part == 2 && p[0] == '.' && p[1] == '.') {
                why = "'..'";
                break;
            }
            p += part;
            if (*p == '/')
                p++;
        }
    }
    if (!why)
        return 1;
    msg_printf("Refused file name '%.900s' (%s)\n", name, why);
    return 0;
}

// folder + rest into out; 0 with a log line when it does not fit.
int file_folder_path(const char *folder, const char *rest, char *out, size_t size)
{
    int n = snprintf(out, size, "%s%s", folder, rest);
    if (n < 0 || (size_t)n >= size) {
        msg_printf("File name too long: '%.900s'\n", rest);
        return 0;
    }
    return 1;
}

// What a name stands for in file_rename: '@' names below folder 0, other
// names as they are. Null when the name is refused or has nowhere to live.
static const char *rename_path(const char *name, char *buf, size_t size)
{
    if (name[0] != '@')
        return name;
    if (!file_name_is_safe(name))
        return nullptr;
    const char *folder = file_user_folder();
    if (!folder || !file_folder_path(folder, name + 1, buf, size))
        return nullptr;
    return buf;
}

int file_rename(const char *from, const char *to)
{
    char from_buf[FILE_NAME_PATH_MAX], to_buf[FILE_NAME_PATH_MAX];
    const char *a = rename_path(from, from_buf, sizeof from_buf);
    const char *b = rename_path(to, to_buf, sizeof to_buf);
    return a && b && rename(a, b) == 0;
}

// A hard link fails when the target exists, so nothing can slip in
// between a test and the rename.
int file_rename_no_replace(const char *from, const char *to)
{
    char from_buf[FILE_NAME_PATH_MAX], to_buf[FILE_NAME_PATH_MAX];
    const char *a = rename_path(from, from_buf, sizeof from_buf);
    const char *b = rename_path(to, to_buf, sizeof to_buf);
    if (!a || !b || link(a, b) != 0)
        return 0;
    unlink(a);
    return 1;
}

void file_open_home_folder()
{
    const char *folder = file_user_folder();
    if (!folder)
        return;
    file_make_folders(folder);
    char path[FILE_PATH_MAX];
    if (!file_folder_path(folder, "", path, sizeof path))
        return;
    size_t len = strlen(path);
    while (len > 1 && path[len - 1] == '/')
        path[--len] = 0;
    // Started directly, never through a shell: the folder's name is the
    // user's environment and must stay one plain argument. Not waited for;
    // the game ends right after.
    char prog[] = "xdg-open";
    char *argv[] = {prog, path, nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ);
    if (rc != 0)
        loam_log("Can't start xdg-open: %s\n", strerror(rc));
}

void mem_tune_working_set()
{
    // The kernel manages the resident set on its own; there is nothing to set.
    loam_log("Working set left alone - not adjustable on this platform\n");
}
