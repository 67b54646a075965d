// The scene on a real driver (Mesa under a virtual display; these tests
// fail without one), on the starter track cedarcreek with eight robots at
// the gate: the sky the right way up and round, the ground below the
// horizon, an object covering what is behind it, a fallen rider's flagger
// warning, the GL state the scene leaves, a screenshot file, the rider and
// the ground kept whole through the rendering settings switched in the
// menus, and the views saved beside the test program as scene_<view>.png
// for a person to look at.
#include "present/scene_local.h"
#include "gfx/model.h"
#include "gfx/text.h"
#include "gfx/texture.h"
#include "present/tests/bike_gl_fixture.h"

#include "files/files.h"
#include "game/race.h"
#include "game/settings.h"
#include "game/tests/track_choice.h"
#include "gfx/gl_local.h"
#include "loam/loam.h"
#include "present/menu.h"
#include "present/scene.h"
#include "present/tests/gl_frame.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/flaggers.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "terrain/track_lighting.h"
#include "terrain/track_objects.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>


using namespace gl_frame;
static LoamWindow *g_test_window;

static uint32_t solid(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px(16 * 3);
    for (size_t i = 0; i < px.size(); i += 3)
        px[i] = r, px[i + 1] = g, px[i + 2] = b;
    return tex_upload_nomip(px.data(), 4, 4, 3);
}

class SceneGl : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        g_test_window = gl_suite_open("scene");
        ASSERT_NE(g_test_window, nullptr) << "no display (run under xvfb-run), GL device or game data";
        g_window_width = W, g_window_height = H;
        font_load_all();
        g_tex_title = tex_load("!@title.png");
        game_hooks_install();
        riders_init();
        physics_world_open();
        ASSERT_GT(track_list_build(file_list_names(), track_desc_from_data), 0);
        g_track_choice_index = track_list_find("cedarcreek");
        ASSERT_GE(g_track_choice_index, 0);
        memset(g_lineup, 0, sizeof g_lineup);
        for (int32_t k = 0; k < 8; k++)
            g_lineup[k] = LINEUP_ROBOT;
        g_tick = 0;
        race_reset(g_lineup, 0, 0, 0, 3, 1);
        ASSERT_TRUE(race_track_loaded());
        g_viewed_slot = 0;
        camera_event_reset();
    }
    static void TearDownTestSuite()
    {
        bike_gl_release_textures();
        race_free_riders();
        bike_gl_release_textures();
        race_free_track();
        physics_world_close();
        riders_shutdown();
        track_list_free();
        g_scene_suite_open = 0;
    }
    void SetUp() override
    {
        g_fugly = 0;
        g_trackside_camera = -1;
    }
    // A level camera 30 ft above the middle of the track looking along yaw.
    static void level_frame(float yaw, float pitch = 0, float fov = 90)
    {
        const float x = g_terrain->side * 0.5f, z = g_terrain->side * 0.5f;
        const float eye[3] = {x, terrain_height_at(g_terrain, x, z) + 30, z};
        float m[9];
        camera_basis_from_angles(m, pitch, yaw);
        render_scene(eye, m, fov, -1);
    }
};

