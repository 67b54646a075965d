// New Race, Time Trial and Playback Race: the screens that start an event
// offline, the line-up rotation and the demo list.
#include "present/menu_local.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "state/race.h"
#include "state/track.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

// Starts offline races, time trials and demo playback, and keeps the list of recorded demos. The
// New Race and Time Trial pages copy the track from g_track_choice_index into a shared choice
// control before drawing or taking a key, and copy it back after a change. Both starts refuse an
// unloadable track while the menu is still open, then close the menu, leave the server and reset
// the race, in that order. Playback turns a picked row into an index into two parallel arrays,
// which menu_build_demo_list must have filled beforehand.
ChoiceControl g_menu_track = {"Track", nullptr, 0, 0, {-1, -1, -1, -1}};
const char **g_demo_list_files;
const char **g_demo_list_names;
int32_t g_demo_list_count;

static ButtonControl g_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static ButtonControl g_start = {"Start", {-1, -1, -1, -1}};
static constexpr float CHOICE_WIDTH = 42.6667f - UI_COLUMN_WIDTH - 4 * g_ui_border;  // 27.167
static constexpr int32_t GATES = 40;
static constexpr float TRIAL_WIDTH = 41.997f;

static constexpr int32_t TRACK_ITEM = 2;  // after back and Start; the row's settings follow
static ControlRect *g_new_race_hover[MENU_HOVER_MAX];
static ControlRect *g_trial_hover[MENU_HOVER_MAX];
static ControlRect *g_playback_hover[MENU_HOVER_MAX];
static const char *const NO_DEMOS = "No demos yet: New Race with Record Demo on";
static MenuPagedList g_demo_rows = {{"Prev Page", {-1, -1, -1, -1}}, {"Next Page", {-1, -1, -1, -1}}, {}, 0};

// The track choice follows the list start-up built and the index races load.
static void track_in()
{
    g_menu_track.options = g_track_names;
    g_menu_track.count = g_track_names ? g_track_count : 0;
    g_menu_track.current = g_track_choice_index;
}
static void track_out()
{
    if (g_menu_track.current >= 0 && g_menu_track.current < g_menu_track.count)
        g_track_choice_index = g_menu_track.current;
}
static void select_track(int32_t index)
{
    // track_out copies from g_menu_track, so it has to come after the choice is stored there.
    menu_store_choice(index);
    track_out();
}

// 1 for the forty gate records (drawn on a page of their own).
static bool is_gate(const void *record)
{
    // Records are recognised by address, so the drawing code finds where the gates begin in the
    // settings list without knowing how many settings come first.
    for (const ChoiceControl &gate : g_set_gates)
        if (record == &gate)
            return true;
    return false;
}

static int32_t current(const ChoiceControl *c) { return c->current >= 0 && c->current < c->count ? c->current : 0; }

// Rule 3 of the track item: the chooser, or the key to the choice itself.
static void track_input(int32_t key)
{
    if (menu_opens_chooser(key))
        menu_open_chooser(&g_menu_track, "Choose Track", select_track);
    else
        ui_choice_input(&g_menu_track, key);
    track_out();
}

// A chosen track that can't be loaded is refused before the menus close
// or the race on screen goes (the message names it and says why); should
// the load itself still fail, the screen comes back.
static int chosen_track_loads()
{
    track_out();
    const char *folder = race_chosen_track();
    return folder && race_track_check(folder);
}
static void reopen_when_unloaded(int32_t screen)
{
    if (race_track_loaded())
        return;
    g_menu_screen = screen;
    g_menu_cursor = 1;  // on Start, as the player left it
}

static void start_new_race()
{
    if (!chosen_track_loads())
        return;
    g_menu_screen = MENU_NONE;
    g_menu_cursor = 0;
    for (int32_t i = 0; i < MAX_RIDERS; i++)
        g_lineup[i] = i < GATES ? current(&g_set_gates[i]) : 0;
    menu_leave_server();
    track_out();
    // Minutes times 60 gives seconds, and dividing by TICK_DT gives ticks, with the fraction
    // dropped: 10 minutes at 0.01 s a tick would be 60000.
    race_reset(g_lineup, 0, current(&g_set_record), int32_t(60 * g_set_minutes.value / TICK_DT),
               int32_t(g_set_laps.value), current(&g_set_skill));
    // The reset has already been given the line-up as set, so turning it here prepares the gate
    // choices for the next race.
    menu_rotate_lineup(g_lineup, g_rotate_lineup);
    reopen_when_unloaded(MENU_NEW_RACE);
}

