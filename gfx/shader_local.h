// Shared by the shader program files (shader_*.cpp) and their tests.
#pragma once
#include "gfx/gfx.h"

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

// Forgets every cached uniform location (the programs are new or gone).
void shader_reset_locations();

// One program from its sources into the three objects (stored as soon as
// each exists, so a failure can delete them): 1, or 0 after its info log
// went to the log and every object was deleted.
int shader_build_program(const char *name, const char *vertex, const char *fragment, uint32_t *program,
                         uint32_t *vertex_object, uint32_t *fragment_object);
