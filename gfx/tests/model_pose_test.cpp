// The CPU side of model drawing: skinning, tangents and environment-map
// coordinates, checked against numbers worked out by hand.
#include "gfx/model_local.h"
#include "gfx/tests/model_fixtures.h"

#include "state/graphics.h"

#include <gtest/gtest.h>

#include <cmath>

// Bone 0 stays; bone 1 turns -90 degrees about z around the limb's joint at
// (0, 1, 0), so the upper half points along +x. Rotations are the images of
// the x, y and z axes.
static const float CENTRES[6] = {0, 0, 0, 0, 1, 0};
static const float TRANSLATIONS[6] = {0, 0, 0, 0, 1, 0};
static const float ROTATIONS[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 1};

static void expect_vec(const float *v, float x, float y, float z, const char *what, int i)
{
    EXPECT_NEAR(v[0], x, 1e-5f) << what << " " << i;
    EXPECT_NEAR(v[1], y, 1e-5f) << what << " " << i;
    EXPECT_NEAR(v[2], z, 1e-5f) << what << " " << i;
}

TEST(ModelPose, SkinningBlendsTheTwoBonesOfALimb)
{
    g_use_shaders = 0;
    const int32_t segments = 8, columns = segments + 1;
    const float r = 0.25f;
    Model *m = model_make_limb("limb", 2, r, segments);
    ASSERT_NE(m, nullptr);
    model_skin(m, CENTRES, TRANSLATIONS, ROTATIONS, 2);
    for (int32_t k = 0; k < segments; k++) {
        const float a = 2 * 3.14159265f * float(k) / float(segments), c = r * cosf(a), s = r * sinf(a);
        const int32_t foot = k, middle = 5 * columns + k, top = 10 * columns + k;
        expect_vec(m->positions + 3 * foot, c, 0, s, "foot", k);         // bone 0 alone
        expect_vec(m->positions + 3 * top, 1, 1 - c, s, "top", k);       // bone 1 alone
        expect_vec(m->positions + 3 * middle, c / 2, 1 - c / 2, s, "middle", k);  // half each
        expect_vec(m->normals + 3 * top, 0, -cosf(a), sinf(a), "top normal", k);
        const float *n = m->normals + 3 * middle;
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << "middle normal is unit";
        // The rest pose is kept for the next pose.
        expect_vec(m->positions + 3 * (m->vertex_count + top), c, 2, s, "rest top", k);
    }

    // A bone count that differs from the file's, or shader programs in use: no change.
    const std::vector<float> posed(m->positions, m->positions + 3 * m->vertex_count);
    const float straight[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float at_rest[6] = {0, 0, 0, 0, 0, 0};
    model_skin(m, at_rest, at_rest, straight, 1);
    g_use_shaders = 1;
    model_skin(m, at_rest, at_rest, straight, 2);
    g_use_shaders = 0;
    EXPECT_EQ(posed, std::vector<float>(m->positions, m->positions + 3 * m->vertex_count));
    model_skin(m, at_rest, at_rest, straight, 2);
    expect_vec(m->positions + 3 * 10 * columns, r, 2, 0, "straightened top", 0);
    model_free(m);
}

// One triangle (plus a vertex no face uses) with stored texture coordinates.
static Model *triangle(const float *p1, const float uv[6])
{
    Model *m = model_part_alloc("tri", 4, 1, 0);
    const float pos[12] = {0, 0, 0, p1[0], p1[1], p1[2], 0, 1, 0, 5, 5, 5};
    for (int i = 0; i < 12; i++)
        m->positions[i] = pos[i];
    for (int i = 0; i < 6; i++)
        m->uvs[i] = uv[i];
    for (int i = 0; i < 3; i++)
        m->faces[i] = i;
    model_compute_tangents(m);
    return m;
}

TEST(ModelPose, TangentsFollowTheTextureAndStayFinite)
{
    const float x1[3] = {1, 0, 0}, x2[3] = {2, 0, 0};
    const struct {
        const char *what;
        const float *p1;
        float uv[6];
        float tx;  // the tangent is (tx, 0, 0)
    } cases[] = {
        {"u along x, v along y", x1, {0, 0, 1, 0, 0, 1}, 1},
        {"u mirrored: turned to keep the frame with the face", x1, {1, 0, 0, 0, 1, 1}, 1},
        {"v mirrored (a file's usual mapping, v stored flipped)", x1, {0, 1, 1, 1, 0, 0}, -1},
        {"no mapping: along the longer edge", x2, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 1},
    };
    for (const auto &c : cases) {
        Model *m = triangle(c.p1, c.uv);
        for (int v = 0; v < 3; v++)
            expect_vec(m->tangents + 3 * v, c.tx, 0, 0, c.what, v);
        expect_vec(m->tangents + 9, 0, 0, 0, "unused vertex", 3);
        model_free(m);
    }
}

TEST(ModelPose, EnvironmentCoordinatesMapTheSphereAngularly)
{
    const struct {
        float w[3], u, v;
    } dirs[] = {
        {{0, 1, 0}, 0.5f, 0.5f},    // straight up: the centre
        {{1, 0, 0}, 0.75f, 0.5f},   // the horizon: radius 0.25, x along u
        {{0, 0, 1}, 0.5f, 0.75f},   // z along v
        {{0, -1, 0}, 1.0f, 0.5f},   // straight down: on the outer circle, not NaN
        {{INFINITY, 0, 1}, 0.5f, 0.5f},  // overflowed from absurd file normals: the centre, not NaN
    };
    for (const auto &d : dirs) {
        float uv[2];
        model_env_uv_of(d.w, uv);
        EXPECT_NEAR(uv[0], d.u, 1e-6f) << d.w[0] << d.w[1] << d.w[2];
        EXPECT_NEAR(uv[1], d.v, 1e-6f) << d.w[0] << d.w[1] << d.w[2];
    }

    // A model turned 90 degrees about y: its +x normal faces an eye on -z,
    // so the view reflects straight back towards the eye (-z).
    Model *m = model_part_alloc("env", 1, 0, 0);
    m->normals[0] = 1;
    m->uvs[0] = 0.125f, m->uvs[1] = 0.625f;  // the file's, which the shader programs sample maps by
    const float eye[3] = {0, 0, -10}, at[3] = {0, 0, 0}, turned[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    model_env_uvs(m, eye, at, turned);
    EXPECT_NEAR(m->uvs[2], 0.5f, 1e-6f);  // beside the file's, which stay
    EXPECT_NEAR(m->uvs[3], 0.25f, 1e-6f);
    EXPECT_EQ(m->uvs[0], 0.125f);
    EXPECT_EQ(m->uvs[1], 0.625f);
    model_free(m);
}
