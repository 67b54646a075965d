// The track list: every data folder that holds a height field, by the first
// line of its "desc".
#include "game/race.h"

#include "files/files.h"
#include "state/program.h"
#include "state/track.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns a list of data file names into parallel arrays of track folders and display names, sorted
// by display name. Building frees the old list first, takes the folder from each height-field
// name, drops repeats, asks the reader for a title and sorts. Lookup goes by folder, not title,
// and the index it returns holds only until the next build or free.
static const char *const TERRAIN_SUFFIXES[] = {"/terrain.hf", "/terrain.hf.gz", "/terrain.hf.scram", "/terrain.hf.gz.scram"};

// The folder of a height-field name (caller frees), or null for any other name.
static char *folder_of(const char *name)
{
    size_t n = strlen(name);
    for (const char *suffix : TERRAIN_SUFFIXES) {
        size_t k = strlen(suffix);
        // No suffix is the tail of another, so their order doesn't matter. "broken/terrain.hf" has
        // n = 17 and k = 11, leaving the 6 characters "broken"; n > k rejects an empty folder.
        if (n > k && strcmp(name + n - k, suffix) == 0) {
            char *folder = static_cast<char *>(mem_alloc_or_die(n - k + 1));
            memcpy(folder, name, n - k);
            folder[n - k] = 0;
            return folder;
        }
    }
    return nullptr;
}

static bool name_less(const char *a, const char *b)
{
    for (;; a++, b++) {
        // The casts keep bytes above 127 from reaching tolower as negative values, which is
        // undefined.
        int ca = tolower(static_cast<unsigned char>(*a)), cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca)
            return ca < cb;
    }
}

int track_desc_from_data(const char *folder, char *buffer, int32_t size)
{
    char name[512];
    snprintf(name, sizeof name, "@%s/desc", folder);
    Stream *s = stream_open(name, "rb");
    if (!s)
        return 0;
    int32_t n = 0;
    // Stops at a line end, a zero byte, end of file or size - 1 characters, so size must be at
    // least 1.
    for (int c; n < size - 1 && (c = stream_getc(s)) > 0 && c != '\r' && c != '\n';)
        buffer[n++] = char(c);
    buffer[n] = 0;
    stream_close(s);
    return 1;
}

void track_list_free()
{
    for (int32_t i = 0; i < g_track_count; i++) {
        // Without a description the name is the same pointer as the folder, which must be freed
        // only once.
        if (g_track_names[i] != g_track_dirs[i])
            free(const_cast<char *>(g_track_names[i]));
        free(const_cast<char *>(g_track_dirs[i]));
    }
    free(g_track_dirs);
    free(g_track_names);
    g_track_dirs = g_track_names = nullptr;
    g_track_count = 0;
}

int32_t track_list_build(const char *const *names, TrackDescReader desc_reader)
{
    track_list_free();
    struct Entry {
        char *dir, *name;
    };
    std::vector<Entry> list;
    for (int32_t i = 0; names && names[i]; i++) {
        char *dir = folder_of(names[i]);
        if (!dir)
            continue;
        // One entry per folder, however many variants of its height field
        // it holds.
        bool seen = false;
        for (const Entry &e : list)
            seen = seen || strcmp(e.dir, dir) == 0;
        if (seen) {
            free(dir);
            continue;
        }
        char desc[256];
        char *name = desc_reader && desc_reader(dir, desc, sizeof desc) ? mem_strdup_or_die(desc) : dir;
        list.push_back({dir, name});
    }
    // Stable, so names that differ only in case keep their input order.
    std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return name_less(a.name, b.name); });
    const int32_t n = int32_t(list.size());
    // The extra slot holds the closing null, even for an empty list.
    g_track_dirs = static_cast<const char **>(mem_alloc_or_die(sizeof(char *) * (n + 1)));
    g_track_names = static_cast<const char **>(mem_alloc_or_die(sizeof(char *) * (n + 1)));
    for (int32_t i = 0; i < n; i++) {
        g_track_dirs[i] = list[i].dir;
        g_track_names[i] = list[i].name;
        if (g_debug_level)
            msg_printf("%s -> %s\n", list[i].dir, list[i].name);
    }
    g_track_dirs[n] = g_track_names[n] = nullptr;
    g_track_count = n;
    return n;
}

int32_t track_list_find(const char *folder)
{
    for (int32_t i = 0; folder && i < g_track_count; i++)
        if (strcmp(g_track_dirs[i], folder) == 0)
            return i;
    return -1;
}
