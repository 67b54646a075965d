// The scene's and cameras' formulas, without a GL context: projection
// extents, ghost opacity, sprite keys, sort and reordering, the race
// sprites, the flare's depth and edge fade, statue culling and facing, the
// camera bases, the trackside aim, the keyframe flight, the chase camera
// and screenshot numbering.
#include "present/scene_local.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "state/graphics.h"
#include "state/race.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

static constexpr float PI_F = 3.14159265f;

TEST(SceneMath, ProjectionExtentsFollowTheFourByThreeRule)
{
    struct Case {
        float w, h, fov, ex, ey;
    } cases[] = {
        {640, 480, 90, 1.0f, 0.75f},                 // exactly 4:3: the second branch
        {1920, 1080, 90, 0.75f * 16 / 9, 0.75f},     // wider keeps the 4:3 height
        {480, 640, 90, 1.0f, 640.0f / 480},          // narrower keeps the width
        {800, 600, 110, tanf(55 * PI_F / 180), 0.75f * tanf(55 * PI_F / 180)},
    };
    for (const Case &c : cases) {
        float ex, ey;
        scene_view_extents(c.w, c.h, c.fov, &ex, &ey);
        EXPECT_NEAR(ex, c.ex, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(ey, c.ey, 1e-5) << c.w << "x" << c.h;
    }
}

TEST(SceneMath, GhostOpacityFadesBetweenHalfAndWholeDistance)
{
    EXPECT_EQ(scene_ghost_opacity(5, 10), 0.0f);   // exactly R/2: invisible
    EXPECT_EQ(scene_ghost_opacity(2, 10), 0.0f);
    EXPECT_NEAR(scene_ghost_opacity(7.5f, 10), 0.5f, 1e-6);
    EXPECT_EQ(scene_ghost_opacity(10, 10), 1.0f);  // R: the opaque pass
    EXPECT_EQ(scene_ghost_opacity(50, 10), 1.0f);
    // A fade distance of 0 is fully opaque, never NaN.
    for (float d : {0.0f, 1.0f, 100.0f})
        EXPECT_EQ(scene_ghost_opacity(d, 0), 1.0f) << d;
}

TEST(SceneMath, SkyBoxStaysInsideTheFarPlane)
{
    EXPECT_EQ(scene_sky_scale(5000), 2886.0f);
    EXPECT_EQ(scene_sky_scale(20000), 2886.0f);
    EXPECT_LT(scene_sky_scale(1000) * sqrtf(3), 1000.0f);
}

TEST(SceneMath, SpriteKeysOrderByDepthAndClamp)
{
    const float f[3] = {0, 0, 1};  // backward is +z: nearer to an eye at +z means larger z
    const float near_p[3] = {0, 0, 10}, far_p[3] = {0, 0, -10};
    EXPECT_GT(sprite_key(f, near_p, 0), sprite_key(f, far_p, 0));
    EXPECT_EQ(sprite_key(f, near_p, 0), int32_t(floor(10 * 1024.0 + SPRITE_KEY_OFFSET)));
    EXPECT_EQ(sprite_key(f, near_p, 2), int32_t(floor(12 * 1024.0 + SPRITE_KEY_OFFSET)));
    const float huge[3] = {0, 0, 1e30f}, behind[3] = {0, 0, -1e30f};
    const float nan[3] = {0, 0, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ(sprite_key(f, huge, 0), 2147483647);
    EXPECT_EQ(sprite_key(f, behind, 0), 0);
    EXPECT_EQ(sprite_key(f, nan, 0), 0);
}

TEST(SceneMath, RadixSortIsStableAndAscending)
{
    const std::vector<int32_t> keys = {300, 5, 70000, 5, 1 << 24, 0, 300};
    std::vector<int32_t> list = {0, 1, 2, 3, 4, 5, 6}, scratch(7);
    sprite_radix_sort(list.data(), scratch.data(), 7, keys.data());
    EXPECT_EQ(list, (std::vector<int32_t>{5, 1, 3, 0, 6, 2, 4}));
}

// Sprites along -z from an eye at the origin looking down -z: x spreads them
// across the view.
static Billboard sprite(float x, float z, uint32_t texture)
{
    Billboard b = {};
    b.x = x, b.z = z, b.size = 2, b.size2 = 1, b.texture = texture, b.a = 255;
    return b;
}

TEST(SceneMath, ReorderJoinsTexturesOnlyWithoutOverlap)
{
    const float eye[3] = {0, 0, 0}, right[2] = {1, 0};
    struct Case {
        const char *what;
        std::vector<Billboard> sprites;
        int32_t lookahead;
        std::vector<int32_t> expect;
    } cases[] = {
        {"apart in angle: joined", {sprite(-20, -40, 1), sprite(20, -30, 2), sprite(-21, -20, 1)}, 8, {0, 2, 1, -1}},
        {"overlapping between: kept", {sprite(0, -40, 1), sprite(0, -30, 2), sprite(0, -20, 1)}, 8, {0, 1, 2, -1}},
        {"lookahead 1: depth order", {sprite(-20, -40, 1), sprite(20, -30, 2), sprite(-21, -20, 1)}, 1, {0, 1, 2, -1}},
        {"beyond the window", {sprite(-20, -40, 1), sprite(20, -30, 2), sprite(-21, -20, 1)}, 2, {0, 1, 2, -1}},
    };
    for (Case &c : cases) {
        std::vector<int32_t> list = {0, 1, 2, -1};
        sprite_reorder(list.data(), c.sprites.data(), c.lookahead, eye, right);
        EXPECT_EQ(list, c.expect) << c.what;
    }
}

TEST(SceneMath, StarterWalksOffOnTime)
{
    const float s = 5, walk = 2;
    struct Case {
        float t;
        int32_t image;
        float fraction;
    } cases[] = {{0, 0, 0}, {5.05f, 0, 0}, {5.1f, 1, 0}, {5.4f, 2, 0}, {6, 3, 0}, {7, 3, 0.5f}, {8, 4, 1}, {20, 4, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(starter_image(c.t, s, walk), c.image) << c.t;
        EXPECT_NEAR(starter_walk_fraction(c.t, s, walk), c.fraction, 1e-5) << c.t;
    }
    EXPECT_EQ(starter_walk_fraction(6, s, 0), 1.0f);  // no walk time: no 0/0
}

TEST(SceneMath, LapBoardInAFiveLapRace)
{
    // 10 gates in the first lap, 10 in every later one; the leader heads
    // for checkpoint p + 1.
    const int32_t F = 10, N = 10, laps = 5, halfway = 3;
    EXPECT_EQ(lap_board_image(0, F, N, laps, halfway), 0);
    EXPECT_EQ(lap_board_image(8, F, N, laps, halfway), 0);     // heading for the first lap's end
    EXPECT_EQ(lap_board_image(9 + 2 * N, F, N, laps, halfway), 1);  // lap 3 under way: half way
    EXPECT_EQ(lap_board_image(8 + N, F, N, laps, halfway), 0);
    EXPECT_EQ(lap_board_image(9 + 3 * N, F, N, laps, halfway), 2);  // heading for the last gate of lap 4
    EXPECT_EQ(lap_board_image(9 + 4 * N, F, N, laps, halfway), 3);  // heading for the last gate of lap 5
    EXPECT_EQ(lap_board_image(50, F, 0, laps, halfway), 0);         // no normal laps: no division by 0
}

TEST(SceneMath, GateAfterIsBoundedByTheTrackData)
{
    int32_t gates[4] = {2, 100001, 0, 7};  // the last names a gate the track does not have
    TimingGate timing[3] = {};
    int32_t *saved_gates = g_lap_gates;
    TimingGate *saved_timing = g_timing_gates;
    const int32_t saved[3] = {g_first_lap_gate_count, g_normal_lap_gate_count, g_timing_gate_count};
    g_lap_gates = gates, g_timing_gates = timing;
    g_first_lap_gate_count = 2, g_normal_lap_gate_count = 2, g_timing_gate_count = 3;
    EXPECT_EQ(scene_gate_after(0), 2);
    EXPECT_EQ(scene_gate_after(1), 1);   // less the switch-off mark
    EXPECT_EQ(scene_gate_after(2), 0);
    EXPECT_EQ(scene_gate_after(3), -1);  // gate 7 is out of range
    EXPECT_EQ(scene_gate_after(4), 0);   // the normal lap again
    EXPECT_EQ(scene_gate_after(-1), -1);
    g_normal_lap_gate_count = 0;
    EXPECT_EQ(scene_gate_after(5), -1);
    g_lap_gates = saved_gates, g_timing_gates = saved_timing;
    g_first_lap_gate_count = saved[0], g_normal_lap_gate_count = saved[1], g_timing_gate_count = saved[2];
}

TEST(SceneMath, FlareDepthAndEdgeFade)
{
    const float n = 0.25f, f = 5000;
    EXPECT_NEAR(flare_depth_fraction(1.0f, n, f), 1.0f, 1e-4);  // the far plane
    EXPECT_NEAR(flare_depth_fraction(0.0f, n, f), 0.0f, 1e-4);  // the near plane
    EXPECT_EQ(flare_depth_fraction(0.5f, 10, 10), -1.0f);       // near = far: invisible, not NaN
    const float ex = 1, ey = 0.75f, e = 0.75f / 32;
    EXPECT_EQ(flare_edge_fade(0, 0, ex, ey), 1.0f);
    EXPECT_NEAR(flare_edge_fade(ex - e / 2, 0, ex, ey), 0.5f, 1e-4);
    EXPECT_NEAR(flare_edge_fade(0, -ey + e / 4, ex, ey), 0.25f, 1e-4);
    EXPECT_EQ(flare_edge_fade(ex, 0, ex, ey), 0.0f);
}

TEST(SceneMath, StatueCullAndFacing)
{
    EXPECT_FALSE(statue_culled(1999.0f * 1999, 10));
    EXPECT_TRUE(statue_culled(2001.0f * 2001, 10));
    EXPECT_TRUE(statue_culled(501.0f * 501, 5));
    EXPECT_FALSE(statue_culled(1e12f, 11));
    Statue s = {};
    s.facing_distance = 16;
    const float rest[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(s.orientation, rest, sizeof rest);
    g_lod_bias = 0, g_lod_scale = 1;
    const float far_eye[3] = {20, 0, 0};
    statue_face_eye(&s, far_eye);  // +z turned toward +x
    EXPECT_NEAR(s.orientation[2], 1, 1e-6);
    EXPECT_NEAR(s.orientation[6], -1, 1e-6);
    const float near_eye[3] = {0, 0, 10};
    statue_face_eye(&s, near_eye);  // 10 ft: keeps the last turn
    EXPECT_NEAR(s.orientation[2], 1, 1e-6);
    const float above[3] = {0, 100, 0};
    statue_face_eye(&s, above);
    EXPECT_NEAR(s.orientation[2], 1, 1e-6);
}

TEST(CameraMath, KeyframeMatrixEqualsTheBasisOfItsAngles)
{
    for (int k = 0; k < 40; k++) {
        const float yaw = -3.1f + 0.155f * float(k), pitch = -1.4f + 0.07f * float(k);
        float basis[9];
        camera_basis_from_angles(basis, pitch, yaw);
        // The keyframe's quaternion of the free camera.
        CameraKeyframe key = {};
        key.rotation[0] = cosf(yaw / 2) * sinf(pitch / 2);
        key.rotation[1] = sinf(yaw / 2) * cosf(pitch / 2);
        key.rotation[2] = -sinf(yaw / 2) * sinf(pitch / 2);
        key.rotation[3] = cosf(yaw / 2) * cosf(pitch / 2);
        key.fov = 70;
        float pos[3], m[9], fov;
        ASSERT_TRUE(camera_keyframe_pose(&key, 1, 0, pos, m, &fov));
        for (int i = 0; i < 9; i++)
            EXPECT_NEAR(m[i], basis[i], 1e-5) << yaw << " " << pitch << " " << i;
        // The view direction is minus the third column.
        EXPECT_NEAR(-basis[2], sinf(yaw) * cosf(pitch), 1e-6);
        EXPECT_NEAR(-basis[5], sinf(pitch), 1e-6);
        EXPECT_NEAR(-basis[8], cosf(yaw) * cosf(pitch), 1e-6);
    }
}

TEST(CameraMath, KeyframeFlight)
{
    CameraKeyframe keys[2] = {};
    keys[0].rotation[3] = 1, keys[0].fov = 60, keys[0].tick = 0;
    keys[1].rotation[3] = -1, keys[1].fov = 100, keys[1].tick = 128;  // the same turn, negated
    keys[1].position[0] = 10;
    float pos[3], m[9], fov;
    ASSERT_TRUE(camera_keyframe_pose(keys, 2, 64, pos, m, &fov));
    EXPECT_NEAR(pos[0], 5, 1e-5);
    EXPECT_NEAR(fov, 80, 1e-5);
    EXPECT_NEAR(m[4], 1, 1e-5);  // the short way: no turn at all
    ASSERT_TRUE(camera_keyframe_pose(keys, 2, 500, pos, m, &fov));
    EXPECT_EQ(pos[0], 10);
    keys[1].tick = 0;  // equal ticks: the later keyframe holds from tick 0 on
    ASSERT_TRUE(camera_keyframe_pose(keys, 2, 0, pos, m, &fov));
    EXPECT_EQ(fov, 100);
    EXPECT_FALSE(camera_keyframe_pose(keys, 0, 0, pos, m, &fov));
}

TEST(CameraMath, TrackRiderAimsTheShortWayAndAutoFov)
{
    const float controls[9] = {};
    g_auto_camera = 1;
    TrackCamera c = {};
    c.autofovsize = 10, c.fov = 90;
    c.view_state[0] = 2.0f, c.view_state[1] = -1.0f;  // looking elsewhere before the switch
    const float rider[3] = {0, 0, 100}, still[3] = {0, 0, 0};
    camera_track_rider(&c, controls, rider, still, 1);
    EXPECT_NEAR(c.fov, 11.42f, 0.01f);
    EXPECT_NEAR(c.view_state[0], 0, 1e-6);  // snapped onto the rider
    EXPECT_NEAR(c.view_state[1], 0, 1e-6);
    // A turn from yaw 3.0 to a rider at yaw -3.0 goes the short way,
    // through pi, never back through 0.
    c.autofovsize = 0;
    c.view_state[0] = 3.0f, c.view_state[2] = 0;
    const float wrapped[3] = {100 * sinf(-3.0f), 0, 100 * cosf(-3.0f)};
    for (int i = 0; i < 400; i++) {
        camera_track_rider(&c, controls, wrapped, still, 0);
        ASSERT_GT(fabsf(c.view_state[0]), 2.9f) << i;
    }
    EXPECT_NEAR(c.view_state[0], -3.0f, 0.05f);
    // An error beyond pi/2 saturates the correction rate at pi/2 rad/s.
    c.view_state[0] = -3.0f, c.view_state[2] = PI_F / 2;
    camera_track_rider(&c, controls, rider, still, 0);
    EXPECT_NEAR(c.view_state[2], PI_F / 2, 1e-5);
    g_auto_camera = 0;
}

TEST(CameraMath, HandSteeredCameraKeepsItsFov)
{
    float controls[9] = {};
    controls[0] = 1;
    TrackCamera c = {};
    c.fov = 77;
    const float p[3] = {}, v[3] = {};
    for (int i = 0; i < 1280; i++)
        camera_track_rider(&c, controls, p, v, 0);
    EXPECT_NEAR(c.view_state[2], 1.1780972f, 1e-5);
    EXPECT_EQ(c.fov, 77);
    EXPECT_GE(c.view_state[0], -PI_F);
    EXPECT_LE(c.view_state[0], PI_F);
}

TEST(CameraMath, FirstPersonEyeAndPitch)
{
    float eye[3];
    camera_first_person_eye(0.5f, eye);
    EXPECT_NEAR(eye[0], 0, 1e-7);
    EXPECT_NEAR(eye[1], 0.7791915f, 1e-6);
    EXPECT_NEAR(eye[2], -0.79668475f, 1e-6);
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    camera_pitch_down(m, PI_F / 2);
    EXPECT_NEAR(m[5], 1, 1e-6);  // the backward axis turned up: the view looks down
}

TEST(CameraMath, ChaseDirectionBlend)
{
    const float b[3] = {0, 0, -1};
    struct Case {
        float v[3];
        int rigid;
        float expect[3];
    } cases[] = {
        {{5, 0, 0}, 0, {0, 0, 1}},          // slow: straight behind the heading
        {{20, 0, 0}, 0, {-10, 0, 0.5f}},    // 20 ft/s: half way, the velocity outweighs
        {{40, 0, 0}, 0, {-40, 0, 0}},       // fast: the travel direction only
        {{40, 0, 0}, 1, {0, 0, 1}},         // rigid: the heading
    };
    for (const Case &c : cases) {
        float o[3];
        camera_chase_direction(b, c.v, c.rigid, o);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(o[k], c.expect[k], 1e-5) << c.v[0] << " " << c.rigid;
    }
}

TEST(CameraMath, ChasePoseKeepsTheLastDirectionAndLooksAtThePoint)
{
    ChaseInput in = {{0, 0, 0}, {1, 0, 0}, 10, 5};
    float eye[3], m[9];
    camera_chase_pose(&in, nullptr, eye, m);
    EXPECT_NEAR(eye[0], 10, 1e-5);
    EXPECT_NEAR(eye[1], 5, 1e-5);
    // minus the backward axis points from the eye at the point
    const float len = sqrtf(125);
    EXPECT_NEAR(-m[2], -10 / len, 1e-5);
    EXPECT_NEAR(-m[5], -5 / len, 1e-5);
    EXPECT_GT(m[4], 0);  // up is up
    in.o[0] = 0;         // no length: the last direction holds
    camera_chase_pose(&in, nullptr, eye, m);
    EXPECT_NEAR(eye[0], 10, 1e-5);
    for (float v : m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(CameraMath, GroundHeightAverage)
{
    Terrain *t = new Terrain{};
    const int32_t n = 5;
    std::vector<float> heights(size_t(n * n), 0.0f);
    heights[size_t(2 * n + 2)] = 10;  // one raised vertex at (2, 2)
    t->heights = heights.data(), t->n = n, t->spacing = 4;
    // the vertex itself fully, its four neighbours 4 ft off by (4.5 - 4) / 4
    EXPECT_NEAR(camera_ground_height_avg(t, 8, 8, 0.5f), 10 / 1.5f, 1e-5);
    const float wide = camera_ground_height_avg(t, 8, 8, 6);
    EXPECT_GT(wide, 0);
    EXPECT_LT(wide, 10);
    EXPECT_NEAR(camera_ground_height_avg(t, -100, -100, 1), 0, 1e-6);  // clamped to the corner
    t->heights = nullptr;
    delete t;
}

TEST(Screenshot, NumbersCountOnFromTheLargest)
{
    const char *names[] = {"screenshot004.png", "screenshot010.ppm", "screenshot.png", "myscreenshot5.png",
                           "cedarcreek/terrain.hf", nullptr};
    EXPECT_EQ(screenshot_first_number(names), 11);
    const char *none[] = {nullptr};
    EXPECT_EQ(screenshot_first_number(none), 1);
    const char *huge[] = {"screenshot99999999999999999999.png", "screenshot7.png", nullptr};
    EXPECT_EQ(screenshot_first_number(huge), 8);  // an overlong number is passed over
    char name[64];
    screenshot_name(name, sizeof name, 1);
    EXPECT_STREQ(name, "@screenshot001.png");
    screenshot_name(name, sizeof name, 1000);
    EXPECT_STREQ(name, "@screenshot1000.png");
}

// The console's keyframe list: each new keyframe goes in by its tick (after
// those of the same tick); deletekey takes the nearer of the two around the
// clock, the earlier on a tie; with one left it empties the list.
TEST(CameraKeyframes, SortedInsertAndNearestDelete)
{
    TrackCamera &f = g_free_camera;
    const TrackCamera saved = f;
    const int32_t tick = g_tick;
    auto add = [&f](int32_t t, float x) {
        g_tick = t, f.x = x;
        console_add_keyframe();
    };
    auto ticks = [] {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < g_keyframes.count; i++)
            v.push_back(static_cast<const CameraKeyframe *>(grow_array_at(&g_keyframes, i))->tick);
        return v;
    };
    f.view_state[0] = 1.0f, f.view_state[1] = 0.5f;
    add(100, 1), add(300, 3), add(200, 2), add(100, 4);
    EXPECT_EQ(ticks(), (std::vector<int32_t>{100, 100, 200, 300}));
    const CameraKeyframe *k = static_cast<const CameraKeyframe *>(grow_array_at(&g_keyframes, 1));
    EXPECT_EQ(k->position[0], 4);  // after the earlier one of its tick
    EXPECT_NEAR(k->rotation[0], cosf(0.5f) * sinf(0.25f), 1e-6);
    EXPECT_NEAR(k->rotation[1], cosf(0.25f) * sinf(0.5f), 1e-6);
    EXPECT_NEAR(k->rotation[2], -sinf(0.25f) * sinf(0.5f), 1e-6);
    EXPECT_NEAR(k->rotation[3], cosf(0.5f) * cosf(0.25f), 1e-6);
    g_tick = 260;  // 40 ticks from 300, 60 from 200
    console_delete_keyframe();
    EXPECT_EQ(ticks(), (std::vector<int32_t>{100, 100, 200}));
    add(300, 3);
    g_tick = 250;  // 50 from both: the earlier goes
    console_delete_keyframe();
    EXPECT_EQ(ticks(), (std::vector<int32_t>{100, 100, 300}));
    g_tick = 50;  // before the first
    console_delete_keyframe();
    g_tick = 900;  // after the last
    console_delete_keyframe();
    EXPECT_EQ(ticks(), (std::vector<int32_t>{100}));
    console_delete_keyframe();
    EXPECT_EQ(g_keyframes.count, 0);
    grow_array_free(&g_keyframes);
    f = saved;
    g_tick = tick;
}
