// Freeing what a load generation no longer uses.
#include "gfx/tex_local.h"

#include "game/globals/game_globals.h"

#include <cstdlib>

static int stale(uint32_t generation)
{
    return generation != 0 && generation != g_tex_generation;
}

void tex_release_stale()
{
    for (int32_t i = g_textures.count - 1; i >= 0; i--) {
        TexEntry *e = tex_entry_at(i);
        if (!stale(e->generation))
            continue;
        if (g_debug_level)
            msg_printf("deleting tid %d (%.900s)\n", (int)e->tid, e->name);
        g_gfx_device->texture_delete(e->tid);
        free(e->info);
        free(e);
        grow_array_remove(&g_textures, i);
    }
    for (int32_t i = g_tex_images.count - 1; i >= 0; i--) {
        TexImage *t = tex_image_at(i);
        if (!stale(t->generation))
            continue;
        if (g_debug_level)
            msg_printf("deleting image %.900s\n", t->name);
        free(t->pixels);
        free(t);
        grow_array_remove(&g_tex_images, i);
    }
    for (int32_t i = g_tex_anims.count - 1; i >= 0; i--) {
        TexAnim *a = tex_anim_at(i);
        if (tex_entry_find(a->tid))  // its texture is still loaded
            continue;
        if (g_debug_level)
            msg_printf("deleting anim %d for tid %d\n", (int)i, (int)a->tid);
        for (int32_t f = 0; f < a->frame_count; f++)
            free(a->frames[f].pixels);
        free(a->frames);
        free(a->steps);
        free(a);
        grow_array_remove(&g_tex_anims, i);
    }
}
