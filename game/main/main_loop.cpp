// The main loop: one pass per drawn frame, and in each pass as many fixed
// ticks of 1/128 s as the game clock is behind.
//
// Times are kept as microseconds of the platform's monotonic clock; the one
// floating-point quantity is the small offset of a tick behind the pass's
// clock reading, so event times never lose precision however long the
// program runs.
#include "game/main/main_local.h"

#include "editor/editor.h"
#include "files/files.h"
#include "loam/loam.h"
#include "present/camera.h"
#include "present/hud.h"
#include "present/menu.h"
#include "present/scene.h"
#include "riders/riders.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "game/race.h"
#include "game/client.h"
#include "state/menu_keys.h"
#include "state/program.h"
#include "state/race.h"
#include "state/track.h"
#include "state/window.h"

#include <algorithm>
#include <cmath>

static double clock_seconds(int64_t usec) { return double(usec) * 1e-6; }

static void view_fixups(MainState *m)
{
    const int32_t v = g_viewed_slot;
    const bool has_rider = v >= 0 && v < MAX_RIDERS && g_riders[v];
    const int32_t before = m->view;
    m->view = game_view_fixup(m->view, g_track_dir != nullptr, has_rider ? g_rider_slot_kind[v] : -1);
    if (before == VIEW_EDITOR && m->view != VIEW_EDITOR)
        editor_release_buttons();
    if (g_model_generation != m->event_generation) {  // a race reset ran
        m->event_generation = g_model_generation;
        camera_event_reset();
    }
}

static void next_view(MainState *m)
{
    if (m->view == VIEW_EDITOR) {
        editor_release_buttons();  // a button held over the Tab stays held no longer
        race_reseat_after_editor();
    }
    m->view = game_view_next(m->view, g_editor_enabled);
}

// The pointer's place in the window now, read each pass.
static void read_mouse(MainState *m)
{
    if (m->mouse_x)
        g_mouse_x = loam_axis_read(m->mouse_x);
    if (m->mouse_y)
        g_mouse_y = loam_axis_read(m->mouse_y);
}

// A mouse button acts where it was pressed or let go. The pass reads the
// pointer before its ticks fetch the window's new events, and a slow frame
// may hold a move, the click and a move on: neither the place a frame ago
// nor the place now is the click's (the row or tool it was made on).
static void read_mouse_at_button(MainState *m)
{
    int32_t x, y;
    if (loam_event_place(g_window, &x, &y)) {
        g_mouse_x = x;
        g_mouse_y = y;
    } else {
        read_mouse(m);
    }
}

static void handle_event(MainState *m, int32_t code, int32_t pressed)
{
    // A screen opened by an earlier event of this tick (Esc, the Chat key, a
    // menu item) takes none of the events of the keystroke that opened it
    // (its typed character, its release), but the next key or button
    // pressed is the player's: a slow frame may hold several keystrokes.
    const int new_keystroke = pressed && code >= 0x1000;
    if (g_menu_screen != m->tick_menu_screen) {
        m->tick_menu_screen = g_menu_screen;
        g_menu_screen_changed = !new_keystroke;
    } else if (new_keystroke) {
        g_menu_screen_changed = 0;
    }
    if (code == LOAM_CLOSE && pressed) {
        g_quit = 1;  // the window's close button ends the game normally
        return;
    }
    if (code == LOAM_MOUSE_LEFT || code == LOAM_MOUSE_MIDDLE || code == LOAM_MOUSE_RIGHT) {
        read_mouse_at_button(m);
        main_menu_mouse(m);  // the highlight, or a dragged slider, follows first
    }
    if (code == g_menu_key_click)
        m->mouse_held = pressed;
    controls_key_event(m->channels, code, pressed);
    if (pressed && controls_watch_press(g_window, code))
        return;
    if (pressed && main_menu_event(m, code)) {
        if (m->view == VIEW_EDITOR && g_menu_screen != MENU_NONE)
            editor_release_buttons();  // the menu has the mouse now
        return;
    }
    if (m->view == VIEW_TITLE)
        return;
    if (m->view == VIEW_EDITOR && editor_handle_key(code, pressed))
        return;
    if (!pressed)
        return;
    // The bindings' codes are read as they are now: a key bound in Customize
    // Controls acts at once.
    auto is = [code](const ControlBinding &b) { return b.key_code && code == b.key_code; };
    if (is(g_bind_pause)) {
        if (!g_net_online)
            g_race_paused = !g_race_paused;
    } else if (is(g_bind_step) && g_race_paused) {
        race_tick();
    } else if (code == 9) {
        next_view(m);
    } else if (is(g_bind_rewind)) {
        demo_seek(-1.0f);
    } else if (is(g_bind_skip)) {
        demo_seek(1.0f);
    } else if (is(g_bind_prev_bike) || is(g_bind_next_bike)) {
        g_viewed_slot = game_switch_viewed_slot(g_viewed_slot, is(g_bind_next_bike) ? 1 : -1,
                                                (g_net_online && g_net_race_mode == NET_RACE_MODE_WARMUP) || g_spy);
    } else if (is(g_bind_screenshot) && m->view != VIEW_EDITOR) {
        m->screenshot = 1;
    } else if (code >= '0' && code <= '9') {
        g_trackside_camera = game_trackside_camera_of_digit(code - '0', g_cameras.count);
    }
}

static void record_audio_block(MainState *m)
{
    if (!m->audio_file || !g_audio)
        return;
    const uint8_t *block = loam_audio_mix_block(g_audio);
    if (block)
        stream_write(m->audio_file, block, size_t(m->audio_samples_per_tick) * 2);
}

