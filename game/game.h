// The game: start-up, the main loop with its fixed ticks, races and their
// rules, race reset, demos, results and series, configuration, console and
// the network client.
//
// This is the game loop's own interface, for the game and its program.
// What the lower modules read of the game (settings, race state) and the
// hooks through which they call up into it live in
// game/globals/game_globals.h; the lower modules include that, never this.
#pragma once
#include <cstdint>