TEST_F(SceneGl, SkyFacesAndGroundFromALevelCamera)
{
    uint32_t saved[SKY_SLOTS];
    memcpy(saved, g_sky_textures, sizeof saved);
    g_sky_textures[SKY_N] = solid(255, 0, 0);
    g_sky_textures[SKY_E] = solid(0, 255, 0);
    g_sky_textures[SKY_S] = solid(0, 0, 255);
    g_sky_textures[SKY_W] = solid(255, 255, 0);
    g_sky_textures[SKY_U] = solid(255, 255, 255);
    const float fog = g_fog_density;
    g_fog_density = 0;
    struct Case {
        float yaw;
        Rgb side;
        const char *file;
    } cases[] = {
        {0, {0, 0, 255}, "scene_sky_south.png"},  // yaw 0 looks along +z
        {float(M_PI), {255, 0, 0}, "scene_sky_north.png"},
        {float(M_PI / 2), {0, 255, 0}, "scene_sky_east.png"},
        {-float(M_PI / 2), {255, 255, 0}, "scene_sky_west.png"},
    };
    for (const Case &c : cases) {
        level_frame(c.yaw, 0, 130);  // the top rows 58 degrees up: the top face
        const std::vector<uint8_t> f = read_frame();
        save(c.file, f);
        const Rgb top = pixel(f, W / 2, 2), above = pixel(f, W / 2, H / 4), below = pixel(f, W / 2, H - 3);
        EXPECT_EQ(top.r + top.g + top.b, 3 * 255) << c.file << ": the top face at the top";
        EXPECT_EQ(above.r, c.side.r) << c.file;
        EXPECT_EQ(above.g, c.side.g) << c.file;
        EXPECT_EQ(above.b, c.side.b) << c.file;
        const bool sky_colour = (below.r == 0 || below.r == 255) && (below.g == 0 || below.g == 255) &&
                                (below.b == 0 || below.b == 255);
        EXPECT_FALSE(sky_colour) << c.file << ": ground below the horizon";
    }
    // "--fugly": the clear colour in place of the sky.
    g_fugly = 1;
    glClearColor(0.2f, 0.4f, 0.6f, 0);
    level_frame(0, 0.6f);
    const Rgb top = pixel(read_frame(), W / 2, 2);
    EXPECT_NEAR(top.r, 51, 1);
    EXPECT_NEAR(top.g, 102, 1);
    EXPECT_NEAR(top.b, 153, 1);
    g_fugly = 0;
    g_fog_density = fog;
    memcpy(g_sky_textures, saved, sizeof saved);
}

TEST_F(SceneGl, SceneLeavesItsStateAndCountsFromZero)
{
    level_frame(0.3f);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_ALWAYS);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(mv[i], i % 5 == 0 ? 1.0f : 0.0f);
    // Texture units 1 and 2 are off after the objects.
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
        g_gl.glActiveTextureARB(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    g_gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    const int32_t sprites = g_stat_billboards, binds = g_stat_texture_changes;
    level_frame(0.3f);
    EXPECT_EQ(g_stat_billboards, sprites);  // the same frame again, not twice the count
    EXPECT_EQ(g_stat_texture_changes, binds);
}

TEST_F(SceneGl, StatueCoversItsPixels)
{
    // The first hay bale of the file (the stakes before it are thin).
    Statue *s = nullptr;
    for (int32_t i = g_file_statues_start; i < g_statues.count && !s; i++) {
        Statue *t = static_cast<Statue *>(grow_array_at(&g_statues, i));
        s = t->shape ? t : nullptr;
    }
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->model, nullptr);
    ASSERT_NE(s->texture, 0u);
    // The camera 12 ft from the object, level with its middle, looking at it.
    const float eye[3] = {s->x, s->y + 1.5f, s->z + 12};
    float m[9];
    camera_basis_from_angles(m, 0, float(M_PI));
    render_scene(eye, m, 60, -1);
    const std::vector<uint8_t> with = read_frame();
    save("scene_statue.png", with);
    Model *model = s->model;
    s->model = nullptr;
    render_scene(eye, m, 60, -1);
    const std::vector<uint8_t> without = read_frame();
    s->model = model;
    int changed = 0;
    for (int y = H / 2 - 10; y < H / 2 + 10; y++)
        for (int x = W / 2 - 10; x < W / 2 + 10; x++) {
            const Rgb a = pixel(with, x, y), b = pixel(without, x, y);
            changed += abs(a.r - b.r) + abs(a.g - b.g) + abs(a.b - b.b) > 24;
        }
    EXPECT_GT(changed, 300) << "the middle of the picture shows the object";
}

