// The shader programs' bookkeeping over a stand-in driver: binding, the
// build order and its failure path, samplers, bones and the environment
// matrix. The real compiler's turn is in shader_gl_test.cpp.
#include "gfx/gl_local.h"
#include "gfx/shader_local.h"

#include "gfx/tests/image_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Shared state behind the fake_ functions: GL entry points are plain function pointers with no
// room for an object, so what they saw has to live in one static. Handles count up from 100, which
// gives each object made in a test its own number and leaves 0 free to mean none. The vectors keep
// calls in the order they came, and the tests compare them whole.
struct FakeDriver {
    GLhandleARB next = 100;
    std::vector<GLhandleARB> created, deleted, used;
    int links = 0, fail_link = 0;      // fail_link: 1-based link to fail, 0 none
    std::map<GLhandleARB, int> link_of;  // program -> its link number
    int lookups = 0;
    std::vector<std::pair<GLint, GLint>> uniform1i;
    std::vector<GLsizei> uniform3fv;
    std::vector<std::vector<GLfloat>> matrices;  // first matrix of each call
    std::vector<GLsizei> matrix_counts;
    std::vector<std::string> uniform_names;
    int missing_base = 0;              // "base" is optimised away
};
static FakeDriver fake;

static GLhandleARB fake_create_shader(GLenum)
{
    fake.created.push_back(fake.next);
    return fake.next++;
}
static GLhandleARB fake_create_program()
{
    fake.created.push_back(fake.next);
    return fake.next++;
}
static void fake_source(GLhandleARB, GLsizei, const GLcharARB **, const GLint *) {}
static void fake_compile(GLhandleARB) {}
static void fake_attach(GLhandleARB, GLhandleARB) {}
static void fake_detach(GLhandleARB, GLhandleARB) {}
// Links are numbered from 1 as they happen, so fail_link = 12 fails the twelfth link of a test and
// fail_link = 0 matches none.
static void fake_link(GLhandleARB p) { fake.link_of[p] = ++fake.links; }
static void fake_delete(GLhandleARB h) { fake.deleted.push_back(h); }
static void fake_use(GLhandleARB p) { fake.used.push_back(p); }

// Shader handles never pass through fake_link, so they are not in link_of and count as good; only
// a program can fail.
static int failing(GLhandleARB h)
{
    auto it = fake.link_of.find(h);
    return it != fake.link_of.end() && it->second == fake.fail_link;
}

// For a failing program the log length is 9, the eight characters of "bad link" plus the
// terminator. Queries other than log length and link status answer 1, so a compile status check
// passes for every shader.
static void fake_parameter(GLhandleARB h, GLenum name, GLint *out)
{
    if (name == GL_OBJECT_INFO_LOG_LENGTH_ARB)
        *out = failing(h) ? 9 : 0;
    else if (name == GL_OBJECT_LINK_STATUS_ARB)
        *out = !failing(h);
    else
        *out = 1;
}
// With a size of 9 strncpy copies the terminator too; the reported length leaves it out, as GL
// does.
static void fake_info_log(GLhandleARB, GLsizei size, GLsizei *length, GLcharARB *log)
{
    strncpy(log, "bad link", size_t(size));
    *length = 8;
}
// Builds a location from the program and the first letter of the name, so a test can work out
// which uniform of which program was set. For program 102, "nmap" gives 1020 ('n' is 110) and
// "smap" gives 1025 ('s' is 115). Names whose first letters agree modulo 10 share a location.
static GLint fake_location(GLhandleARB p, const GLcharARB *name)
{
    fake.lookups++;
    fake.uniform_names.push_back(name);
    if (fake.missing_base && strcmp(name, "base") == 0)
        return -1;
    return GLint(p * 10 + name[0] % 10);
}
static void fake_uniform1i(GLint at, GLint v) { fake.uniform1i.push_back({at, v}); }
static void fake_uniform3fv(GLint, GLsizei n, const GLfloat *) { fake.uniform3fv.push_back(n); }
// Keeps the first nine floats however many matrices are sent; matrix_counts holds the real number.
// Transpose must be false, so callers have to pass columns already.
static void fake_matrix3fv(GLint, GLsizei n, GLboolean transpose, const GLfloat *m)
{
    EXPECT_FALSE(transpose);
    fake.matrix_counts.push_back(n);
    fake.matrices.push_back(std::vector<GLfloat>(m, m + 9));
}

