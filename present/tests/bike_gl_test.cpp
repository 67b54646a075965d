// A bike and rider drawn on a real driver: close-ups from the side, the
// front and the first-person view saved as PNGs beside the test program,
// the silhouette where the bike stands; the drawing order, the textures of
// each part and the modes through a recording model draw; the physics
// bodies untouched by a frame; the paint shown in every test and by a bike
// loaded again after the riders were closed and opened.
#include "present/tests/bike_gl_fixture.h"

#include "gfx/model.h"
#include "gfx/texture.h"
#include "present/bike.h"
#include "present/scene.h"
#include "present/scene_local.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "terrain/track_lighting.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <algorithm>
#include <cstring>
#include <string>

#define OPEN_GL() ASSERT_TRUE(bike_gl_open()) << "no GL window: these tests need a display (xvfb-run)"

// The share of the bike's pixels (those not sky) that show a paint colour,
// clearly saturated even where dark (the shaded red lies near 80, 15, 15).
// A bike drawn without its textures is black with grey highlights: none.
static float painted(const std::vector<uint8_t> &px)
{
    int bike = 0, paint = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        const uint8_t *p = &px[i];
        if (abs(p[0] - 140) + abs(p[1] - 179) + abs(p[2] - 230) <= 24)
            continue;
        bike++;
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        paint += hi >= 48 && hi - lo >= 40;
    }
    return bike ? float(paint) / float(bike) : 0;
}

// The bike from the side, lit, as the first close-up sees it.
static std::vector<uint8_t> side_view(Rider *r)
{
    const float eye[3] = {13, 3.2f, 3.6f}, target[3] = {0, 2.7f, 3.6f};
    bike_gl_camera(eye, target);
    render_draw_bike(r, 0, eye);
    return bike_gl_read();
}

class BikeGl : public testing::Test {
  protected:
    Rider *rider = nullptr;
    void SetUp() override
    {
        OPEN_GL();
        ASSERT_TRUE(bike_gl_world());
        g_use_shaders = 1;
        g_reflections = 1;
        rider = rider_create("crf450(2013)", 0, "42", nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(rider, nullptr);
        // Every test, not only the first of the run, draws a bike in colour.
        ASSERT_GT(painted(side_view(rider)), 0.1f) << "the bike is drawn without its textures";
    }
    void TearDown() override
    {
        bike_gl_release_textures();
        if (rider)
            rider_free(rider);
        bike_gl_release_textures();
        bike_gl_world_close();
        g_render_model_ops = g_default_ops;
        shader_use(0);
    }
    const RenderModelOps *g_default_ops = g_render_model_ops;
};

// The share of pixels in the box (x0..x1, y0..y1 of the frame, 0..1 from
// the bottom left) that differ from the sky.
static float covered(const std::vector<uint8_t> &px, float x0, float y0, float x1, float y1)
{
    int n = 0, hit = 0;
    for (int y = int(y0 * BIKE_GL_HEIGHT); y < int(y1 * BIKE_GL_HEIGHT); y++)
        for (int x = int(x0 * BIKE_GL_WIDTH); x < int(x1 * BIKE_GL_WIDTH); x++) {
            const uint8_t *p = &px[size_t(3 * (y * BIKE_GL_WIDTH + x))];
            n++;
            hit += abs(p[0] - 140) + abs(p[1] - 179) + abs(p[2] - 230) > 24;
        }
    return n ? float(hit) / float(n) : 0;
}

// The pixels of b that differ from a's by more than most in a channel;
// bike: a's pixels that are not sky.
static int changed_pixels(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int most, int *bike)
{
    int differ = 0;
    *bike = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        int d = 0;
        for (size_t k = 0; k < 3; k++)
            d = std::max(d, abs(int(a[i + k]) - int(b[i + k])));
        differ += d > most;
        *bike += abs(a[i] - 140) + abs(a[i + 1] - 179) + abs(a[i + 2] - 230) > 24;
    }
    return differ;
}

static void body_state(const Rider *r, double out[RIDER_BODY_COUNT][16])
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        memcpy(out[i], dBodyGetPosition(r->bodies[i]), 3 * sizeof(double));
        memcpy(out[i] + 4, dBodyGetRotation(r->bodies[i]), 12 * sizeof(double));
    }
}

