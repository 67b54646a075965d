// Shared by the widget kit's files: what it reads of the game (one snapshot
// record filled in ui_inputs.cpp) and its few GL calls (ui_gl.cpp).
#pragma once
#include "ui/ui.h"

// The window, mouse and keys as the kit sees them, read fresh at each call
// from the game's globals.
struct UiInputs {
    float view_extent_x, view_extent_y;   // half the view at distance 1
    int32_t window_width, window_height;  // client pixels
    int32_t mouse_x, mouse_y;             // window pixels, y down
    int32_t key_left, key_right, key_enter, key_keypad_enter, key_click;  // the game's menu keys
};
UiInputs ui_inputs();

// The Delete key's code (its scan code is fixed), deleting at the caret as
// the typed character 127 does.
int32_t ui_key_delete();

// ---------------------------------------------------------------- GL choke point

// Every GL call of the kit is one of these; each does nothing while no GL
// context is current (the null graphics device) or while the kit lays out
// only, so layout and input run headless.
void ui_gl_push_identity();  // push the modelview, load the identity
void ui_gl_push();
void ui_gl_pop();
void ui_gl_translate(float x, float y, float z);
void ui_gl_scale(float s);   // x and y (z stays)
// An untextured quad between two corners (either order), counter-clockwise.
// blended: source-alpha blending on for the quad and off after; else opaque.
void ui_gl_quad(const float colour[4], float x0, float y0, float x1, float y1, int blended);

// A number's value clamped to its range in single precision.
double ui_number_clamp(const NumberControl *n, double v);
