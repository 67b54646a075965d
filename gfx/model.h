// Models: QM model files, the model cache with load generations and
// levels of detail, drawing, and making models in tools and tests.
#pragma once
#include <cstdint>

struct GrowArray;
struct Stream;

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
