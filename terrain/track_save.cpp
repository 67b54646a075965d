// The editor's saves of "timing_gates", "billboards" and "statues". Each
// goes to a temporary beside the old file and replaces it only once it was
// written whole, so a failed save keeps the track as it was.
#include "gfx/model.h"
#include "gfx/texture.h"
#include "state/hooks.h"
#include "state/track.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_local.h"
#include "terrain/track_objects.h"

#include <cstdio>
#include <cstring>

using WriteBody = void (*)(Stream *s);

// Writes one file on its own, body supplying the contents. The folder name is tested before the
// stream opens, so a null or refused g_track_dir ends in the message and 0 with nothing written;
// building the name first is harmless because track_file takes a null folder as empty.
static int save_file(const char *file, WriteBody body)
{
    const std::string name = track_file(g_track_dir, file);
    Stream *s = g_track_dir && file_name_is_safe(g_track_dir) ? stream_open_replace(name.c_str()) : nullptr;
    if (!s) {
        msg_printf("Can't open '%s'\n", file);
        return 0;
    }
    body(s);
    // The old file is replaced only here, after body has written everything, and the commit's
    // result is the caller's.
    return stream_commit_replace(s);
}

// Names are separated by spaces, so a missing one needs a word in its place; track_ref reads
// "null" back as no name.
static const char *or_null(const char *name) { return name ? name : "null"; }
static const char *model_name(const Model *m) { return m ? m->name : nullptr; }
static const char *shape_file(const Shape *shape)
{
    return shape ? game_hook_shape_name(shape) : nullptr;
}

static void write_slot(Stream *s, int32_t slot)
{
    const float *p = g_start_positions[slot];
    stream_printf(s, "[%f %f %f]", double(p[0]), double(p[1]), double(p[2]));
    stream_printf(s, " %f", double(g_start_angles[slot]));
    const char *names[3] = {"@startgate.qm", "@startgate.ppm", "@startgate.shp"};
    // With no statue at this index the three defaults stay in names and the line ends after the
    // angle. A statue that merely lacks a part gets "null" there, which differs from the default,
    // so all three names are written out.
    if (const Statue *st = static_cast<const Statue *>(grow_array_at(&g_statues, g_start_statues[slot]))) {
        names[0] = or_null(model_name(st->model));
        names[1] = or_null(st->texture ? tex_name(st->texture) : nullptr);
        names[2] = or_null(shape_file(st->shape));
    }
    if (!strcmp(names[0], "@startgate.qm") && !strcmp(names[1], "@startgate.ppm") &&
        !strcmp(names[2], "@startgate.shp"))
        stream_printf(s, "\n");
    else
        stream_printf(s, " %s %s %s\n", names[0], names[1], names[2]);
}

static void write_sequence(Stream *s, const char *word, const int32_t *values, int32_t count)
{
    // An empty sequence leaves out its heading too.
    if (count <= 0)
        return;
    stream_printf(s, "%s\n", word);
    for (int32_t i = 0; i < count; i++)
        stream_printf(s, "%d ", values[i]);
    stream_printf(s, "\n");
}

static void write_gates(Stream *s)
{
    if (g_start_slot_count > 0) {
        stream_printf(s, "startinggate:\n");
        for (int32_t i = 0; i < g_start_slot_count; i++)
            write_slot(s, i);
    }
    if (g_timing_gate_count > 0) {
        stream_printf(s, "checkpoints:\n");
        for (int32_t i = 0; i < g_timing_gate_count; i++) {
            const TimingGate &g = g_timing_gates[i];
            stream_printf(s, "%f ", double(g.radius));
            stream_printf(s, "[%f %f %f]", double(g.x), double(g.y), double(g.z));
            stream_printf(s, " ");
            stream_printf(s, "[%f %f %f]", double(g.dir_x), double(g.dir_y), double(g.dir_z));
            stream_printf(s, "\n");
        }
    }
    // Both sequences share one array, the first lap's gates in front: with counts 3 and 4,
    // "firstlap:" takes entries 0 to 2 and "normallap:" entries 3 to 6.
    if (g_lap_gates) {
        write_sequence(s, "firstlap:", g_lap_gates, g_first_lap_gate_count);
        write_sequence(s, "normallap:", g_lap_gates + g_first_lap_gate_count, g_normal_lap_gate_count);
    }
}

static void write_billboards(Stream *s)
{
    // Starting here keeps the particle and flag marshal sprites, which come earlier in the list,
    // out of the file.
    for (int32_t i = g_file_billboards_start; i < g_billboards.count; i++) {
        const Billboard *b = static_cast<const Billboard *>(grow_array_at(&g_billboards, i));
        const char *name = b && b->texture ? tex_name(b->texture) : nullptr;
        if (!name)
            continue;
        // y_offset goes out rather than y, because adding the sprite puts the ground height on
        // again.
        stream_printf(s, "[%f %f %f] %f %f ", double(b->x), double(b->y_offset), double(b->z), double(b->size),
                      double(b->size2));
        // White needs no tag; any other colour goes before the name as two hex digits a channel,
        // so 255, 128, 0 gives "#ff8000#". Alpha is not saved.
        if (b->r == 255 && b->g == 255 && b->b == 255)
            stream_printf(s, "%s\n", name);
        else
            stream_printf(s, "#%02x%02x%02x#%s\n", b->r, b->g, b->b, name);
    }
}

static void write_statues(Stream *s)
{
    for (int32_t i = g_file_statues_start; i < g_statues.count; i++) {
        const Statue *st = static_cast<const Statue *>(grow_array_at(&g_statues, i));
        // The angle is written as it stands, so the special values that face the camera or stand
        // upright survive. The orientation is left out, since it follows from position and angle.
        stream_printf(s, "[%f %f %f] %f %s %s %s\n", double(st->x), double(st->y_offset), double(st->z),
                      double(st->angle), or_null(model_name(st->model)),
                      or_null(st->texture ? tex_name(st->texture) : nullptr), or_null(shape_file(st->shape)));
    }
}

// The same into a set that saves the whole track together.
static int save_add(TrackSaveSet *set, const char *file, WriteBody body)
{
    if (!g_track_dir || !file_name_is_safe(g_track_dir)) {
        msg_printf("Can't open '%s'\n", file);
        // A non-empty failed marks the whole set: later adds return 0 and track_save_commit
        // abandons what was already written.
        snprintf(set->failed, sizeof set->failed, "%s", file);
        snprintf(set->reason, sizeof set->reason, "bad track folder name");
        return 0;
    }
    const std::string folder = std::string("@") + g_track_dir;
    auto write = [](Stream *s, const void *context) -> int {
        (*static_cast<const WriteBody *>(context))(s);
        return !stream_error(s);
    };
    // Passing the address of the parameter works because track_save_add calls write before it
    // returns and does not keep the context.
    return track_save_add(set, folder.c_str(), file, write, &body);
}

// These three only prepare temporaries; the old files stay until track_save_commit replaces the
// set together.
int track_timing_gates_save_add(TrackSaveSet *set) { return save_add(set, "timing_gates", write_gates); }
int trackobj_billboards_save_add(TrackSaveSet *set) { return save_add(set, "billboards", write_billboards); }
int trackobj_statues_save_add(TrackSaveSet *set) { return save_add(set, "statues", write_statues); }

int track_timing_gates_save() { return save_file("timing_gates", write_gates); }
int trackobj_billboards_save() { return save_file("billboards", write_billboards); }
int trackobj_statues_save() { return save_file("statues", write_statues); }
