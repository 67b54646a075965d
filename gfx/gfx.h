// Graphics resources: OpenGL capabilities and entry points, image files and
// mip chains, the device seam between loaders and the graphics card, the
// texture manager, the shader programs, models, and font sheets with text
// drawing.
//
// Sections: OpenGL capabilities; image files; device seam; texture manager;
// shader programs; models; font sheets and text.
#pragma once
#include <cstddef>
#include <cstdint>

struct Stream;

// ================================================================ OpenGL capabilities

// What the driver offers, found once by gfx_init_caps with the context
// current; every field is zero before. The four texts are the driver's own
// storage (valid while the context lives), or "NULL" when it gave none. The
// extension entry points are in g_gl (gfx/gl_local.h, for drawing code).
struct GlCaps {
    const char *vendor;
    const char *renderer;
    const char *version;
    const char *extensions;
    int32_t version_major;        // first number of the version, 0 when it does not parse
    int32_t version_minor;        // second number, 0 when it does not parse
    int32_t has_multitexture;     // "GL_ARB_multitexture"
    int32_t has_vertex_shader;    // "GL_ARB_vertex_shader"
    int32_t has_fragment_shader;  // "GL_ARB_fragment_shader"
    int32_t has_generate_mipmap;  // "GL_SGIS_generate_mipmap"
    int32_t has_fbo;              // "GL_EXT_framebuffer_object"
    int32_t has_vertex_buffers;   // "GL_ARB_vertex_buffer_object" with its six entry points
    int32_t has_pixel_buffers;    // "GL_ARB_pixel_buffer_object" as well
    int32_t texture_units;        // 1 unless multitexture says more
};
extern GlCaps g_gl_caps;

// Fills g_gl_caps and g_gl, once, after the window opens and before any other
// graphics call. Logs "%d texture units\n" when multitexture is there.
void gfx_init_caps();
// Shader programs are usable with fragment shaders and at least 4 texture units.
int gfx_caps_shaders_usable(const GlCaps *c);


// ================================================================ image files

// Picture readers and writers (PPM, PGM, PNG, Q6, Q7), ".info" side files and
// mip chains. CPU only: nothing here touches the graphics card.
//
// Buffers: rows top to bottom, left to right, channels interleaved, 8 bits
// each. An RGB or RGBA buffer from img_read_ppm, img_read_q, img_read_rgb,
// img_read_png and img_load_rgba holds the whole mip chain right after level
// 0 (each level half the sides of the one before, never below 1, down to and
// including 1 by 1, no gaps). img_read_pgm and img_read_png_gray16 give level 0
// only. Every buffer handed over is the caller's, freed with free().
//
// Failure: every reader returns 0, frees what it allocated and leaves its
// outputs unset on a missing file, a wrong magic, an unparsable header or
// sample, a body that ends early, a zero side, a picture over the size caps
// or a libpng error. Each of these but the first two logs one line; the
// caller reports which file failed. Running out of memory ends the program.

// A picture kept together: the readers hand its parts over separately.
struct Image {
    uint8_t *pixels;   // owned; level 0 then (for RGB/RGBA readers) the chain
    int32_t width;     // pixels, at least 1
    int32_t height;    // pixels, at least 1
    int32_t channels;  // 3 RGB, 4 RGBA
};

// Size caps for any picture read from a file; large enough for the
// per-vertex images of the largest terrain (8193 by 8193).
constexpr int32_t IMG_MAX_SIDE = 16384;
constexpr size_t IMG_MAX_PIXELS = size_t(1) << 27;   // width x height of level 0

// Option bits of img_mip_reduce and img_mip_reduce_1d.
constexpr int IMG_MIP_MAX_ALPHA = 1;  // RGBA: alpha is the maximum of the sources, not their mean

// Pixels in the mip chain of a width x height picture: the sum of w x h over
// the levels while w x h > 1, plus 1. 1 for 0 by 0.
size_t img_chain_pixels(int32_t width, int32_t height);
// Offset in pixels of level `level` (0 = the picture) inside the chain.
size_t img_chain_level_offset(int32_t width, int32_t height, int level);
// 1 with *bytes = chain (or level 0 only, when with_chain is 0) size x channels
// when both sides are 1..IMG_MAX_SIDE and the area is at most IMG_MAX_PIXELS;
// else logs "Bad image size %dx%d" and returns 0.
[[nodiscard]] int img_size_check(int32_t width, int32_t height, int channels, int with_chain, size_t *bytes);

