// The Customize Controls screen.
// Not built yet: the page shows its title and the way back.
#include "present/menu_local.h"

void menu_draw_controls() { menu_draw_placeholder(); }
void menu_input_controls(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_controls_hover() { return menu_placeholder_hover(); }
