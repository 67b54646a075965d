// The file index: every file below the search folders and every member of
// the ".saf" archives among them, built once at the first open of a name.
//
// Sources number where an entry came from: 0 and 1 for the search folders,
// then one per archive in the sorted order of the archive names, counting on
// (a damaged archive uses its number up all the same). Lookups take the
// lowest source, so a loose file beats a member, and any archive beats
// "zzzz.saf", which sorts last.
//
// Only archives found loose are opened: members are added after the walk
// over the loose entries begins, so an archive inside an archive stays a
// plain member. Folder scans index regular files only (a FIFO or a device
// would block the reader) and never enter a folder they are already inside,
// so a symbolic link back up the tree ends instead of recursing forever; a
// link to a folder outside the search folder is not entered at all, and one
// to a folder inside is walked under both names.
#include "files/files.h"
#include "files/files_local.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>

GrowArray g_file_index;
int32_t g_file_index_built;
const char **g_file_names;

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Byte by byte after lowering, as signed 8-bit values; the shorter text first.
static int name_compare(const char *a, const char *b)
{
    for (;; a++, b++) {
        if (!*a || !*b)
            return (*a != 0) - (*b != 0);
        signed char ca = (signed char)lower((unsigned char)*a);
        signed char cb = (signed char)lower((unsigned char)*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

int file_index_compare(const void *a, const void *b)
{
    const FileIndexEntry *x = (const FileIndexEntry *)a, *y = (const FileIndexEntry *)b;
    int c = name_compare(x->name, y->name);
    if (c)
        return c;
    return (x->source > y->source) - (x->source < y->source);
}

static const FileIndexEntry *entry(const GrowArray *index, int32_t i)
{
    return (const FileIndexEntry *)grow_array_at(index, i);
}

int32_t file_index_find(const GrowArray *index, const char *key)
{
    int32_t count = index->count;
    if (count <= 0)
        return -1;
    int32_t low = 0, high = count;
    while (low + 1 < high) {
        int32_t middle = low + (high - low) / 2;
        if (name_compare(key, entry(index, middle)->name) > 0)
            low = middle;
        else
            high = middle;
    }
    if (name_compare(key, entry(index, low)->name) > 0)
        low++;
    if (low < count && name_compare(key, entry(index, low)->name) == 0)
        return low;
    return -1;
}

using FolderSet = std::set<std::pair<dev_t, ino_t>>;

// One folder scan: the folders being walked (the current one and those
// above it) and the search folder's own path with its links resolved.
struct FolderScan {
    FolderSet walking;
    std::string root;  // ends in '/'; empty when it cannot be resolved
};

// 1 when path (a link to a folder) leads to a folder below the search folder.
static int link_stays_inside(const std::string &path, const FolderScan *scan)
{
    char real[PATH_MAX];
    if (scan->root.empty() || !realpath(path.c_str(), real))
        return 0;
    std::string r = std::string(real) + "/";
    return r.compare(0, scan->root.size(), scan->root) == 0;
}

static void scan_folder(const std::string &folder, int prefix_length, int source, FolderScan *scan)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::string base = folder;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    while (struct dirent *d = readdir(dir)) {
        if (!strcmp(d->d_name, ".") || !strcmp(d->d_name, ".."))
            continue;
        std::string path = base + "/" + d->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;  // unreadable, or a link to nothing
        if (S_ISDIR(st.st_mode)) {
            // A link to a folder elsewhere (/usr, /) would index the world.
            struct stat lst;
            if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && !link_stays_inside(path, scan))
                continue;
            if (scan->walking.insert({st.st_dev, st.st_ino}).second) {
                scan_folder(path, prefix_length, source, scan);
                scan->walking.erase({st.st_dev, st.st_ino});
            }
        } else if (S_ISREG(st.st_mode) && st.st_size <= INT32_MAX && (int)path.size() > prefix_length) {
            FileIndexEntry e = {mem_strdup_or_die(path.c_str()), mem_strdup_or_die(path.c_str() + prefix_length),
                                0, (int32_t)st.st_size, source};
            grow_array_append(&g_file_index, &e);
        }
    }
    closedir(dir);
}

void file_index_scan_folder(const char *folder, int prefix_length, int source)
{
    FolderScan scan;
    struct stat st;
    if (stat(folder, &st) == 0)
        scan.walking.insert({st.st_dev, st.st_ino});
    char real[PATH_MAX];
    if (realpath(folder, real))
        scan.root = std::string(real) + (real[1] ? "/" : "");
    scan_folder(folder, prefix_length, source, &scan);
}

static int is_archive_name(const char *name)
{
    size_t n = strlen(name);
    return n >= 5 && name_compare(name + n - 4, ".saf") == 0;
}

// Reads the tables of the archives among the first walk_count entries.
static void add_archives(int32_t walk_count, int32_t first_source)
{
    int32_t source = first_source;
    for (int32_t i = 0; i < walk_count; i++) {
        const FileIndexEntry *e = entry(&g_file_index, i);
        if (!is_archive_name(e->name))
            continue;
        const int32_t this_source = source++;
        char *path = e->path;  // appends below may move the entries
        FILE *f = file_open_regular(path, "rb");
        if (!f)
            continue;
        saf_read_table(f, path, this_source, &g_file_index);
        fclose(f);
    }
}

static void list_names()
{
    int32_t count = g_file_index.count;
    g_file_names = (const char **)mem_alloc_or_die(((size_t)count + 1) * sizeof *g_file_names);
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++) {
        const char *name = entry(&g_file_index, i)->name;
        if (n > 0 && name_compare(name, g_file_names[n - 1]) == 0)
            continue;
        g_file_names[n++] = name;
    }
    g_file_names[n] = nullptr;
}

int file_index_build()
{
    if (g_file_index_built)
        return 1;
    g_file_index_built = 1;
    grow_array_init(&g_file_index, sizeof(FileIndexEntry));
    int folders = file_search_folder_count();
    for (int i = 0; i < folders; i++) {
        const char *folder = file_search_folder(i);
        file_index_scan_folder(folder, (int)strlen(folder), i);
    }
    sort_heap(g_file_index.data, g_file_index.count, sizeof(FileIndexEntry), file_index_compare);
    add_archives(g_file_index.count, folders);
    sort_heap(g_file_index.data, g_file_index.count, sizeof(FileIndexEntry), file_index_compare);
    list_names();
    return 1;
}

const char *const *file_list_names()
{
    file_index_build();
    return g_file_names;
}

int file_index_entry_text(int32_t i, char *buffer, size_t size)
{
    const FileIndexEntry *e = entry(&g_file_index, i);
    if (!e)
        return 0;
    if (size > 0)
        snprintf(buffer, size, "%s -> %s", e->name, e->path);
    return 1;
}

void file_index_reset()
{
    const int folders = g_search_folder_count;
    for (int32_t i = 0; i < g_file_index.count; i++) {
        FileIndexEntry *e = (FileIndexEntry *)grow_array_at(&g_file_index, i);
        if (e->source < folders)
            free(e->path);  // a member's path is its archive's, owned by the archive's own entry
        free(e->name);
    }
    grow_array_free(&g_file_index);
    free(g_file_names);
    g_file_names = nullptr;
    g_file_index_built = 0;
    file_search_folders_reset();
}
