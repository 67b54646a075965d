// Ground textures: composing a block on the CPU, the decal rasteriser and
// the MMX-style span routines.
#pragma once
#include <cstdint>

struct Terrain;

// ================================================================ ground textures

// The colour texture of the area of size x size tile-map cells at cell
// (cx, cz) composed on the CPU from tiles, decals and shading, and sent
// with its levels (texture mode 1).
void ground_compose_block_cpu(Terrain *t, uint32_t texture, int32_t cx, int32_t cz, int32_t size);

// A pixel-space point of the decal rasteriser; gradients are texels per pixel.
struct GroundPoint {
    float x, y;
};
// Fills the convex quadrilateral top, first side, bottom, second side of
// the res x res RGB image with the RGBA texture (w x h texels, 16.16 fixed
// point coordinates from origin along the gradients), alpha-blended.
void ground_raster_quad(uint8_t *image, int32_t res, const uint8_t *texels, int32_t w, int32_t h, GroundPoint top,
                        GroundPoint side1, GroundPoint bottom, GroundPoint side2, GroundPoint origin,
                        GroundPoint grad_x, GroundPoint grad_z);

// Sets g_have_mmx when the processor reports MMX (every x86-64 does); the
// game clears it again for "--nommx".
void ground_detect_mmx();
// The span routines that run while g_have_mmx is set. They keep the MMX
// arithmetic (bytes widened to 16 bits, upper halves of products, saturated
// sums) in portable integer code, so they may differ from the plain path by
// one unit. Coordinates are 16.16 fixed point; pixels are 3 bytes.
void ground_mmx_span_nearest(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                             int32_t v, int32_t du, int32_t dv);
void ground_mmx_span_bilinear(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                              int32_t v, int32_t du, int32_t dv);
// Multiplies count pixels by the shading at (x, z) stepping x by dx, in
// vertex units (16.16); the caller keeps x + 1 and z + 1 inside the grid.
void ground_mmx_shade_span(uint8_t *dst, int32_t count, const uint8_t *shading, int32_t n, int32_t x, int32_t z,
                           int32_t dx);