// Swaps the driver table and the capabilities for fakes and puts the real ones back afterwards,
// since they are globals shared with other tests in the program. Each test starts with a fresh
// FakeDriver, so handles and link numbers do not depend on which tests ran before.
class ShaderFake : public testing::Test {
protected:
    GlEntryPoints saved_gl;
    GlCaps saved_caps;
    uint32_t saved_programs[SHADER_SLOT_COUNT], saved_slot;

    void SetUp() override
    {
        saved_gl = g_gl;
        saved_caps = g_gl_caps;
        memcpy(saved_programs, g_shader_programs, sizeof saved_programs);
        saved_slot = g_shader_slot;
        fake = FakeDriver{};
        // Emptied first, so an entry point that is not faked below is null and a call to it stops
        // the test instead of reaching a real driver.
        g_gl = GlEntryPoints{};
        g_gl.glCreateShaderObjectARB = fake_create_shader;
        g_gl.glCreateProgramObjectARB = fake_create_program;
        g_gl.glShaderSourceARB = fake_source;
        g_gl.glCompileShaderARB = fake_compile;
        g_gl.glAttachObjectARB = fake_attach;
        g_gl.glDetachObjectARB = fake_detach;
        g_gl.glLinkProgramARB = fake_link;
        g_gl.glDeleteObjectARB = fake_delete;
        g_gl.glUseProgramObjectARB = fake_use;
        g_gl.glGetObjectParameterivARB = fake_parameter;
        g_gl.glGetInfoLogARB = fake_info_log;
        g_gl.glGetUniformLocationARB = fake_location;
        g_gl.glUniform1iARB = fake_uniform1i;
        g_gl.glUniform3fvARB = fake_uniform3fv;
        g_gl.glUniformMatrix3fvARB = fake_matrix3fv;
        g_gl_caps = GlCaps{};
        g_gl_caps.has_vertex_shader = g_gl_caps.has_fragment_shader = 1;
        // Slot 0 counts as bound at the start, so the first use of another slot is a real switch.
        g_shader_slot = 0;
    }
    void TearDown() override
    {
        g_gl = saved_gl;
        g_gl_caps = saved_caps;
        memcpy(g_shader_programs, saved_programs, sizeof saved_programs);
        g_shader_slot = saved_slot;
    }
};

TEST_F(ShaderFake, UseSkipsTheBoundSlotAndSlotsAboveSeven)
{
    // Programs 201 to 207 are recognisable by slot: the 203 and 207 expected below are slots 3 and
    // 7. The repeated 3 and the out-of-range 8 and 0xffffffff leave no trace, which makes three
    // switches with the final 0.
    for (uint32_t i = 1; i < 8; i++)
        g_shader_programs[i] = 200 + i;
    const int32_t switches = g_shader_switches;
    shader_use(3);
    shader_use(3);
    shader_use(8);
    shader_use(0xffffffffu);
    shader_use(7);
    shader_use(0);
    EXPECT_EQ(fake.used, (std::vector<GLhandleARB>{203, 207, 0}));
    EXPECT_EQ(g_shader_switches - switches, 3);
    EXPECT_EQ(g_shader_slot, 0u);
}

TEST_F(ShaderFake, NothingHappensWithoutShaderObjects)
{
    g_gl = GlEntryPoints{};  // a driver without the extension
    g_shader_programs[1] = 201;
    shader_use(1);
    EXPECT_EQ(g_shader_slot, 0u);
    const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    shader_set_envmat(m);
    shader_set_bones(1, m, m, m);
    shader_delete_all();
    // The capability flags from SetUp still claim both shader kinds, so the 0 has to come from the
    // null entry points.
    EXPECT_EQ(shader_build_all(), 0);
    EXPECT_TRUE(fake.created.empty());
}

TEST_F(ShaderFake, BuildNeedsBothShaderKinds)
{
    // Each flag is cleared alone, as one missing kind must be enough to refuse the build before
    // any object is created.
    g_gl_caps.has_fragment_shader = 0;
    EXPECT_EQ(shader_build_all(), 0);
    g_gl_caps.has_fragment_shader = 1;
    g_gl_caps.has_vertex_shader = 0;
    EXPECT_EQ(shader_build_all(), 0);
    EXPECT_TRUE(fake.created.empty());
    EXPECT_TRUE(fake.used.empty());
}

