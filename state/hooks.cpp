// The record of the calls that go up, all null until the program (or a
// test) fills them.
#include "state/hooks.h"

GameHooks g_game_hooks;