// PPM body after its magic ("P6" raw or "P3" text): RGB with mip chain.
[[nodiscard]] int img_read_ppm(const char *magic, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height);
// Q6/Q7 body after its magic, into `channels` (3 or 4) with mip chain. Q7 into
// 3 drops the alpha; Q6 into 4 gives alpha 255.
[[nodiscard]] int img_read_q(const char *magic, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height,
                             int channels);
// PGM ("P5" raw or "P2" text), reading its own magic: one byte per pixel, no chain.
[[nodiscard]] int img_read_pgm(Stream *s, uint8_t **pixels, int32_t *width, int32_t *height);
// Reads the magic and dispatches: "P3"/"P6" as PPM, "Q6"/"Q7" as Q with 3 channels.
[[nodiscard]] int img_read_rgb(Stream *s, uint8_t **pixels, int32_t *width, int32_t *height);

// PNG of any colour type as 8-bit RGB (3) or RGBA (4, also with a tRNS chunk),
// with mip chain. *info: the text of its text chunks followed by the whole of
// the side file name + ".info" when that opens (owned, null when there is none).
// "[mip_max_alpha]" in the info text filters alpha by maximum; "[mip_custom]"
// takes the smaller levels from the bottom third of the picture (the height
// handed over is then two thirds of the file's).
[[nodiscard]] int img_read_png(const char *name, uint8_t **pixels, int32_t *width, int32_t *height, int32_t *channels,
                               char **info);
// The same for a name read from a data file: the picture and its side file
// open only through stream_open_data_ref.
[[nodiscard]] int img_read_png_data_ref(const char *name, uint8_t **pixels, int32_t *width, int32_t *height,
                                        int32_t *channels, char **info);
// Any PNG as one unsigned 16-bit grey sample per pixel in machine byte order,
// no chain; 8-bit samples v become v x 257. Used for "terrain.png".
[[nodiscard]] int img_read_png_gray16(const char *name, uint16_t **samples, int32_t *width, int32_t *height);
// RGBA with mip chain from a PNG (RGB gets alpha 255) or else a Q6/Q7 file. Font sheets.
[[nodiscard]] int img_load_rgba(const char *name, uint8_t **pixels, int32_t *width, int32_t *height);

// 16-bit grey PNG from samples in machine byte order, rows top to bottom.
// 1 when the whole file was written; 0 when it cannot be opened or a write
// fails (a full disk), after logging a line.
[[nodiscard]] int img_write_png_gray16(const char *name, const uint16_t *samples, int32_t width, int32_t height);
// The same into a stream opened for writing (the terrain saver's
// stream_open_replace stream, committed by the caller); flushes, does not close.
[[nodiscard]] int img_write_png_gray16_stream(Stream *s, const uint16_t *samples, int32_t width, int32_t height);
// 8-bit RGBA PNG, rows top to bottom (font sheets and other data made by our
// tools; no time stamp, so the same pixels give the same bytes). 1 or 0 as above.
[[nodiscard]] int img_write_png_rgba(const char *name, const uint8_t *pixels, int32_t width, int32_t height);
// 8-bit RGB PNG; the buffer's rows run bottom row first (as the frame buffer
// reads back), so its first row becomes the last row of the file. 1 or 0 as above.
[[nodiscard]] int img_write_png_rgb(const char *name, const uint8_t *pixels, int32_t width, int32_t height);
// The same into a stream opened for writing (the screenshot's
// stream_open_replace stream, committed by the caller); flushes, does not close.
[[nodiscard]] int img_write_png_rgb_stream(Stream *s, const uint8_t *pixels, int32_t width, int32_t height);

// Writes the next level of a width x height level right after it (at
// pixels + width x height x channels). Option: IMG_MIP_MAX_ALPHA.
void img_mip_reduce(uint8_t *pixels, int32_t width, int32_t height, int channels, int option);
// RGBA level one pixel wide or high: pairs of pixels; a length below 2 gives nothing.
void img_mip_reduce_1d(uint8_t *pixels, int32_t length, int option);
// Fill the whole chain in place from level 0 (plain filter).
void img_build_mips_rgb(uint8_t *pixels, int32_t width, int32_t height);
void img_build_mips_rgba(uint8_t *pixels, int32_t width, int32_t height);
// Any channel count, with an option.
void img_build_mips(uint8_t *pixels, int32_t width, int32_t height, int channels, int option);