static void start_time_trial()
{
    if (!chosen_track_loads())
        return;
    g_menu_screen = MENU_NONE;
    g_menu_cursor = 0;
    menu_leave_server();
    track_out();
    // No line-up, no recording and no time length; by the argument order in start_new_race the
    // 1000 is the lap count.
    race_reset(nullptr, 0, 0, 0, 1000, current(&g_set_skill));
    reopen_when_unloaded(MENU_TIME_TRIAL);
}

static void play_demo(int32_t d)
{
    // The row index is worked out from the page and may lie past the last demo, so it is checked
    // before the arrays are read.
    if (d < 0 || d >= g_demo_list_count)
        return;
    int32_t kinds[MAX_RIDERS] = {};
    int32_t record = 0;
    const size_t n = strlen(g_demo_list_files[d]);
    // One byte for the leading '@' and one for the terminator: a 14-character name such as
    // demos/a.rvdemo takes 16.
    char *name = static_cast<char *>(malloc(n + 2));
    if (!name)
        mem_fatal_out_of_memory();
    name[0] = '@';
    memcpy(name + 1, g_demo_list_files[d], n + 1);
    // In this mode the player joins at the first gate set to LINEUP_LOCAL on the New Race screen,
    // or at gate 0 when none is. In the other mode kinds stays all zero and nothing is recorded.
    if (current(&g_set_playback_mode) == 1) {  // "Race Against"
        int32_t k = 0;
        while (k < GATES && current(&g_set_gates[k]) != LINEUP_LOCAL)
            k++;
        kinds[k < GATES ? k : 0] = LINEUP_LOCAL;
        record = current(&g_set_record);
        if (record && strcmp(name, MENU_DEFAULT_DEMO) == 0) {
            msg_print("Can't record and play from same file - recording disabled");
            record = 0;
        }
    }
    g_menu_screen = MENU_NONE;
    g_menu_cursor = 0;
    g_demo_file_name = name;
    menu_leave_server();
    track_out();
    // The reset opens g_demo_file_name and plays it on the demo's own track.
    race_reset(kinds, 1, record, 0, 10, current(&g_set_skill));
    if (!g_demo_in)
        demo_report_refusal(name + 1);  // the reset kept the old race: say why
    // Cleared before the free, or the global would point at released memory.
    g_demo_file_name = nullptr;
    free(name);
}

// Needed after g_track_choice_index is set elsewhere, as a series start does: the control takes
// over the new index, so a later track_out does not put the old one back.
void menu_track_list_changed() { track_in(); }

void menu_rotate_lineup(int32_t *lineup, int32_t n)
{
    // A negative count turns the line-up the other way round.
    const int32_t shift = ((n % MAX_RIDERS) + MAX_RIDERS) % MAX_RIDERS;
    if (shift) {
        // Needs a second array, since moving in place would overwrite entries not yet read. With a
        // shift of 1, slot 0 goes to slot 1 and the last slot wraps to 0; n = -1 becomes
        // MAX_RIDERS - 1, which moves each entry one slot down.
        int32_t moved[MAX_RIDERS];
        for (int32_t i = 0; i < MAX_RIDERS; i++)
            moved[(i + shift) % MAX_RIDERS] = lineup[i];
        memcpy(lineup, moved, sizeof moved);
    }
    // A kind that is not among a gate's options leaves that gate's choice as it was.
    for (int32_t i = 0; i < GATES; i++)
        if (lineup[i] >= 0 && lineup[i] < g_set_gates[i].count)
            g_set_gates[i].current = lineup[i];
}

void menu_leave_server() { client_leave(); }

// ---------------------------------------------------------------- New Race

void menu_draw_new_race()
{
    track_in();
    const UiItem *items = menu_screen_settings(MENU_NEW_RACE);
    MenuPage p;
    menu_begin_common(&p, "New Race", &g_back);
    menu_move(&p, 0, -MENU_PITCH);
    menu_draw_start(&g_start, g_menu_cursor == 1, &p, UI_COLUMN_WIDTH);
    menu_move(&p, 15.5f, MENU_PITCH);
    ui_draw_choice(&g_menu_track, g_menu_cursor == TRACK_ITEM, &p.cursor, &p.scale, CHOICE_WIDTH, 0, 0.375f);
    int32_t i = 0;
    // i runs on into the second loop, so cursor numbers continue across both pages. With four
    // settings before the gates, the first gate is items[4] at cursor 7.
    for (; items[i].record && !is_gate(items[i].record); i++) {
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_item(&items[i], g_menu_cursor == TRACK_ITEM + 1 + i, &p.cursor, &p.scale, CHOICE_WIDTH, 0, 0.375f);
    }
    ui_end();
    ui_begin_page(42, 4.6667f, 20 * MENU_PITCH - 42 + 1, &p.cursor, &p.scale);
    for (int32_t shown = 0; items[i].record; i++, shown++) {
        if (shown == 20)
            menu_move(&p, 28, 27.5f);  // back to the top for the second column
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_item(&items[i], g_menu_cursor == TRACK_ITEM + 1 + i, &p.cursor, &p.scale, 18.667f, 0, 0.33f);
    }
    ui_end();
}