TEST_F(BikeGl, CloseUpsFromTheSideTheFrontAndFirstPerson)
{
    struct View {
        const char *file;
        float eye[3], target[3];
        int mode;
        float box[4];  // where the bike must cover the frame
    };
    const View views[] = {
        {"bike_side.png", {13, 3.2f, 3.6f}, {0, 2.7f, 3.6f}, 0, {0.3f, 0.25f, 0.7f, 0.7f}},
        {"bike_front.png", {1.5f, 3.5f, -9}, {0, 2.7f, 3.2f}, 0, {0.4f, 0.2f, 0.6f, 0.8f}},
        {"bike_first_person.png", {0, 5.5f, 3.9f}, {0, 0.5f, -2}, 2, {0.3f, 0.0f, 0.7f, 0.5f}},
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.file);
        bike_gl_camera(v.eye, v.target);
        render_draw_bike(rider, v.mode, v.eye);
        const std::vector<uint8_t> px = bike_gl_read();
        bike_gl_save(px, v.file);
        EXPECT_GT(covered(px, v.box[0], v.box[1], v.box[2], v.box[3]), 0.2f);
        // The corners of the frame stay sky.
        EXPECT_LT(covered(px, 0, 0.9f, 0.1f, 1), 0.01f);
        EXPECT_LT(covered(px, 0.9f, 0.9f, 1, 1), 0.01f);
    }
}

// From 40 ft the far forms of the parts, the figure and the helmet stand in
// for the near ones: fewer triangles, the same silhouette, and the same
// colours pixel for pixel but for the odd edge. Both frames are saved
// (bike_far.png, bike_far_near_forms.png) for a person to compare.
TEST_F(BikeGl, FarFormsFromFortyAndEightyFeetLookLikeTheNearOnes)
{
    const float eye[3] = {40, 5, 3.6f}, target[3] = {0, 2.7f, 3.6f};
    const float kept_position[3] = {g_camera_position[0], g_camera_position[1], g_camera_position[2]};
    const float kept_scale = g_lod_scale, kept_bias = g_lod_bias;
    for (int i = 0; i < 3; i++)
        g_camera_position[i] = eye[i];
    auto frame = [&](float lod_scale, int32_t *faces) {
        g_lod_scale = lod_scale, g_lod_bias = 0;
        bike_gl_camera(eye, target);
        g_stat_model_faces = 0;
        render_draw_bike(rider, 0, eye);
        *faces = g_stat_model_faces;
        return bike_gl_read();
    };
    int32_t near_faces = 0;
    const std::vector<uint8_t> near = frame(0, &near_faces);  // scale 0: every model at its base level
    bike_gl_save(near, "bike_far_near_forms.png");
    const float near_cover = covered(near, 0.4f, 0.3f, 0.6f, 0.7f);
    EXPECT_GT(near_cover, 0.05f);
    // The far forms as from 40 ft, and the farther ones as from 80 ft, both
    // drawn the size they are at 40 ft (larger than a player ever sees them).
    struct Level {
        float lod_scale;
        int32_t most_faces_in_8;  // of the near forms' faces
        const char *file;
    } levels[] = {{1, 6, "bike_far.png"}, {2, 4, "bike_farther.png"}};
    int32_t coarser = near_faces;
    for (const Level &l : levels) {
        int32_t far_faces = 0;
        const std::vector<uint8_t> far = frame(l.lod_scale, &far_faces);
        bike_gl_save(far, l.file);
        EXPECT_LT(far_faces, near_faces * l.most_faces_in_8 / 8) << l.file << ": the far forms are drawn";
        EXPECT_LT(far_faces, coarser) << l.file;
        coarser = far_faces;
        EXPECT_NEAR(covered(far, 0.4f, 0.3f, 0.6f, 0.7f), near_cover, 0.1f * near_cover) << l.file;
        int bike = 0;
        const int differ = changed_pixels(near, far, 48, &bike);
        EXPECT_LT(differ, bike / 5) << l.file << ": " << differ << " of the bike's " << bike << " pixels change much";
    }
    g_lod_scale = kept_scale, g_lod_bias = kept_bias;
    for (int i = 0; i < 3; i++)
        g_camera_position[i] = kept_position[i];
}