// ================================================================ device seam

// Everything the loaders hand to the graphics card goes through this one
// table. Until start-up has a GL context, g_gfx_device points at the null
// device: it keeps nothing on the card and hands out fake texture names, so
// loaders take their ordinary success path and keep their CPU-side data
// (pictures, heights, shading), and the simulation, tools and tests run
// with no window. Start-up installs the GL device once the context is
// current (gfx_device_install); nothing else ever tests for a context.
//
// Texture names are nonzero on success, 0 on failure. The null device never
// fails a texture and never makes a framebuffer (so the ground falls back to
// composing on the CPU). Drawing code hands its GL calls to paint rather than
// asking which device is there: the layout, input and choices around a pass
// run the same headless, and only the card's side is left out.
struct GfxDevice {
    const char *name;  // "null", "gl": for the log
    // A texture from a picture with its mip chain (channels 3 or 4; flags are
    // the texture manager's TexFlags bits: 1 repeat s, 2 repeat t, 4 compress,
    // 8 level 0 only). border: RGBA 0..1. *bytes: card memory the texture took.
    uint32_t (*texture_create)(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, int32_t flags,
                               const float border[4], uint32_t *bytes);
    // Replace a rectangle of one level of an existing texture (x, y, width,
    // height in texels of that level; rows of width x channels bytes).
    void (*texture_update)(uint32_t texture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t channels, const uint8_t *pixels);
    void (*texture_delete)(uint32_t texture);  // 0 is ignored
    uint32_t (*framebuffer_create)();          // framebuffer object name, 0 when there is none
    void (*framebuffer_delete)(uint32_t framebuffer);  // 0 is ignored
    // Runs pass(context), a run of GL calls on the current context, where
    // there is a card to take them; the null device skips it.
    void (*paint)(void (*pass)(void *context), void *context);
};
static_assert(sizeof(GfxDevice) == 7 * sizeof(void *));

extern const GfxDevice g_gfx_null_device;
extern const GfxDevice *g_gfx_device;  // never null; &g_gfx_null_device until start-up installs the GL one

// Makes d the device (null: back to the null device, as when the context
// closes). Every slot must be filled; 1, or 0 and no change after logging.
int gfx_device_install(const GfxDevice *d);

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

// The GL device: real textures (mip levels, compression, edge clamping,
// border colour, unpack alignment 1) and framebuffer objects on the current
// context. Start-up installs it once the context exists and gfx_init_caps
// has run; 1, or 0 as gfx_device_install.
extern const GfxDevice g_gfx_gl_device;
int gfx_device_install_gl();

// ================================================================ shader programs

// Seven GLSL programs (the ARB shader objects, GLSL 1.10) for models and the
// ground, selected by slot; slot 0 is the fixed-function pipeline. Matrices,
// light 0, material, fog and texture coordinates reach them through the
// fixed-function state; only the bones and the environment rotation are
// uniforms of their own. Per-vertex extras of the model programs come as
// texture coordinates: set 1 the tangent (xyz), set 2 four bone weights,
// set 3 four bone indices (each below MAX_BONE, also with weight 0).
// The five model programs come twice: a slot binds its rigid form (no
// skinning code: a software renderer runs both sides of a branch for every
// vertex), and shader_set_bones with bones switches to the skinning form.
constexpr int32_t MAX_BONE = 10;
constexpr int32_t SHADER_SLOT_COUNT = 8;

// ShaderSlot numbers.
constexpr uint32_t SHADER_FIXED = 0;            // no program
constexpr uint32_t SHADER_LIT = 1;              // "lit": textured, light 0, per-pixel specular, fog, skinning
constexpr uint32_t SHADER_ENV = 2;              // "env": environment-mapped reflection, skinning
constexpr uint32_t SHADER_NORM_LIT = 3;         // "norm_lit": "lit" with a normal map
constexpr uint32_t SHADER_NORM_ENV = 4;         // "norm_env": "env" with a normal map
constexpr uint32_t SHADER_NORM_SPEC_LIT = 5;    // "norm_spec_lit": "norm_lit" with a specular map
constexpr uint32_t SHADER_TERRAIN_NORMALS = 6;  // "terrain_normals": a decal's normals into the ground normal texture
constexpr uint32_t SHADER_TERRAIN = 7;          // "terrain": the ground

