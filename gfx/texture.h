// The texture manager: textures and cached pictures loaded by name, load
// generations, animated textures.
#pragma once
#include <cstdint>

// ================================================================ texture manager

// Every texture is asked for by name (tex_load) and cached by that name, so
// a track's objects share one texture per file. Names may carry a leading
// "!" (keep every mip level) and "-repeat." / "-hrepeat." / "-vrepeat."
// before the extension (wrap instead of clamp); a file may be a picture
// (Q7, Q6, P3, P6, PNG), an animation ("ANIM1" ".seq" text) or a "LINK" to
// another texture name. A second cache (tex_load_image) keeps RGBA pictures
// in main memory for the ground composed on the processor.
//
// Load generations: textures loaded before the first race reset (generation
// 0) stay for the run. The race reset adds 1 to g_tex_generation and sets
// g_tex_memory to 0 before it loads a track; a cache hit stamps an entry
// with the current generation; after the load tex_release_stale frees what
// was neither permanent nor used again.
//
// Everything reaches the card through g_gfx_device: headless (the null
// device) the manager resolves and loads names and hands out texture names
// just the same, and the picture cache works as with a card.

// TexFlags: bits of a texture's int flags.
constexpr int32_t TEX_REPEAT_S = 1;   // repeat in s; otherwise clamp
constexpr int32_t TEX_REPEAT_T = 2;   // repeat in t; otherwise clamp
constexpr int32_t TEX_COMPRESS = 4;   // compressed internal format, when the GL major version is above 1
constexpr int32_t TEX_NO_MIPMAP = 8;  // level 0 only

extern uint32_t g_tex_memory;      // bytes of texture memory counted since the last reset
extern uint32_t g_tex_generation;  // current load generation; 0 until the first race reset

// A texture name (never 0), or 0 when the name does not load; nothing is
// remembered for a failure, so a later call tries again.
uint32_t tex_load(const char *name);
// 1 with the RGBA picture (mip chain included) of name from the picture
// cache, which keeps owning it; 0 when it does not load.
[[nodiscard]] int tex_load_image(const char *name, uint8_t **pixels, int32_t *width, int32_t *height);

// A new texture from a picture with its mip chain (channels 3 or 4, sides at
// least 1; the caller keeps the buffer); adds the card memory it took to
// g_tex_memory. 0 for a picture without pixels.
uint32_t tex_create(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, int32_t flags);
uint32_t tex_upload(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels);        // no flags
uint32_t tex_upload_nomip(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels); // TEX_NO_MIPMAP
// Stretches sides that are not powers of two up to the next ones, drops at
// most levels_to_drop top levels while both sides are 129 or more, then
// tex_create. The caller keeps its buffer. 0 when the stretched picture
// would be over the image size caps.
uint32_t tex_create_scaled(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels,
                           int32_t levels_to_drop, int32_t flags);
// The same for the picture cache, without a texture: returns pixels when
// nothing changed, else a new chain (and frees pixels) with *width and
// *height updated. Null when the stretch would be over the caps (pixels is
// then untouched and still the caller's).
uint8_t *tex_reduce_image(uint8_t *pixels, int32_t *width, int32_t *height, int32_t channels, int32_t levels_to_drop);

// Look-ups (linear): the cached name and PNG info text of a texture, the
// name of a cached picture; null when unknown.
const char *tex_name(uint32_t texture);
const char *tex_info(uint32_t texture);
const char *tex_image_name(const uint8_t *pixels);

// Animated textures: once per frame with the current tick (negative: no
// change); start puts an animation's step 0 at tick and runs it, stop holds
// it. Both ignore a texture that is no animation.
void tex_anim_update(int32_t tick);
void tex_anim_start(uint32_t texture, int32_t tick);
void tex_anim_stop(uint32_t texture);

// Frees every texture, picture and animation of an earlier, non-zero
// generation (after a track load).
void tex_release_stale();
// Frees every texture, picture, animation and link, permanent ones too, and
// sets the generation and memory count back to 0: the manager as at start-up
// (a new start within one process).
void tex_reset();