// The rider's own view, from the eye the first-person camera takes, with the
// game's projection: the way ahead (here the sky) through the middle, the
// bars and hands low in the frame once he looks down, and of the front
// plate, found as what the frame loses without it, no more than a sliver
// under the bars.
TEST_F(BikeGl, FirstPersonSeesTheWayAheadOverTheBars)
{
    struct View {
        const char *file;
        float height, angle;  // "1st Person Height" and "1st Person Angle"
        int looks_down;       // far enough to see the bars
    };
    const View views[] = {
        {"bike_first_person_low.png", 0, 0, 0},
        {"bike_first_person_high.png", 1, 0, 0},
        {"bike_first_person_down.png", 0.5f, 25, 1},
        {"bike_first_person_steep.png", 0, 40, 1},
    };
    auto frame = [&](const View &v) {
        const float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, -1};
        bike_gl_camera(origin, ahead);  // the sun and the sky; the camera follows
        glDisable(GL_CULL_FACE);        // as in the game, where the HUD leaves it off: the plate's back shows
        float local[3], m[9];
        camera_first_person_eye(v.height, local);
        dxBody *body = rider_get_rider_body(rider);
        dVector3 w;
        dBodyGetRelPointPos(body, local[0], local[1], local[2], w);
        const float eye[3] = {float(w[0]), float(w[1]), float(w[2])};
        const dReal *r = dBodyGetRotation(body);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                m[3 * i + j] = float(r[4 * i + j]);
        camera_pitch_down(m, v.angle * 3.14159265f / 180);
        view_set_projection(BIKE_GL_WIDTH, BIKE_GL_HEIGHT, 110);
        const float view[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, 0, 0, 0, 1};
        glMultMatrixf(view);
        glTranslatef(-eye[0], -eye[1], -eye[2]);
        render_draw_bike(rider, 2, eye);
        return bike_gl_read();
    };
    ASSERT_NE(rider->front_plate_model, nullptr);
    for (const View &v : views) {
        SCOPED_TRACE(v.file);
        const std::vector<uint8_t> px = frame(v);
        bike_gl_save(px, v.file);
        Model *plate = rider->front_plate_model;
        rider->front_plate_model = nullptr;
        const std::vector<uint8_t> bare = frame(v);
        rider->front_plate_model = plate;
        int shown = 0, highest = -1;
        for (int y = 0; y < BIKE_GL_HEIGHT; y++)
            for (int x = 0; x < BIKE_GL_WIDTH; x++) {
                const size_t i = size_t(3 * (y * BIKE_GL_WIDTH + x));
                if (memcmp(&px[i], &bare[i], 3) != 0)
                    shown++, highest = std::max(highest, y);
            }
        EXPECT_LT(float(shown) / float(BIKE_GL_WIDTH * BIKE_GL_HEIGHT), 0.005f) << "the plate shows little";
        EXPECT_LT(highest, BIKE_GL_HEIGHT / 4) << "the plate stays low in the frame";
        if (!v.looks_down) {
            EXPECT_LT(covered(px, 0.25f, 0.35f, 0.75f, 0.75f), 0.02f) << "the middle of the view is open";
            // Below the middle only the fender's tip rises over the bars,
            // no board standing up in front of the rider.
            EXPECT_LT(covered(px, 0.35f, 0, 0.65f, 0.25f), 0.2f) << "the bottom middle is open";
        } else {
            EXPECT_GT(covered(px, 0, 0, 1, 0.3f), 0.05f) << "the bike's front shows at the bottom";
        }
    }
}

// ---------------------------------------------------------------- the recorded order

struct Call {
    const Model *model;
    int reflection, skinned;
    GLint texture;  // bound on unit 0
};
static std::vector<Call> g_calls;

