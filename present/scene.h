// Presentation: the view projection, the 3D scene (track objects, sprites,
// sky and lens flare), the loading screen and screenshots.
//
// What the lower modules read of it (the view extents, the frame
// statistics) lives in state/graphics.h; the loading screen the lower
// modules show goes through the progress hook (state/hooks.h), which the
// program fills.
//
// Sections: view and scene · loading screen and screenshots
#pragma once
#include <cstdint>

// ================================================================ view and scene

struct Statue;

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
