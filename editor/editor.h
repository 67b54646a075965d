// The track editor: edits the loaded track in place (the live terrain behind
// g_terrain) and writes the track folder only on Save.
//
// The editor exists only with "--editor": the track loader calls
// editor_load as its last step and editor_free as the first step of its
// release (through g_game_hooks, which the program fills at start-up). In the
// editor view the main loop hands every input event to editor_handle_key
// first, calls editor_tick once per tick and editor_draw once per frame.
// Everything else of the editor (its state, tools and panel, which its own
// tests reach too) is in editor_local.h.
#pragma once
#include <cstdint>

struct LoamWindow;
struct Terrain;

// Sets g_editor up for the track just loaded: a fresh undo ring holding the
// terrain as slot 0, the view centred, the gradients of the track's
// "edinfo". Out of memory is fatal.
void editor_load(LoamWindow *window, Terrain *terrain);
// Releases what editor_load and the tools allocated; safe to call twice.
void editor_free();
// One input event in the editor view: 1 when the editor used it, 0 when the
// main loop should treat it as its own (Tab always). down: 1 press, 0 release.
int editor_handle_key(int32_t code, int32_t down);
// Once per tick in the editor view: the right-button pan, panel drags and
// the held left button's tool step.
void editor_tick();
// Lets go of whatever the buttons hold, as their releases would (the release
// action of a press on the map), so nothing keeps acting after a menu opens
// or the view leaves the editor.
void editor_release_buttons();
// The editor view in place of the 3D scene, for a window of width x height:
// the map from above with the current tool's overlay, then the panel.
void editor_draw(int32_t width, int32_t height);
