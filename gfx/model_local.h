// Inside the model files: the CPU steps of skinning and environment
// mapping, the tangent pass, and the queue of display lists to delete.
#pragma once
#include "gfx/model.h"

#include <cstddef>

// Tangents of the current-pose half from the faces and texture coordinates,
// normalised; skinned parts get them copied into the rest-pose half.
void model_compute_tangents(ModelPart *p);
// CPU skinning of the current pose from the rest pose; nothing when
// g_use_shaders is set or count differs from the part's bone_count.
void model_skin(ModelPart *p, const float *centres, const float *translations, const float *rotations,
                int32_t count);
// Environment-map texture coordinates of every vertex into the second half
// of uvs (the file's stay for the programs), for the eye
// at `eye` and the model at position with orientation (rows first).
void model_env_uvs(ModelPart *p, const float *eye, const float *position, const float *orientation);
// The texture coordinate of the angular sphere map for a unit direction w:
// straight up at the centre, the horizon at radius 0.25.
void model_env_uv_of(const float *w, float *uv);

// Display lists and buffer objects of freed parts, deleted at the next draw
// (with a context).
void model_queue_list_delete(uint32_t list);      // 0 is ignored
void model_queue_buffer_delete(uint32_t buffer);  // 0 is ignored
GrowArray *model_dead_lists();                    // of uint32_t, waiting
GrowArray *model_dead_buffers();                  // of uint32_t, waiting
void model_flush_list_deletes();                  // GL: deletes the waiting lists and buffers

// GL: a part from client vertex arrays (as its display list holds it), or
// vertex by vertex in immediate mode.
void model_draw_arrays(const ModelPart *p);
void model_draw_immediate(const ModelPart *p);
// 1 when the part is drawn from a copy kept on the card (buffer objects or a
// display list), asked at each draw: with the shader programs every part,
// without them those that never change on the CPU (not skinned, reflective
// or glowing, whose poses and environment coordinates change).
int model_part_kept(const ModelPart *p);
// The level of detail to draw for a model at position (feet).
Model *model_choose_level(Model *m, const float *position);

// The part reader with its outcome: *damaged is 1 when the part began (its
// header read) but did not read whole or was refused (logged), 0 when the
// parts simply ended.
ModelPart *model_parse_part(Stream *s, const char *name, int32_t bone_count, int *damaged);

// Adds the influence w > 0 of bone j to a vertex's four slots: it takes an
// empty slot, or replaces the smallest stored weight when it is larger.
// Returns 1 when all four slots were already taken.
int model_add_influence(float *weights, int32_t *indices, float w, int32_t j);

// A model file may be "LINK <name>", so many bikes share one set of parts
// under names of their own: 1 with the target (judged like any name read
// from a file) in out, 0 for any other file.
int model_read_link(const char *name, char *out, size_t size);
