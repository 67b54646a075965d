// Shared by the program's start-up, main loop and frame output: the state
// that start-up prepares and the loop runs with.
#pragma once
#include "game/settings.h"

#include <csignal>
#include <cstdint>

struct LoamAxis;
struct Stream;

struct MainState {
    StartOptions options;
    int32_t xres, yres;              // window size asked for (640 x 480)
    int32_t colour_bits, depth_bits; // 16, 16
    int32_t audio_samples_per_tick;  // 690
    LoamAxis *mouse_x, *mouse_y;
    Stream *audio_file;              // "--record-audio", null = none
    int record_video;                // cleared when standard output goes away
    int32_t view;                    // ViewMode
    int mouse_held;
    double target_time, sim_time;    // T and S, seconds
    int64_t last_clock_usec;
    int32_t menu_mouse_x, menu_mouse_y;  // the mouse as the menus last saw it
    int screenshot;                  // save the next frame before it is shown
    int32_t event_generation;        // g_model_generation the cameras were set for
    ControlChannel channels[CONTROL_CHANNEL_ROWS + 1];  // the loop's copy; the bindings are shared
    float controls[CONTROL_CHANNELS];  // this tick's channel sums
    const char *start_track;         // the track named at start-up, null = none
    int32_t trackside_camera;        // -1 = the free camera
    int32_t tick_menu_screen;        // the menu screen as the current tick found it
};

extern MainState g_main;
extern int32_t g_quit;                         // the loop ends at the next pass
extern volatile std::sig_atomic_t g_quit_signal;  // SIGINT or SIGTERM arrived


// Fills every slot of g_game_hooks with the program's calls (start-up).
void main_hooks_install();
// The frame and tick loop, until g_quit or the window is gone.
void main_loop();
// Draws the view of this frame (the placeholder until the scene exists).
void main_draw_view(int32_t width, int32_t height);
// "--record-video": the frame as a binary PPM on standard output; 0 when
// standard output is gone (recording then stops).
int main_write_video_frame(int32_t width, int32_t height);
void main_gl_finish();
// The OpenGL state the frames start from (clear colour, culling, alignment).
void main_gl_initial_state();
// A whole frame of the loading screen (the progress hook): the race
// reset's and the track loader's progress lines.
void main_draw_progress(const char *text);
// The menus' share of a pressed key: 1 when they took it.
int main_menu_event(MainState *m, int32_t code);
// Once per pass: hover, or the drag code while the button is held.
void main_menu_mouse(MainState *m);
// 1 while the bike setup or its list chooser is open: the rider info is
// being changed.
int main_menu_rider_info_held();
// The engine sounds: a slot's sound made for its new rider and freed before
// the rider goes, the frame's synthesis at the volume setting (0..10), and
// the tables and waves freed at shutdown.
void main_sound_create(int32_t slot, Rider *rider, const char *bike_texture);
void main_sound_free(int32_t slot);
void main_sound_frame(const MainState *m, float volume);
void main_sound_shutdown();
