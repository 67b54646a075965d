// The model cache: models by name with load generations, and their
// level-of-detail variants found in the data file list.
#include "gfx/model_local.h"

#include "files/files.h"
#include "state/program.h"
#include "state/race.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

GrowArray g_models;

static Model *cached(int32_t i) { return *static_cast<Model **>(grow_array_at(&g_models, i)); }

// The first entry equal to name, exactly or else ignoring case (warned).
constexpr int MODEL_LINK_DEPTH = 4;

static Model *cache_find(const char *name)
{
    for (int32_t i = 0; i < g_models.count; i++) {
        Model *m = cached(i);
        if (!strcmp(m->name, name))
            return m;
        if (!strcasecmp(m->name, name)) {
            msg_printf("Warning: case mismatch on '%.900s'", name);
            return m;
        }
    }
    return nullptr;
}

// Puts a variant into the chain after every level of smaller distance (in
// front of one of equal distance).
static void lod_insert(Model *base, Model *variant)
{
    Model *at = base;
    while (at->next_lod && at->next_lod->lod_distance < variant->lod_distance)
        at = at->next_lod;
    variant->next_lod = at->next_lod;
    at->next_lod = variant;
}

static int lod_chain_has(const Model *base, const char *name)
{
    for (const Model *m = base; m; m = m->next_lod)
        if (!strcmp(m->name, name))
            return 1;
    return 0;
}

// One listed data file name: a variant of the base when it starts with
// prefix + "_lod" and a number n; read as "@" + the name without ".gz".
static void lod_try(Model *base, const char *listed, const char *prefix, size_t prefix_length)
{
    if (strncmp(listed, prefix, prefix_length) || strncmp(listed + prefix_length, "_lod", 4))
        return;
    const char *number = listed + prefix_length + 4;
    char *end;
    const double n = strtod(number, &end);
    const float distance = float(exp2(n));
    if (end == number || !std::isfinite(distance))  // nothing parsed, or no usable distance
        return;
    size_t length = strlen(listed);
    if (length >= 3 && !strcmp(listed + length - 3, ".gz"))
        length -= 3;
    char *variant_name = static_cast<char *>(mem_alloc_or_die(length + 2));
    variant_name[0] = '@';
    memcpy(variant_name + 1, listed, length);
    variant_name[length + 1] = 0;
    // x_lod2.qm and x_lod2.qm.gz are one file to the stream layer.
    if (!lod_chain_has(base, variant_name)) {
        if (Model *v = model_read(variant_name)) {
            v->lod_distance = distance;
            v->next_lod = nullptr;
            lod_insert(base, v);
        }
    }
    free(variant_name);
}

static void lod_load_variants(Model *base, const char *name)
{
    if (name[0] != '@')
        return;
    const char *plain = name + 1;
    const char *dot = strrchr(plain, '.');
    if (!dot)
        return;
    const size_t prefix_length = size_t(dot - plain);
    const char *const *names = file_list_names();
    for (int i = 0; names && names[i]; i++)
        lod_try(base, names[i], plain, prefix_length);
}

Model *model_get(const char *name)
{
    if (!g_models.elem_size)
        grow_array_init(&g_models, sizeof(Model *));
    if (Model *hit = cache_find(name)) {
        hit->generation = g_model_generation;
        return hit;
    }
    // Links nest at most MODEL_LINK_DEPTH deep, so a cycle ends.
    static int link_depth;
    char target[1024];
    if (model_read_link(name, target, sizeof target)) {
        if (link_depth >= MODEL_LINK_DEPTH)
            return nullptr;
        link_depth++;
        Model *m = model_get(target);
        link_depth--;
        return m;
    }
    Model *m = model_read(name);
    if (!m)
        return nullptr;
    m->next_lod = nullptr;
    m->lod_distance = 0;
    m->generation = g_model_generation;
    grow_array_append(&g_models, &m);
    lod_load_variants(m, name);
    return m;
}

void model_release_stale()
{
    for (int32_t i = g_models.count - 1; i >= 0; i--) {
        Model *m = cached(i);
        if (m->generation == 0 || m->generation == g_model_generation)
            continue;
        if (g_debug_level)
            msg_printf("deleting model %.900s", m->name);
        model_free(m);
        grow_array_remove(&g_models, i);
    }
}

void model_cache_reset()
{
    for (int32_t i = 0; i < g_models.count; i++)
        model_free(cached(i));
    grow_array_free(&g_models);
}
