// Shared by the shader program files (shader_*.cpp) and their tests.
#pragma once
#include "gfx/shader.h"

#include <string>

constexpr int SHADER_SOURCE_PARTS = 6;

// A program's name and its two sources, each given as pieces (null after
// the last) that are joined into one text before compiling.
struct ShaderSource {
    const char *name;
    const char *vertex[SHADER_SOURCE_PARTS];
    const char *fragment[SHADER_SOURCE_PARTS];
};
extern const ShaderSource g_shader_sources[SHADER_SLOT_COUNT];  // slot 0 is empty

std::string shader_join(const char *const *parts);

// Vertex and fragment shader objects beside g_shader_programs.
extern uint32_t g_shader_vertex[SHADER_SLOT_COUNT];
extern uint32_t g_shader_fragment[SHADER_SLOT_COUNT];

// The rigid forms of the model programs (slots 1..SHADER_MODEL_LAST; 0
// elsewhere and when not built): the same sources with RIGID defined in the
// vertex stage, and their shader objects.
constexpr uint32_t SHADER_MODEL_LAST = SHADER_NORM_SPEC_LIT;
extern uint32_t g_shader_rigid[SHADER_SLOT_COUNT];
extern uint32_t g_shader_rigid_vertex[SHADER_SLOT_COUNT];
extern uint32_t g_shader_rigid_fragment[SHADER_SLOT_COUNT];
extern const char g_shader_rigid_define[];  // put in front of a model program's vertex source

// Binds a program object as it is (counted in g_shader_switches), leaving
// the slot bookkeeping to the caller.
void shader_bind_program(uint32_t program);

// Forgets every cached uniform location (the programs are new or gone).
void shader_reset_locations();

// One program from its sources into the three objects (stored as soon as
// each exists, so a failure can delete them): 1, or 0 after its info log
// went to the log and every object was deleted.
int shader_build_program(const char *name, const char *vertex, const char *fragment, uint32_t *program,
                         uint32_t *vertex_object, uint32_t *fragment_object);
