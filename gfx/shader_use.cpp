// Binding programs and feeding the two uniform sets they do not get from
// the fixed-function state: the bones and the environment rotation. A model
// slot binds its rigid form; bones switch it to the skinning form and a
// rigid part back.
#include "gfx/gl_local.h"
#include "gfx/shader_local.h"

uint32_t g_shader_slot;
int32_t g_shader_switches;
static int g_skinning_bound;  // the slot's skinning form is bound, not its rigid one

// Uniform locations, looked up once per program; -1 until then.
struct BoneLocations {
    GLint nbones, bone_c, bone_t, bone_r;
    int32_t count;  // the bone count last given to the program; -1 unknown
};
static BoneLocations g_bone_locations[SHADER_SLOT_COUNT];
// "envmat" of "env" and "norm_env", skinning form then rigid form.
static GLint g_envmat_at[2][2] = {{-1, -1}, {-1, -1}};

// Programs built afresh have their own locations.
void shader_reset_locations()
{
    for (BoneLocations &b : g_bone_locations)
        b = BoneLocations{-1, -1, -1, -1, -1};
    for (auto &at : g_envmat_at)
        at[0] = at[1] = -1;
}

void shader_bind_program(uint32_t program)
{
    g_gl.glUseProgramObjectARB(program);
    g_shader_switches++;
}

void shader_use(uint32_t slot)
{
    if (slot >= uint32_t(SHADER_SLOT_COUNT) || slot == g_shader_slot || !g_gl.glUseProgramObjectARB)
        return;
    g_shader_slot = slot;
    g_skinning_bound = 0;
    shader_bind_program(g_shader_rigid[slot] ? g_shader_rigid[slot] : g_shader_programs[slot]);
}

static void set_envmat(uint32_t slot, GLint *at, const float *columns)
{
    const uint32_t forms[2] = {g_shader_programs[slot], g_shader_rigid[slot]};
    for (int f = 0; f < 2; f++) {
        if (!forms[f])
            continue;
        shader_bind_program(forms[f]);
        if (at[f] == -1)
            at[f] = g_gl.glGetUniformLocationARB(forms[f], "envmat");
        g_gl.glUniformMatrix3fvARB(at[f], 1, GL_FALSE, columns);
    }
}

void shader_set_envmat(const float *matrix)
{
    if (!g_shader_programs[SHADER_ENV] || !g_shader_programs[SHADER_NORM_ENV])
        return;
    // Column order, so that envmat in the programs equals the caller's matrix.
    float columns[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            columns[c * 3 + r] = matrix[r * 3 + c];
    set_envmat(SHADER_ENV, g_envmat_at[0], columns);
    set_envmat(SHADER_NORM_ENV, g_envmat_at[1], columns);
    shader_bind_program(0);
    g_shader_slot = SHADER_FIXED;
    g_skinning_bound = 0;
}

void shader_set_bones(int32_t count, const float *centres, const float *translations, const float *rotations)
{
    const uint32_t slot = g_shader_slot;
    if (slot < 1 || slot >= uint32_t(SHADER_SLOT_COUNT) || !g_shader_programs[slot])
        return;
    // The uniform arrays hold MAX_BONE bones; more would write past them.
    if (count < 0)
        count = 0;
    if (count > MAX_BONE)
        count = MAX_BONE;
    if (const uint32_t rigid = g_shader_rigid[slot]) {
        const int skinning = count > 0;
        if (skinning != g_skinning_bound)
            shader_bind_program(skinning ? g_shader_programs[slot] : rigid);
        g_skinning_bound = skinning;
        if (!skinning)
            return;  // the rigid form has no bones
    }
    BoneLocations &b = g_bone_locations[slot];
    const GLhandleARB program = g_shader_programs[slot];
    if (b.nbones == -1) {
        b.nbones = g_gl.glGetUniformLocationARB(program, "nbones");
        b.bone_c = g_gl.glGetUniformLocationARB(program, "bone_c");
        b.bone_t = g_gl.glGetUniformLocationARB(program, "bone_t");
        b.bone_r = g_gl.glGetUniformLocationARB(program, "bone_r");
    }
    // A rigid part after a rigid part leaves the uniforms as they are: a
    // software renderer copies the program's uniforms again after any change.
    if (count == 0 && b.count == 0)
        return;
    b.count = count;
    g_gl.glUniform1iARB(b.nbones, count);
    if (count > 0) {
        g_gl.glUniform3fvARB(b.bone_c, count, centres);
        g_gl.glUniform3fvARB(b.bone_t, count, translations);
        g_gl.glUniformMatrix3fvARB(b.bone_r, count, GL_FALSE, rotations);
    }
}
