// Sound tables ("SOUNDTABLE rows columns", row keys, column keys, then per
// cell a remap list ended by -1, a cycle count and a wave name) and their
// waves (raw signed 16-bit little-endian mono). Tables are shared by name
// and kept until shutdown; waves are read once and kept for the run.
#include "present/sound_local.h"

#include "files/files.h"
#include "present/sound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Parses sound table files into shared SoundTable blocks, and the wave files they name into float
// samples. sound_table_load searches the list headed here first; on a miss read_table takes the
// sizes and keys, then reads the cells one by one, each getting its wave through load_wave. A
// table owns its remap lists but only points at samples owned by g_sound_waves, so tables can be
// freed and loaded again while the waves stay. A table joins the list only after all its cells
// have been read.
SoundTable *g_sound_tables;

// A wave's positions carry 10 fraction bits in 32 bits.
static constexpr int32_t MAX_WAVE_SAMPLES = (1 << 22) - 1;
// Entries allowed in one cell's remap list, not counting the closing -1.
static constexpr int32_t MAX_REMAP = 4096;
// Small enough that the cast of the cycle count to int32_t cannot overflow.
static constexpr float MAX_CYCLES = 1e6f;

static GrowArray g_sound_waves;  // of SoundWave

static const SoundWave *find_wave(const char *interned)
{
    // Names are compared by pointer, so the argument must come from str_pool_intern, as the stored
    // names do.
    for (int32_t i = 0; i < g_sound_waves.count; i++) {
        const SoundWave *w = (const SoundWave *)grow_array_at(&g_sound_waves, i);
        if (w->name == interned)
            return w;
    }
    return nullptr;
}

// Reads a wave file whole; null when it cannot be opened or holds no sample.
static const SoundWave *load_wave(const char *name)
{
    // The array is set up on the first load; an element size of 0 marks it as not yet initialised.
    if (!g_sound_waves.elem_size)
        grow_array_init(&g_sound_waves, sizeof(SoundWave));
    const char *interned = str_pool_intern(name);
    if (const SoundWave *w = find_wave(interned))
        return w;
    Stream *s = stream_open_data_ref(name);
    if (!s)
        return nullptr;
    int32_t cap = 4096, count = 0;
    float *samples = (float *)mem_alloc_or_die((size_t)cap * sizeof(float));
    uint8_t bytes[8192];
    int32_t got;
    int cut = 0;
    while ((got = stream_read(s, bytes, (int32_t)sizeof bytes)) > 0) {
        // Takes whole byte pairs only, so a lone last byte is never read as half a sample.
        for (int32_t i = 0; i + 1 < got; i += 2) {
            if (count == MAX_WAVE_SAMPLES) {
                cut = 1;
                break;
            }
            if (count == cap) {
                // Doubles from 4096 up to 2097152, where another doubling would pass the limit, so
                // the last step goes straight to 4194303.
                cap = cap > MAX_WAVE_SAMPLES / 2 ? MAX_WAVE_SAMPLES : cap * 2;
                samples = (float *)mem_realloc_or_die(samples, (size_t)cap * sizeof(float));
            }
            // Low byte first: bytes 00 80 make 0x8000, which is -32768 and becomes -1.0, while FF
            // 7F becomes just under 1.
            int16_t v = (int16_t)(uint16_t)(bytes[i] | bytes[i + 1] << 8);
            samples[count++] = (float)v / 32768.0f;
        }
        if (cut)
            break;
        // A block of odd length ends the file: its last byte is ignored.
        if (got & 1)
            break;
    }
    int damaged = stream_error(s);
    stream_close(s);
    if (cut)
        msg_printf("Warning: '%.900s' is longer than %d samples; the rest is ignored\n", name, MAX_WAVE_SAMPLES);
    // A read error discards even the samples already read. The name is not recorded, so a later
    // load tries the file again.
    if (!count || damaged) {
        free(samples);
        return nullptr;
    }
    SoundWave w = {interned, samples, count};
    grow_array_append(&g_sound_waves, &w);
    return (const SoundWave *)grow_array_at(&g_sound_waves, g_sound_waves.count - 1);
}

// Also takes a table that is only partly read: cells not reached still hold a null remap, which
// free accepts. The waves are left alone because other tables may share them.
static void free_table(SoundTable *t)
{
    if (!t)
        return;
    for (int32_t i = 0; i < t->rows * t->columns; i++)
        free(t->cells[i].remap);
    free(t);
}

// The remap list up to its -1; 0 when an entry is not an integer.
static int read_remap(Stream *s, GrowArray *remap)
{
    for (;;) {
        int32_t v;
        // The limit does not apply to -1, so a list of exactly 4096 entries can still be closed.
        if (stream_scanf(s, " %d", &v) != 1 || (v != -1 && remap->count >= MAX_REMAP))
            return 0;
        if (v == -1)
            return 1;
        grow_array_append(remap, &v);
    }
}

