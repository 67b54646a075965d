// The settings records the configuration file stores beside the bike
// setup: New Race and Time Trial choices, graphics, sound, cameras, the
// server and its history.
#include "game/settings_local.h"

#include "state/camera.h"
#include "state/graphics.h"

// A ChoiceControl holds an index into its option table, so the order here matters: code such as
// settings_graphics passes the bare index on. The wording matters too, because the configuration
// stores the option text and looks it up again; a reworded option no longer matches older files.
static const char *SKILLS[] = {"Novice", "Amateur", "Expert"};
static const char *GATE_KINDS[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
static const char *TEXTURE_DIMS[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
static const char *COMPRESS[] = {"No", "Yes", "Always"};
// settings_apply_compatibility picks "Software" from this table by its exact text, so a rename has
// to be made there as well.
static const char *RENDER_PATHS[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy", "Shaders/Direct"};
static const char *PLAYBACK[] = {"Playback Only", "Race Against"};
// The display modes are listed once the window system is known; until then
// the two the game always has.
static const char *VIDEO_MODES[] = {"Default Fullscreen", "Windowed"};

// Storage behind g_set_server_name: its limit of 127 characters plus the terminating zero fills
// the 128 bytes, so the two sizes have to change together.
static char g_server_name_buffer[128] = "localhost";

static constexpr const char *GATE_LABELS[40] = {
    "Gate 1",  "Gate 2",  "Gate 3",  "Gate 4",  "Gate 5",  "Gate 6",  "Gate 7",  "Gate 8",  "Gate 9",  "Gate 10",
    "Gate 11", "Gate 12", "Gate 13", "Gate 14", "Gate 15", "Gate 16", "Gate 17", "Gate 18", "Gate 19", "Gate 20",
    "Gate 21", "Gate 22", "Gate 23", "Gate 24", "Gate 25", "Gate 26", "Gate 27", "Gate 28", "Gate 29", "Gate 30",
    "Gate 31", "Gate 32", "Gate 33", "Gate 34", "Gate 35", "Gate 36", "Gate 37", "Gate 38", "Gate 39", "Gate 40",
};

// Gates 18, 19, 21, 22 and 23 start robots, gate 20 the player.
static constexpr ChoiceControl gate(int32_t i)
{
    // i counts from 0 while the labels count from 1: gate(19) is "Gate 20". The 5 has to equal the
    // number of entries in GATE_KINDS.
    return setting_choice(GATE_LABELS[i], GATE_KINDS, 5, settings_gate_default(i));
}

ChoiceControl g_set_record = setting_choice("Record Demo", g_setting_no_yes, 2, 0);
ChoiceControl g_set_skill = setting_choice("Robot Skill", SKILLS, 3, 0);
// The numbers after the label are the starting value, the step, the minimum and the maximum.
// setting_number_set holds stored values to the last two.
NumberControl g_set_minutes = setting_number("Minutes", 0, 1, 0, 60);
NumberControl g_set_laps = setting_number("Laps", 5, 1, 0, 50);
// Indexed from 0 like gate(), so the record of "Gate n" is g_set_gates[n - 1].
ChoiceControl g_set_gates[40] = {
    gate(0),  gate(1),  gate(2),  gate(3),  gate(4),  gate(5),  gate(6),  gate(7),  gate(8),  gate(9),
    gate(10), gate(11), gate(12), gate(13), gate(14), gate(15), gate(16), gate(17), gate(18), gate(19),
    gate(20), gate(21), gate(22), gate(23), gate(24), gate(25), gate(26), gate(27), gate(28), gate(29),
    gate(30), gate(31), gate(32), gate(33), gate(34), gate(35), gate(36), gate(37), gate(38), gate(39),
};
NumberControl g_set_ghost_fade_distance = setting_number("Ghost Fade Distance", GHOST_FADE_DISTANCE_DEFAULT, 1, 0, 40);
ChoiceControl g_set_time_trial_abort = setting_choice("Backing Up Aborts Attempt", g_setting_no_yes, 2, 1);
ChoiceControl g_set_video_mode = setting_choice("Video Mode", VIDEO_MODES, 2, 0);
TextControl g_set_server_name = {"Server", 127, g_server_name_buffer, 0, 1, {-1, -1, -1, -1}};
// Sixteen entries of up to 127 characters and a terminating zero; being a zeroed global, each
// entry starts as an empty string.
char g_server_history[SERVER_HISTORY][128];
NumberControl g_set_ground_detail = setting_number("Ground Geometric Detail", 50, 1, 0, 100);
NumberControl g_set_ground_texture_detail = setting_number("Ground Texture Levels", 9, 1, 0, 10);
// The last argument is an index, not a size: 2 starts the choice at "128x128".
ChoiceControl g_set_ground_texture_dim = setting_choice("Ground Texture Resolution", TEXTURE_DIMS, 6, 2);
ChoiceControl g_set_ground_mipmaps = setting_choice("Enable Ground Mipmaps", g_setting_no_yes, 2, 1);
ChoiceControl g_set_texture_compress = setting_choice("Compress Textures", COMPRESS, 3, 1);
ChoiceControl g_set_render_texture = setting_choice("Terrain Rendering Method", RENDER_PATHS, 5, 2);
ChoiceControl g_set_use_shader = setting_choice("Use Shader Programs", g_setting_no_yes, 2, 1);
NumberControl g_set_roost_density = setting_number("Roost Density", 250, 10, 0, 1000);
ChoiceControl g_set_lens_flare = setting_choice("Enable Lens Flares", g_setting_no_yes, 2, LENS_FLARES_DEFAULT);
ChoiceControl g_set_reflections = setting_choice("Enable Reflections", g_setting_no_yes, 2, 1);
ChoiceControl g_set_hide_rider = setting_choice("Hide 1st Person Rider", g_setting_no_yes, 2, HIDE_RIDER_DEFAULT);
ChoiceControl g_set_rigid_camera = setting_choice("Rigid 3rd person camera", g_setting_no_yes, 2, RIGID_CAMERA_DEFAULT);
NumberControl g_set_model_detail = setting_number("Model Geometric Detail", MODEL_DETAIL_DEFAULT, 1, 0, 100);
NumberControl g_set_model_texture_detail = setting_number("Model Texture Detail", 9, 1, 0, 10);
NumberControl g_set_fov = setting_number("Field Of View", FOV_DEFAULT, 1, 10, 170);
// The step is 1/32, which binary floating point holds exactly, so stepped values stay exact when
// setting_number_set passes them through single precision.
NumberControl g_set_first_person_height = setting_number("1st Person Height", FIRST_PERSON_HEIGHT_DEFAULT, 0.03125, 0, 1);
NumberControl g_set_first_person_angle = setting_number("1st Person Angle", FIRST_PERSON_ANGLE_DEFAULT, 1, 0, 40);
NumberControl g_set_third_person_height = setting_number("3rd Person Height", THIRD_PERSON_HEIGHT_DEFAULT, 1, 0, 20);
NumberControl g_set_third_person_distance = setting_number("3rd Person Distance", THIRD_PERSON_DISTANCE_DEFAULT, 1, 5, 40);
NumberControl g_set_volume = setting_number("Volume", 10, 1, 0, 10);
ChoiceControl g_set_playback_mode = setting_choice("Playback Mode", PLAYBACK, 2, 0);
int32_t g_spy;
int32_t g_billboard_optimize_lookahead = BILLBOARD_LOOKAHEAD_DEFAULT;
// A bare pointer, not a buffer: another track is set by pointing it at text that has to outlive
// its use.
const char *g_config_track = "cedarcreek";

// Collects the current records, with choices as option indexes. Only the records that
// GraphicsSettings has a field for are included, so "Use Shader Programs" and "Enable Lens Flares"
// do not pass through here.
GraphicsSettings settings_graphics()
{
    // The values are matched to the fields by position and have to follow the order of
    // GraphicsSettings. Swapping two values of the same type, such as reflections and
    // ground_mipmaps, would compile without complaint.
    return GraphicsSettings{g_set_ground_detail.value,         g_set_ground_texture_dim.current,
                            g_set_ground_texture_detail.value, g_set_model_detail.value,
                            g_set_model_texture_detail.value,  g_set_texture_compress.current,
                            g_set_roost_density.value,         g_set_reflections.current,
                            g_set_ground_mipmaps.current,      g_set_render_texture.current};
}

// Changes records only; nothing running is touched until the caller applies them, and rows fed at
// start-up wait for the next start. Afterwards settings_graphics gives the values of
// GRAPHICS_COMPATIBILITY, {70, 1, 9, 50, 9, 0, 1000, 1, 1, 0}, so the two have to be kept in step.
void settings_apply_compatibility()
{
    g_set_ground_detail.value = 70;
    // Chosen by text rather than index, so reordering TEXTURE_DIMS would not change the preset.
    ui_choice_set_by_name(&g_set_ground_texture_dim, "64x64");
    ui_choice_set_by_name(&g_set_ground_mipmaps, "Yes");
    ui_choice_set_by_name(&g_set_texture_compress, "No");
    g_set_ground_texture_detail.value = 9;
    ui_choice_set_by_name(&g_set_render_texture, "Software");
    g_set_model_detail.value = 50;
    ui_choice_set_by_name(&g_set_use_shader, "Yes");
    ui_choice_set_by_name(&g_set_lens_flare, "Yes");
    g_set_model_texture_detail.value = 9;
    ui_choice_set_by_name(&g_set_reflections, "Yes");
    // Written straight into the record, past the clamp in setting_number_set, so the number has to
    // lie within the record's range; 1000 is the top of it.
    g_set_roost_density.value = 1000;
}
