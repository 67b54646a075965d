// Shared by the texture manager's files (tex_*.cpp): its caches and records,
// the ".seq" reader, and the helpers the loaders share.
#pragma once

#include "files/files.h"

// A texture known by name. One allocation holds the record and its name.
struct TexEntry {
    uint32_t tid;         // texture name (never 0 in a stored entry)
    uint32_t generation;  // load generation; 0 = permanent
    uint32_t bytes;       // texture memory this load added to g_tex_memory
    char *info;           // info text of a PNG (owned; null for other formats)
    char *name;           // the name as asked for, after a "!" and a link were resolved
};

// A picture of the picture cache. One allocation with its name.
struct TexImage {
    int32_t width, height;
    int32_t channels;     // always 4
    uint8_t *pixels;      // RGBA with mip chain, owned
    uint32_t generation;
    uint32_t bytes;       // width x height x 4 (level 0)
    char *name;
};

// One frame of an animation: a picture with its mip chain.
struct TexAnimFrame {
    int32_t width, height;
    int32_t channels;     // 3 or 4
    uint8_t *pixels;      // owned
};

struct TexAnim {
    uint32_t tid;            // the texture that shows the animation
    int32_t step_count;      // at least 1
    int32_t shown_frame;     // frame index now in the texture
    int32_t ticks_per_step;  // at least 1
    int32_t loop;            // nonzero: steps repeat; 0: the last step stays
    int32_t start_tick;      // tick at which step 0 began (0 at load)
    int32_t stopped;         // nonzero: not updated
    int32_t frame_count;     // at least 1
    TexAnimFrame *frames;    // frame_count frames, owned
    int32_t *steps;          // step_count frame indices, each 0..frame_count-1, owned
};

// A LINK file's name and where it leads. Never removed.
struct TexLink {
    char *name;          // copy of the link file's name
    const char *target;  // TEX_LINK_FALLBACK until the target has loaded, then a copy of its entry's name
    int32_t loading;     // 1 while its target is being loaded (a hit then means a cycle)
    int32_t cycle_told;  // the cycle message was printed
};

inline constexpr char TEX_LINK_FALLBACK[] = "@colors/white.png";  // one address in every file
constexpr int TEX_NAME_MAX = 1023;        // longest name read from a ".seq" or LINK file
constexpr int TEX_LINK_MAX_DEPTH = 8;     // links followed inside one another before giving up
constexpr int32_t TEX_SEQ_MAX_COUNT = 4096;  // most steps and most frames of one ".seq"

extern GrowArray g_textures;    // of TexEntry *, in order of loading
extern GrowArray g_tex_images;  // of TexImage *
extern GrowArray g_tex_anims;   // of TexAnim *
extern GrowArray g_tex_links;   // of TexLink, by value

// Creates the three arrays of tex_load (once).
void tex_arrays_init();
TexEntry *tex_entry_at(int32_t i);
TexImage *tex_image_at(int32_t i);
TexAnim *tex_anim_at(int32_t i);
// The entry or animation of a texture name; null for 0 or a name not loaded here.
TexEntry *tex_entry_find(uint32_t texture);
TexAnim *tex_anim_find(uint32_t texture);
// 1 when a cached name answers a lookup of name: exactly, else ignoring case
// (with a warning naming it).
int tex_name_matches(const char *cached, const char *name);

// "-repeat." / "-hrepeat." / "-vrepeat." of a name as TexFlags.
int32_t tex_flags_from_name(const char *name);
int tex_is_power_of_two(int32_t n);
// Border colour of a texture: transparent black for RGBA; for RGB the most
// frequent colour along the edges of level 0 (8 x 8 x 8 buckets, corners
// counted twice, the first fullest bucket wins) with alpha 0.
void tex_border_colour(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, float out[4]);
// Copies into out (size bytes) the text with white space trimmed from both
// ends; 0 when it does not fit.
int tex_trim_name(const char *text, char *out, size_t size);
// Opens a texture file and reads its first token; null when the file does
// not open (said at debug level) or has no token.
Stream *tex_open_token(const char *name, char token[16]);
// The picture after its token "Q7", "Q6", "P3" or "P6", with its chain:
// *channels 4 for Q7, else 3. 0 when the picture does not read.
[[nodiscard]] int tex_read_picture(const char *token, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height,
                                   int32_t *channels);

// The body of a ".seq" file after its "ANIM1" token: the steps and frames.
struct TexSeq {
    int32_t step_count, frame_count, ticks_per_step, loop;
    int32_t *steps;        // owned
    TexAnimFrame *frames;  // owned, with their pixels
};
// 1 with *seq filled (tex_seq_free frees it); 0 after one message naming
// what is wrong, with nothing left allocated. name is the ".seq" file's, for
// messages.
[[nodiscard]] int tex_seq_read(Stream *s, const char *name, TexSeq *seq);
void tex_seq_free(TexSeq *seq);
// The animation of a ".seq" whose "ANIM1" token has been read: its texture
// (0 after a message) and the sides of frame 0.
uint32_t tex_anim_load(Stream *s, const char *name, int32_t flags, int32_t *width, int32_t *height);
