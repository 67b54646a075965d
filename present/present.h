// Presentation: the view projection, the 3D scene with bikes, riders and
// objects, sky, shadows and lens flare, the cameras, screenshots, the HUD,
// race overlays, menu screens and the engine sound.
//
// This is the presentation's own interface. What the lower modules read of
// it (the view extents, the camera position, the frame statistics) lives in
// state/camera.h and state/graphics.h; the loading screen the lower modules
// show goes through the progress hook (state/hooks.h), which the program
// fills.
//
// Sections: engine sound · view and scene · cameras · loading screen and
// screenshots · bikes and riders · menus · HUD and race overlay
#pragma once
#include "state/race.h"

#include <cstddef>
#include <cstdint>

// ================================================================ engine sound

// Every rider slot has an engine sound: a ring of synthesised samples fed
// back through a model of the exhaust pipe, played by one looping voice.
// Each engine cycle (firing) plays one recorded cycle of the four sound
// table cells nearest the engine speed and load, stretched to the cycle's
// length and cross-faded.
struct LoamVoice;
struct Rider;
struct Stream;

constexpr float SPEED_OF_SOUND = 1140.63f;     // ft/s
constexpr int32_t SOUND_RATE = 44100;          // Hz of the history and the voice ring
constexpr int32_t SOUND_RING = 32768;          // samples; indices wrap with SOUND_RING_MASK
constexpr int32_t SOUND_RING_MASK = SOUND_RING - 1;
constexpr int32_t SOUND_PIPE_TAPS = 16;
constexpr int32_t SOUND_MAX_PATTERN = 100;     // bias and scale numbers kept

// A wave file, read once and kept for the run.
struct SoundWave {
    const char *name;  // interned
    float *samples;    // -1..1
    int32_t count;     // at least 1
};

struct SoundCell {
    const float *wave;   // the samples of a SoundWave
    int32_t length;      // samples, at least 1
    int32_t cycles;      // engine cycles recorded in the wave, at least 1
    int32_t *remap;      // order the cycles are played in; null: in turn
    int32_t remap_count;
    float row_key;       // engine speed of the row, rpm
    float column_key;    // load of the column, 0..1
};

// One heap block: this header, the cells, then the name.
struct SoundTable {
    SoundTable *next;    // on g_sound_tables
    const char *name;    // the name it was loaded under
    SoundCell *cells;    // rows x columns, row by row
    int32_t rows, columns;  // each 1..SOUND_TABLE_MAX_SIDE
};
constexpr int32_t SOUND_TABLE_MAX_SIDE = 64;

// The tunable part of an engine sound: a built-in profile, changed by the
// bike's ".braap" file.
struct SoundProfile {
    const SoundTable *table;
    float fires_per_rev;         // 0.5 four-stroke, 1 two-stroke
    float lowtorque, hightorque; // engine torque (ft-lbf) of load 0 and load 1
    float minrpm;
    int32_t pipe_delay[SOUND_PIPE_TAPS];  // SOUND_RING minus the tap's echo delay, samples
    float pipe_gain[SOUND_PIPE_TAPS];
    float bias[SOUND_MAX_PATTERN];        // rpm offsets of successive cycles
    int32_t bias_count;                   // 1..100 after set-up
    float scale[SOUND_MAX_PATTERN];       // rpm factors of successive cycles
    int32_t scale_count;                  // 1..100 after set-up
    float closed_level, open_level;       // kept with the profile; the synthesis does not use them
};

struct SoundHead {
    const float *wave;
    int32_t length;    // samples of wave: reads are held inside it
    float gain;        // the cell's weight
    uint32_t pos;      // wave position, 10 fraction bits
    int32_t step;      // per output sample, 10 fraction bits
};

struct EngineSound {
    LoamVoice *voice;           // null when no audio output is open
    SoundProfile profile;
    float history[SOUND_RING];  // synthesised samples; also the pipe's delay line
    float freq;                 // engine cycle frequency, Hz
    float playback_gain;        // 1; 0 for a demo rider whose record was missing
    float last_rpm;             // engine speed at the previous update
    int32_t write_pos;          // next history index, 0..SOUND_RING-1
    int32_t phase;              // position in the cycle, 24-bit fraction
    int32_t cycle;              // engine cycles since set-up
    float level;                // throttle level of the latest cycle (not used by the synthesis)
    SoundHead heads[4];
};