TEST_F(SceneGl, FallenRiderTurnsItsFlaggerToTheWarning)
{
    ASSERT_GT(g_flaggers.count, 0);
    ASSERT_GT(g_standings_count, 0);
    const Flagger *flaggers = static_cast<const Flagger *>(g_flaggers.data);
    // The leader down on the way to the first gate the first flagger watches.
    const int32_t gate = flaggers[0].gates[0];
    ASSERT_GE(gate, 0);
    int32_t passed = -1;
    for (int32_t p = 0; p < g_first_lap_gate_count && passed < 0; p++)
        if (scene_gate_after(p) == gate)
            passed = p;
    ASSERT_GE(passed, 0);
    const int32_t saved_passed = g_standings[0].passed;
    g_standings[0].passed = passed;
    auto watches = [&](const Flagger &f) {
        for (int32_t g : f.gates)
            if (g == gate)
                return true;
        return false;
    };
    Rider *down = g_riders[g_standings[0].slot];
    down->mishap = 1;
    render_update_flaggers();
    for (int32_t i = 0; i < g_flaggers.count; i++) {
        const Billboard *b = static_cast<const Billboard *>(grow_array_at(&g_billboards, flaggers[i].billboard));
        EXPECT_EQ(b->texture, watches(flaggers[i]) ? flaggers[i].texture_b : flaggers[i].texture_a) << i;
    }
    // The warning shows in the picture: a frame from beside a warning flagger.
    level_frame(0.2f);
    down->mishap = 0;
    g_standings[0].passed = saved_passed;
    render_update_flaggers();
    for (int32_t i = 0; i < g_flaggers.count; i++) {
        const Billboard *b = static_cast<const Billboard *>(grow_array_at(&g_billboards, flaggers[i].billboard));
        EXPECT_EQ(b->texture, flaggers[i].texture_a) << i;
    }
}

TEST_F(SceneGl, ScreenshotIsAnUprightPngOfTheFrame)
{
    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, H / 2, W, H / 2);  // the top half red
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    g_screenshot_counter = 0;
    view_save_screenshot();
    const std::string path = std::string(file_search_folder(0)) + "screenshot001.png";
    int ok = 0;
    const std::vector<uint8_t> bytes = rvtest_read_file(path, &ok);
    ASSERT_TRUE(ok) << path;
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    uint8_t *px = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(img_load_rgba(path.c_str(), &px, &w, &h));
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_EQ(px[0], 255);  // first row of the file: the top, red
    EXPECT_EQ(px[2], 0);
    const uint8_t *last = px + (size_t(H - 1) * W) * 4;
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[2], 255);
    free(px);
    // The next one counts on.
    view_save_screenshot();
    EXPECT_EQ(rvtest_read_file(std::string(file_search_folder(0)) + "screenshot002.png", &ok).size() > 0, true);
}