TEST_F(ShaderFake, BuildSetsTheSamplersAndEndsOnSlotZero)
{
    // The lookup of "base" now returns -1, as a driver does for a uniform the linker dropped.
    fake.missing_base = 1;
    const int32_t switches = g_shader_switches;
    ASSERT_EQ(shader_build_all(), 1);
    for (int i = 1; i < SHADER_SLOT_COUNT; i++) {
        EXPECT_NE(g_shader_programs[i], 0u) << i;
        EXPECT_NE(g_shader_vertex[i], 0u) << i;
        EXPECT_NE(g_shader_fragment[i], 0u) << i;
        // Rigid forms for the model programs only.
        const int model = i <= int(SHADER_MODEL_LAST);
        EXPECT_EQ(g_shader_rigid[i] != 0, model) << i;
        EXPECT_EQ(g_shader_rigid_vertex[i] != 0, model) << i;
        EXPECT_EQ(g_shader_rigid_fragment[i] != 0, model) << i;
    }
    EXPECT_EQ(g_shader_programs[0], 0u);
    EXPECT_EQ(g_shader_rigid[0], 0u);
    // These repeat the formula of fake_location, so an expected entry names the program, the
    // sampler's first letter and the texture unit.
    auto at = [](uint32_t slot, char c) { return GLint(g_shader_programs[slot] * 10 + c % 10); };
    auto rigid_at = [](uint32_t slot, char c) { return GLint(g_shader_rigid[slot] * 10 + c % 10); };
    // The order is checked too: samplers of the full programs by rising slot, then those of the
    // rigid forms. Slots 1 and 2 have no entry, as no sampler of theirs is set.
    const std::vector<std::pair<GLint, GLint>> expected = {
        {at(3, 'n'), 1},       {at(4, 'n'), 1},       {at(5, 'n'), 1},       {at(5, 's'), 2},
        {at(7, 'n'), 1},       {at(7, 's'), 2},       {rigid_at(3, 'n'), 1}, {rigid_at(4, 'n'), 1},
        {rigid_at(5, 'n'), 1}, {rigid_at(5, 's'), 2},
    };  // slot 6's "base" was optimised away and is skipped
    EXPECT_EQ(fake.uniform1i, expected);
    EXPECT_EQ(g_shader_slot, 0u);
    // Slot 6 is still bound and counted although its sampler is skipped: five full programs, three
    // rigid forms and the return to 0 make 9.
    EXPECT_EQ(g_shader_switches - switches, 9);  // slots 3, 4, 5, 6, 7, the rigid 3, 4, 5, then 0
    EXPECT_EQ(fake.used.back(), 0u);
}

TEST_F(ShaderFake, FailureOfTheLastProgramDeletesEverythingOnce)
{
    fake.fail_link = 12;  // "terrain", after the five model programs and their rigid forms
    size_t mark = fixture_log_mark();
    EXPECT_EQ(shader_build_all(), 0);
    EXPECT_NE(fixture_log_since(mark).find("link status for terrain:\nbad link\n"), std::string::npos);
    for (int i = 0; i < SHADER_SLOT_COUNT; i++)
        EXPECT_TRUE(g_shader_programs[i] == 0 && g_shader_vertex[i] == 0 && g_shader_fragment[i] == 0 &&
                    g_shader_rigid[i] == 0 && g_shader_rigid_vertex[i] == 0 && g_shader_rigid_fragment[i] == 0)
            << i;
    // Sorted copies are compared because objects may be deleted in another order than they were
    // made. A handle deleted twice or left behind would still make the lists differ.
    std::vector<GLhandleARB> created = fake.created, deleted = fake.deleted;
    std::sort(created.begin(), created.end());
    std::sort(deleted.begin(), deleted.end());
    // Twelve programs, each with a vertex shader, a fragment shader and the program object: 12 * 3
    // = 36.
    EXPECT_EQ(created.size(), 36u);
    EXPECT_EQ(deleted, created);  // each object once, never 0
    shader_delete_all();
    EXPECT_EQ(fake.deleted.size(), created.size());  // a second pass deletes nothing
}