extern EngineSound g_engine_sounds[160];   // one per rider slot
extern SoundTable *g_sound_tables;         // loaded tables, newest first
// The built-in profiles, made by the first sound_engine_create.
extern SoundProfile g_profile_four_stroke, g_profile_two_stroke, g_profile_fifty;

// Sets the slot's sound up for a new rider: the voice (when audio is open),
// the profile of the bike's class, then the ".braap" file found from name
// (a bike texture name; null: the rider's own), else the class default.
void sound_engine_create(EngineSound *sound, Rider *rider, const char *name);
// Frees the slot's voice (race reset, before the slot is set up again).
void sound_engine_release(EngineSound *sound);
// Pipe taps first..last (clamped to 0..15) spread from length down to
// length - min(length, spread) feet, sharing gain.
void sound_set_pipe(SoundProfile *profile, float length, float spread, float gain, int32_t first, int32_t last);
// The class default ".braap" of the rider's bike, or null.
[[nodiscard]] Stream *sound_default_braap(const Rider *rider);
// Applies the lines of an open ".braap" stream to profile.
void sound_read_braap(Stream *s, SoundProfile *profile);
// The shared table of that name, loaded when needed; null (with a message)
// when it cannot be read.
const SoundTable *sound_table_load(const char *name);
// Frees every loaded table; the waves stay for the run.
void sound_tables_free();
// Frees the tables and the waves too (shutdown).
void sound_free_all();

// Once per frame for a slot with a rider and a voice: synthesises up to the
// play position's lead and sets rate (Doppler), volume (distance) and pan
// for the listener below. gain 0 mutes; 1 is full volume.
void sound_engine_update(const Rider *rider, EngineSound *sound, float gain);

// ================================================================ view and scene

struct Terrain;
struct Statue;
struct TrackCamera;

// Material opacity of bike and statue drawing (1 except while a faded rider
// is drawn), and frame statistics zeroed at the start of every scene.
extern float g_draw_alpha;
extern int32_t g_stat_billboards;       // sprites drawn
extern int32_t g_stat_texture_changes;  // counted texture binds (statues, sprites)

// The settings the scene and the cameras read (g_hide_rider, g_lens_flares,
// g_third_person_distance ...) are in state/graphics.h and state/camera.h:
// the game's settings table feeds them.
// g_fugly ("--fugly": no sky box, the colour buffer cleared) is the game's option (game/settings.h).

// Viewport, perspective projection (the fov is the horizontal one of a 4:3
// frame), g_view_extent_x / _y; leaves the modelview current at identity.
void view_set_projection(float width, float height, float fov_degrees);
// The whole 3D world from one camera (matrix row by row, columns = right,
// up, backward). first_person_slot: the rider seen from its own eyes (any
// other value draws every rider normally). Leaves the modelview at
// identity, depth testing on with GL_ALWAYS.
void render_scene(const float eye[3], const float matrix[9], float fov_degrees, int32_t first_person_slot);
// Every track object, the lit pass then the additive reflection pass.
// Leaves blending and lighting off, texture units 1 and 2 disabled, unit 0
// active and (with shaders) the fixed-function program.
void render_draw_statues(const float eye[3]);
// Light 0 as the track's sun (g_sun_vector, g_sun_color, g_ambient and the
// global g_global_ambient), a local viewer; the scene and the editor's map.
void render_set_sun();
// One object: distance cull, camera facing, model_draw or model_draw_reflection.
void render_draw_object(Statue *statue, const float eye[3], int reflection);
// Sorts and draws the sprites for the camera of the scene.
void render_draw_sprites(const float eye[3], const float matrix[9]);
// The starter, the lap board and the flaggers' images for this tick.
void render_update_race_sprites();
void render_update_flaggers();
// Measures every lens flare against the colour and depth drawn so far and
// draws the visible ones (modelview at identity).
void render_lens_flare(const float eye[3], const float matrix[9]);

