// The Points Series screens: the list of series and one series' events.
// Not built yet: the page shows its title and the way back.
#include "present/menu_local.h"

void menu_draw_series_list() { menu_draw_placeholder(); }
void menu_input_series_list(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_series_list_hover() { return menu_placeholder_hover(); }
void menu_draw_series_event() { menu_draw_placeholder(); }
void menu_input_series_event(int32_t key) { menu_input_placeholder(key); }
ControlRect *const *menu_series_event_hover() { return menu_placeholder_hover(); }
