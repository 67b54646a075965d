// The loaded track's lighting: sun, ambient, fog, clip planes, sky and
// lens flares.
#pragma once
#include "files/files.h"  // GrowArray, held by value

#include <cstdint>

// ================================================================ lighting

constexpr int32_t FLARE_MAX_ELEMENTS = 8;
constexpr int32_t SKY_N = 0, SKY_E = 1, SKY_S = 2, SKY_W = 3, SKY_U = 4, SKY_ENV = 5, SKY_SLOTS = 6;

// One square of a lens flare.
struct FlareElement {
    float offset[2];  // along the flare's screen vector turned a right angle, and along it (0, 0)
    float colour[3];  // (1, 1, 1)
    float scale;      // half the side of the square (1)
    uint32_t texture; // 0 when none
};

// A lens flare; the drawing tests its visibility and draws its elements.
// The elements are kept field by field.
struct Flare {
    float position[3];   // a world position, or a direction when directional
    float screen_x, screen_y;  // work values of the drawing; 0 when loaded
    float element_offset[FLARE_MAX_ELEMENTS][2];
    float element_colour[FLARE_MAX_ELEMENTS][3];
    float element_scale[FLARE_MAX_ELEMENTS];
    uint32_t element_texture[FLARE_MAX_ELEMENTS];
    int32_t element_count;  // 0..8
    int32_t directional;    // 1 from "flare_vector", 0 from "flare_point"
    float visibility;       // work value of the drawing; 0 when loaded
};

// The loaded track's lighting. Each track load starts from the defaults
// (the fog colour excepted, which only a "fog" line changes).
extern float g_sun_vector[3];       // unit, towards the sun; (1, 1, 1) normalised
extern float g_sun_color[3];        // (1, 1, 1)
extern float g_ambient[3];          // (0.5, 0.5, 0.5)
extern float g_global_ambient[3];   // (0.2, 0.2, 0.2)
extern float g_near_plane;          // feet, 1/1024..0.875 (0.25)
extern float g_far_plane;           // feet, near..1048576 (5000)
extern int32_t g_dynamic_lighting;  // 0
extern float g_fog_color[4];        // r, g, b, a (1, 1, 1, 1)
extern float g_fog_density;         // exponential fog, 0 = none
extern uint32_t g_sky_textures[SKY_SLOTS];  // sky_n, sky_e, sky_s, sky_w, sky_u, sky_env; 0 when none
extern GrowArray g_flares;          // of Flare