TEST_F(ShaderFake, BonesSwitchAModelSlotToItsSkinningFormAndBack)
{
    ASSERT_EQ(shader_build_all(), 1);
    // Room for 12 bones, three floats per centre and nine per rotation, so the oversized call
    // below has valid memory behind its count.
    float c[3 * 12] = {}, r[9 * 12] = {};
    shader_set_bones(2, c, c, r);  // slot 0: nothing
    EXPECT_TRUE(fake.uniform3fv.empty());
    // The build has already recorded its sampler calls, so the entry at this index is the first
    // one that shader_set_bones makes.
    const size_t set_up = fake.uniform1i.size();
    fake.used.clear();

    const GLhandleARB rigid = g_shader_rigid[SHADER_LIT], skinning = g_shader_programs[SHADER_LIT];
    shader_use(SHADER_LIT);
    shader_set_bones(0, c, c, r);  // a rigid part: the rigid form, which has no bones
    EXPECT_EQ(fake.used, (std::vector<GLhandleARB>{rigid}));
    EXPECT_EQ(fake.uniform1i.size(), set_up);
    shader_set_bones(12, c, c, r);  // more than the programs hold
    shader_set_bones(3, c, c, r);   // the skinning form stays bound
    EXPECT_EQ(fake.used, (std::vector<GLhandleARB>{rigid, skinning}));
    // The count of 12 is cut to MAX_BONE before it reaches the program, and the arrays sent with
    // it are cut alike.
    EXPECT_EQ(fake.uniform1i[set_up].second, MAX_BONE);
    EXPECT_EQ(fake.uniform1i.back().second, 3);
    // Each skinned call sends two centre arrays and one rotation array, so two calls leave four
    // entries here and two in matrix_counts.
    EXPECT_EQ(fake.uniform3fv, (std::vector<GLsizei>{MAX_BONE, MAX_BONE, 3, 3}));
    EXPECT_EQ(fake.matrix_counts, (std::vector<GLsizei>{MAX_BONE, 3}));
    const int lookups = fake.lookups;
    shader_set_bones(0, c, c, r);  // back to the rigid form, its uniforms untouched
    shader_set_bones(2, c, c, r);
    EXPECT_EQ(fake.used, (std::vector<GLhandleARB>{rigid, skinning, rigid, skinning}));
    EXPECT_EQ(fake.lookups, lookups);  // locations were looked up once, at the first call

    // A slot without a rigid form keeps its program and is given the count.
    shader_use(SHADER_TERRAIN);
    // One more integer uniform, the count 0, is expected: without a rigid form to switch to, the
    // program has to be told that there are no bones.
    const size_t counts = fake.uniform1i.size();
    shader_set_bones(0, c, c, r);
    ASSERT_EQ(fake.uniform1i.size(), counts + 1);
    EXPECT_EQ(fake.uniform1i.back().second, 0);
    EXPECT_EQ(fake.used.back(), g_shader_programs[SHADER_TERRAIN]);
}

TEST_F(ShaderFake, EnvmatGoesToBothEnvironmentProgramsInColumnOrder)
{
    ASSERT_EQ(shader_build_all(), 1);
    // Starting from a slot other than 0 shows that shader_set_envmat itself leaves slot 0 bound
    // and does not restore the earlier one.
    shader_use(SHADER_NORM_SPEC_LIT);
    const float rows[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    fake.used.clear();
    shader_set_envmat(rows);
    // GL reads a matrix column by column, so the rows 1 2 3, 4 5 6, 7 8 9 must arrive as 1 4 7, 2
    // 5 8, 3 6 9.
    const std::vector<GLfloat> columns = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    ASSERT_EQ(fake.matrices.size(), 4u);  // each program in both forms
    for (const auto &m : fake.matrices)
        EXPECT_EQ(m, columns);
    EXPECT_EQ(fake.used, (std::vector<GLhandleARB>{g_shader_programs[SHADER_ENV], g_shader_rigid[SHADER_ENV],
                                                   g_shader_programs[SHADER_NORM_ENV], g_shader_rigid[SHADER_NORM_ENV],
                                                   0}));
    EXPECT_EQ(g_shader_slot, 0u);
    shader_use(SHADER_ENV);  // the slot is bound afresh, not taken as bound already
    EXPECT_EQ(fake.used.back(), g_shader_rigid[SHADER_ENV]);
}
