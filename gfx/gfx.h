// Graphics resources: OpenGL capabilities and entry points, image files and
// mip chains, the device seam between loaders and the graphics card, and
// (later) shaders, textures, models and text.
#pragma once
#include <cstddef>
#include <cstdint>

struct Stream;

// ================================================================ OpenGL capabilities

// ================================================================ image files

// ================================================================ device seam
