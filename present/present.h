// Presentation: the view projection, the 3D scene with bikes, riders and
// objects, sky, shadows and lens flare, the cameras, screenshots, the HUD,
// race overlays, menu screens and the engine sound.
//
// This is the presentation's own interface. What the lower modules read of
// it (the view extents, the camera position, the frame statistics) lives in
// present/globals/present_globals.h; its calls from below (the projection
// and the loading screen) go through g_game_hooks (game/globals/game_globals.h).
#pragma once
#include <cstdint>
