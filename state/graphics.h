// The graphics settings in effect and the drawing statistics. The game's
// settings_apply writes the settings from their records (configuration keys
// in quotes) and the command line; the drawing code reads them. Each value
// with a named default starts at it, and so does its record.
#pragma once
#include <cstdint>

extern int32_t g_use_shaders;          // 1 while the shader programs are in use (1)
extern int32_t g_normal_maps;          // the ground may use normal-map layers (1)
// "render_texture": 0 "Software", 1 "Hardware/Copy", 2 "Hardware/Direct",
// 3 "Shaders/Copy", 4 "Shaders/Direct" (2).
extern int32_t g_render_texture;
extern int32_t g_texture_detail;       // top mip levels dropped from large textures, 0..4 (0)
extern int32_t g_texture_compress;     // 0 "No", 1 "Yes", 2 "Always" (1)
extern float g_terrain_detail;         // divides height deviations in the level-of-detail pass (0.0025)
extern int32_t g_ground_texture_detail;  // finest ground tile level, 0..10; above 5 no LOD tiles (1)
extern int32_t g_ground_block_resolution;  // texels per side of a ground block texture (128)
extern int32_t g_ground_mipmaps;       // ground textures get mip levels (1)
extern int32_t g_have_mmx;             // the processor has MMX (set at start-up)
extern float g_lod_scale;              // squared camera distances are scaled by its square (1)
extern float g_lod_bias;               // subtracted from each level-of-detail distance (0)
extern int32_t g_reflections;          // "reflections": reflective model parts are drawn (1)
extern int32_t g_no_vertex_arrays;     // "--novertexarrays": immediate mode only (0)

constexpr float GHOST_FADE_DISTANCE_DEFAULT = 10;   // feet
constexpr int32_t HIDE_RIDER_DEFAULT = 0;
constexpr float MODEL_DETAIL_DEFAULT = 50;
constexpr int32_t BILLBOARD_LOOKAHEAD_DEFAULT = 8;
constexpr int32_t LENS_FLARES_DEFAULT = 1;
extern float g_ghost_fade_distance;     // "ghost_fade_distance", feet 0..40
extern int32_t g_hide_rider;            // "hide_rider": 1 leaves out the first-person rider's body
extern float g_model_detail;            // "model_detail" 0..100: at 10 or below far objects are culled
extern int32_t g_billboard_lookahead;   // "billboard_optimize_lookahead"
extern int32_t g_lens_flares;           // "lens_flare"

// Zeroed by the scene renderer at the start of each frame; model drawing adds
// the face and vertex counts of each part it draws. The render statistics
// show the faces as "Model polygons - %d max=%d". (This one counter is the
// "model polygons" statistic too: there is no separate polygon count.)
extern int32_t g_stat_model_faces;
extern int32_t g_stat_model_vertices;