// New Race and Time Trial take keys and the mouse alike: Back, Start, the
// track, then the screen's own settings.
static void race_screen_input(int32_t screen, int32_t key, void (*start)())
{
    track_in();
    const UiItem *items = menu_screen_settings(screen);
    menu_move_cursor(key, TRACK_ITEM + ui_item_count(items));
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back, key))
            menu_set_screen(MENU_MAIN);
    } else if (c == 1) {
        if (ui_button_activated(&g_start, key))
            start();
    } else if (c == TRACK_ITEM) {
        track_input(key);
    } else {
        ui_item_input(&items[c - TRACK_ITEM - 1], key);
    }
}

static ControlRect *const *race_screen_hover(int32_t screen, ControlRect **list, ControlRect **end)
{
    ControlRect **h = list;
    *h++ = &g_back.rect, *h++ = &g_start.rect, *h++ = &g_menu_track.rect;
    menu_items_hover(menu_screen_settings(screen), h, end);
    return list;
}

void menu_input_new_race(int32_t key) { race_screen_input(MENU_NEW_RACE, key, start_new_race); }

ControlRect *const *menu_new_race_hover()
{
    return race_screen_hover(MENU_NEW_RACE, g_new_race_hover, std::end(g_new_race_hover));
}

// ---------------------------------------------------------------- Time Trial

void menu_draw_time_trial()
{
    track_in();
    const UiItem *items = menu_screen_settings(MENU_TIME_TRIAL);
    MenuPage p;
    menu_begin_common(&p, "Time Trial", &g_back);
    menu_move(&p, 0, -MENU_PITCH);
    menu_draw_start(&g_start, g_menu_cursor == 1, &p, UI_COLUMN_WIDTH);
    menu_move(&p, 0.33f, -2.375f);
    ui_draw_choice(&g_menu_track, g_menu_cursor == TRACK_ITEM, &p.cursor, &p.scale, TRIAL_WIDTH, 0, 0.4f);
    for (int32_t i = 0; items[i].record; i++) {
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_item(&items[i], g_menu_cursor == TRACK_ITEM + 1 + i, &p.cursor, &p.scale, TRIAL_WIDTH, 0, 0.4f);
    }
    ui_end();
}

void menu_input_time_trial(int32_t key) { race_screen_input(MENU_TIME_TRIAL, key, start_time_trial); }

ControlRect *const *menu_time_trial_hover()
{
    return race_screen_hover(MENU_TIME_TRIAL, g_trial_hover, std::end(g_trial_hover));
}

// ---------------------------------------------------------------- Playback Race

// Demos only: a leftover temporary or another file in the folder is not one.
static bool is_demo_name(const char *name)
{
    const size_t n = strlen(name), ext = strlen(".rvdemo");
    // The length is tested before the suffix is compared, so prefix and suffix cannot overlap and
    // the pointer stays inside the name. The shortest name accepted has 13 characters.
    return strncmp(name, "demos/", 6) == 0 && n >= 6 + ext && strcmp(name + n - ext, ".rvdemo") == 0;
}

static bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The demos as the data folders hold them now: the archives' and the loose
// ones the index start-up built still finds, and those written since (a
// fresh look into the "demos/" folder of each data folder).
static std::vector<std::string> demo_names()
{
    file_index_build();
    // Index entries with a source below this count are loose files and must still exist on disk;
    // those from it upwards come from archives and are taken as they are.
    int folders = 0;
    while (file_search_folder(folders))
        folders++;
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_file_index.count; i++) {
        const FileIndexEntry *e = static_cast<const FileIndexEntry *>(grow_array_at(&g_file_index, i));
        if (is_demo_name(e->name) && (e->source >= folders || is_regular_file(e->path)))
            names.push_back(e->name);
    }
    for (int i = 0; i < folders; i++) {
        const std::string dir = std::string(file_search_folder(i)) + "demos/";
        DIR *d = opendir(dir.c_str());
        if (!d)
            continue;
        while (const dirent *e = readdir(d)) {
            const std::string name = std::string("demos/") + e->d_name;
            if (is_demo_name(name.c_str()) && is_regular_file(dir + e->d_name))
                names.push_back(name);
        }
        closedir(d);
    }
    // In the index's order, a name once whatever its case.
    const auto before = [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    const auto same = [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; };
    // std::unique removes neighbours only, so the sort has to come first. Being stable, it keeps
    // the order of finding among equal names, and the copy found first stays: the index before the
    // folders.
    std::stable_sort(names.begin(), names.end(), before);
    names.erase(std::unique(names.begin(), names.end(), same), names.end());
    return names;
}

