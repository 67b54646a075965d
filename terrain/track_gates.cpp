// The "timing_gates" file: the start slots (each with its starting-gate
// piece), the checkpoints, and the first-lap and normal-lap sequences that
// lap counting and the robots follow. Every count and index is held to the
// gates the file really has.
#include "loam/loam.h"
#include "state/hooks.h"
#include "state/program.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_local.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Loads the timing_gates file into the start-slot, gate and lap-sequence globals.
// track_timing_gates_load clears the old data, reads the optional slot section, then parses gates
// and sequences into a scratch block. Only when that block is usable are exact-size arrays made
// from it, with lap entries clamped to the gates read, and the robot lines created. Start slots
// are written straight to their globals as they are read, so they remain even if a later section
// is rejected.
static const char *const DEFAULT_PIECE[3] = {"@startgate.qm", "@startgate.ppm", "@startgate.shp"};

// The line hook runs first, while the gate arrays and counts are still in place. Nulling the
// pointers makes a second call harmless.
void track_gates_clear()
{
    game_hook_lines_free();
    free(g_timing_gates);
    free(g_lap_gates);
    g_timing_gates = nullptr;
    g_lap_gates = nullptr;
    g_timing_gate_count = 0;
    g_first_lap_gate_count = g_normal_lap_gate_count = 0;
    g_first_lap_switch_count = g_normal_lap_switch_count = 0;
    g_start_slot_count = 0;
}

// "checkpoints:" after leading white space, then white space or the end.
static int is_checkpoints(const char *text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        text++;
    const size_t n = strlen("checkpoints:");
    return strncmp(text, "checkpoints:", n) == 0 && (text[n] == 0 || strchr(" \t\n\r\v\f", text[n]));
}

static float wrap_angle(float a)
{
    if (a >= float(-M_PI) && a <= float(M_PI))
        return a;
    // Shifts by pi, keeps the fraction of a full turn and shifts back: 3 pi / 2 gives t = 1.25,
    // fraction 0.25, and so -pi / 2.
    const double t = (double(a) + M_PI) / (2 * M_PI);
    return float((t - floor(t)) * 2 * M_PI - M_PI);
}

// One start-slot line; 0 when it is no slot line (fewer than 4 values).
static int slot_line(const char *line)
{
    float v[4];
    char names[3][TRACK_NAME_SIZE];
    const char *p = line;
    if (!track_scan_vector_closed(&p, v, 3) || !track_scan_float(&p, &v[3]))
        return 0;
    const char *piece[3] = {DEFAULT_PIECE[0], DEFAULT_PIECE[1], DEFAULT_PIECE[2]};
    // Stops at the first missing word, so a line naming just one file replaces the .qm piece and
    // keeps the other two defaults.
    for (int i = 0; i < 3 && track_scan_word(&p, names[i], int32_t(sizeof names[i])); i++)
        piece[i] = names[i];
    const float a = wrap_angle(v[3]);
    // The slot number is taken only after the line has parsed, so a bad line uses none up. The
    // caller has already checked that there is room.
    const int32_t slot = g_start_slot_count++;
    g_start_positions[slot][0] = v[0], g_start_positions[slot][1] = v[1], g_start_positions[slot][2] = v[2];
    g_start_angles[slot] = a;
    // The gate piece stands 3 units back from the slot along its heading: at angle 0 that is z -
    // 3, at pi / 2 it is x - 3.
    g_start_statues[slot] =
        trackobj_statue_add(v[0] - 3 * sinf(a), v[1], v[2] - 3 * cosf(a), a, piece[0], piece[1], piece[2]);
    return 1;
}

// The start-slot section; 1 when it ended on a "checkpoints:" line.
static int read_slots(Stream *s)
{
    char line[TRACK_LINE_SIZE];
    while (stream_gets(s, line, int(sizeof line))) {
        if (is_checkpoints(line))
            return 1;
        // The limit is tested before slot_line, which writes to the arrays unchecked. A full set
        // of MAX_START_SLOTS followed by "checkpoints:" still passes, since that word is tested
        // first; any other line here fails the section.
        if (g_start_slot_count >= MAX_START_SLOTS || !slot_line(line))
            return 0;
    }
    return 0;
}

// Up to MAX_LAP_GATES integers into seq; the switch points among them counted.
static void read_sequence(Stream *s, int32_t *seq, int32_t *count, int32_t *switches)
{
    int32_t v;
    while (*count < MAX_LAP_GATES && stream_scanf(s, "%d", &v) == 1) {
        seq[(*count)++] = v;
        // Same limit as in clamp_lap_value, so clamping an entry later never changes whether it
        // counts as a switch point.
        if (v <= 99999)
            (*switches)++;
    }
}

