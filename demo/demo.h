// Demo files: a text header (version, riders, race length, laps, start
// tick; the track folder; two lines per recorded rider) followed by one
// block per tick of one packed state per rider. This module reads and
// writes the header and places the blocks; the game records and plays.
//
// Every number in a header is bounded before it sizes or places anything,
// and block offsets are 64-bit, so a long demo seeks as a short one does.
#pragma once
#include "riders/riders.h"

#include <cstddef>
#include <cstdint>

struct Stream;

constexpr int32_t DEMO_VERSION = 5;                // the only version written
constexpr int32_t DEMO_DEFAULT_START_TICK = 1792;  // 14 s: line 1 without a start tick
constexpr int32_t DEMO_LINE_SIZE = 1024;           // header lines, newline included, fit in this
constexpr int32_t DEMO_MAX_RACE_TICKS = 128 * 3600 * 24;  // a day
constexpr int32_t DEMO_MAX_LAPS = 100000;
constexpr int32_t DEMO_MAX_START_TICK = 128 * 3600;

// One recorded rider of a header: texts interned (null when the line had
// fewer fields), the number up to 3 characters.
struct DemoRiderEntry {
    const char *model, *rider_texture, *bike_texture, *wheel_texture, *head_texture;
    char number[4];
};

// Why a header was refused; DEMO_REFUSED_NO_FILE and the track check are
// the game's own (it opens the file and knows the track list).
enum DemoRefusal : int32_t {
    DEMO_REFUSED_NONE,
    DEMO_REFUSED_NOT_A_DEMO,     // no "RV" line with at least three numbers
    DEMO_REFUSED_VERSION,        // a version other than 4 or 5
    DEMO_REFUSED_OUT_OF_BOUNDS,  // a number of line 1 beyond its bound or its type
    DEMO_REFUSED_CUT,            // the file ends inside the header
    DEMO_REFUSED_LONG_LINE,      // a header line without its newline within DEMO_LINE_SIZE
    DEMO_REFUSED_NO_FILE,
    DEMO_REFUSAL_COUNT
};

struct DemoHeader {
    DemoRefusal refusal;  // set when demo_header_read refused the header
    int32_t version;
    int32_t rider_count;  // 0..MAX_RIDERS
    int32_t race_ticks, laps, start_tick;
    int64_t header_size;  // bytes before block 0
    const char *track_dir;  // interned
    DemoRiderEntry riders[MAX_RIDERS];
};

// The record size of a version: 26 for 4, 39 for 5, else 0.
int32_t demo_record_size(int32_t version);
// Reads a header from the stream's start: 1 with out filled, or 0 when it
// is damaged (a bad first line, a version other than 4 or 5, a number out
// of bounds, a line without its newline within DEMO_LINE_SIZE, or the file
// ending inside it); out is then zeroed but for the refusal (and, for
// DEMO_REFUSED_VERSION, the version).
int demo_header_read(Stream *s, DemoHeader *out);
// The reason of a refusal for the player, as in "Can't play 'x': <reason>".
void demo_refusal_text(DemoRefusal why, int32_t version, char *out, size_t size);
// Writes a version-5 header; null texts are written empty. 1, or 0 when a
// write failed.
int demo_header_write(Stream *s, int32_t race_ticks, int32_t laps, int32_t start_tick, const char *track_dir,
                      const DemoRiderEntry *riders, int32_t rider_count);
// Byte offset of block k.
int64_t demo_block_offset(const DemoHeader *h, int64_t k);
