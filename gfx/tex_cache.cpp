// The texture manager's caches and the small helpers its loaders share.
#include "gfx/tex_local.h"

#include "gfx/image.h"
#include "gfx/texture.h"
#include "state/program.h"

#include <cctype>
#include <cstring>
#include <strings.h>

// Holds the growable arrays behind texture loading and the look-ups that scan them from the front,
// so a search costs time in proportion to what is loaded. tex_create adds each upload to the
// memory total, and tex_load takes an entry's bytes as the difference across its load. The other
// helpers serve the loaders: one opens a file and reads its first token, which then picks the
// picture reader, while the file name supplies the wrap flags.
uint32_t g_tex_memory;
uint32_t g_tex_generation;

GrowArray g_textures;
GrowArray g_tex_images;
GrowArray g_tex_anims;
GrowArray g_tex_links;

void tex_arrays_init()
{
    // g_textures stands for all three arrays, so they must be created together; g_tex_images is
    // created by tex_load_image instead.
    if (g_textures.data)
        return;
    grow_array_init(&g_textures, sizeof(TexEntry *));
    grow_array_init(&g_tex_anims, sizeof(TexAnim *));
    grow_array_init(&g_tex_links, sizeof(TexLink));
}

TexEntry *tex_entry_at(int32_t i)
{
    TexEntry **p = static_cast<TexEntry **>(grow_array_at(&g_textures, i));
    return p ? *p : nullptr;
}

TexImage *tex_image_at(int32_t i)
{
    TexImage **p = static_cast<TexImage **>(grow_array_at(&g_tex_images, i));
    return p ? *p : nullptr;
}

TexAnim *tex_anim_at(int32_t i)
{
    TexAnim **p = static_cast<TexAnim **>(grow_array_at(&g_tex_anims, i));
    return p ? *p : nullptr;
}

TexEntry *tex_entry_find(uint32_t texture)
{
    // Texture 0 skips the loop, since 0 means no texture.
    for (int32_t i = 0; texture && i < g_textures.count; i++)
        if (tex_entry_at(i)->tid == texture)
            return tex_entry_at(i);
    return nullptr;
}

TexAnim *tex_anim_find(uint32_t texture)
{
    for (int32_t i = 0; texture && i < g_tex_anims.count; i++)
        if (tex_anim_at(i)->tid == texture)
            return tex_anim_at(i);
    return nullptr;
}

int32_t tex_flags_from_name(const char *name)
{
    int32_t flags = 0;
    if (strstr(name, "-hrepeat."))
        flags |= TEX_REPEAT_S;
    if (strstr(name, "-vrepeat."))
        flags |= TEX_REPEAT_T;
    // Does not also match "-hrepeat.", where an h stands between the dash and "repeat".
    if (strstr(name, "-repeat."))
        flags |= TEX_REPEAT_S | TEX_REPEAT_T;
    return flags;
}

int tex_is_power_of_two(int32_t n)
{
    // 64 & 63 is 0, but 96 & 95 is 64. The test n > 0 is needed because 0 would pass the mask.
    return n > 0 && (n & (n - 1)) == 0;
}

void tex_border_colour(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (channels != 3 || width < 1 || height < 1)
        return;
    int32_t counts[512] = {};
    auto add = [&](int32_t x, int32_t y) {
        const uint8_t *p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
        // Each channel falls to 0..7, and 7 needs a full 255. For example (255, 128, 0) gives 7,
        // 3, 0 and bucket 7 * 64 + 3 * 8 = 472, which the divisions below turn back into 1.0, 3/7
        // and 0.
        counts[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
    };
    for (int32_t x = 0; x < width; x++) {
        add(x, 0);
        add(x, height - 1);
    }
    for (int32_t y = 0; y < height; y++) {
        add(0, y);
        add(width - 1, y);
    }
    int best = 0;
    for (int i = 1; i < 512; i++)
        if (counts[i] > counts[best])
            best = i;
    out[0] = float(best / 64) / 7.0f;
    out[1] = float(best / 8 % 8) / 7.0f;
    out[2] = float(best % 8) / 7.0f;
}

int tex_trim_name(const char *text, char *out, size_t size)
{
    while (*text && isspace((unsigned char)*text))
        text++;
    size_t n = strlen(text);
    while (n > 0 && isspace((unsigned char)text[n - 1]))
        n--;
    // Equality fails too, because the terminator needs a byte. Text of white space alone succeeds
    // as an empty string.
    if (n >= size)
        return 0;
    memcpy(out, text, n);
    out[n] = 0;
    return 1;
}

Stream *tex_open_token(const char *name, char token[16])
{
    Stream *s = stream_open_data_ref(name);
    if (!s) {
        if (g_debug_level)
            msg_printf("Can't open texture \"%.900s\"\n", name);
        return nullptr;
    }
    // 15 characters and the terminator fill token exactly. On success the stream stands after the
    // token and the caller must close it.
    if (stream_scanf(s, "%15s", token) != 1) {
        stream_close(s);
        return nullptr;
    }
    return s;
}

int tex_read_picture(const char *token, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height,
                     int32_t *channels)
{
    // Any token not starting with Q goes to the PPM reader, so callers check the token first.
    if (token[0] == 'Q') {
        *channels = token[1] == '7' ? 4 : 3;
        return img_read_q(token, s, pixels, width, height, *channels);
    }
    *channels = 3;
    return img_read_ppm(token, s, pixels, width, height);
}

int tex_name_matches(const char *cached, const char *name)
{
    if (strcmp(cached, name) == 0)
        return 1;
    if (strcasecmp(cached, name) != 0)
        return 0;
    msg_printf("Warning: case mismatch on '%.900s'\n", name);
    return 1;
}

const char *tex_name(uint32_t texture)
{
    const TexEntry *e = tex_entry_find(texture);
    return e ? e->name : nullptr;
}

const char *tex_info(uint32_t texture)
{
    const TexEntry *e = tex_entry_find(texture);
    return e ? e->info : nullptr;
}

const char *tex_image_name(const uint8_t *pixels)
{
    for (int32_t i = 0; pixels && i < g_tex_images.count; i++) {
        TexImage *t = tex_image_at(i);
        // Compares addresses, so only the start of a chain is found, not a pointer to a later
        // level.
        if (t->pixels == pixels)
            return t->name;
    }
    return nullptr;
}
