// The Bike Setup, Suspension and Gearing, and Advanced Stability Setup screens.
// Not built yet: the page shows its title and the way back.
#include "present/menu_local.h"

void menu_draw_bike_setup() { menu_draw_placeholder(); }
void menu_input_bike_setup(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_bike_setup_hover() { return menu_placeholder_hover(); }
void menu_draw_suspension() { menu_draw_placeholder(); }
void menu_input_suspension(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_suspension_hover() { return menu_placeholder_hover(); }
void menu_draw_stability() { menu_draw_placeholder(); }
void menu_input_stability(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_stability_hover() { return menu_placeholder_hover(); }