// A screenshot that cannot be written whole (files limited to 1,024 bytes,
// as under "ulimit -f 1") leaves no file, neither cut nor temporary, and
// says why.
TEST_F(SceneGl, AFailedScreenshotLeavesNoFileAndSaysWhy)
{
    glViewport(0, 0, W, H);
    glEnable(GL_SCISSOR_TEST);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < H; y += 8)
        for (int32_t x = 0; x < W; x += 8) {  // blocks of many colours: no small PNG
            seed = seed * 1103515245u + 12345u;
            glScissor(x, y, 8, 8);
            glClearColor(float(seed >> 24) / 255, float((seed >> 16) & 255) / 255, float((seed >> 8) & 255) / 255, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    const std::string user = file_search_folder(0);
    unlink((user + "screenshot001.png").c_str());  // one an earlier test of this process saved
    g_screenshot_counter = 1;
    msg_clear();
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = {1024, old_limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    view_save_screenshot();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    signal(SIGXFSZ, old_handler);
    EXPECT_NE(access((user + "screenshot001.png").c_str(), F_OK), 0);
    if (DIR *d = opendir(user.c_str())) {
        while (const dirent *e = readdir(d))
            EXPECT_EQ(strstr(e->d_name, "screenshot001"), nullptr) << e->d_name;
        closedir(d);
    }
    int said = 0;
    for (const char *line : g_msg_lines)
        said |= strstr(line, "Can't save \"screenshot001.png\": File too large") != nullptr;
    EXPECT_TRUE(said);
    view_save_screenshot();  // room again: the next number is saved
    EXPECT_EQ(access((user + "screenshot002.png").c_str(), F_OK), 0);
}

TEST_F(SceneGl, ProgressScreenShowsTheTitleAcrossTheWindow)
{
    view_set_projection(W, H, 110);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_NE(g_tex_title, 0u);
    view_draw_progress("Loading track...");
    const std::vector<uint8_t> f = read_frame();
    save("scene_progress.png", f);
    const Rgb sky = pixel(f, W / 2, H / 8), ground = pixel(f, W / 2, H - 10);
    EXPECT_GT(sky.b, sky.r) << "the title's sky at the top";
    EXPECT_GT(ground.g + ground.r, 40) << "the title's hills at the bottom, not black";
}

TEST_F(SceneGl, CedarcreekFromEveryCamera)
{
    // First person from the viewed robot at the gate.
    render_body_view(rider_get_rider_body(g_riders[0]), 0);
    const std::vector<uint8_t> first = read_frame();
    save("scene_first_person.png", first);
    EXPECT_TRUE(std::isfinite(g_camera_position[0]));
    render_chase_view();
    const std::vector<uint8_t> chase = read_frame();
    save("scene_chase.png", chase);
    // A trackside camera aimed at the rider by the automatic camera.
    ASSERT_GT(g_cameras.count, 0);
    g_trackside_camera = 0;
    g_auto_camera = 1;
    TrackCamera *c = static_cast<TrackCamera *>(grow_array_at(&g_cameras, 0));
    float pos[3], vel[3];
    rider_get_frame_motion(g_riders[0], pos, vel);
    const float controls[9] = {};
    camera_track_rider(c, controls, pos, vel, 1);
    render_trackside_view();
    const std::vector<uint8_t> trackside = read_frame();
    save("scene_trackside.png", trackside);
    g_auto_camera = 0;
    g_trackside_camera = -1;
    // Every view shows sky over ground: the top and bottom rows differ.
    for (const std::vector<uint8_t> *f : {&first, &chase, &trackside}) {
        const Rgb top = pixel(*f, W / 2, 5), bottom = pixel(*f, W / 2, H - 5);
        EXPECT_GT(abs(top.r - bottom.r) + abs(top.g - bottom.g) + abs(top.b - bottom.b), 30);
    }
}

// A trackside camera switched to (a digit typed, or the automatic camera
// following the rider to the next gate) shows the rider on its very first
// frame, however it looked before; with the race done the lap box is
// chequered, its first square in the upper half.
TEST_F(SceneGl, TracksideSwitchShowsTheRiderAndTheChequeredBox)
{
    ASSERT_GT(g_cameras.count, 0);
    TrackCamera *c = static_cast<TrackCamera *>(grow_array_at(&g_cameras, 0));
    float pos[3], vel[3];
    rider_get_frame_motion(g_riders[0], pos, vel);
    const float away = atan2f(pos[0] - c->x, pos[2] - c->z) + float(M_PI);
    c->view_state[0] = away > float(M_PI) ? away - 2 * float(M_PI) : away;
    c->view_state[1] = c->view_state[2] = c->view_state[3] = 0;
    const float controls[9] = {};
    g_auto_camera = 1;
    camera_spectator_tick(controls, 1, 1);  // on the free camera
    g_trackside_camera = 0;                 // '1' typed
    camera_spectator_tick(controls, 1, 1);
    const int32_t laps = g_laps_to_finish;
    g_laps_to_finish = 0;
    render_trackside_view();
    const std::vector<uint8_t> seen = read_frame();
    save("scene_trackside_switch.png", seen);
    rider_translate(g_riders[0], 0, 500, 0);
    render_trackside_view();
    const std::vector<uint8_t> without = read_frame();
    rider_translate(g_riders[0], 0, -500, 0);
    g_laps_to_finish = laps;
    g_auto_camera = 0;
    g_trackside_camera = -1;
    int rider_pixels = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const Rgb a = pixel(seen, x, y), b = pixel(without, x, y);
            rider_pixels += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_GT(rider_pixels, 20) << "the rider in the picture";
    // The lap box: 5 x 1 lines (12 px a line) at the top right, from 1.25 to
    // 2.25 lines below the top (the overlay's y = 0 is one line down).
    const int line = H / 40, x0 = W - 5 * line;
    auto dark = [&](int x, int y) {
        const Rgb p = pixel(seen, x, y);
        return p.r + p.g + p.b < 100;
    };
    const int upper = line * 3 / 2, lower = line * 2;  // rows of the two halves' middles
    EXPECT_TRUE(dark(x0 + line / 2, upper));
    EXPECT_FALSE(dark(x0 + line / 2, lower));
    EXPECT_FALSE(dark(x0 + line * 2, upper));
    EXPECT_TRUE(dark(x0 + line * 2, lower));
}

// The chase view behind rider 0 (viewed as the player's own) and how many
// of its pixels are the rider's body: those that change when the figure
// (torso, arms and legs) is left out, helmet and bike staying.
struct RiderView {
    std::vector<uint8_t> frame;
    int body;
};

static RiderView view_rider_body()
{
    g_viewed_slot = 0;
    const int32_t kind = g_rider_slot_kind[0];
    g_rider_slot_kind[0] = SLOT_LOCAL;
    RiderView v;
    render_chase_view();
    v.frame = read_frame();
    Rider *r = g_riders[0];
    Model *body = r->body_model;
    r->body_model = nullptr;
    render_chase_view();
    const std::vector<uint8_t> without = read_frame();
    r->body_model = body;
    g_rider_slot_kind[0] = kind;
    v.body = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const Rgb a = pixel(v.frame, x, y), b = pixel(without, x, y);
            v.body += abs(a.r - b.r) + abs(a.g - b.g) + abs(a.b - b.b) > 24;
        }
    return v;
}

// The pixels of the hills above the riders and of the ground below them
// (the top third and the bottom quarter of the chase view) that are dark or
// differ much from those of before.
static int ground_lost(const std::vector<uint8_t> &now, const std::vector<uint8_t> &before)
{
    int lost = 0;
    for (int y = 0; y < H; y++) {
        if (y == H / 3)
            y = H * 3 / 4;
        for (int x = 0; x < W; x++) {
            const Rgb a = pixel(now, x, y), b = pixel(before, x, y);
            lost += a.r + a.g + a.b < 60 || abs(a.r - b.r) + abs(a.g - b.g) + abs(a.b - b.b) > 60;
        }
    }
    return lost;
}

// The rendering settings switched on their screens while a race is on
// (each preset, the shader programs either way, the terrain method and the
// ground mipmaps, then a new race) keep the rider's whole body and the
// ground in the picture. The frames are saved as scene_settings_<n>.png.
TEST_F(SceneGl, RenderingSettingsSwitchedInTheMenusKeepTheRiderAndTheGround)
{
    settings_reset_defaults();
    settings_graphics_context(1);  // as start-up does once the card is known
    ASSERT_EQ(g_use_shaders, 1);
    const RiderView first = view_rider_body();
    save("scene_settings_0.png", first.frame);
    ASSERT_GT(first.body, 300) << "the rider's body in the chase view";
    const struct Step {
        int32_t screen, item;  // the item ' ' activates or steps on
        const char *what;
        int new_race;
    } steps[] = {
        {MENU_GRAPHICS, 3, "High FPS preset", 0},
        {MENU_GRAPHICS, 4, "Normal preset", 0},
        {MENU_ADVANCED_GRAPHICS, 7, "shader programs off", 0},
        {MENU_ADVANCED_GRAPHICS, 7, "shader programs on", 0},
        {MENU_GRAPHICS, 2, "Compatibility preset", 0},
        {MENU_ADVANCED_GRAPHICS, 6, "terrain method stepped", 0},
        {MENU_ADVANCED_GRAPHICS, 4, "ground mipmaps off", 0},
        {MENU_GRAPHICS, 5, "High Detail preset", 0},
        {MENU_GRAPHICS, 3, "High FPS preset, a new race", 1},
        {MENU_ADVANCED_GRAPHICS, 7, "shader programs on, a new race", 1},
    };
    int n = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        menu_set_screen(s.screen);
        g_menu_cursor = s.item;
        g_menu_screen_changed = 0;
        menu_handle_key(' ');
        if (s.new_race) {
            g_tick = 0;
            race_reset(g_lineup, 0, 0, 0, 3, 1);
            ASSERT_TRUE(race_track_loaded());
        }
        const RiderView v = view_rider_body();
        save(("scene_settings_" + std::to_string(n++) + ".png").c_str(), v.frame);
        EXPECT_GT(v.body, first.body * 7 / 10) << "shaders " << g_use_shaders << ": the torso and arms drawn";
        EXPECT_LT(ground_lost(v.frame, first.frame), 100) << "the ground drawn as before";
    }
    g_menu_screen = MENU_NONE;
    settings_reset_defaults();
    settings_graphics_context(1);
}

