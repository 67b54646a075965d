// Animated textures: a ".seq" file becomes one texture whose levels are
// replaced whenever the step shown changes.
#include "gfx/tex_local.h"

#include "gfx/device.h"
#include "gfx/texture.h"

#include <cstdlib>
#include <cstring>

uint32_t tex_anim_load(Stream *s, const char *name, int32_t flags, int32_t *width, int32_t *height)
{
    TexSeq seq;
    if (!tex_seq_read(s, name, &seq))
        return 0;
    TexAnim *a = static_cast<TexAnim *>(mem_alloc_or_die(sizeof(TexAnim)));
    *a = TexAnim{};
    a->step_count = seq.step_count;
    a->ticks_per_step = seq.ticks_per_step;
    a->loop = seq.loop;
    a->frame_count = seq.frame_count;
    a->frames = seq.frames;
    a->steps = seq.steps;
    a->shown_frame = a->steps[0];
    // Frames are shown as read: no detail drop, no stretching, no compression.
    const TexAnimFrame *f = &a->frames[a->shown_frame];
    a->tid = tex_create(f->pixels, f->width, f->height, f->channels, flags & (TEX_REPEAT_S | TEX_REPEAT_T));
    if (!a->tid) {
        seq = TexSeq{a->step_count, a->frame_count, 0, 0, a->steps, a->frames};
        tex_seq_free(&seq);
        free(a);
        return 0;
    }
    grow_array_append(&g_tex_anims, &a);
    *width = a->frames[0].width;
    *height = a->frames[0].height;
    return a->tid;
}

// Replaces every level of the texture with the frame's chain, walking the
// levels as they were uploaded (sides halved, never below 1, down to 1 by 1).
static void show_frame(const TexAnim *a, const TexAnimFrame *f)
{
    int32_t w = f->width, h = f->height;
    const uint8_t *p = f->pixels;
    for (int32_t level = 0;; level++) {
        g_gfx_device->texture_update(a->tid, level, 0, 0, w, h, f->channels, p);
        if (w == 1 && h == 1)
            break;
        p += size_t(w) * size_t(h) * size_t(f->channels);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

void tex_anim_update(int32_t tick)
{
    if (tick < 0)
        return;
    for (int32_t i = 0; i < g_tex_anims.count; i++) {
        TexAnim *a = tex_anim_at(i);
        if (a->stopped)
            continue;
        const int64_t elapsed = tick > a->start_tick ? int64_t(tick) - a->start_tick : 0;
        int64_t step = elapsed / a->ticks_per_step;
        if (a->loop)
            step %= a->step_count;
        else if (step > a->step_count - 1)
            step = a->step_count - 1;
        const int32_t frame = a->steps[step];
        if (frame == a->shown_frame)
            continue;
        show_frame(a, &a->frames[frame]);
        a->shown_frame = frame;
    }
}

void tex_anim_start(uint32_t texture, int32_t tick)
{
    if (TexAnim *a = tex_anim_find(texture)) {
        a->stopped = 0;
        a->start_tick = tick;
    }
}

void tex_anim_stop(uint32_t texture)
{
    if (TexAnim *a = tex_anim_find(texture))
        a->stopped = 1;
}