extern uint32_t g_shader_programs[SHADER_SLOT_COUNT];  // program object per slot; 0 for slot 0 and slots not built
extern uint32_t g_shader_slot;      // the slot bound now (0 at start)
extern int32_t g_shader_switches;   // program switches; a frame statistic, reset by the scene

// Builds slots 1..7 (and the rigid forms of 1..5) once at start-up (context
// current, after gfx_init_caps): 1 when all twelve built; 0, with every object deleted, when a compile or
// link fails (its info log goes to the log file) or the driver has no vertex
// or fragment shaders. Slot 0 is bound afterwards.
int shader_build_all();
// Detaches and deletes every shader and program object, leaving 0 behind, so
// a second call does nothing.
void shader_delete_all();
// Binds a slot's program. A slot above 7, the slot already bound, or a driver
// without shader objects changes nothing.
void shader_use(uint32_t slot);
// envmat (nine floats, rows first) for "env" and "norm_env"; slot 0 is bound afterwards.
void shader_set_envmat(const float *matrix);
// The bone set of the bound program (slots 1..7 only): count bones, each a
// centre and a translation (3 floats) and a rotation (9 floats, the images of
// the x, y and z axes one after another); count is kept to 0..MAX_BONE. A
// model slot binds its skinning form for bones and its rigid form for none.
void shader_set_bones(int32_t count, const float *centres, const float *translations, const float *rotations);

// ================================================================ models

// QM model files: plain-text meshes made of parts, each part with its own
// material, optionally skinned to up to four bones per vertex out of at most
// MAX_BONE bones per file. Models are cached by name with load generations
// (g_model_generation, state/race.h) and may have coarser level-of-detail
// variants stored as files beside them ("<base>_lod<n>.<ext>", used from
// 2^n feet).
//
// Reading and the cache touch no GL: they run headless (tools, tests, the
// simulation). What goes to the card (a part's display list) is made at the
// part's first draw, and the lists of freed models are deleted at the next
// draw; GL is called only by the drawing operations, with the context
// current.
//
// Refusals: a file whose version is not 1 or 2, whose bone count is above
// MAX_BONE, whose counts are negative or above the caps below, whose face
// index falls outside its part, or whose part is cut short or damaged is not
// loaded: null, after one line naming the file and what is wrong. A missing
// file, an unknown first word or version, or no part at all give null with
// no line (the caller reports them). A file simply ends after its last whole
// part.
struct Stream;
struct GrowArray;

constexpr int32_t MODEL_MAX_VERTICES = 1 << 20;  // per part
constexpr int32_t MODEL_MAX_FACES = 1 << 21;     // per part
constexpr float MODEL_SHININESS_REFLECTIVE = -1.0f;  // drawn only by the reflection pass
constexpr float MODEL_SHININESS_GLOWING = -2.0f;     // lit by its own colour