// ================================================================ cameras

// A recorded camera pose of the console's keyframe camera.
struct CameraKeyframe {
    float position[3];
    float rotation[4];  // quaternion x, y, z, w
    float fov;          // degrees
    int32_t tick;
};
struct GrowArray;
extern GrowArray g_keyframes;           // of CameraKeyframe, sorted by tick; freed at shutdown
extern int32_t g_keycam_mode;           // "togglekeycam": fly the keyframes in the trackside view
// At most MAX_KEYFRAMES keyframes: a console typed into for ever never
// grows the list past what a camera path needs.
constexpr int32_t MAX_KEYFRAMES = 1024;
// "addkey": the free camera's pose, the "fov" setting and g_tick, after
// every keyframe of the same tick (keyframe_insert: 1, or 0 when full).
void console_add_keyframe();
int keyframe_insert(const CameraKeyframe *key);
// "deletekey": the keyframe nearest g_tick of the two around it (the
// earlier on a tie, the first or last outside them); fewer than two: all.
void console_delete_keyframe();
void keyframe_delete_near(int32_t tick);
void keyframe_clear();

// Camera state of the main loop.
extern int32_t g_trackside_camera;      // index into g_cameras, -1 = the free camera
extern int32_t g_auto_camera;           // the trackside cameras follow the viewed rider
extern float g_free_camera_speed;       // ft/s along the view, -100..100
// g_print_orientation ("--print-orientation": 1 standard output, 2 standard
// error while the video takes standard output) is the game's option (game/settings.h).
extern float g_chase_center[3];         // "--chase-center": in the frame body's axes (0, 2.52, 0.52)
TrackCamera *camera_free();             // the free camera record

// Yaw from +z toward +x, pitch up: columns right, up, backward.
void camera_basis_from_angles(float out[9], float pitch, float yaw);
// Rotation matrix (rows) of a quaternion, not normalised here.
void camera_quat_to_matrix(float out[9], float w, float x, float y, float z);
// One tick of a trackside or free camera: aimed at the rider (auto camera)
// or steered by the channels (controls[0] steer, controls[4] shift).
void camera_track_rider(TrackCamera *camera, const float *controls, const float rider_pos[3],
                        const float rider_vel[3], int just_switched);
// Weighted mean terrain height around (x, z) within radius feet.
float camera_ground_height_avg(const Terrain *t, float x, float z, float radius);

// The views: first person from a physics body, the trackside (and free and
// keyframe) camera, the chase camera behind the viewed rider.
struct dxBody;
void render_body_view(dxBody *body, int32_t slot);
void render_trackside_view();
void render_chase_view();
// Per tick while watching another rider: the chase orbit (trackside 0) or
// the trackside cameras and the free camera (trackside 1). controls: the
// nine channels; paused: the rider's velocity counts as 0.
void camera_spectator_tick(const float *controls, int trackside, int paused);
// A new event: the chase orbit back to its start and the free camera 5 ft
// above the viewed rider.
void camera_event_reset();

// ================================================================ loading screen and screenshots

extern uint32_t g_tex_title;            // "!@title.png"
extern int32_t g_screenshot_counter;    // the next screenshot's number; 0 = not looked up yet

// A textured unlit rectangle across the view plane (texture coordinates
// (0,0) at (x0, y0), (1,1) at (x1, y1)).
void view_draw_backdrop(uint32_t texture, float x0, float y0, float x1, float y1);
// The title picture over the whole frame (2:1, cropped), the message at the
// top (logged when not empty; null is empty) and the build stamp at the
// bottom right.
void view_draw_progress(const char *message);
// Saves the frame drawn so far (call before the buffer swap) as the next
// "@screenshot%03d.png" and tells the player.
void view_save_screenshot();

// ================================================================ bikes and riders

