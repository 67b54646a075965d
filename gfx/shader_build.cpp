// Building and deleting the seven programs and the rigid forms of the five
// model programs, once at start-up.
//
// Every object is stored in its slot as soon as it exists and set back to 0
// as soon as it is deleted, so the failure path (which deletes everything,
// from inside the failed build and again from shader_build_all) never
// deletes a name twice and never leaves a GL error behind for the texture
// code's error test.
#include "gfx/gl_local.h"
#include "gfx/shader_local.h"

#include "files/files.h"
#include "loam/loam.h"

#include <cstdlib>

uint32_t g_shader_programs[SHADER_SLOT_COUNT];
uint32_t g_shader_vertex[SHADER_SLOT_COUNT];
uint32_t g_shader_fragment[SHADER_SLOT_COUNT];
uint32_t g_shader_rigid[SHADER_SLOT_COUNT];
uint32_t g_shader_rigid_vertex[SHADER_SLOT_COUNT];
uint32_t g_shader_rigid_fragment[SHADER_SLOT_COUNT];

// Samplers to set after linking: slot, uniform, texture unit.
static const struct {
    uint32_t slot;
    const char *uniform;
    int32_t unit;
} k_samplers[] = {
    {SHADER_NORM_LIT, "nmap", 1},
    {SHADER_NORM_ENV, "nmap", 1},
    {SHADER_NORM_SPEC_LIT, "nmap", 1},
    {SHADER_NORM_SPEC_LIT, "smap", 2},
    {SHADER_TERRAIN_NORMALS, "base", 1},
    {SHADER_TERRAIN, "nmap", 1},
    {SHADER_TERRAIN, "smap", 2},
};

// Every entry point the build and the setters call.
static int entries_present()
{
    return g_gl.glCreateShaderObjectARB && g_gl.glShaderSourceARB && g_gl.glCompileShaderARB &&
           g_gl.glCreateProgramObjectARB && g_gl.glAttachObjectARB && g_gl.glLinkProgramARB &&
           g_gl.glUseProgramObjectARB && g_gl.glDetachObjectARB && g_gl.glDeleteObjectARB &&
           g_gl.glGetObjectParameterivARB && g_gl.glGetInfoLogARB && g_gl.glGetUniformLocationARB &&
           g_gl.glUniform1iARB && g_gl.glUniform3fvARB && g_gl.glUniformMatrix3fvARB;
}

static void delete_program(uint32_t &program, uint32_t &vertex, uint32_t &fragment)
{
    if (program && vertex)
        g_gl.glDetachObjectARB(program, vertex);
    if (program && fragment)
        g_gl.glDetachObjectARB(program, fragment);
    if (vertex)
        g_gl.glDeleteObjectARB(vertex);
    if (fragment)
        g_gl.glDeleteObjectARB(fragment);
    if (program)
        g_gl.glDeleteObjectARB(program);
    program = vertex = fragment = 0;
}

void shader_delete_all()
{
    if (!g_gl.glDeleteObjectARB || !g_gl.glDetachObjectARB)
        return;
    for (int i = 0; i < SHADER_SLOT_COUNT; i++) {
        delete_program(g_shader_programs[i], g_shader_vertex[i], g_shader_fragment[i]);
        delete_program(g_shader_rigid[i], g_shader_rigid_vertex[i], g_shader_rigid_fragment[i]);
    }
    shader_reset_locations();
}

// Logs a non-empty info log ("%s for %s:\n%s\n"); the object's status flag.
static int report(uint32_t object, GLenum status_name, const char *what, const char *name)
{
    GLint length = 0, status = 0;
    g_gl.glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length > 0) {
        char *log = static_cast<char *>(mem_alloc_or_die(size_t(length) + 1));
        GLsizei got = 0;
        g_gl.glGetInfoLogARB(object, length, &got, log);
        log[got > 0 && got <= length ? got : 0] = 0;
        loam_log("%s for %s:\n%s\n", what, name, log);
        free(log);
    }
    g_gl.glGetObjectParameterivARB(object, status_name, &status);
    return status != 0;
}

static int compile(uint32_t object, const char *source, const char *what, const char *name)
{
    const GLcharARB *text = source;
    g_gl.glShaderSourceARB(object, 1, &text, nullptr);
    g_gl.glCompileShaderARB(object);
    return report(object, GL_OBJECT_COMPILE_STATUS_ARB, what, name);
}

int shader_build_program(const char *name, const char *vertex, const char *fragment, uint32_t *program,
                         uint32_t *vertex_object, uint32_t *fragment_object)
{
    *vertex_object = g_gl.glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    *fragment_object = g_gl.glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    if (!*vertex_object || !*fragment_object || !compile(*vertex_object, vertex, "vertex shader status", name) ||
        !compile(*fragment_object, fragment, "fragment shader status", name)) {
        shader_delete_all();
        return 0;
    }
    *program = g_gl.glCreateProgramObjectARB();
    if (!*program) {
        shader_delete_all();
        return 0;
    }
    g_gl.glAttachObjectARB(*program, *vertex_object);
    g_gl.glAttachObjectARB(*program, *fragment_object);
    g_gl.glLinkProgramARB(*program);
    if (!report(*program, GL_OBJECT_LINK_STATUS_ARB, "link status", name)) {
        shader_delete_all();
        return 0;
    }
    return 1;
}

int shader_build_all()
{
    if (!g_gl_caps.has_vertex_shader || !g_gl_caps.has_fragment_shader || !entries_present())
        return 0;
    for (int i = 0; i < SHADER_SLOT_COUNT; i++) {
        g_shader_programs[i] = g_shader_vertex[i] = g_shader_fragment[i] = 0;
        g_shader_rigid[i] = g_shader_rigid_vertex[i] = g_shader_rigid_fragment[i] = 0;
    }
    shader_reset_locations();
    for (uint32_t slot = 1; slot < SHADER_SLOT_COUNT; slot++) {
        const ShaderSource &src = g_shader_sources[slot];
        const std::string vertex = shader_join(src.vertex), fragment = shader_join(src.fragment);
        if (!shader_build_program(src.name, vertex.c_str(), fragment.c_str(), &g_shader_programs[slot],
                                  &g_shader_vertex[slot], &g_shader_fragment[slot])) {
            shader_delete_all();
            return 0;
        }
        if (slot > SHADER_MODEL_LAST)
            continue;
        const std::string rigid = g_shader_rigid_define + vertex;
        if (!shader_build_program(src.name, rigid.c_str(), fragment.c_str(), &g_shader_rigid[slot],
                                  &g_shader_rigid_vertex[slot], &g_shader_rigid_fragment[slot])) {
            shader_delete_all();
            return 0;
        }
    }
    // Uniforms go to the bound program: the programs as sourced, then the
    // rigid forms.
    uint32_t bound = 0;
    for (const uint32_t *forms : {g_shader_programs, g_shader_rigid}) {
        for (const auto &s : k_samplers) {
            const uint32_t program = forms[s.slot];
            if (!program)
                continue;
            if (program != bound)
                shader_bind_program(program);
            bound = program;
            GLint at = g_gl.glGetUniformLocationARB(program, s.uniform);
            if (at != -1)
                g_gl.glUniform1iARB(at, s.unit);
        }
    }
    shader_bind_program(0);
    g_shader_slot = SHADER_FIXED;
    return 1;
}