static void one_tick(MainState *m, int64_t now_usec)
{
    m->sim_time += TICK_DT;
    m->tick_menu_screen = g_menu_screen;
    // The tick's time: now less how far this tick lies behind the target.
    const int64_t tick_usec = now_usec - int64_t(std::llround((m->target_time - m->sim_time) * 1e6));
    for (;;) {
        int32_t code, pressed;
        int got = tick_usec < now_usec
                      ? loam_event_next_until(g_window, &code, &pressed, tick_usec / 1000000, int32_t(tick_usec % 1000000))
                      : loam_event_next(g_window, &code, &pressed);
        if (!got)
            break;
        handle_event(m, code, pressed);
    }
    controls_watch_check();
    controls_read_axes(m->channels);
    controls_sum(m->channels, m->controls);
    const int32_t v = g_viewed_slot;
    const int32_t kind = v >= 0 && v < MAX_RIDERS && g_riders[v] ? g_rider_slot_kind[v] : -1;
    if (m->view == VIEW_EDITOR && g_menu_screen != MENU_NONE)
        editor_release_buttons();  // a press never outlives a menu opened over it
    if (g_menu_screen != MENU_NONE && !g_net_online && kind == SLOT_LOCAL)
        return;  // a menu over the local rider holds the race offline
    switch (game_tick_controls(m->view, g_menu_screen != MENU_NONE, kind)) {
    case TICK_CONTROLS_RIDER:
        controls_time_trial_abort(m->controls);
        controls_hand_over(g_riders[v], m->controls);
        break;
    case TICK_CONTROLS_CAMERAS:  // while spectating the channels drive the cameras
        camera_spectator_tick(m->controls, m->view == VIEW_TRACKSIDE, g_race_paused);
        break;
    default: break;
    }
    if (m->view == VIEW_EDITOR) {
        editor_tick();  // offline the race does not run in the editor
        if (!g_net_online)
            return;
    }
    client_tick();  // online the race goes on under a pause
    if (g_net_online)
        g_race_paused = 0;
    if (!g_race_paused && m->view != VIEW_TITLE && (!g_net_online || g_server_tick > 0)) {
        race_tick();
        record_audio_block(m);
    }
}

static void draw_frame(MainState *m)
{
    LoamFrame *frame = loam_frame_begin(g_window);
    if (!frame)
        return;  // minimised or resizing: the clock and the ticks go on
    g_window_width = frame->width;
    g_window_height = frame->height;
    if (g_video_mode_in_use == 1) {  // "Windowed": its size is kept for the next start
        m->xres = frame->width;
        m->yres = frame->height;
    }
    main_draw_view(frame->width, frame->height);
    if (m->record_video && !g_race_paused && m->view != VIEW_TITLE && !main_write_video_frame(frame->width, frame->height))
        m->record_video = 0;
    hud_draw_status_lines(g_race_paused && !m->options.hidden_pause);
    menu_draw();
    if (m->screenshot) {  // before the swap: the back buffer is undefined after it
        view_save_screenshot();
        m->screenshot = 0;
    }
    if (m->options.glfinish)
        main_gl_finish();
    if (!loam_frame_end(g_window))
        g_quit = 1;
}

void main_loop()
{
    MainState *m = &g_main;
    m->last_clock_usec = loam_time_usec();
    for (;;) {
        if (g_quit_signal)
            g_quit = 1;
        if (g_quit)
            break;
        view_fixups(m);
        draw_frame(m);
        if (g_quit)
            break;
        if (g_audio) {
            main_sound_frame(m, float(g_set_volume.value));
            loam_audio_update(g_audio);
        }
        int64_t now = loam_time_usec();
        double elapsed = clock_seconds(now - m->last_clock_usec);
        g_frame_time_histogram[game_frame_time_bucket(elapsed)]++;
        const int offline = !g_net_online;
        if (offline && m->options.lock_fps > 0) {
            double want = 1.0 / m->options.lock_fps;
            if (elapsed < want) {
                int64_t rest = int64_t((want - elapsed) * 1e6);
                loam_sleep(rest / 1000000, int32_t(rest % 1000000));
            }
            now = loam_time_usec();
        } else if (!(offline && m->options.warp)) {
            while (elapsed < TICK_DT) {
                int64_t rest = int64_t((TICK_DT - elapsed) * 1e6) + 1;
                loam_sleep(0, int32_t(rest));
                now = loam_time_usec();
                elapsed = clock_seconds(now - m->last_clock_usec);
            }
        }
        elapsed = game_pass_measured(elapsed, g_net_online, m->options.lock_fps, m->options.warp);
        g_hud_frame_time_max = std::max(g_hud_frame_time_max, float(elapsed));
        g_hud_frame_time_min = std::min(g_hud_frame_time_min, float(elapsed));
        elapsed = game_clock_follow(elapsed, g_net_online, g_server_tick, g_tick, g_start_tick);
        m->target_time += elapsed;
        g_game_time += elapsed;
        m->last_clock_usec = now;
        read_mouse(m);
        g_menu_screen_changed = 0;
        main_menu_mouse(m);
        while (m->sim_time < m->target_time && !g_quit)
            one_tick(m, now);
        if (m->options.warp && m->view != VIEW_TITLE)
            race_warp_rotation();
        if (m->view != VIEW_TITLE)
            terrain_background_step(g_terrain);
        if (g_game_time > g_msg_hide_time && g_msg_visible > 0) {
            g_msg_visible--;
            g_msg_hide_time = g_game_time + 5;
        }
    }
}
