// Every configuration key followed from its line of "@config" to the value
// its reader uses once the settings are put into effect, so a key that is
// stored and shown but reaches nothing fails here.
#include "game/settings_local.h"

#include "state/camera.h"
#include "state/graphics.h"
#include "state/physics.h"
#include "state/program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

// The runtime values the settings feed, kept and put back around each test
// so that no other test sees what these lines set.
struct RuntimeValues {
    float ghost = g_ghost_fade_distance, model = g_model_detail, fp_height = g_first_person_height;
    float fp_angle = g_first_person_angle, tp_height = g_third_person_height, tp_distance = g_third_person_distance;
    int32_t hide = g_hide_rider, flares = g_lens_flares, lookahead = g_billboard_lookahead, rigid = g_rigid_camera;
    int32_t render = g_render_texture, mipmaps = g_ground_mipmaps, shaders = g_use_shaders;
    int32_t capable = g_shader_capable;
    double fov = g_fov;
    float terrain = g_terrain_detail, lod_scale = g_lod_scale, lod_bias = g_lod_bias;
    int32_t ground_texture = g_ground_texture_detail, block = g_ground_block_resolution;
    int32_t texture = g_texture_detail, compress = g_texture_compress, roost = g_roost_frequency;
    int32_t reflections = g_reflections;
    void restore() const
    {
        g_ghost_fade_distance = ghost, g_model_detail = model, g_first_person_height = fp_height;
        g_first_person_angle = fp_angle, g_third_person_height = tp_height, g_third_person_distance = tp_distance;
        g_hide_rider = hide, g_lens_flares = flares, g_billboard_lookahead = lookahead, g_rigid_camera = rigid;
        g_render_texture = render, g_ground_mipmaps = mipmaps, g_use_shaders = shaders;
        g_shader_capable = capable;
        g_fov = fov;
        g_terrain_detail = terrain, g_lod_scale = lod_scale, g_lod_bias = lod_bias;
        g_ground_texture_detail = ground_texture, g_ground_block_resolution = block;
        g_texture_detail = texture, g_texture_compress = compress, g_roost_frequency = roost;
        g_reflections = reflections;
    }
};

class SettingsApply : public ::testing::Test {
  protected:
    void SetUp() override { settings_reset_defaults(); }
    void TearDown() override
    {
        settings_reset_defaults();
        saved.restore();
    }
    RuntimeValues saved;
};

static void read_line(const char *text)
{
    char line[256];
    snprintf(line, sizeof line, "%s", text);
    config_parse_line(line);
}

static int same(const char *a, const char *b) { return a && b && strcmp(a, b) == 0; }

// One line of "@config" and what its reader then sees: the runtime value the
// setting feeds, or the record itself where the reader takes it from there
// (menus, race start, start-up, the controls). A null reader: read and
// dropped on purpose.
struct KeyCase {
    const char *key;
    const char *line;
    double (*reader)();
    double want;
};

static const KeyCase KEY_CASES[] = {
    {"xres", "xres=800", [] { return double(g_xres); }, 800},
    {"yres", "yres=600", [] { return double(g_yres); }, 600},
    {"draw_fps", "draw_fps=1", [] { return double(g_draw_fps); }, 1},
    {"draw_time", "draw_time=1", [] { return double(g_draw_time); }, 1},
    {"draw_ping", "draw_ping=0", [] { return double(g_draw_ping); }, 0},
    {"spy", "spy=1", [] { return double(g_spy); }, 1},
    {"track", "track=riverbend", [] { return double(same(g_config_track, "riverbend")); }, 1},
    {"record", "record=Yes", [] { return double(g_set_record.current); }, 1},
    {"skill", "skill=Expert", [] { return double(g_set_skill.current); }, 2},
    {"minutes", "minutes=7", [] { return g_set_minutes.value; }, 7},
    {"laps", "laps=3", [] { return g_set_laps.value; }, 3},
    {"slot", "slot05=Robot (4 stroke)", [] { return double(g_set_gates[5].current); }, 4},
    {"ghost_fade_distance", "ghost_fade_distance=30", [] { return double(g_ghost_fade_distance); }, 30},
    {"time_trial_abort", "time_trial_abort=No", [] { return double(g_set_time_trial_abort.current); }, 0},
    {"", "name=Ann Axle", [] { return double(same(g_setup_name.buffer, "Ann Axle")); }, 1},
    {"video_mode", "video_mode=Windowed", [] { return double(g_set_video_mode.current); }, 1},
    {"server_name", "server_name=race.example", [] { return double(same(g_set_server_name.buffer, "race.example")); }, 1},
    {"server_name_hist", "server_name_hist03=old.example",
     [] { return double(same(g_server_history[3], "old.example")); }, 1},
    {"ground_detail", "ground_detail=20", [] { return double(g_terrain_detail); }, double(0.125f / 20)},
    {"ground_texture_detail", "ground_texture_detail=4", [] { return double(g_ground_texture_detail); }, 6},
    {"ground_texture_dim", "ground_texture_dim=512x512", [] { return double(g_ground_block_resolution); }, 512},
    {"ground_mipmaps", "ground_mipmaps=No", [] { return double(g_ground_mipmaps); }, 0},
    {"texture_compress", "texture_compress=Always", [] { return double(g_texture_compress); }, 2},
    {"render_texture", "render_texture=Software", [] { return double(g_render_texture); }, 0},
    {"use_shader", "use_shader=No", [] { return double(g_use_shaders); }, 0},
    {"roost_density", "roost_density=300", [] { return double(g_roost_frequency); }, 300},
    {"lens_flare", "lens_flare=No", [] { return double(g_lens_flares); }, 0},
    {"reflections", "reflections=No", [] { return double(g_reflections); }, 0},
    {"hide_rider", "hide_rider=Yes", [] { return double(g_hide_rider); }, 1},
    {"rigid_camera", "rigid_camera=Yes", [] { return double(g_rigid_camera); }, 1},
    {"model_detail", "model_detail=80", [] { return double(g_model_detail); }, 80},
    {"model_detail", "model_detail=80", [] { return double(g_lod_scale); }, double(float(20 * 0.02))},
    {"model_texture_detail", "model_texture_detail=7", [] { return double(g_texture_detail); }, 3},
    {"fov", "fov=90", [] { return g_fov; }, 90},
    {"first_person_height", "first_person_height=0.5", [] { return double(g_first_person_height); }, 0.5},
    {"first_person_angle", "first_person_angle=20", [] { return double(g_first_person_angle); }, 20},
    {"third_person_height", "third_person_height=8", [] { return double(g_third_person_height); }, 8},
    {"third_person_distance", "third_person_distance=25", [] { return double(g_third_person_distance); }, 25},
    {"volume", "volume=4", [] { return g_set_volume.value; }, 4},
    {"playback_mode", "playback_mode=Race Against", [] { return double(g_set_playback_mode.current); }, 1},
    {"billboard_optimize_lookahead", "billboard_optimize_lookahead=3", [] { return double(g_billboard_lookahead); }, 3},
    {"message_lines", "message_lines=9", [] { return double(g_message_lines); }, 9},
    // The older form of "render_texture".
    {"use_fbo", "use_fbo=No", [] { return double(g_render_texture); }, 1},
    {"ground_texture_distance", "ground_texture_distance=5", nullptr, 0},
};

