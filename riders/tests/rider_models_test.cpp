// The rider's models as the build packed them: the helmet's peak and chin
// guard sit on its shell, the figure's rest pose carries each part on its
// bone with the joints blended, and the first-person figure has gloved
// fists at the ends of its arms and no torso to fill the view.
#include "riders/riders.h"

#include "gfx/model.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The shell: the largest ellipsoid-shaped cluster of the head, centre and
// radii as the shell's vertices span them.
TEST(RiderModels, HelmetPeakAndChinSitOnTheShell)
{
    ASSERT_TRUE(rvtest_install_built_archive());
    Model *head = model_read("@rider_head.qm");
    ASSERT_NE(head, nullptr);
    // The shell is the first piece of the first part: its vertices span the
    // helmet; the peak sits high in front, the chin guard low in front.
    const float c[3] = {0, 0.45f, 0.05f}, r[3] = {0.4f, 0.44f, 0.48f};
    auto shell = [&](const float *p) {
        float v = 0;
        for (int k = 0; k < 3; k++)
            v += (p[k] - c[k]) * (p[k] - c[k]) / (r[k] * r[k]);
        return v;
    };
    struct Piece {
        const char *name;
        float y0, y1;
        float inside = 1e9f, outside = 0;
        int count = 0;
    } pieces[2] = {{"peak", 0.6f, 1.0f}, {"chin guard", -0.1f, 0.4f}};
    int on_shell = 0;
    for (int32_t i = 0; i < head->vertex_count; i++) {
        const float *p = head->positions + 3 * i, v = shell(p);
        if (std::fabs(std::sqrt(v) - 1) < 0.01f) {
            on_shell++;
            continue;
        }
        for (Piece &q : pieces)
            if (p[2] < 0 && p[1] >= q.y0 && p[1] < q.y1) {
                q.inside = std::min(q.inside, v);
                q.outside = std::max(q.outside, v);
                q.count++;
            }
    }
    EXPECT_GT(on_shell, 100);
    for (const Piece &q : pieces) {
        SCOPED_TRACE(q.name);
        ASSERT_GE(q.count, 8);
        EXPECT_LT(q.inside, 1.0f) << "some of it is set into the shell: no gap";
        EXPECT_GT(q.outside, 1.2f) << "and it stands out of it";
    }
    model_free(head);
}

// The bones: 0/1 forearms, 2/3 upper arms, 4/5 shins, 6/7 thighs (left,
// right), 8 the pelvis; the rest pose a T-pose, the figure's left at -x.
TEST(RiderModels, FigureRestPoseCarriesEachPartOnItsBone)
{
    ASSERT_TRUE(rvtest_install_built_archive());
    Model *body = model_read("@rider_body.qm");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->bone_count, 9);
    ASSERT_NE(body->bone_weights, nullptr);
    struct Region {
        const char *name;
        float x0, x1, y0, y1;  // |x| and y of the rest pose
        int bone;              // the left side's; the right's is one more (the pelvis has one)
        int count = 0;
    } regions[] = {
        // The upper arm's and the thigh's last rings before the bend.
        {"wrist and glove", 2.4f, 9, -9, 9, 0}, {"upper arm", 1.25f, 1.3f, 0.5f, 1.2f, 2},
        {"boot", 0, 1, -9, -3.6f, 4},           {"thigh", 0, 1, -1.95f, -1.9f, 6},
        {"torso", 0, 0.2f, -0.4f, 1.0f, 8},
    };
    int elbow = 0, knee = 0;
    for (int32_t i = 0; i < body->vertex_count; i++) {
        const float *p = body->positions + 3 * (body->vertex_count + i);
        const int32_t *b = body->bone_indices + 4 * i;
        const float *w = body->bone_weights + 4 * i;
        float sum = 0;
        for (int k = 0; k < 4; k++) {
            ASSERT_GE(b[k], 0);
            ASSERT_LT(b[k], 9);
            sum += w[k];
        }
        ASSERT_NEAR(sum, 1, 1e-4f) << i;
        const float ax = std::fabs(p[0]);
        const int side = p[0] > 0;
        for (Region &r : regions)
            if (ax >= r.x0 && ax < r.x1 && p[1] >= r.y0 && p[1] < r.y1) {
                SCOPED_TRACE(r.name);
                EXPECT_EQ(b[0], r.bone == 8 ? 8 : r.bone + side) << i;
                EXPECT_FLOAT_EQ(w[0], 1.0f) << i;
                r.count++;
            }
        // Near the elbow and the knee the weight passes to the next bone.
        const int blended = w[0] > 0.01f && w[0] < 0.99f;
        auto pair = [&](int u, int v) { return (b[0] == u && b[1] == v) || (b[0] == v && b[1] == u); };
        elbow += blended && pair(2 + side, side) && ax > 1.2f && ax < 1.5f;
        knee += blended && pair(6 + side, 4 + side) && p[1] < -1.9f && p[1] > -2.3f;
    }
    for (const Region &r : regions)
        EXPECT_GT(r.count, 8) << r.name;
    EXPECT_GE(elbow, 16);
    EXPECT_GE(knee, 16);
    model_free(body);
}

TEST(RiderModels, FirstPersonFigureHasGlovedFistsAndNoTorso)
{
    ASSERT_TRUE(rvtest_install_built_archive());
    Model *fp = model_read("@rider_body_fp.qm");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(fp->bone_count, 9);
    // Per side: the fist beyond the wrist (|x| > 2.5 in the rest pose) on
    // the forearm bone, as tall as a fist and round in every direction.
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        int count = 0;
        for (int32_t i = 0; i < fp->vertex_count; i++) {
            const float *p = fp->positions + 3 * (fp->vertex_count + i);  // the rest pose
            if ((side ? p[0] : -p[0]) < 2.62f)
                continue;
            EXPECT_EQ(fp->bone_indices[4 * i], side);  // the forearm's bone
            EXPECT_FLOAT_EQ(fp->bone_weights[4 * i], 1.0f);
            for (int k = 0; k < 3; k++)
                lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            count++;
        }
        EXPECT_GT(count, 200) << "fingers and a thumb, not a single ball";
        EXPECT_GT(hi[1] - lo[1], 0.25f);
        EXPECT_GT(hi[2] - lo[2], 0.2f);
        EXPECT_GT(std::max(-lo[0], hi[0]), 2.85f);
    }
    // Nothing on the pelvis bone alone: no torso or neck before the eye.
    for (int32_t i = 0; i < fp->vertex_count; i++)
        EXPECT_FALSE(fp->bone_indices[4 * i] == 8 && fp->bone_weights[4 * i] > 0.99f) << i;
    model_free(fp);
}
