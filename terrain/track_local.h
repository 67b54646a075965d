// Inside the track folder code: the helpers its readers and writers share.
#pragma once
#include "terrain/terrain_local.h"

#include <string>

constexpr int32_t TRACK_LINE_SIZE = 1024;  // line-oriented files: lines of up to 1023 characters
constexpr int32_t TRACK_NAME_SIZE = 1024;  // names: %1023s

// "@" + folder + "/" + file.
std::string track_file(const char *folder, const char *file);
// A name read from a track file as the loaders may use it: null for a
// missing name, "null", or a name the data-name check refuses (logged).
const char *track_ref(const char *name);
// Feeds every byte of the data name's stream to ctx; a file that does not
// open adds nothing.
void track_digest_file(Rmd160Context *ctx, const char *name);

// Reading one line of text. Each takes *p past what it read and returns 1,
// or 0 and leaves *p alone.
void track_skip_space(const char **p);                  // spaces, tabs, line ends
int track_scan_char(const char **p, char c);            // white space, then c
int track_scan_float(const char **p, float *out);       // white space, then a finite number a float holds
// "[ a b c ]": stores each number as it is read, so the ones before a
// failure stay; the count stored.
int track_scan_vector(const char **p, float *out, int32_t n);
// The same ending in "]": 1 when all n numbers and the bracket were read.
int track_scan_vector_closed(const char **p, float *out, int32_t n);
int track_scan_word(const char **p, char *out, int32_t size);  // white space, then up to size - 1 bytes

// The ground height under (x, z) for what stands on it; 0 while no track
// is loaded.
inline float track_ground_at(float x, float z) { return g_terrain->heights ? terrain_height_at(g_terrain, x, z) : 0; }
// 1 when y is surely above track_ground_at(x, z) (terrain_clearly_above);
// 0 tells nothing.
inline int track_clearly_above(float x, float z, float y)
{
    return g_terrain->heights && terrain_clearly_above(g_terrain, x, z, y);
}

// The grid work of the object code: registers statue i (no checks).
void trackobj_grid_register(int32_t statue);
// Lazily sets up the track's arrays (first use, or after track_free).
void track_arrays_init();

// The readers of "flaggers", "billboards" and "statues" (track_load runs
// them in that order, after the gates).
void track_read_flaggers(Stream *s);
void track_read_billboards(Stream *s);
void track_read_statues(Stream *s);
void track_reset_flaggers();  // no start or lap flagger
// No gates, lap sequences, robot line library or start slots (counts and
// arrays both, so no count outlives its array).
void track_gates_clear();
// Everything track_free releases but the ground.
void track_release_objects();