static void record(Model *m, int reflection, int skinned)
{
    GLint t = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &t);
    g_calls.push_back({m, reflection, skinned, t});
}
static void rec_draw(Model *m, const float *, const float *, const float *) { record(m, 0, 0); }
static void rec_reflection(Model *m, const float *, const float *, const float *) { record(m, 1, 0); }
static void rec_skinned(Model *m, const float *, const float *, const float *, const float *, const float *, const float *,
                        int32_t)
{
    record(m, 0, 1);
}
static void rec_reflection_skinned(Model *m, const float *, const float *, const float *, const float *, const float *,
                                   const float *, int32_t)
{
    record(m, 1, 1);
}
static int rec_has_reflection(const Model *) { return 1; }  // every part gets a reflection draw

static const RenderModelOps RECORDER = {rec_draw, rec_reflection, rec_skinned, rec_reflection_skinned, rec_has_reflection};

TEST_F(BikeGl, EachModeDrawsItsPartsInOrderWithTheirTextures)
{
    g_render_model_ops = &RECORDER;
    Rider *r = rider;
    const uint32_t env = g_sky_textures[SKY_SLOTS - 1];
    struct Want {
        const Model *m;
        int reflection, skinned;
        uint32_t texture;
    };
    auto lit = [&](int mode, int hide_rear) {
        std::vector<Want> w = {{r->frame_model, 0, 0, r->bike_texture},
                               {r->fork_upper_model, 0, 0, r->bike_texture},
                               {r->fork_lower_model, 0, 0, r->bike_texture}};
        if (!hide_rear)
            w.push_back({r->swingarm_model, 0, 0, r->bike_texture});
        w.push_back({r->front_wheel_model, 0, 0, r->wheel_texture});
        if (!hide_rear)
            w.push_back({r->rear_wheel_model, 0, 0, r->wheel_texture});
        // The rigid parts, then the skinned ones.
        if (mode == 0)
            w.push_back({r->head_model, 0, 0, r->head_texture});
        w.push_back({r->front_plate_model, 0, 0, r->number_plate_texture});
        w.push_back({r->side_plates_model, 0, 0, r->number_plate_texture});
        if (mode == 0)
            w.push_back({r->body_model, 0, 1, r->body_texture});
        if (mode == 2)
            w.push_back({r->body_fp_model, 0, 1, r->body_texture});
        if (mode == 0)
            w.push_back({r->rider_plate_model, 0, 1, r->number_plate_texture});
        // The reflection pass, all on the environment map.
        w.push_back({r->frame_model, 1, 0, env});
        w.push_back({r->fork_upper_model, 1, 0, env});
        if (!hide_rear) {
            w.push_back({r->fork_lower_model, 1, 0, env});
            w.push_back({r->swingarm_model, 1, 0, env});
            w.push_back({r->front_wheel_model, 1, 0, env});
            w.push_back({r->rear_wheel_model, 1, 0, env});
        }
        if (mode == 0)
            w.push_back({r->head_model, 1, 0, env});
        w.push_back({r->front_plate_model, 1, 0, env});
        w.push_back({r->side_plates_model, 1, 0, env});
        if (mode == 0)
            w.push_back({r->body_model, 1, 1, env});
        if (mode == 2)
            w.push_back({r->body_fp_model, 1, 1, env});
        if (mode == 0)
            w.push_back({r->rider_plate_model, 1, 1, env});
        return w;
    };
    struct Case {
        int mode, crashed;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
    const float eye[3] = {13, 3, 3.6f};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " crashed " << c.crashed);
        r->crash_timer = c.crashed ? 300 : 0;
        g_calls.clear();
        render_draw_bike(r, c.mode, eye);
        const std::vector<Want> want = lit(c.mode, c.mode != 0 && !c.crashed);
        ASSERT_EQ(g_calls.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(g_calls[i].model, want[i].m);
            EXPECT_EQ(g_calls[i].reflection, want[i].reflection);
            EXPECT_EQ(g_calls[i].skinned, want[i].skinned);
            EXPECT_EQ(uint32_t(g_calls[i].texture), want[i].texture);
        }
    }
    r->crash_timer = 0;
}

