// Freeing what a load generation no longer uses.
#include "gfx/tex_local.h"

#include "gfx/device.h"
#include "gfx/texture.h"
#include "state/program.h"

#include <cstdlib>

// Frees textures, cached pictures and animations by load generation. An entry is stale when its
// stamp is neither 0 nor the current generation; animations carry no test of their own and go once
// their texture's entry is gone. The full reset restamps everything and reuses the same release
// pass before emptying the arrays.
static int stale(uint32_t generation)
{
    return generation != 0 && generation != g_tex_generation;
}

void tex_release_stale()
{
    // Walking down from the end means a removal at i cannot disturb the indices still to be
    // visited.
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
    // Must come after the texture loop, since the lookup by tid decides which animations stay.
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

void tex_reset()
{
    // Every entry made stale, permanent ones too; the animations follow
    // their textures.
    for (int32_t i = 0; i < g_textures.count; i++)
        tex_entry_at(i)->generation = 1;
    for (int32_t i = 0; i < g_tex_images.count; i++)
        tex_image_at(i)->generation = 1;
    // With entries at 1 and the current generation at 2, the stale test holds for all of them,
    // including those that were at 0.
    g_tex_generation = 2;
    tex_release_stale();
    for (int32_t i = 0; i < g_tex_links.count; i++) {
        TexLink *l = static_cast<TexLink *>(grow_array_at(&g_tex_links, i));
        free(l->name);
        // The fallback target is a shared marker recognised by its pointer, not an owned string.
        if (l->target != TEX_LINK_FALLBACK)
            free(const_cast<char *>(l->target));
    }
    grow_array_free(&g_textures);
    grow_array_free(&g_tex_images);
    grow_array_free(&g_tex_anims);
    grow_array_free(&g_tex_links);
    g_tex_generation = 0;
    g_tex_memory = 0;
}
