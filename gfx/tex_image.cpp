// The picture cache: RGBA pictures with their mip chains kept in main
// memory for the ground composed on the processor.
#include "gfx/tex_local.h"

#include "gfx/image.h"
#include "gfx/image_local.h"
#include "gfx/texture.h"
#include "state/graphics.h"

#include <cstdlib>
#include <cstring>

// Keeps decoded pictures by name so that a repeated request returns the same pixels without
// reading the file. On a miss, tex_load_image reads the picture, lets tex_reduce_image stretch it
// and drop levels, widens RGB to RGBA and appends the record. The cache keeps ownership of the
// pixels it hands out, so callers must not free them.
static TexImage *image_find(const char *name)
{
    for (int32_t i = 0; i < g_tex_images.count; i++) {
        TexImage *t = tex_image_at(i);
        if (tex_name_matches(t->name, name))
            return t;
    }
    return nullptr;
}

// The picture of name with its chain: Q7 as RGBA, Q6/P3/P6 as RGB, anything
// else as a PNG.
static int read_picture(const char *name, uint8_t **pixels, int32_t *w, int32_t *h, int32_t *channels)
{
    char token[16];
    Stream *s = tex_open_token(name, token);
    if (!s)
        return 0;
    if (!strcmp(token, "Q7") || !strcmp(token, "Q6") || !strcmp(token, "P3") || !strcmp(token, "P6")) {
        const int ok = tex_read_picture(token, s, pixels, w, h, channels);
        stream_close(s);
        return ok;
    }
    // The PNG reader opens the file again by name, so this stream, already past its first token,
    // is of no use to it.
    stream_close(s);
    char *info = nullptr;
    const int ok = img_read_png_data_ref(name, pixels, w, h, channels, &info);
    free(info);
    return ok;
}

int tex_load_image(const char *name, uint8_t **pixels, int32_t *width, int32_t *height)
{
    if (!g_tex_images.data)
        grow_array_init(&g_tex_images, sizeof(TexImage *));
    int32_t drop = g_texture_detail;
    if (name[0] == '!') {
        name++;
        drop = 0;
    }
    if (!file_data_ref_is_safe(name))  // as in tex_load
        return 0;
    TexImage *t = image_find(name);
    if (t) {
        // Generation 0 marks a permanent picture and is left alone.
        if (t->generation != 0 && t->generation != g_tex_generation)
            t->generation = g_tex_generation;
    } else {
        uint8_t *buf;
        int32_t w, h, channels;
        if (!read_picture(name, &buf, &w, &h, &channels))
            return 0;
        // On success buf may already be freed and replaced; on null it is still ours to free. With
        // drop 3, a 1024 x 512 picture stops at 256 x 128, as a side is then below 129.
        uint8_t *reduced = tex_reduce_image(buf, &w, &h, channels, drop);
        if (!reduced) {
            free(buf);
            return 0;
        }
        if (channels == 3)
            reduced = img_rgb_chain_to_rgba(reduced, w, h);
        const size_t length = strlen(name);
        t = static_cast<TexImage *>(mem_alloc_or_die(sizeof(TexImage) + length + 1));
        *t = TexImage{w, h, 4, reduced, g_tex_generation, uint32_t(size_t(w) * size_t(h) * 4), nullptr};
        // The name sits right behind the record, in the same allocation.
        t->name = reinterpret_cast<char *>(t + 1);
        memcpy(t->name, name, length + 1);
        grow_array_append(&g_tex_images, &t);
    }
    *pixels = t->pixels;
    *width = t->width;
    *height = t->height;
    return 1;
}
