// The "lighting" file: one keyword line at a time sets the sun, ambient
// light, clip planes, fog, sky faces and lens flares. An unknown keyword
// (a blank line among them) ends the reading; what came before stays, and
// the clamps and default sky faces still apply.
#include "gfx/texture.h"
#include "terrain/track_files.h"
#include "terrain/track_lighting.h"
#include "terrain/track_local.h"

#include <cmath>
#include <cstring>

static const char *const SKY_KEYS[SKY_SLOTS] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
static const char *const SKY_DEFAULTS[SKY_SLOTS] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm",
                                                    "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm"};

static void set3(float *v, float a, float b, float c) { v[0] = a, v[1] = b, v[2] = c; }

static void lighting_defaults()
{
    set3(g_sun_vector, 1, 1, 1);
    set3(g_sun_color, 1, 1, 1);
    set3(g_ambient, 0.5f, 0.5f, 0.5f);
    set3(g_global_ambient, 0.2f, 0.2f, 0.2f);
    g_near_plane = 0.25f;
    g_far_plane = 5000;
    g_dynamic_lighting = 0;
    g_fog_density = 0;
    memset(g_sky_textures, 0, sizeof g_sky_textures);
    grow_array_free(&g_flares);
    grow_array_init(&g_flares, int32_t(sizeof(Flare)));
}

static void new_flare(Flare *f)
{
    *f = {};
    for (int32_t i = 0; i < FLARE_MAX_ELEMENTS; i++) {
        set3(f->element_colour[i], 1, 1, 1);
        f->element_scale[i] = 1;
    }
}

static void flare_element(Flare *f, const char *arg)
{
    float offset[2], colour[3], scale;
    char name[TRACK_NAME_SIZE];
    const char *p = arg;
    if (!track_scan_vector_closed(&p, offset, 2) || !track_scan_vector_closed(&p, colour, 3) ||
        !track_scan_float(&p, &scale) || !track_scan_word(&p, name, int32_t(sizeof name)))
        return;
    if (f->element_count >= FLARE_MAX_ELEMENTS)
        return;
    const int32_t i = f->element_count++;
    memcpy(f->element_offset[i], offset, sizeof offset);
    memcpy(f->element_colour[i], colour, sizeof colour);
    f->element_scale[i] = scale;
    const char *ref = track_ref(name);
    f->element_texture[i] = ref ? tex_load(ref) : 0;
}

static void flare_finish(Flare *f, const char *arg, int32_t directional)
{
    const char *p = arg;
    track_scan_vector(&p, f->position, 3);
    f->directional = directional;
    grow_array_append(&g_flares, f);
    new_flare(f);
}

static void fog(const char *arg)
{
    float colour[3], density;
    const char *p = arg;
    if (!track_scan_vector_closed(&p, colour, 3) || !track_scan_float(&p, &density))
        return;
    memcpy(g_fog_color, colour, sizeof colour);
    // A negative density is no fog a card would draw.
    g_fog_density = density > 0 ? density : 0;
}

static void sky(int32_t slot, char *arg)
{
    // A line written on another system keeps its carriage return.
    size_t len = strlen(arg);
    while (len && (arg[len - 1] == '\r' || arg[len - 1] == ' ' || arg[len - 1] == '\t'))
        arg[--len] = 0;
    const char *ref = track_ref(arg);
    g_sky_textures[slot] = ref ? tex_load(ref) : 0;
}

// One keyword and its argument; 0 for a keyword this file does not know.
static int keyword_line(const char *key, char *arg, Flare *pending)
{
    const char *p = arg;
    float v = 0;
    if (strcmp(key, "sun_vector") == 0)
        track_scan_vector(&p, g_sun_vector, 3);
    else if (strcmp(key, "sun_color") == 0)
        track_scan_vector(&p, g_sun_color, 3);
    else if (strcmp(key, "ambient") == 0)
        track_scan_vector(&p, g_ambient, 3);
    else if (strcmp(key, "global_ambient") == 0)
        track_scan_vector(&p, g_global_ambient, 3);
    else if (strcmp(key, "flare_element") == 0)
        flare_element(pending, arg);
    else if (strcmp(key, "flare_point") == 0)
        flare_finish(pending, arg, 0);
    else if (strcmp(key, "flare_vector") == 0)
        flare_finish(pending, arg, 1);
    else if (strcmp(key, "fog") == 0)
        fog(arg);
    else if (strcmp(key, "dynamic_lighting") == 0) {
        if (track_scan_float(&p, &v))
            g_dynamic_lighting = v >= 1 ? 1 : 0;
    } else if (strcmp(key, "near_plane") == 0) {
        if (track_scan_float(&p, &v))
            g_near_plane = v;
    } else if (strcmp(key, "far_plane") == 0) {
        if (track_scan_float(&p, &v))
            g_far_plane = v;
    } else {
        for (int32_t i = 0; i < SKY_SLOTS; i++)
            if (strcmp(key, SKY_KEYS[i]) == 0) {
                sky(i, arg);
                return 1;
            }
        return 0;
    }
    return 1;
}

static void read_lines(Stream *s)
{
    Flare pending;
    new_flare(&pending);
    char line[TRACK_LINE_SIZE];
    while (stream_gets(s, line, int(sizeof line))) {
        char *key = line;
        while (*key == ' ' || *key == '\t')
            key++;
        if (!*key)
            continue;
        // The keyword ends at a space or tab only: one followed directly by
        // the line feed keeps it and is unknown, as is a blank line.
        char *arg = key + strcspn(key, " \t");
        if (*arg) {
            *arg++ = 0;
            while (*arg == ' ' || *arg == '\t')
                arg++;
            arg[strcspn(arg, "\n")] = 0;
        }
        if (!keyword_line(key, arg, &pending)) {
            msg_printf("Error reading lighting: Unknown identifier '%.950s'\n", key);
            return;
        }
    }
}

static float clamp_or(float v, float lo, float hi, float fallback)
{
    if (std::isnan(v))
        v = fallback;
    return v < lo ? lo : (v > hi ? hi : v);
}

void track_lighting_load(const char *name)
{
    lighting_defaults();
    Stream *s = stream_open(name, "rb");
    if (!s) {
        set3(g_sun_vector, 0.57735026f, 0.57735026f, 0.57735026f);
        return;
    }
    read_lines(s);
    g_near_plane = clamp_or(g_near_plane, 1.0f / 1024, 0.875f, 0.25f);
    g_far_plane = clamp_or(g_far_plane, g_near_plane, 1048576, 5000);
    // A sun of no length has no direction: keep the default one. Worked in
    // double so that tiny or huge components still give a unit vector.
    const double sx = g_sun_vector[0], sy = g_sun_vector[1], sz = g_sun_vector[2];
    const double len = sqrt(sx * sx + sy * sy + sz * sz);
    if (len > 0 && std::isfinite(len))
        set3(g_sun_vector, float(sx / len), float(sy / len), float(sz / len));
    else
        set3(g_sun_vector, 0.57735026f, 0.57735026f, 0.57735026f);
    stream_close(s);
    for (int32_t i = 0; i < SKY_SLOTS; i++)
        if (!g_sky_textures[i])
            g_sky_textures[i] = tex_load(SKY_DEFAULTS[i]);
    // The scene drawing sets GL fog (exponential, g_fog_density,
    // g_fog_color) from these once per track.
}