// Fills everything in the cell except its keys, which read_table adds. The temporary remap array
// has to be freed on every way out.
static int read_cell(Stream *s, const char *table_name, int32_t row, int32_t column, SoundCell *cell)
{
    GrowArray remap;
    grow_array_init(&remap, sizeof(int32_t));
    if (!read_remap(s, &remap)) {
        grow_array_free(&remap);
        msg_printf("(%d, %d) Bad remap entry\n", row, column);
        return 0;
    }
    float cycles = 0;
    char wave_name[1024] = "";
    // Both fields must convert. The count is read as a float and later cut to a whole number, so
    // 2.7 gives 2 cycles; a NaN fails the range test.
    int fields = stream_scanf(s, " %f %1023s", &cycles, wave_name);
    const SoundWave *w = nullptr;
    // A cycle count below 1 would divide by zero in the synthesis.
    if (fields == 2 && cycles >= 1 && cycles <= MAX_CYCLES)
        w = load_wave(wave_name);
    if (!w) {
        grow_array_free(&remap);
        msg_printf("(%d, %d) Error reading '%.512s'\n", row, column, fields == 2 ? wave_name : table_name);
        return 0;
    }
    cell->wave = w->samples;
    cell->length = w->count;
    cell->cycles = (int32_t)cycles;
    cell->remap_count = remap.count;
    cell->remap = nullptr;
    if (remap.count) {
        cell->remap = (int32_t *)mem_alloc_or_die((size_t)remap.count * sizeof(int32_t));
        // Brings each entry into 0..cycles-1: with 4 cycles, entry 5 becomes 1. The unsigned
        // remainder keeps negative entries in that range too.
        for (int32_t i = 0; i < remap.count; i++)
            cell->remap[i] = (int32_t)(*(uint32_t *)grow_array_at(&remap, i) % (uint32_t)cell->cycles);
    }
    grow_array_free(&remap);
    return 1;
}

static int read_keys(Stream *s, float *keys, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (stream_scanf(s, " %f", &keys[i]) != 1)
            return 0;
    return 1;
}

static SoundTable *read_table(Stream *s, const char *name)
{
    int32_t rows = 0, columns = 0;
    if (stream_scanf(s, " SOUNDTABLE %d %d", &rows, &columns) != 2 || rows < 1 || columns < 1 ||
        rows > SOUND_TABLE_MAX_SIDE || columns > SOUND_TABLE_MAX_SIDE)
        return nullptr;
    // All keys stand before the cells in the file, so they wait here until the cells exist. The
    // size check above keeps both arrays from overflowing.
    float row_keys[SOUND_TABLE_MAX_SIDE], column_keys[SOUND_TABLE_MAX_SIDE];
    if (!read_keys(s, row_keys, rows) || !read_keys(s, column_keys, columns))
        return nullptr;
    size_t cells = (size_t)rows * (size_t)columns, name_size = strlen(name) + 1;
    // Header, cells and name share one block, so a single free releases all three; only the remap
    // lists are separate.
    size_t size = sizeof(SoundTable) + cells * sizeof(SoundCell) + name_size;
    SoundTable *t = (SoundTable *)mem_alloc_or_die(size);
    // The zeroed remap pointers are what let free_table run after a cell fails halfway through.
    memset(t, 0, size);
    t->cells = (SoundCell *)(t + 1);
    char *copy = (char *)(t->cells + cells);
    memcpy(copy, name, name_size);
    t->name = copy;
    t->rows = rows;
    t->columns = columns;
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 0; c < columns; c++) {
            // Row by row: with 3 columns, row 1 and column 2 is cell 5.
            SoundCell *cell = &t->cells[r * columns + c];
            if (!read_cell(s, name, r, c, cell)) {
                free_table(t);
                return nullptr;
            }
            cell->row_key = row_keys[r];
            cell->column_key = column_keys[c];
        }
    return t;
}

// Tables are matched by the exact text of the name. A failed load is not remembered, so the next
// request reads the file again.
const SoundTable *sound_table_load(const char *name)
{
    for (SoundTable *t = g_sound_tables; t; t = t->next)
        if (!strcmp(t->name, name))
            return t;
    SoundTable *t = nullptr;
    if (Stream *s = stream_open_data_ref(name)) {
        t = read_table(s, name);
        stream_close(s);
    }
    if (!t) {
        msg_printf("Error reading '%.512s'\n", name);
        return nullptr;
    }
    t->next = g_sound_tables;
    g_sound_tables = t;
    return t;
}

// Profiles keep plain pointers to these tables, so a profile using a loaded table must be set up
// again before it is used.
void sound_tables_free()
{
    while (SoundTable *t = g_sound_tables) {
        // The list moves on before the free, because the next pointer lies inside the block being
        // freed.
        g_sound_tables = t->next;
        free_table(t);
    }
}

void sound_free_all()
{
    // Tables go first, as their cells point at the samples freed next; the array goes last because
    // it holds the pointers to those samples.
    sound_tables_free();
    for (int32_t i = 0; i < g_sound_waves.count; i++)
        free(((SoundWave *)grow_array_at(&g_sound_waves, i))->samples);
    grow_array_free(&g_sound_waves);
}
