// track_load and track_free: a track folder into the running track, in the
// fixed order the parts depend on (lighting before the ground, the ground
// before what stands on it, the gates before the flaggers that watch them,
// every statue before the grid and the digest), and back.
#include "gfx/texture.h"
#include "loam/loam.h"
#include "state/graphics.h"
#include "state/hooks.h"
#include "state/program.h"
#include "state/track.h"
#include "state/window.h"
#include "terrain/flaggers.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_lighting.h"
#include "terrain/track_local.h"
#include "terrain/track_objects.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Turns a folder's text files into the global track state and releases it again. Each object
// reader takes records from a stream until one does not match, and what it added by then stays, so
// a short file gives fewer objects, not a failed load. Only a refused folder name or a ground that
// does not load makes track_load return 0. One RIPEMD-160 context gathers the files behind
// g_track_digest, so the order of those calls is part of the result.
static const char *file_ref(char *word) { return track_ref(word); }

static uint32_t load_named(char *word)
{
    const char *ref = file_ref(word);
    return ref ? tex_load(ref) : 0;
}

// Brings a gate number from the file into -1..g_timing_gate_count - 1. With 12 gates, 15 becomes
// 11 and -7 becomes -1; with none loaded every number becomes -1. The gates must therefore be
// loaded first.
static int32_t clamp_flagger_gate(int32_t v)
{
    if (v < -1)
        return -1;
    return v < g_timing_gate_count - 1 ? v : g_timing_gate_count - 1;
}

// Reads one start flagger, one lap flagger and then the others, with no markers between them, so a
// start record that does not match ends the whole file. v[0..2] places the start flagger's sprite
// and is also its from point, v[3..5] is its to point, v[6..7] the sprite's sizes and v[8] the
// duration.
void track_read_flaggers(Stream *s)
{
    char name[TRACK_NAME_SIZE];
    float v[9];
    StartFlagger &sf = g_start_flagger;
    if (stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                     &v[7], &v[8]) != 9 ||
        stream_scanf(s, " %1023s", name) != 1)
        return;
    sf.billboard = trackobj_billboard_add(v[0], v[1], v[2], v[6], v[7], name);
    sf.images[0] = load_named(name);
    memcpy(sf.from, v, sizeof sf.from);
    memcpy(sf.to, v + 3, sizeof sf.to);
    sf.duration = v[8];
    for (int i = 1; i < 5; i++) {
        if (stream_scanf(s, " %1023s", name) != 1)
            return;
        sf.images[i] = load_named(name);
    }
    LapFlagger &lf = g_lap_flagger;
    if (stream_scanf(s, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 ||
        stream_scanf(s, " %1023s", name) != 1)
        return;
    lf.billboard = trackobj_billboard_add(v[0], v[1], v[2], v[3], v[4], name);
    lf.images[0] = load_named(name);
    for (int i = 1; i < 4; i++) {
        if (stream_scanf(s, " %1023s", name) != 1)
            return;
        lf.images[i] = load_named(name);
    }
    for (;;) {
        Flagger f = {};
        if (stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &f.gates[0],
                         &f.gates[1], &f.gates[2], &f.gates[3]) != 9 ||
            stream_scanf(s, " %1023s", name) != 1)
            return;
        for (int32_t &g : f.gates)
            g = clamp_flagger_gate(g);
        f.billboard = trackobj_billboard_add(v[0], v[1], v[2], v[3], v[4], name);
        f.texture_a = load_named(name);
        if (stream_scanf(s, " %1023s", name) != 1)
            return;
        f.texture_b = load_named(name);
        grow_array_append(&g_flaggers, &f);
    }
}

void track_read_billboards(Stream *s)
{
    char name[TRACK_NAME_SIZE];
    float v[5];
    // The space at the end of the format eats the line end, because "[" itself skips no white
    // space and the next record would not match. A count below 6 ends the reading.
    while (stream_scanf(s, "[ %f %f %f ] %f %f %1023s ", &v[0], &v[1], &v[2], &v[3], &v[4], name) == 6) {
        // The colour tag is the sprite's own business; the name behind it is checked there.
        trackobj_billboard_add(v[0], v[1], v[2], v[3], v[4], name);
    }
}