// One part of a model, in one allocation: this head, then its arrays in the
// order below, then the name. A model is its first part (so Model and
// ModelPart are one record; other modules forward-declare `struct Model`);
// the cache and level-of-detail fields are used in the first part only.
struct Model {
    char *name;           // the name the model was loaded under (in this allocation)
    Model *next;          // next part of the same model; null at the end
    int32_t generation;   // first part: model generation of its last use (0 = permanent)
    int32_t reflective;   // shininess is -1; first part: any part of the model is
    uint32_t display_list;  // GL display list of the part, 0 = none (yet)
    uint32_t vertex_buffer, index_buffer;  // GL buffer objects of the part, 0 = none (yet)
    int32_t vertex_count, face_count;  // 0..MODEL_MAX_VERTICES, 0..MODEL_MAX_FACES
    int32_t bone_count;   // weights per vertex in the file, 0..MAX_BONE; 0 = unskinned
    float colour[4];      // r, g, b, a; a is the file's alpha only when shininess < 0, else 1
    float shininess;      // specular exponent; MODEL_SHININESS_REFLECTIVE or _GLOWING
    // Skinned parts hold two copies of positions, normals and tangents: the
    // current pose (vertices 0..n-1), then the rest pose (n..2n-1).
    float *positions;     // 3 per vertex, feet
    float *normals;       // 3 per vertex, unit
    float *tangents;      // 3 per vertex, unit (zero for a vertex of no face)
    float *uvs;           // 2 per vertex; v is 1 - the file's v; then 2 per vertex of
                          // environment coordinates (the reflection pass without the programs)
    float *bone_weights;  // 4 per vertex, summing to 1; null when unskinned
    int32_t *bone_indices;  // 4 per vertex, each below bone_count; null when unskinned
    int32_t *faces;       // 3 vertex indices per triangle, each below vertex_count
    float lod_distance;   // first part: feet from which this level is used (0 for the base)
    Model *next_lod;      // first part: next coarser level, ascending lod_distance; null at the end
    int32_t list_extras;  // the display list holds the shader programs' extra arrays
};
using ModelPart = Model;

extern GrowArray g_models;  // of Model *, in order of loading; created on first use

// A cached model (its generation stamped), loaded on a miss with its
// level-of-detail variants when the name begins with '@'; null when it does
// not load (the caller reports "Warning: Can't load %.900s").
Model *model_get(const char *name);
// A model read from a file, not cached; null when it does not load.
[[nodiscard]] Model *model_read(const char *name);
// One part of a file with bone_count weights per vertex; null at the end of
// the parts or when the part is damaged (logged).
[[nodiscard]] ModelPart *model_read_part(Stream *s, const char *name, int32_t bone_count);
// Frees every cached model whose generation is neither 0 nor
// g_model_generation ("deleting model %.900s" with g_debug_level set).
void model_release_stale();
void model_cache_reset();              // frees every cached model, permanent ones too
void model_free(Model *m);             // with its level-of-detail chain; null is ignored
void model_free_parts(ModelPart *p);   // a chain of parts; null is ignored

// Drawing, with the context current. The caller sets the modelview matrix
// (position and orientation), the shader slot and the textures; these choose
// the level of detail from position and g_camera_position, set the bones,
// draw the parts and add them to g_stat_model_faces / _vertices.
// position: 3 floats (feet); orientation: 9 floats, rows first; eye: the
// camera position (feet). Bone b has centres[3b..], translations[3b..] and
// rotations[9b..] (the images of the x, y and z axes one after another).
// The lit pass draws the parts up to the first reflective one.
void model_draw_skinned(Model *m, const float *eye, const float *position, const float *orientation,
                        const float *centres, const float *translations, const float *rotations, int32_t count);
void model_draw(Model *m, const float *eye, const float *position, const float *orientation);
// The reflection pass: only the reflective parts, environment-mapped.
void model_draw_reflection_skinned(Model *m, const float *eye, const float *position, const float *orientation,
                                   const float *centres, const float *translations, const float *rotations,
                                   int32_t count);
void model_draw_reflection(Model *m, const float *eye, const float *position, const float *orientation);
// 1 when g_reflections is set and the model has a reflective part.
int model_has_reflection(const Model *m);
// Every triangle of the first part as a line loop (the editor's timing gates).
void model_draw_wireframe(const Model *m);

// One part as a POV-Ray "mesh2" block (current pose); 1, or 0 when a write failed.
int model_write_pov(const ModelPart *p, Stream *s);

// ---------------------------------------------------------------- making models (data tool, tests)

// An empty part with room for the counts (within the caps, bone_count
// 0..MAX_BONE): colour (1, 1, 1, 1), shininess 32, every array zero. The
// maker fills the current-pose half (and, when skinned, the four weights
// and indices per vertex), then calls model_part_finish.
ModelPart *model_part_alloc(const char *name, int32_t vertex_count, int32_t face_count, int32_t bone_count);
// Computes the tangents and copies the pose into the rest-pose half; sets
// `reflective` and whether the part is drawn from a display list.
void model_part_finish(ModelPart *p);
// The model as a QM file: "QM1" unskinned, else "QM2" with the first part's
// bone count (every part must share it) and the skeleton name (one word;
// null: "skeleton"). Writes the rest pose. 1, or 0 when a write failed or
// the parts' bone counts differ.
int model_write_qm(const Model *m, Stream *s, const char *skeleton);