// The rider figure is one skinned model of nine bones (forearms, upper
// arms, shins, thighs left then right, then pelvis and torso) posed every
// frame from the physics bodies: the hands on the grips, the feet on the
// pegs or the ground, the head looking where the bike goes. The pose is
// worked out on plain values copied from the bodies, so drawing never moves
// a body.
struct BikeModel;

constexpr int32_t FIGURE_BONES = 9;

// A body's pose: position and rotation stored row by row (element 3i+j is
// row i, column j; the columns are the body's x, y and z axes in the world).
struct PoseBody {
    float pos[3];
    float rot[9];
};

// What the figure is posed from.
struct FigureInput {
    PoseBody rider, steering, frame;  // bodies 6, 3 and 0
    float rider_velocity[3];          // ft/s
    float throttle;                   // 0..1
    float feet[2][3];                 // foot targets (world), left first
    float foot_weight[2];             // 0 on the peg, up to 1 on the ground
};

// The nine bones (centre translations, and the world images of the model's
// x, y and z axes one after another) and the head's pose.
struct FigurePose {
    float translations[FIGURE_BONES * 3];
    float rotations[FIGURE_BONES * 9];
    float head_pos[3];
    float head_rot[9];  // row by row, as PoseBody
};

// The middle joint of a two-segment limb from root a (segment len1) to end
// b (segment len2), bent toward pole; out may be pole. The limb never
// straightens fully: beyond 0.95 of its reach the end falls short. Stays
// finite for an end on the root, a pole on the limb's line or an end too
// near the root.
void render_solve_limb(float out[3], const float a[3], float len1, const float b[3], float len2,
                       const float pole[3]);
// The torso lean: when the shoulders come within 1.25 ft of the handlebar
// the rider pose is pitched back about the left hip (fully at 0.25 ft).
// Changes only the copy in in->rider.
void render_torso_lean(const BikeModel *m, FigureInput *in);
// Bones 0..3, 4..7 and 8, and the head.
void render_pose_arms(const BikeModel *m, const FigureInput *in, float *translations, float *rotations);
void render_pose_legs(const BikeModel *m, const FigureInput *in, float *translations, float *rotations);
void render_pose_pelvis(const BikeModel *m, const FigureInput *in, float *translations, float *rotations);
void render_pose_head(const BikeModel *m, const FigureInput *in, float position[3], float rotation[9]);
// All of it: the bodies' poses read into in (the torso lean applied to its
// copy), then every bone and the head.
void render_figure_input(const Rider *rider, FigureInput *in);
void render_pose_figure(const BikeModel *m, const FigureInput *in, FigurePose *out);

// A point given in a pose's frame, in the world.
void pose_point(const PoseBody *b, const float p[3], float out[3]);
// A physics body's pose as floats.
struct dxBody;
void pose_read_body(dxBody *body, PoseBody *out);

// The model draws the bike drawing goes through (the gfx ones; a test puts
// a recorder in their place).
struct Model;
struct RenderModelOps {
    void (*draw)(Model *m, const float *eye, const float *position, const float *orientation);
    void (*draw_reflection)(Model *m, const float *eye, const float *position, const float *orientation);
    void (*draw_skinned)(Model *m, const float *eye, const float *position, const float *orientation,
                         const float *centres, const float *translations, const float *rotations, int32_t count);
    void (*draw_reflection_skinned)(Model *m, const float *eye, const float *position, const float *orientation,
                                    const float *centres, const float *translations, const float *rotations,
                                    int32_t count);
    int (*has_reflection)(const Model *m);
};
extern const RenderModelOps *g_render_model_ops;