// Holds the gate index in range and keeps the switch-point marking. With 12 gates, -5 becomes 0,
// 15 becomes 11, 100003 stays as it is and 100040 becomes 100011. gates must be at least 1, which
// read_gates ensures.
static int32_t clamp_lap_value(int32_t v, int32_t gates)
{
    if (v < 0)
        return 0;
    if (v <= 99999)
        return v < gates - 1 ? v : gates - 1;
    const int32_t g = v % AI_SWITCH_OFF;
    return (g < gates - 1 ? g : gates - 1) + AI_SWITCH_OFF;
}

// Sized for the largest file accepted, so parsing never has to grow an array.
struct GateScratch {
    TimingGate gates[MAX_TIMING_GATES];
    int32_t first[MAX_LAP_GATES], normal[MAX_LAP_GATES];
};

// Gates and lap sequences after the "checkpoints:" word; 1 when usable.
static int read_gates(Stream *s, GateScratch *g, int32_t *gate_count, int32_t counts[2], int32_t switches[2])
{
    // The file has no value for flag, so it stays 0 in every gate stored.
    TimingGate t = {};
    while (*gate_count < MAX_TIMING_GATES &&
           stream_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &t.radius, &t.x, &t.y, &t.z, &t.dir_x, &t.dir_y,
                        &t.dir_z) == 7)
        g->gates[(*gate_count)++] = t;
    char word[81] = "";
    if (stream_scanf(s, " %80s", word) == 1 && strcmp(word, "firstlap:") == 0) {
        read_sequence(s, g->first, &counts[0], &switches[0]);
        if (stream_scanf(s, " %80s", word) != 1)
            word[0] = 0;
    }
    if (strcmp(word, "normallap:") == 0)
        read_sequence(s, g->normal, &counts[1], &switches[1]);
    const int32_t n = *gate_count;
    // Both laps need at least one entry and one switch point; a file without a "firstlap:" section
    // is therefore rejected too.
    if (n <= 0 || counts[0] <= 0 || counts[1] <= 0 || switches[0] <= 0 || switches[1] <= 0) {
        loam_log("timing_gates: %d gates, first lap %d (%d switch points), normal lap %d (%d switch points): "
                 "the track has no timing gates\n",
                 n, counts[0], switches[0], counts[1], switches[1]);
        return 0;
    }
    return 1;
}

void track_timing_gates_load(const char *name)
{
    track_gates_clear();
    Stream *s = stream_open(name, "rb");
    if (!s)
        return;
    char word[81] = "";
    // The trailing space in the format also eats the line end, so read_slots starts on the first
    // slot line and not on an empty remainder it would reject.
    int ok = stream_scanf(s, " %80s ", word) == 1;
    if (ok && strcmp(word, "startinggate:") == 0)
        ok = read_slots(s);
    else
        ok = ok && strcmp(word, "checkpoints:") == 0;
    GateScratch *g = static_cast<GateScratch *>(mem_alloc_or_die(sizeof(GateScratch)));
    int32_t gate_count = 0, counts[2] = {0, 0}, switches[2] = {0, 0};
    if (ok)
        ok = read_gates(s, g, &gate_count, counts, switches);
    stream_close(s);
    // The gate globals are still as track_gates_clear left them, so a rejected file means no
    // gates.
    if (!ok) {
        free(g);
        return;
    }
    const int32_t total = counts[0] + counts[1];
    g_timing_gates = static_cast<TimingGate *>(mem_alloc_or_die(sizeof(TimingGate) * size_t(gate_count)));
    memcpy(g_timing_gates, g->gates, sizeof(TimingGate) * size_t(gate_count));
    // One array holds both laps: with 5 first-lap entries, normal-lap entry 0 is at index 5.
    g_lap_gates = static_cast<int32_t *>(mem_alloc_or_die(sizeof(int32_t) * size_t(total)));
    for (int32_t i = 0; i < counts[0]; i++)
        g_lap_gates[i] = clamp_lap_value(g->first[i], gate_count);
    for (int32_t i = 0; i < counts[1]; i++)
        g_lap_gates[counts[0] + i] = clamp_lap_value(g->normal[i], gate_count);
    free(g);
    // Counts are set before the hook below creates the lines for these sections.
    g_timing_gate_count = gate_count;
    g_first_lap_gate_count = counts[0], g_normal_lap_gate_count = counts[1];
    g_first_lap_switch_count = switches[0], g_normal_lap_switch_count = switches[1];
    // The robot line library and plan (g_line_library, g_robot_plan,
    // g_line_next_id) for these sections come from the line code above.
    game_hook_lines_create();
    if (g_debug_level)
        loam_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", gate_count, counts[0],
                 counts[1]);
}