void menu_build_demo_list()
{
    menu_free_demo_list();
    const std::vector<std::string> names = demo_names();
    const size_t n = names.size();
    // The extra place keeps the size above zero, since calloc may return null for zero bytes and
    // that would be taken for lack of memory when there are no demos.
    g_demo_list_files = static_cast<const char **>(calloc(n + 1, sizeof(char *)));
    g_demo_list_names = static_cast<const char **>(calloc(n + 1, sizeof(char *)));
    if (!g_demo_list_files || !g_demo_list_names)
        mem_fatal_out_of_memory();
    for (size_t k = 0; k < n; k++) {
        // Interned, because names goes away at the end of this method while the lists stay in use.
        const char *file = str_pool_intern(names[k].c_str());
        // The search finds a slash, as is_demo_name has required the demos/ prefix.
        const char *base = strrchr(file, '/') + 1;
        const char *dot = strrchr(base, '.');
        char shown[256];
        // Cuts at the last dot, so demos/run.1.rvdemo shows as run.1; a name that starts with its
        // last dot is shown whole.
        const size_t len = dot && dot != base ? size_t(dot - base) : strlen(base);
        snprintf(shown, sizeof shown, "%.*s", int(std::min<size_t>(len, 255)), base);
        g_demo_list_files[k] = file;
        g_demo_list_names[k] = str_pool_intern(shown);
    }
    g_demo_list_count = int32_t(n);
    menu_list_fill(&g_demo_rows, g_demo_list_names, g_demo_list_count, 0);
}

void menu_free_demo_list()
{
    // Frees the two arrays but not the strings, which belong to the pool. Null pointers are fine
    // here, so the first build can call this as well.
    free(g_demo_list_files);
    free(g_demo_list_names);
    g_demo_list_files = g_demo_list_names = nullptr;
    g_demo_list_count = 0;
    menu_list_fill(&g_demo_rows, nullptr, 0, 0);
}

void menu_draw_playback()
{
    MenuPage p;
    menu_begin_common(&p, "Playback Race", &g_back);
    const UiItem *items = menu_screen_settings(MENU_PLAYBACK);
    menu_move(&p, 21.9933f, MENU_PITCH);
    int32_t i = 0;
    for (; items[i].record; i++) {
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_item(&items[i], g_menu_cursor == 1 + i, &p.cursor, &p.scale, 20.333f, 0, 0.5f);
    }
    menu_move(&p, -21.6633f, -2);
    // 1 + i must equal the first list item that menu_input_playback passes, 1 + settings, or the
    // highlight and the keys would disagree.
    menu_list_draw(&g_demo_rows, &p, 1 + i);
    if (g_demo_list_count == 0) {
        // In the first row, from "Next Page": where demos come from.
        menu_move(&p, 0, MENU_PITCH + 1.25f * float(MENU_ROWS_PER_PAGE - 1));
        ui_draw_box_text(NO_DEMOS, g_ui_theme.label.text, g_ui_theme.label.box, MENU_WIDE, 0);
    }
    ui_end();
}

void menu_input_playback(int32_t key)
{
    const UiItem *items = menu_screen_settings(MENU_PLAYBACK);
    const int32_t settings = ui_item_count(items);
    // The list handler goes first, because nothing else here moves the cursor and the tests below
    // read it. r is the row picked on the page shown, negative for none.
    const int32_t r = menu_list_input(&g_demo_rows, g_demo_list_names, g_demo_list_count, key, 1 + settings);
    if (g_menu_cursor == 0 && ui_button_activated(&g_back, key))
        menu_set_screen(MENU_MAIN);
    else if (g_menu_cursor >= 1 && g_menu_cursor <= settings)
        ui_item_input(&items[g_menu_cursor - 1], key);
    else if (r >= 0)
        play_demo(g_demo_rows.page * MENU_ROWS_PER_PAGE + r);
}

ControlRect *const *menu_playback_hover()
{
    g_playback_hover[0] = &g_back.rect;
    // The end passed is short by one page of rows plus 3, which keeps room for prev, next and the
    // closing null. The list then starts on the null that menu_items_hover left, and overwrites
    // it.
    ControlRect **list = menu_items_hover(menu_screen_settings(MENU_PLAYBACK), g_playback_hover + 1,
                                          std::end(g_playback_hover) - (MENU_ROWS_PER_PAGE + 3));
    menu_list_hover(&g_demo_rows, list);
    return g_playback_hover;
}
