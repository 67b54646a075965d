// What draws a rider: the part models of the bike, the wheels, the figure,
// the head and the plates, the four texture families with their normal and
// specular maps, and the number plate made from the rider's number.
//
// Custom texture names may come from outside (a demo header, a server):
// one is used only when it names a graphics variant of its family that the
// local data holds, so a name from a peer can never reach the file layer
// with a path of its own choosing. Anything else takes the default.
#include "riders/riders_local.h"

#include "files/files.h"
#include "gfx/model.h"
#include "gfx/text.h"
#include "gfx/texture.h"
#include "state/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// A texture family: the custom name, the default texture file and the models.
struct PartSet {
    const char *custom;
    const char *default_texture;
    uint32_t *texture, *normal_map, *specular_map;
    struct {
        Model **model;
        const char *file;
        int warn;
    } models[6];
    int model_count;
    Model **required[2];  // the set falls back to the defaults when one of these is null
};

// The base of a data name: after its last '/', or after the leading '@'.
static const char *base_name(const char *name)
{
    const char *slash = strrchr(name, '/');
    return slash ? slash + 1 : name[0] == '@' ? name + 1 : name;
}

static Model *load_model(const char *d, const char *q, int warn)
{
    char line[1024];
    if (!d)
        return nullptr;
    if (q) {
        if (char *variant = bike_custom_file_name(d, q, ".qm")) {
            Model *m = model_get(variant);
            const char *slash = strrchr(q, '/');
            if (!m && slash) {
                const size_t n = size_t(slash - q) + 1;
                const char *b = base_name(variant);
                char *second = (char *)mem_alloc_or_die(n + strlen(b) + 1);
                memcpy(second, q, n);
                strcpy(second + n, b);
                m = model_get(second);
                if (!m && warn) {
                    snprintf(line, sizeof line, "Warning: Can't load %.450s or %.450s", variant, second);
                    msg_print(line);
                }
                free(second);
            } else if (!m && warn) {
                snprintf(line, sizeof line, "Warning: Can't load %.900s", variant);
                msg_print(line);
            }
            free(variant);
            return m;
        }
    }
    Model *m = model_get(d);
    if (!m && warn) {
        snprintf(line, sizeof line, "Warning: Can't load %.900s", d);
        msg_print(line);
    }
    return m;
}

// The first of name's "_norm" (or "_spec") pictures that loads, then of second's.
static uint32_t load_map(const char *t, const char *s, const char *kind)
{
    if (!g_use_shaders)
        return 0;
    static const char *const EXTENSIONS[] = {".seq", ".png", ".ppm"};
    for (const char *name : {t, s}) {
        const char *dot = name ? strrchr(name, '.') : nullptr;
        if (!dot)
            continue;
        for (const char *e : EXTENSIONS) {
            char suffix[16];
            snprintf(suffix, sizeof suffix, "%s%s", kind, e);
            char *candidate = str_replace_suffix(name, dot, suffix);
            const uint32_t tex = candidate ? tex_load(candidate) : 0;
            free(candidate);
            if (tex)
                return tex;
        }
    }
    return 0;
}

static void load_set_models(PartSet *s, const char *texture_name)
{
    for (int i = 0; i < s->model_count; i++)
        *s->models[i].model = load_model(s->models[i].file, texture_name, s->models[i].warn);
}

static void load_set(PartSet *s)
{
    *s->texture = s->custom ? tex_load(s->custom) : 0;
    load_set_models(s, s->custom);
    if (*s->texture && *s->required[0] && (!s->required[1] || *s->required[1]))
        return;
    *s->texture = s->default_texture ? tex_load(s->default_texture) : 0;
    load_set_models(s, s->default_texture);
    s->custom = nullptr;
}

static void load_maps(PartSet *s)
{
    const char *d = s->default_texture;
    const char *t = s->custom ? s->custom : d;
    if (!t)
        return;
    char *v = d ? bike_custom_file_name(d, t, ".foo") : nullptr;
    const char *second = v ? v : d;
    *s->normal_map = load_map(t, second, "_norm");
    *s->specular_map = load_map(t, second, "_spec");
    free(v);
}

