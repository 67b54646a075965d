// Page and overlay frames, the layout cursor and control placement.
//
// A page sits in the plane z = -1 of eye space, where the view extents give
// the half width and half height of the window. In a window wider than 4:3
// the page fills the height and is centred; otherwise it fills the width and
// sits at the top. The cursor always tells where the drawing origin is in
// page units from the window's top-left corner, so a control's window
// rectangle follows from the cursor and the scale alone, without GL.
#include "ui/ui_local.h"

#include <cmath>

void ui_begin_page(float page_height, float x, float y, UiCursor *cursor, UiScale *scale)
{
    const UiInputs in = ui_inputs();
    const float ex = in.view_extent_x, ey = in.view_extent_y, h = page_height;
    ui_gl_push_identity();
    if (ex > 4.0f / 3.0f * ey) {
        ui_gl_translate(-4.0f / 3.0f * ey, ey, -1);
        ui_gl_scale(2 * ey / h);
        cursor->x = x + (ex - 4.0f / 3.0f * ey) * h / (2 * ey);
        cursor->y = y;
        scale->x = float(in.window_height) / h;
    } else {
        ui_gl_translate(-ex, 0.75f * ex, -1);
        ui_gl_scale(1.5f * ex / h);
        cursor->x = x;
        cursor->y = y - (ey - 0.75f * ex) * (4.0f / 3.0f * h) / (2 * ex);
        scale->x = float(in.window_width) / (4.0f / 3.0f * h);
    }
    scale->y = -scale->x;
    ui_gl_translate(x, y, 0);
}

void ui_begin_overlay(float lines)
{
    const UiInputs in = ui_inputs();
    const float s = 2 * in.view_extent_y / lines;
    ui_gl_push_identity();
    ui_gl_translate(-in.view_extent_x, in.view_extent_y - s, -1);
    ui_gl_scale(s);
}

void ui_end()
{
    ui_gl_pop();
}

void ui_move(UiCursor *cursor, const UiScale *, float dx, float dy)
{
    ui_gl_translate(dx, dy, 0);
    cursor->x += dx;
    cursor->y += dy;
}

// Truncation toward zero of a pixel position, kept inside int32 (a page of
// zero height would give infinities).
static int32_t pixel(float v)
{
    if (!(std::fabs(v) < 2e9f))
        return v > 0 ? INT32_MAX : v < 0 ? INT32_MIN : 0;
    return int32_t(v);
}

ControlRect ui_place(const UiCursor *c, const UiScale *s, float width)
{
    return {pixel(c->x * s->x), pixel((c->y + 1) * s->y), pixel((c->x + width) * s->x), pixel(c->y * s->y)};
}

void ui_rect_clear(ControlRect *rect)
{
    *rect = {-1, -1, -1, -1};
}