// Test and starter shapes, counter-clockwise seen from outside, y up.
// A box of size[0] x size[1] x size[2] feet centred on the origin, one part.
Model *model_make_box(const char *name, const float *size, const float *colour, float shininess);
// A wheel turning about the x axis: a tyre of the given radius and width
// (feet) with flat sides, `segments` (3..256) around.
Model *model_make_wheel(const char *name, float radius, float width, int32_t segments);
// A round limb from y = 0 up to y = length with two bones: bone 0 holds the
// lower half, bone 1 the upper half, blended over the middle fifth; the
// joint (bone 1's centre) is at (0, length / 2, 0).
Model *model_make_limb(const char *name, float length, float radius, int32_t segments);

// ================================================================ font sheets and text

// All text is drawn from one font sheet: a picture whose glyphs sit in cells
// marked off by a separator colour. Two more sheets hold digits only; they
// stay in memory as pixels (no texture) so number plates are rendered into
// textures on the processor.
//
// Sheet picture (RGBA, any size): the colour of pixel (0, 0) is the
// separator colour. Bands of rows begin at row 0 and at every row whose
// column-0 pixel has that colour; within a band the separator pixels of its
// first row begin the cells. The characters of the sheet's string take the
// cells left to right, bands top to bottom; a band is used up when its cell
// ends at the right edge, and after the last band the walk starts again at
// the first. Separators become transparent white once cut.
//
// Text units: one line of text is 1 unit high and each glyph is as wide as
// its advance; the caller places and scales the modelview. Colours change
// inside a string with the escape sequences the message log writes: ESC "["
// n;n... "m" with 0 reset, 1 bold, 22 not bold, 30-37 foreground, 40-47
// shadow colour. Every byte 0..255 has a glyph slot, so text from the
// network (names, chat) never indexes outside the tables.

// A glyph's cell as fractions of the sheet's width and height; all 0 for a
// character not on the sheet.
struct FontGlyph {
    float left, top, right, bottom;
};

struct FontSheet {
    uint32_t texture;     // texture name; 0 for the digit sheets and while not loaded
    uint8_t *pixels;      // RGBA with mip chain (owned); kept for the digit sheets, null for the uploaded main sheet
    int32_t width, height;  // pixels; 0 while not loaded
    FontGlyph glyphs[256];  // by character code (unsigned byte)
    float advances[256];    // line heights; FONT_MISSING_ADVANCE for a character not on the sheet
};

constexpr float FONT_MISSING_ADVANCE = 2.0f / 3.0f;

extern FontSheet g_font_main;                // "@font.png": "!" to "~", 94 cells
extern FontSheet g_font_numbers;             // "@numbers.png": "0123456789"
extern FontSheet g_font_numbers_condensed;   // "@numbers-condensed.png": "0123456789"

// Escape-sequence colours, RGBA: 0..7 black, red, green, yellow, blue,
// magenta, cyan, white at 0.75; 8..15 the same at 1.0.
extern const float g_text_palette[16][4];

// Text flags.
constexpr int32_t TEXT_PALETTE_MASK = 7;    // palette colour 0..7
constexpr int32_t TEXT_BOLD = 8;            // bright palette half, or the caller's colour lighter
constexpr int32_t TEXT_CALLER_COLOUR = 16;  // the caller's colour instead of the palette
constexpr int32_t TEXT_SHADOW = 32;         // shadow pass: 30-37 ignored, 40-47 colour the shadow

constexpr int32_t TEXT_BATCH_QUADS = 256;       // quads per draw call
constexpr int32_t TEXT_MAX_ESCAPE_PARAMS = 64;  // later parameters of one sequence are dropped

// Loads the three sheets (after the GL context exists): the main sheet is
// uploaded and its pixels freed, the digit sheets keep theirs.
void font_load_all();
// Fills one sheet from a picture file (no texture). 1, or 0 after "Can't
// open font '%.512s'" with the sheet left empty (every glyph 0, every
// advance FONT_MISSING_ADVANCE).
int font_load(FontSheet *f, const char *name, const char *chars);
// The cutting step of font_load, on a picture already read: takes over
// pixels (RGBA with room for the mip chain, sides at least 1), cuts the
// cells for chars, clears the separators and rebuilds the chain.
void font_cut_sheet(FontSheet *f, uint8_t *pixels, int32_t width, int32_t height, const char *chars);
// Frees the pixels and deletes the texture; the sheet is left empty.
void font_free(FontSheet *f);