// Both starter tracks from the chase camera behind a robot at the start,
// half way round the lap and at the gate farthest from the start, saved as
// scene_<track>_<place>.png: land all round under the sky, the course in
// front of the camera.
TEST_F(SceneGl, StarterTracksFromTheChaseCamera)
{
    for (const char *track : {"cedarcreek", "sandhollow"}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(race_test_choose_track(track));
        g_tick = 0;
        race_reset(g_lineup, 0, 0, 0, 3, 1);
        ASSERT_TRUE(race_track_loaded());
        ASSERT_GT(g_timing_gate_count, 4);
        int32_t farthest = 0;
        auto away = [](int32_t g) {
            return std::hypot(g_timing_gates[g].x - g_start_positions[0][0], g_timing_gates[g].z - g_start_positions[0][2]);
        };
        for (int32_t g = 0; g < g_timing_gate_count; g++)
            farthest = away(g) > away(farthest) ? g : farthest;
        const struct { const char *name; int32_t gate; } places[3] = {
            {"start", -1}, {"midlap", g_timing_gate_count / 2}, {"farthest", farthest}};
        for (const auto &p : places) {
            float x = g_start_positions[0][0], z = g_start_positions[0][2], heading = g_start_angles[0];
            if (p.gate >= 0) {
                const TimingGate &g = g_timing_gates[p.gate];
                x = g.x, z = g.z, heading = std::atan2(-g.dir_x, -g.dir_z);
            }
            ASSERT_EQ(race_harness_place(g_riders[0], x, z, heading), 1);
            g_viewed_slot = 0;
            // Viewed as the player's own rider: the camera behind him.
            const int32_t kind = g_rider_slot_kind[0];
            g_rider_slot_kind[0] = SLOT_LOCAL;
            render_chase_view();
            g_rider_slot_kind[0] = kind;
            const std::vector<uint8_t> f = read_frame();
            save((std::string("scene_") + track + "_" + p.name + ".png").c_str(), f);
            // Sky at the top, ground below it at the sides and in the middle.
            const Rgb sky = pixel(f, W / 2, 3);
            for (int x : {5, W / 2, W - 5}) {
                const Rgb low = pixel(f, x, H * 3 / 4);
                EXPECT_GT(abs(sky.r - low.r) + abs(sky.g - low.g) + abs(sky.b - low.b), 40) << p.name << " " << x;
            }
        }
    }
    ASSERT_TRUE(race_test_choose_track("cedarcreek"));
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 3, 1);
}
