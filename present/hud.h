// Presentation: the HUD's rider panel, the status lines and the race
// overlay, and the formulas they share with the tests.
#pragma once
#include <cstdint>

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
// The status line: until the server accepts, "Contacting <address>...",
// "No answer from <address>" after ten seconds of silence or that the
// server is full; then online in warm-up on the local rider the line
// saying collisions are off; null when there is none. buffer holds the
// first.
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