void track_read_statues(Stream *s)
{
    char model[TRACK_NAME_SIZE], texture[TRACK_NAME_SIZE], shape[TRACK_NAME_SIZE];
    float v[4];
    // All three names must be there for the count of 7; "null" holds the place of one that is not
    // wanted.
    while (stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &v[0], &v[1], &v[2], &v[3], model, texture,
                        shape) == 7)
        trackobj_statue_add(v[0], v[1], v[2], v[3], model, texture, shape);
}

// Reads one of the object files of the folder, when it is there.
static void read_optional(const char *file, void (*reader)(Stream *s))
{
    const std::string name = track_file(g_track_dir, file);
    if (Stream *s = stream_open(name.c_str(), "rb")) {
        reader(s);
        stream_close(s);
    }
}

// Feeds each different shape file once, in the order the statues first use it. Ten statues sharing
// one shape add its bytes once, but a change in which shape comes first changes the digest.
void track_digest_statue_shapes(Rmd160Context *ctx)
{
    std::vector<const char *> seen;
    for (int32_t i = 0; i < g_statues.count; i++) {
        const Statue *st = static_cast<const Statue *>(grow_array_at(&g_statues, i));
        const char *name = st->shape ? game_hook_shape_name(st->shape) : nullptr;
        if (!name)
            continue;
        int known = 0;
        for (const char *n : seen)
            known = known || strcmp(n, name) == 0;
        if (known)
            continue;
        seen.push_back(name);
        track_digest_file(ctx, name);
    }
}

// Falls back to dir itself when the track lists hold no name for it. The result is a borrowed
// pointer, not a copy.
static const char *display_name_of_dir(const char *dir)
{
    for (int32_t i = 0; dir && i < g_track_count; i++)
        if (g_track_dirs && g_track_dirs[i] && strcmp(g_track_dirs[i], dir) == 0)
            return g_track_names && g_track_names[i] ? g_track_names[i] : dir;
    return dir;
}

static void log_texture_memory(const char *after)
{
    if (g_debug_level)
        loam_log("%lu bytes texture memory used after %s\n", (unsigned long)g_tex_memory, after);
}

void track_reset_flaggers()
{
    g_start_flagger = {-1, {}, {}, {}, 1};
    g_lap_flagger = {-1, {}};
}

// The folder name comes from settings, demos and servers: it must stay
// inside the data folders.
static int folder_allowed(const char *folder)
{
    // Null is refused too, so track_load called again after a failure, which left g_track_dir
    // null, returns 0 here.
    if (folder && file_name_is_safe(folder))
        return 1;
    terrain_fail_clear();
    terrain_fail("the folder name is not allowed");
    return 0;
}

int track_check(const char *folder)
{
    return folder_allowed(folder) && terrain_check((std::string("@") + folder).c_str());
}

