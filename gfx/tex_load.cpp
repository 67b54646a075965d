// tex_load: a texture by name, through links, the cache and the readers.
//
// Order: a leading "!" (keep every level), the name check (only '@' data
// names, opened through stream_open_data_ref), one link hop, the cache (exact
// name, else ignoring case with a warning), then the file by its first
// token: Q7/Q6/P3/P6 pictures, an "ANIM1" animation, a "LINK", else PNG.
//
// Links: a LINK file's name is recorded first, leading to the fallback
// white texture while its target loads, so a chain of links that comes back
// to itself ends on white. Loading the target runs tex_load again; the depth
// of such nesting is bounded, so even a fallback that is itself a link in a
// cycle ends (with a message) instead of recursing without end.
#include "gfx/tex_local.h"

#include "gfx/image.h"
#include "gfx/texture.h"
#include "state/graphics.h"

#include <cstdlib>
#include <cstring>

static int g_link_depth;  // LINK files being loaded inside one another

static TexLink *link_at(int32_t i)
{
    return static_cast<TexLink *>(grow_array_at(&g_tex_links, i));
}

// The target of the first link named exactly name, else name.
static const char *follow_link(const char *name)
{
    for (int32_t i = 0; i < g_tex_links.count; i++) {
        TexLink *l = link_at(i);
        if (strcmp(l->name, name) != 0)
            continue;
        if (l->loading && !l->cycle_told) {
            msg_printf("Warning: LINK cycle through '%.900s'\n", name);
            l->cycle_told = 1;
        }
        return l->target ? l->target : name;
    }
    return name;
}

static TexEntry *cache_find(const char *name)
{
    for (int32_t i = 0; i < g_textures.count; i++) {
        TexEntry *e = tex_entry_at(i);
        if (tex_name_matches(e->name, name))
            return e;
    }
    return nullptr;
}

static uint32_t load_link(Stream *s, const char *name)
{
    if (g_link_depth >= TEX_LINK_MAX_DEPTH) {
        stream_close(s);
        msg_printf("Too many links loading '%.900s'\n", name);
        return 0;
    }
    const int32_t index = g_tex_links.count;
    TexLink link = {mem_strdup_or_die(name), TEX_LINK_FALLBACK, 1, 0};
    grow_array_append(&g_tex_links, &link);

    char rest[TEX_NAME_MAX + 1];
    const int32_t n = stream_read(s, rest, TEX_NAME_MAX);
    rest[n > 0 ? n : 0] = 0;
    stream_close(s);
    char target[TEX_NAME_MAX + 1];
    uint32_t texture = 0;
    // The target is named by a file: tex_load judges it as it judges every name.
    if (tex_trim_name(rest, target, sizeof target)) {
        g_link_depth++;
        texture = tex_load(target);
        g_link_depth--;
    }
    TexLink *l = link_at(index);  // the array may have moved
    l->loading = 0;
    if (const TexEntry *e = tex_entry_find(texture))
        l->target = mem_strdup_or_die(e->name);
    return texture;
}

static void record(uint32_t texture, uint32_t bytes, char *info, const char *name)
{
    const size_t length = strlen(name);
    TexEntry *e = static_cast<TexEntry *>(mem_alloc_or_die(sizeof(TexEntry) + length + 1));
    e->tid = texture;
    e->generation = g_tex_generation;
    e->bytes = bytes;
    e->info = info;
    e->name = reinterpret_cast<char *>(e + 1);
    memcpy(e->name, name, length + 1);
    grow_array_append(&g_textures, &e);
}

// A Q or PPM picture after its magic, as a texture; its sides as read.
static uint32_t load_picture(const char *magic, Stream *s, int32_t drop, int32_t flags, int32_t *w, int32_t *h)
{
    uint8_t *pixels;
    int32_t channels;
    if (!tex_read_picture(magic, s, &pixels, w, h, &channels))
        return 0;
    uint32_t texture = tex_create_scaled(pixels, *w, *h, channels, drop, flags);
    free(pixels);
    return texture;
}

static uint32_t load_png(const char *name, int32_t drop, int32_t flags, int32_t *w, int32_t *h, char **info)
{
    uint8_t *pixels;
    int32_t channels;
    if (!img_read_png_data_ref(name, &pixels, w, h, &channels, info))
        return 0;
    if (g_texture_compress == 2 || (g_texture_compress == 1 && *info && strstr(*info, "[compress]")))
        flags |= TEX_COMPRESS;
    uint32_t texture = tex_create_scaled(pixels, *w, *h, channels, drop, flags);
    free(pixels);
    if (!texture) {
        free(*info);
        *info = nullptr;
    }
    return texture;
}

uint32_t tex_load(const char *name)
{
    tex_arrays_init();
    const uint32_t memory_before = g_tex_memory;
    int32_t drop = g_texture_detail;
    if (name[0] == '!') {
        name++;
        drop = 0;
    }
    // Texture names come from data files: only data names inside the data
    // folders, judged after the '!' is gone ("!../x" must not pass).
    if (!file_data_ref_is_safe(name))
        return 0;
    name = follow_link(name);
    if (TexEntry *e = cache_find(name)) {
        if (e->generation != 0 && e->generation != g_tex_generation) {
            e->generation = g_tex_generation;
            g_tex_memory += e->bytes;
        }
        return e->tid;
    }

    char token[16];
    Stream *s = tex_open_token(name, token);
    if (!s)
        return 0;
    const int32_t flags = tex_flags_from_name(name);
    uint32_t texture = 0;
    int32_t w = 0, h = 0;
    if (!strcmp(token, "Q7") || !strcmp(token, "Q6") || !strcmp(token, "P3") || !strcmp(token, "P6"))
        texture = load_picture(token, s, drop, flags, &w, &h);
    else if (!strcmp(token, "ANIM1"))
        texture = tex_anim_load(s, name, flags, &w, &h);
    else if (!strcmp(token, "LINK"))
        return load_link(s, name);
    stream_close(s);

    char *info = nullptr;
    if (!texture && !(texture = load_png(name, drop, flags, &w, &h, &info)))
        return 0;
    if (!tex_is_power_of_two(w) || !tex_is_power_of_two(h))
        msg_printf("Warning: Non power of 2 texture '%.950s'\n", name);
    record(texture, g_tex_memory - memory_before, info, name);
    return texture;
}
