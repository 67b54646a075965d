// Track objects: trackside sprites (billboards) and statues, their
// lists and how they are added, placed and textured.
#pragma once
#include "files/files.h"  // GrowArray, held by value

#include <cstdint>

struct Model;   // gfx: a statue's model, owned by the model cache
struct Shape;   // riders: a statue's collision shape, a private copy

// ================================================================ sprites and statues

// A camera-facing picture: trackside sprites, flag marshals, dirt particles.
// Its index in g_billboards is its handle.
struct Billboard {
    float x, y, z;     // y = ground height + y_offset when added
    float size;        // feet
    float y_offset;
    float size2;       // drawn size * size2 wide
    uint32_t texture;  // 0: not drawn
    uint8_t r, g, b, a;
};

// A placed 3D object with a model, textures and a collision shape.
struct Statue {
    Model *model;          // null when none; the model cache owns it
    Shape *shape;          // private copy, freed by track_free; null when none
    uint32_t texture, normal_texture, specular_texture;  // 0 when none
    float x, y, z;         // y = ground height + y_offset
    float y_offset;
    float angle;           // radians; >= 3.25 faces the camera, <= -2 pi stands upright
    float orientation[9];  // rows first; its columns are the statue's own axes
    float facing_distance; // 2^angle when it faces the camera, else 0
    int32_t last_contact_tick;  // g_tick of the last rider contact; 0 when added
};

// g_billboards: the MAX_PARTICLES particle sprites, the flag marshals'
// sprites, then the "billboards" file's from g_file_billboards_start.
// g_statues: the starting-gate pieces, then the "statues" file's from
// g_file_statues_start. The writers save only the file parts.
extern GrowArray g_billboards;           // of Billboard
extern GrowArray g_billboard_draw_list;  // of int32: two slots per sprite, the drawing's
extern GrowArray g_statues;              // of Statue
extern int32_t g_file_billboards_start, g_file_statues_start;
extern uint32_t g_map_texture;     // "map.png", 0 when missing
extern uint8_t g_track_digest[20]; // RIPEMD-160 that names the track to servers

// Appends a sprite at ground height + y_offset; name may carry a colour tag
// "#rrggbb#" before the texture name; null for none. Its index.
int32_t trackobj_billboard_add(float x, float y_offset, float z, float size, float size2, const char *name);
// Appends a statue (names null for none); a shape that does not load shows
// "Warning: missing shape file ...". Its index.
int32_t trackobj_statue_add(float x, float y_offset, float z, float angle, const char *model_name,
                            const char *texture_name, const char *shape_name);
// Recomputes y and orientation after x, z, y_offset or angle changed.
void trackobj_statue_reseat(Statue *statue);
// The orientation of an object at (x, z) turned by angle (rows first).
void trackobj_orient(float orientation[9], float x, float z, float angle);
// tex_load of name with its ending tail replaced by replacement; 0 when tail
// does not end name or the texture does not load.
uint32_t trackobj_load_texture_variant(const char *name, const char *tail, const char *replacement);
