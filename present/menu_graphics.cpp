// The Graphics/Sound Setup and Advanced Graphics Setup screens.
// Not built yet: the page shows its title and the way back.
#include "present/menu_local.h"

void menu_draw_graphics() { menu_draw_placeholder(); }
void menu_input_graphics(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_graphics_hover() { return menu_placeholder_hover(); }
void menu_draw_advanced_graphics() { menu_draw_placeholder(); }
void menu_input_advanced_graphics(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_advanced_graphics_hover() { return menu_placeholder_hover(); }