// One rider slot's bike and rider, lit then reflected. mode 0: seen from
// outside; 1: the first-person rider with "Hide 1st Person Rider" (no
// figure, no head); 2: the first-person rider shown (the first-person
// figure, no head). In first person, while riding, the parts behind and
// below the rider are left out. eye: the camera position. Reads
// g_draw_alpha once. Leaves lighting off, additive blending and the
// environment map bound on unit 0.
void render_draw_bike(const Rider *rider, int32_t mode, const float eye[3]);
// Bikes of one frame, all drawn as one: the same pixels as one call each
// (the order between bikes aside), with fewer texture and program switches.
struct BikeDraw {
    const Rider *rider;  // null: skipped
    int32_t mode;        // as render_draw_bike's
};
void render_draw_bikes(const BikeDraw *bikes, int32_t count, const float eye[3]);
// Pushes the modelview matrix and multiplies in the body's pose, written to
// pos and rot (row by row). The caller pops.
void render_push_body_matrix(dxBody *body, float pos[3], float rot[9]);
// A part's colour, normal and specular maps and the program that goes with
// them ("norm_spec_lit", "norm_lit" or "lit"); without shader programs the
// colour alone.
void render_bind_part_textures(uint32_t colour, uint32_t normal, uint32_t specular);
// The reflection pass's normal map on unit 1 and "norm_env" (or none and "env").
void render_bind_texture_unit1(uint32_t texture);
// A robot line sample's squares, inside an open GL_QUADS block.
void render_draw_marker(const float point[3], const float colour[3], float h);
// ================================================================ console

// The console screen's input line: a line beginning with '/' or '\' is a
// command, any other line is chat to the race server.
struct TextControl;
constexpr int32_t CONSOLE_HISTORY = 100;     // lines kept, the one being edited included
constexpr int32_t CONSOLE_LINE = 120;        // bytes of a line
constexpr int32_t CONSOLE_SHOWN = 50;        // message lines on the console screen
constexpr int32_t CONSOLE_MAX_SCROLL = 950;  // the log's lines beyond those shown
constexpr double CONSOLE_CHAT_INTERVAL = 2.0;  // s between two chat lines
extern TextControl g_console_field;          // "> ", 119 characters
// Line 0 is the line being edited, 1 .. count - 1 the executed ones, newest first.
extern char g_console_history[CONSOLE_HISTORY][CONSOLE_LINE];
extern int32_t g_console_history_count;      // 1..CONSOLE_HISTORY
extern int32_t g_console_history_index;      // the line shown in the field
extern int32_t g_console_scroll;             // message lines scrolled back, 0..CONSOLE_MAX_SCROLL
extern double g_last_chat_time;              // g_game_time of the last chat line let through
// Opens the console screen from the Chat key: the character that key types
// (key_name of one character) is not taken into the line when it follows.
void console_open(const char *key_name);
// One key event of the console screen (enter, history, scrolling, editing).
void console_edit_line(int32_t code);
// Runs one line: 1 done (it goes into the history), 0 not taken (the field keeps it).
int console_execute(const char *line);
// "sendfile name": opens "@outgoing/" + name and asks the server to take it.
void console_send_file(const char *line);
// Writes "@" + g_track_dir + ".trackinfo"; 1 when written.
int console_save_track_info();
// The message log's line shown at row i (0 top .. 49) of the console screen.
int32_t console_message_line(int32_t i);
// Everything back to its start-up value: the line, the history, the scroll, the chat time.
void console_reset();

// ================================================================ menus

// Exactly one screen, or none, is open: g_menu_screen. Items of a screen are
// numbered from 0 in a fixed order, item 0 being its way back.
enum MenuScreen : int32_t {
    MENU_NONE = -1,
    MENU_MAIN = 0,
    MENU_NEW_RACE = 1,
    MENU_LIST_CHOOSER = 2,
    MENU_PLAYBACK = 3,
    MENU_SERIES_LIST = 4,
    MENU_SERIES_EVENT = 5,
    MENU_TIME_TRIAL = 6,
    MENU_BIKE_SETUP = 7,
    MENU_SUSPENSION = 8,
    MENU_STABILITY = 9,
    MENU_CONTROLS = 10,
    MENU_GRAPHICS = 11,
    MENU_ADVANCED_GRAPHICS = 12,
    MENU_MULTIPLAYER = 13,
    MENU_CONSOLE = 16,
    MENU_QUIT = 18,
};
constexpr int32_t MENU_ROWS_PER_PAGE = 20;
constexpr const char *MENU_DEFAULT_DEMO = "@demos/default.rvdemo";

struct ButtonControl;
struct ChoiceControl;