// "[key:r,g,b]" in the info text, each 0..1, into out; out kept unless all three read.
static void plate_colour(const char *info, const char *key, uint8_t out[3])
{
    const char *at = info ? strstr(info, key) : nullptr;
    float c[3];
    if (!at || sscanf(at + strlen(key), "%f,%f,%f", &c[0], &c[1], &c[2]) != 3)
        return;
    for (int i = 0; i < 3; i++) {
        const float v = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
        out[i] = uint8_t(v * 255);
    }
}

int rider_texture_name_is_local(const char *default_texture, const char *name)
{
    if (!default_texture || !name || name[0] != '@' || !file_name_is_safe(name))
        return 0;
    // The family: the default's base name without its extension, then '-'.
    const char *base = base_name(default_texture);
    const char *dot = strrchr(base, '.');
    const size_t n = dot ? size_t(dot - base) : strlen(base);
    const char *own = base_name(name);
    const size_t len = strlen(own);
    if (strncmp(own, base, n) || own[n] != '-' || len < 4 || strcmp(own + len - 4, ".png") ||
        strstr(own, "_norm") || strstr(own, "_spec"))
        return 0;
    // The data folders may hold it packed or scrambled.
    const size_t stem = strlen(name + 1);
    for (const char *const *f = file_list_names(); f && *f; f++) {
        if (strncmp(*f, name + 1, stem) != 0)
            continue;
        const char *tail = *f + stem;
        if (!*tail || !strcmp(tail, ".gz") || !strcmp(tail, ".scram") || !strcmp(tail, ".gz.scram"))
            return 1;
    }
    return 0;
}

void rider_load_drawing(Rider *r, const BikeModel *m, const char *body_texture, const char *head_texture,
                        const char *bike_texture, const char *wheel_texture)
{
    PartSet sets[4] = {
        {bike_texture, m->bike_texture_file, &r->bike_texture, &r->bike_normal_map, &r->bike_specular_map,
         {{&r->frame_model, m->frame_model_file, 1},
          {&r->side_plates_model, m->side_plates_model_file, 1},
          {&r->fork_upper_model, m->fork_upper_model_file, 1},
          {&r->front_plate_model, m->front_plate_model_file, 1},
          {&r->fork_lower_model, m->fork_lower_model_file, 1},
          {&r->swingarm_model, m->swingarm_model_file, 1}},
         6, {&r->frame_model, nullptr}},
        {wheel_texture, m->wheel_texture_file, &r->wheel_texture, &r->wheel_normal_map, &r->wheel_specular_map,
         {{&r->front_wheel_model, m->front_wheel_model_file, 1}, {&r->rear_wheel_model, m->rear_wheel_model_file, 1}},
         2, {&r->front_wheel_model, &r->rear_wheel_model}},
        {body_texture, m->body_texture_file, &r->body_texture, &r->body_normal_map, &r->body_specular_map,
         {{&r->rider_plate_model, m->rider_plate_model_file, 0},
          {&r->body_model, m->body_model_file, 1},
          {&r->body_fp_model, m->body_fp_model_file, 0}},
         3, {&r->body_model, nullptr}},
        {head_texture, m->head_texture_file, &r->head_texture, &r->head_normal_map, &r->head_specular_map,
         {{&r->head_model, m->head_model_file, 1}}, 1, {&r->head_model, nullptr}},
    };
    for (PartSet &s : sets) {
        if (s.custom && !rider_texture_name_is_local(s.default_texture, s.custom))
            s.custom = nullptr;
        load_set(&s);
    }
    uint8_t background[3] = {255, 255, 255}, foreground[3] = {0, 0, 0};
    const char *info = r->bike_texture ? tex_info(r->bike_texture) : nullptr;
    plate_colour(info, "[numberbackground:", background);
    plate_colour(info, "[numberforeground:", foreground);
    r->number_plate_texture = tex_make_number_plate(r->number, 128, 128, background, foreground);
    for (PartSet &s : sets)
        load_maps(&s);
}
