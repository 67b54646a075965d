// Shader programs: the GLSL programs for models and the ground, by slot,
// and their bones and environment rotation.
#pragma once
#include <cstdint>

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
