// The window, the audio and the mouse the program opened, and the game
// clock. The program sets them; the lower modules read them.
#pragma once
#include <cstdint>

struct LoamWindow;
struct LoamAudio;

extern LoamWindow *g_window;   // null while no window is open
extern LoamAudio *g_audio;     // null while no audio is open
extern int32_t g_window_width, g_window_height;  // client size in pixels, updated each frame
extern int32_t g_mouse_x, g_mouse_y;             // window pixels, y down; read each frame and at each button

extern double g_game_time;       // game time in seconds, advanced by the main loop