TEST_F(BikeGl, AFrameLeavesThePhysicsBodiesAsTheyWere)
{
    g_render_model_ops = &RECORDER;
    // Shoulders near the bars, so the torso lean acts.
    const dReal *p = dBodyGetPosition(rider->bodies[RIDER_BODY_RIDER]);
    dBodySetPosition(rider->bodies[RIDER_BODY_RIDER], p[0], p[1] - 0.3, p[2] - 0.5);
    double before[RIDER_BODY_COUNT][16] = {}, after[RIDER_BODY_COUNT][16] = {};
    body_state(rider, before);
    const float eye[3] = {13, 3, 3.6f}, target[3] = {0, 2.7f, 3.6f};
    for (int mode = 0; mode < 3; mode++) {
        bike_gl_camera(eye, target);
        render_draw_bike(rider, mode, eye);
    }
    body_state(rider, after);
    EXPECT_EQ(0, memcmp(before, after, sizeof before));
}

// The riders closed and opened again, then a new bike loaded as the next
// race loads it (a new load generation, what it no longer uses let go):
// it keeps its paint, and its textures are live ones on the card.
TEST_F(BikeGl, ABikeLoadedAgainKeepsItsColours)
{
    const float first = painted(side_view(rider));
    rider_free(rider);
    rider = nullptr;
    bike_gl_release_textures();
    bike_gl_world_close();
    ASSERT_TRUE(bike_gl_world());
    g_tex_generation++;
    g_tex_memory = 0;
    rider = rider_create("crf450(2013)", 0, "42", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rider, nullptr);
    tex_release_stale();
    for (uint32_t t : {rider->bike_texture, rider->wheel_texture, rider->body_texture, rider->head_texture,
                       rider->number_plate_texture}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(glIsTexture(t));
    }
    const std::vector<uint8_t> px = side_view(rider);
    bike_gl_save(px, "bike_side_again.png");
    const float again = painted(px);
    EXPECT_GT(again, 0.1f);
    EXPECT_NEAR(again, first, 0.05f) << "the same bike, the same paint";
}

// ---------------------------------------------------------------- a field drawn together

static void shift_rider(Rider *r, float dx, float dz)
{
    for (dxBody *b : r->bodies) {
        const dReal *p = dBodyGetPosition(b);
        dBodySetPosition(b, p[0] + dx, p[1], p[2] + dz);
    }
}

// Three bikes of two makes, one half behind another, drawn one call each and
// then in one call: the same frame but for the odd edge pixel, with fewer
// program switches. Saves bike_field.png.
TEST_F(BikeGl, AFieldDrawnTogetherLooksAsEachDrawnAlone)
{
    Rider *others[2] = {rider_create("yz250(2012)", 1, "7", nullptr, nullptr, nullptr, nullptr),
                        rider_create("crf450(2013)", 2, "316", nullptr, nullptr, nullptr, nullptr)};
    ASSERT_NE(others[0], nullptr);
    ASSERT_NE(others[1], nullptr);
    shift_rider(others[0], -4, 3);   // behind the first, its front showing past the first's tail
    shift_rider(others[1], 0, -8);
    const Rider *field[3] = {others[0], rider, others[1]};  // the one behind first, as slot order may have it
    const float eye[3] = {24, 4, 1}, target[3] = {0, 2.7f, 1};
    bike_gl_camera(eye, target);
    g_shader_switches = 0;
    for (const Rider *r : field)
        render_draw_bike(r, 0, eye);
    const int32_t alone_switches = g_shader_switches;
    const std::vector<uint8_t> alone = bike_gl_read();
    bike_gl_camera(eye, target);
    g_shader_switches = 0;
    const BikeDraw draws[3] = {{field[0], 0}, {field[1], 0}, {field[2], 0}};
    render_draw_bikes(draws, 3, eye);
    const int32_t together_switches = g_shader_switches;
    const std::vector<uint8_t> together = bike_gl_read();
    bike_gl_save(together, "bike_field.png");
    int bike = 0;
    const int differ = changed_pixels(alone, together, 24, &bike);
    EXPECT_GT(bike, 20000) << "all three bikes are in the frame";
    EXPECT_LT(differ, bike / 200) << differ << " of the field's " << bike << " pixels change";
    EXPECT_LT(together_switches, alone_switches / 2) << together_switches << " against " << alone_switches;
    for (Rider *r : others)
        rider_free(r);
}