extern int32_t g_menu_screen;          // MENU_NONE when no menu is open
extern int32_t g_menu_cursor;          // the highlighted item of the open screen
extern int32_t g_menu_screen_changed;  // set: keys are ignored until main clears it (next frame)
extern int32_t g_menu_quit;            // the quit screen took a key: the main loop ends

// Draws the open screen (after the HUD); nothing for MENU_NONE or an unused id.
void menu_draw();
// One key press (an input code, a typed character, a mouse button, or
// MENU_KEY_DRAG while the left button is held and the mouse moves).
void menu_handle_key(int32_t key);
// Once per frame with a menu open and the button up: a mouse that moved
// puts the cursor on the item under it.
void menu_hover();
// Opens the paged list chooser on choice; select gets the chosen index.
void menu_open_chooser(ChoiceControl *choice, const char *title, void (*select)(int32_t));
void menu_store_choice(int32_t index);
// Goes to screen with the cursor on item 0 (ids that no screen uses are refused).
void menu_set_screen(int32_t screen);

// One menu screen: its id, its title (null when it shows none or one of its
// own), the functions that draw it, take its keys and give its hover list
// (the items' rectangles in cursor order, null-terminated; a null function:
// no hover), the settings it shows in cursor order, ended by a null record
// (null: none), from which it draws, takes keys and hovers, and what it
// reads afresh each time menu_set_screen opens it (null: none).
// The dispatchers and the hover code walk g_menu_screens; after a key on a
// screen that shows settings they are put into effect (settings_apply).
// Adding a screen is one row here and one file with its three functions.
struct ControlRect;
struct UiItem;
struct MenuScreenRow {
    int32_t id;
    const char *title;
    void (*draw)();
    void (*input)(int32_t key);
    ControlRect *const *(*hover)();
    const UiItem *settings;
    void (*open)();
};
extern const MenuScreenRow g_menu_screens[];
extern const int32_t g_menu_screen_count;
// The row of screen id; null for MENU_NONE and every id no screen uses.
const MenuScreenRow *menu_screen_row(int32_t id);

// The "Track" choice over the track list (start-up fills it once the list is
// built; its current option is g_track_choice_index).
extern ChoiceControl g_menu_track;
void menu_track_list_changed();
// The demo list of "demos/" (start-up builds it, and it is read again each
// time the Playback screen opens, so a demo recorded since is there).
extern const char **g_demo_list_files;
extern const char **g_demo_list_names;
extern int32_t g_demo_list_count;
void menu_build_demo_list();
void menu_free_demo_list();
// The Multiplayer screen's history position (-1: the player's own text in
// "Server") and the address the client was last sent to.
extern int32_t g_server_history_pos;
extern char g_server_address_text[128];
// Leaves the race server before an offline event.
void menu_leave_server();
// "--rotate-lineup" n applied to the 160 entries of line-up (negative n
// turns the other way), then the gate choices take entries 0..39.
void menu_rotate_lineup(int32_t *lineup, int32_t n);

// The "Video Mode" options: "Default Fullscreen", "Windowed", then "%dx%d"
// of every display mode at the desktop's depth (the first mode's), in list
// order. g_video_mode_sizes is parallel to them ((0, 0) for the first two);
// g_video_mode_in_use is the option the window was last opened or switched
// to. Built once at start-up before the window opens.
struct LoamDisplayMode;
struct VideoModeSize {
    int32_t width, height;
};
extern const VideoModeSize *g_video_mode_sizes;
extern int32_t g_video_mode_in_use;
void menu_build_video_modes();
// The same from a given list (ends with width 0; null = none).
void menu_build_video_modes_from(const LoamDisplayMode *modes);
// The window size and flags start-up opens the current "Video Mode" option
// with: windowed at xres x yres, else full screen at the option's size
// (0 x 0 = the desktop's).
void menu_video_mode_window(int32_t xres, int32_t yres, int32_t *width, int32_t *height, int32_t *flags);
// "Switch To Selected Mode Now": the window to the current "Video Mode"
// option (g_video_mode_in_use follows). 0 with the window and the mode in
// use kept, and a message, when there is no window or it cannot switch.
struct LoamWindow;
int menu_switch_video_mode(LoamWindow *window);

