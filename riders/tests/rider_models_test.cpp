// The rider's models as the build packed them: the helmet's peak and chin
// guard sit on its shell, and the first-person figure has gloved fists at
// the ends of its arms and no torso to fill the view.
#include "riders/riders.h"

#include "gfx/gfx.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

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

}  // namespace