// Drawing at the current GL origin with the main sheet (nothing without a
// context or a main-sheet texture). Leading white space is skipped.
// Blending (source alpha) and texturing stay enabled afterwards.
void text_draw_ex(float r, float g, float b, float a, const char *text, int32_t flags);
void text_draw(float r, float g, float b, float a, const char *text);  // TEXT_CALLER_COLOUR
void text_draw_white(const char *text);
// A black shadow at half the alpha, offset (+1/16, -1/16), then the text.
void text_draw_shadowed(float r, float g, float b, float a, const char *text);
void text_draw_shadowed_grey(const char *text);  // shadow at 0.5, text (0.75, 0.75, 0.75, 1)
void text_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text);
void text_draw_centered_shadowed(float r, float g, float b, float a, float x0, float x1, const char *text);
void text_draw_right_shadowed(float r, float g, float b, float a, float x, const char *text);  // ends at x

// Width in line heights of the text after its last line break, with the main
// sheet; escape sequences count nothing, leading white space counts.
double text_width(const char *text);
// The same with any sheet.
double text_width_with(const FontSheet *f, const char *text);

// One batch of quads: count quads of 4 corners (lower left, lower right,
// upper right, upper left: counter-clockwise), positions x, y; texture
// coordinates s, t; colours RGBA; indices 6 per quad (two triangles).
void text_flush_quads(int32_t count, const float *positions, const float *texcoords, const uint32_t *indices,
                      const float *colours);

// ---------------------------------------------------------------- text layout (no GL)

// Text is laid out into batches of at most TEXT_BATCH_QUADS quads that the
// drawing hands to text_flush_quads; the layout itself touches no GL, so
// tests see what would be drawn.
struct TextBatch {
    int32_t count;
    float positions[TEXT_BATCH_QUADS * 8];
    float texcoords[TEXT_BATCH_QUADS * 8];
    float colours[TEXT_BATCH_QUADS * 16];
};
extern const uint32_t *const g_text_quad_indices;  // TEXT_BATCH_QUADS x 6: 0,1,2, 0,2,3, 4,5,6, ...

// Called with each full batch and the last one (never with an empty one).
using TextBatchFn = void (*)(const TextBatch *batch, void *context);
// Lays out text with sheet f as text_draw_ex draws it.
void text_layout(const FontSheet *f, float r, float g, float b, float a, const char *text, int32_t flags,
                 TextBatchFn fn, void *context);
// p points at an ESC: applies the sequence to *flags when it is a colour
// sequence and returns the first byte after it (the string's NUL when the
// string ends inside it).
const char *text_escape(const char *p, int32_t *flags);
// The next character of a text after any escape sequences at *p (applied to
// *flags), with *p moved past it; 0 at the end of the text.
unsigned text_next_char(const char **p, int32_t *flags);

// ---------------------------------------------------------------- number plates

// Renders the digits of text with g_font_numbers (g_font_numbers_condensed
// when they are wider than 9/8 of the buffer) pixel for pixel into the
// middle of an RGBA buffer of width x height (level 0 only), blended in the
// given colour (1, 1, 1, 1: the sheet's own colours); clipped at the edges.
// Nothing without digit pixels.
void font_render_digits(uint8_t *rgba, int32_t width, int32_t height, float r, float g, float b, float a,
                        const char *text);
// The rider number plate texture: the digits on the background colour,
// black parts of the digits in the foreground colour, a transparent border
// on every mip level. RGB bytes; 0 when no texture can be made.
uint32_t tex_make_number_plate(const char *digits, int32_t width, int32_t height, const uint8_t background[3],
                               const uint8_t foreground[3]);
// The plate's picture without the texture (for tests and tools): a new RGBA
// chain the caller frees, or null for sides outside the image caps.
uint8_t *tex_number_plate_pixels(const char *digits, int32_t width, int32_t height, const uint8_t background[3],
                                 const uint8_t foreground[3]);