// The bike setup screens. The bike chooser's select callback: a bike other
// than the current one becomes current, its "Bike Graphics" list rebuilt
// with "default" chosen, and the rider info flagged changed. Always 1.
int menu_refresh_preview(int32_t index);
// The Suspension and Gearing readout in physical units after item (1..16):
// 1 with the text, 0 for items without one or a bike with no model.
int menu_suspension_readout(int32_t item, char *out, size_t size);

// The Customize Controls screen: a binding's value text ("<<PRESS A KEY>>"
// while it is watched, the key name, the axis and its side, or "None");
// one row drawn (its rect stored in the binding); a watch started on it.
struct ControlBinding;
void menu_binding_text(const ControlBinding *binding, char *out, size_t size);
struct UiCursor;
struct UiScale;
void menu_draw_axis_label(ControlBinding *binding, int highlighted, const UiCursor *cursor, const UiScale *scale,
                          float width, float align, float fraction);
void menu_watch_axes(ControlBinding *binding);

// The rendering presets (0 Compatibility, 1 High FPS, 2 Normal, 3 High
// Detail): the last column all twelve rendering settings equal, or -1 for
// custom; its "Current Settings: ..." text; a column into the records.
int32_t menu_graphics_preset();
const char *menu_graphics_preset_text();
void menu_apply_graphics_preset(int32_t column);
// What the Advanced Graphics screen shows beside the two methods the card
// decides: "Hardware/Direct" needs framebuffer objects, the shader programs
// a card that can run them.
int menu_render_method_available();
int menu_shaders_available();
// 1 when a change of Advanced Graphics item (1..12) waits for the next
// start, as the screen's note under the rows lists them.
int menu_rendering_waits_for_restart(int32_t item);

// ================================================================ HUD and race overlay

extern uint32_t g_tex_tach, g_tex_shifter, g_tex_pitboard;
// Loads the HUD's three pictures.
void hud_load_textures();
// The rider panel of slot (rev counter, gear, pit board, lapping warning,
// lean indicator, track map, event title); only the map and the title
// without a rider.
void hud_draw_rider_panel(int32_t slot);
// Over the view, before the menus: "Paused" near the top when paused, and
// the status line low in the middle.
void hud_draw_status_lines(int paused);
// The status line: "Contacting <address>..." until the server accepts,
// then online in warm-up on the local rider the line saying collisions are
// off; null when there is none. buffer holds the first.
const char *hud_status_line(char *buffer, int32_t room);
// The name the race server announced for slot, online; null otherwise.
const char *hud_announced_name(int32_t slot);
// A rider's name near the bottom, white and centred (nothing for null).
void hud_draw_announced_name(const char *name);
// Results table, the optional lines and the newest messages; below the
// race ticker in a frame whose trackside view drew it.
void hud_draw_race_overlay(int32_t slot);
extern int32_t g_ticker_drawn;  // set by the trackside view's ticker, cleared by the overlay
// Formulas of the panel, shared with the tests.
float hud_needle_degrees(float rpm);
void hud_gear_cell(int32_t gear, float *u0, float *v0, float *u1, float *v1);
// "%d:%02d.%d" (tenths) or, with thousandths, "%d:%02d.%03d".
void hud_time_text(char *out, int32_t size, double seconds, int thousandths);
// The event title's second line ("%d minutes + %d laps", ...), or "".
void hud_race_length_text(char *out, int32_t size, int32_t race_ticks, int32_t laps);
// The gap in ticks of standings row i to its neighbour (row 1 for the
// leader, else the row above); rows holds at least two.
struct StandingsEntry;
int32_t hud_row_gap(const StandingsEntry *rows, int32_t i);
// The frame-time extremes the main loop measures between two overlays.
extern float g_hud_frame_time_min, g_hud_frame_time_max;
// The render statistics' maxima back to 0 ("renderstats").
void hud_reset_render_stat_maxima();