// Expects g_track_dir to name the folder without the "@". The previous track must have been freed,
// since objects are appended to whatever the arrays hold. On failure g_track_dir and g_track_name
// are null, but the lighting may already have changed.
int track_load()
{
    if (!folder_allowed(g_track_dir)) {
        g_track_dir = nullptr;
        g_track_name = nullptr;
        return 0;
    }
    g_track_name = display_name_of_dir(g_track_dir);
    Rmd160Context digest;
    rmd160_init(&digest);
    track_arrays_init();
    game_hook_progress("Loading track...");
    const char *dir = g_track_dir;
    const std::string folder = std::string("@") + dir;
    file_replace_recover(folder.c_str());  // a save cut short is finished before any file is read
    for (const char *f : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"})
        track_digest_file(&digest, track_file(dir, f).c_str());
    if (g_debug_level)
        loam_log("Loading '%s'\n", folder.c_str());
    track_lighting_load(track_file(dir, "lighting").c_str());
    static const int32_t modes[5] = {TERRAIN_TEXTURE_CPU, TERRAIN_TEXTURE_COPY, TERRAIN_TEXTURE_FBO,
                                     TERRAIN_TEXTURE_COPY, TERRAIN_TEXTURE_FBO};
    // A setting outside 0..4 falls back to entry 0, so 7 gives TERRAIN_TEXTURE_CPU.
    const int32_t mode = modes[g_render_texture >= 0 && g_render_texture < 5 ? g_render_texture : 0];
    if (!terrain_load(g_terrain, folder.c_str(), mode)) {
        g_track_dir = nullptr;
        g_track_name = nullptr;
        return 0;
    }
    log_texture_memory("hf creation");
    const std::string gates = track_file(dir, "timing_gates");
    track_digest_file(&digest, gates.c_str());
    track_timing_gates_load(gates.c_str());
    // Each particle gets one sprite of its own for the whole track, made here without a texture.
    // The index stays valid because later sprites are appended behind it.
    for (Particle &p : g_particle_pool)
        p.billboard = trackobj_billboard_add(0, 0, 0, 1, 1, nullptr);
    particles_reset();  // the race reset does it again; until then nothing flies on old sprites
    track_reset_flaggers();
    read_optional("flaggers", track_read_flaggers);
    log_texture_memory("flagger creation");
    // Marks where the entries from the object files begin; the sprites below were added for
    // particles and flaggers.
    g_file_statues_start = g_statues.count;
    g_file_billboards_start = g_billboards.count;
    read_optional("billboards", track_read_billboards);
    log_texture_memory("billboard creation");
    const std::string statues = track_file(dir, "statues");
    track_digest_file(&digest, statues.c_str());
    read_optional("statues", track_read_statues);
    log_texture_memory("statue creation");
    g_map_texture = tex_load(track_file(dir, "map.png").c_str());
    trackobj_grid_rebuild();
    if (g_editor_enabled)
        game_hook_editor_load(g_window, g_terrain);
    track_digest_statue_shapes(&digest);
    rmd160_final(&digest);
    track_cameras_load(track_file(dir, "cameras").c_str());
    // 160 bits are 20 bytes, the size of g_track_digest. Lighting, flaggers, billboards, map and
    // cameras were not fed, so changing them leaves the digest as it is.
    memcpy(g_track_digest, digest.digest, sizeof g_track_digest);
    return 1;
}

// Shapes are given back before g_statues is freed, since its entries hold the pointers to them.
// The particle lists are dropped because their sprites go with g_billboards.
void track_release_objects()
{
    track_gates_clear();
    for (GrowArray &cell : g_object_grid)
        grow_array_free(&cell);
    for (int32_t i = 0; i < g_statues.count; i++) {
        Statue *st = static_cast<Statue *>(grow_array_at(&g_statues, i));
        if (st->shape)
            game_hook_shape_free(st->shape);
        st->shape = nullptr;
    }
    grow_array_free(&g_flares);
    grow_array_free(&g_statues);
    grow_array_free(&g_billboards);
    grow_array_free(&g_billboard_draw_list);
    grow_array_free(&g_flaggers);
    g_file_billboards_start = g_file_statues_start = 0;
    g_particles = g_free_particles = nullptr;
    track_reset_flaggers();
}

// The editor is released first, while the objects and the ground it was given still exist.
void track_free()
{
    loam_log("Deallocating track\n");
    if (g_editor_enabled)
        game_hook_editor_free();
    track_release_objects();
    terrain_free(g_terrain);
    loam_log("Finished deallocating track\n");
}

// Gives the first line of "desc", cut at 255 bytes, or the folder name when the file is absent or
// that line is empty. The text is interned because the local buffer is gone on return.
const char *track_display_name(const char *folder)
{
    const std::string name = track_file(folder, "desc");
    Stream *s = stream_open(name.c_str(), "rb");
    if (!s)
        return str_pool_intern(folder);
    char line[256];
    int32_t n = 0;
    for (int c; n < int32_t(sizeof line) - 1 && (c = stream_getc(s)) >= 0 && c != '\r' && c != '\n' && c != 0;)
        line[n++] = char(c);
    line[n] = 0;
    stream_close(s);
    return str_pool_intern(n ? line : folder);
}
