// The terrain the terrain benchmarks share.
#pragma once
#include "terrain/terrain.h"

// A level-10 terrain (2049 x 2049 vertices, 2 ft apart) of gentle waves up
// to 20 ft, made on first use and kept for the program's life.
Terrain *bench_terrain_level10();
