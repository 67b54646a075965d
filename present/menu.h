// Presentation: the menu screens, their table and what they show (the
// track and demo lists, the video modes, bike setup, controls, graphics).
#pragma once
#include <cstddef>
#include <cstdint>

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