TEST_F(SettingsApply, EveryKeyReachesTheValueItsReaderUses)
{
    std::set<std::string> covered;
    for (const KeyCase &c : KEY_CASES) {
        covered.insert(c.key);
        if (!c.reader)
            continue;
        settings_reset_defaults();
        settings_apply_startup();
        EXPECT_NE(c.reader(), c.want) << c.line << ": the default already gives the value";
        read_line(c.line);
        settings_apply_startup();
        EXPECT_DOUBLE_EQ(c.reader(), c.want) << c.line;
    }
    // The controls take their bindings from the records when they resolve
    // them; every binding key has to land in its own record.
    for (int32_t i = 0; i < g_config_key_count; i++) {
        const SettingKey &k = g_config_keys[i];
        if (k.kind != SETTING_BINDING)
            continue;
        covered.insert(k.key);
        settings_reset_defaults();
        read_line((std::string(k.key) + "=(k)f12").c_str());
        EXPECT_TRUE(same(static_cast<ControlBinding *>(k.control)->key_name, "f12")) << k.key;
    }
    for (int32_t i = 0; i < g_config_key_count; i++)
        EXPECT_TRUE(covered.count(g_config_keys[i].key)) << "no case follows \"" << g_config_keys[i].key << "\"";
}

// Only start-up takes over the settings a restart changes: a settings
// screen's settings_apply leaves them (and so the command line's overrides).
TEST_F(SettingsApply, RestartSettingsWaitForStartUp)
{
    settings_apply_startup();
    const int32_t block = g_ground_block_resolution;
    g_roost_frequency = 17;  // as "--roost" leaves it
    read_line("ground_texture_dim=1024x1024");
    read_line("roost_density=900");
    read_line("hide_rider=Yes");
    settings_apply();
    EXPECT_EQ(g_ground_block_resolution, block);
    EXPECT_EQ(g_roost_frequency, 17);
    EXPECT_EQ(g_hide_rider, 1);
}

// "use_shader" waits for the card: without a context only "No" acts; a
// context without shaders never uses them, whatever the setting says.
TEST_F(SettingsApply, ShaderProgramsFollowTheSettingAndTheCard)
{
    const struct {
        int32_t capable;  // g_shader_capable before the apply (-1: no context yet)
        const char *setting;
        int32_t start, want;
    } cases[] = {
        {-1, "Yes", 1, 1}, {-1, "No", 1, 0}, {0, "Yes", 1, 0}, {0, "No", 1, 0}, {1, "No", 1, 0},
    };
    for (const auto &c : cases) {
        g_shader_capable = c.capable;
        g_use_shaders = c.start;
        ui_choice_set_by_name(&g_set_use_shader, c.setting);
        settings_apply();
        EXPECT_EQ(g_use_shaders, c.want) << c.capable << " " << c.setting;
    }
    settings_graphics_context(0);
    EXPECT_EQ(g_shader_capable, 0);
    EXPECT_EQ(g_use_shaders, 0);
}
