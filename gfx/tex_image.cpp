// The picture cache: RGBA pictures with their mip chains kept in main
// memory for the ground composed on the processor.
#include "gfx/tex_local.h"

#include "game/game.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

static TexImage *image_at(int32_t i)
{
    return *static_cast<TexImage **>(grow_array_at(&g_tex_images, i));
}

static TexImage *image_find(const char *name)
{
    for (int32_t i = 0; i < g_tex_images.count; i++) {
        TexImage *t = image_at(i);
        if (strcmp(t->name, name) == 0)
            return t;
        if (strcasecmp(t->name, name) == 0) {
            msg_printf("Warning: case mismatch on '%.900s'\n", name);
            return t;
        }
    }
    return nullptr;
}

// The picture of name with its chain: Q7 as RGBA, Q6/P3/P6 as RGB, anything
// else as a PNG.
static int read_picture(const char *name, uint8_t **pixels, int32_t *w, int32_t *h, int32_t *channels)
{
    Stream *s = stream_open(name, "rb");
    if (!s) {
        if (g_debug_level)
            msg_printf("Can't open texture \"%.900s\"\n", name);
        return 0;
    }
    char token[16];
    if (stream_scanf(s, "%15s", token) != 1) {
        stream_close(s);
        return 0;
    }
    int ok;
    if (!strcmp(token, "Q7") || !strcmp(token, "Q6")) {
        *channels = token[1] == '7' ? 4 : 3;
        ok = img_read_q(token, s, pixels, w, h, *channels);
    } else if (!strcmp(token, "P3") || !strcmp(token, "P6")) {
        *channels = 3;
        ok = img_read_ppm(token, s, pixels, w, h);
    } else {
        stream_close(s);
        char *info = nullptr;
        ok = img_read_png(name, pixels, w, h, channels, &info);
        free(info);
        return ok;
    }
    stream_close(s);
    return ok;
}

static uint8_t *to_rgba(uint8_t *rgb, int32_t width, int32_t height)
{
    const size_t n = img_chain_pixels(width, height);
    uint8_t *rgba = static_cast<uint8_t *>(mem_alloc_or_die(n * 4));
    for (size_t i = 0; i < n; i++) {
        memcpy(rgba + i * 4, rgb + i * 3, 3);
        rgba[i * 4 + 3] = 255;
    }
    free(rgb);
    return rgba;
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
    TexImage *t = image_find(name);
    if (t) {
        if (t->generation != 0 && t->generation != g_tex_generation)
            t->generation = g_tex_generation;
    } else {
        uint8_t *buf;
        int32_t w, h, channels;
        if (!read_picture(name, &buf, &w, &h, &channels))
            return 0;
        uint8_t *reduced = tex_reduce_image(buf, &w, &h, channels, drop);
        if (!reduced) {
            free(buf);
            return 0;
        }
        if (channels == 3)
            reduced = to_rgba(reduced, w, h);
        const size_t length = strlen(name);
        t = static_cast<TexImage *>(mem_alloc_or_die(sizeof(TexImage) + length + 1));
        *t = TexImage{w, h, 4, reduced, g_tex_generation, uint32_t(size_t(w) * size_t(h) * 4), nullptr};
        t->name = reinterpret_cast<char *>(t + 1);
        memcpy(t->name, name, length + 1);
        grow_array_append(&g_tex_images, &t);
    }
    *pixels = t->pixels;
    *width = t->width;
    *height = t->height;
    return 1;
}
