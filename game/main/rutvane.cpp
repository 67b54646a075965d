// Rutvane, the program: start-up in its fixed order, the main loop, and the
// shutdown that undoes start-up and writes the configuration back.
//
// A window close, SIGINT and SIGTERM all end the loop at its next pass and
// take the same shutdown as the quit menu, so the configuration and learned
// lines are saved however the game is ended.
#include "game/main/main_local.h"

#include "editor/editor.h"
#include "files/files.h"
#include "gfx/device.h"
#include "gfx/gfx.h"
#include "gfx/text.h"
#include "gfx/texture.h"
#include "loam/loam.h"
#include "net/net.h"
#include "present/camera.h"
#include "present/hud.h"
#include "present/menu.h"
#include "present/scene.h"
#include "riders/physics.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "riders/shapes.h"
#include "terrain/ground_textures.h"
#include "game/race.h"
#include "game/client.h"
#include "game/series.h"
#include "state/graphics.h"
#include "state/menu_keys.h"
#include "state/physics.h"
#include "state/race.h"
#include "state/track.h"
#include "state/window.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

MainState g_main;
int32_t g_quit;
volatile std::sig_atomic_t g_quit_signal;

static constexpr int32_t FRAME_WAIT_TRIES = 162;  // about 10 s at 1/16 s apart
static constexpr int32_t DEFAULT_XRES = 640, DEFAULT_YRES = 480;

static void on_quit_signal(int) { g_quit_signal = 1; }

static void install_signals()
{
    struct sigaction sa = {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a closed video pipe fails the write instead
    // Past a file size limit a write fails (the replace helper then keeps
    // the old file and says which and why) instead of ending the game.
    signal(SIGXFSZ, SIG_IGN);
}

static void set_defaults(MainState *m)
{
    *m = MainState{};
    m->xres = DEFAULT_XRES;
    m->yres = DEFAULT_YRES;
    m->colour_bits = 16;
    m->depth_bits = 16;
    m->audio_samples_per_tick = int32_t(TICK_DT * 88320);
    m->view = VIEW_FIRST_PERSON;
    m->trackside_camera = -1;
    std::copy(g_control_channels, g_control_channels + CONTROL_CHANNEL_ROWS + 1, m->channels);
}

static int open_window_and_audio(MainState *m)
{
    int32_t width, height, flags;
    menu_video_mode_window(m->xres, m->yres, &width, &height, &flags);
    g_window = loam_gl_window_open("Rutvane", width, height, m->colour_bits | flags, 0, m->depth_bits, 0, 0);
    if (!g_window && (width != DEFAULT_XRES || height != DEFAULT_YRES || flags)) {
        // A size the display refuses: the default window still lets the
        // player choose another.
        loam_log("Can't open a %dx%d window; opening %dx%d\n", int(width), int(height), int(DEFAULT_XRES),
                 int(DEFAULT_YRES));
        g_video_mode_in_use = 1;
        m->xres = DEFAULT_XRES, m->yres = DEFAULT_YRES;
        g_window = loam_gl_window_open("Rutvane", DEFAULT_XRES, DEFAULT_YRES, m->colour_bits, 0, m->depth_bits, 0, 0);
    }
    if (!g_window)
        return 0;
    if (m->options.record_audio) {
        m->audio_file = stream_open(m->options.record_audio, "wb");
        g_audio = loam_audio_open_readback(g_window, 88320, m->audio_samples_per_tick);
    } else if (!m->options.nosound) {
        g_audio = loam_audio_open(g_window);
    }
    return 1;
}

static int wait_for_frame()
{
    for (int32_t i = 0; i < FRAME_WAIT_TRIES; i++) {
        if (loam_frame_begin(g_window))
            return 1;
        loam_sleep(0, 62500);
    }
    return 0;
}

static void graphics_start()
{
    gfx_init_caps();
    loam_log("GL_VENDOR: %s\n", g_gl_caps.vendor);
    loam_log("GL_RENDERER: %s\n", g_gl_caps.renderer);
    loam_log("GL_VERSION: %s\n", g_gl_caps.version);
    loam_log("GL_EXTENSIONS: %s\n", g_gl_caps.extensions);
    gfx_device_install_gl();
    // "use_shader" and the settings that wait for the card take effect now.
    settings_graphics_context(g_gl_caps.has_vertex_shader && g_gl_caps.has_fragment_shader &&
                              g_gl_caps.texture_units > 3);
    main_gl_initial_state();
    font_load_all();
    g_tex_title = tex_load("!@title.png");
    hud_load_textures();
}

static void input_start(MainState *m)
{
    m->mouse_x = loam_axis_open(g_window, "cursor-x");
    m->mouse_y = loam_axis_open(g_window, "cursor-y");
    controls_resolve(g_window, m->channels);
    menu_keys_resolve(g_window);
}

// Start-up before the window: 0 with *code the exit code when the program
// ends here.
static int prepare(MainState *m, int argc, char **argv, int *code)
{
    if (options_help_asked(argc, argv)) {
        options_print_help(stdout);
        *code = 0;
        return 0;
    }
    *code = 1;
    if (!file_find_game_data()) {
        loam_error_box("Problem starting Rutvane", "Can't find game data\n");
        return 0;
    }
    // What a killed game left half written goes before anything is written.
    file_remove_stale_temporaries();
    main_hooks_install();
    client_check_fixed_files(g_fixed_files_digest);
    memset(g_knockout_ticks, 0, sizeof g_knockout_ticks);
    client_reset();
    msg_clear();
    settings_init();  // the records' start values kept as their defaults, before anything changes one
    menu_build_video_modes();
    ground_detect_mmx();  // "--nommx" clears it again
    if (!g_have_mmx)
        loam_log("This CPU does not have MMX!\n");
    setup_start_values();
    settings_apply_compatibility();
    setup_build_graphics_lists();
    config_read();
    g_track_dir = nullptr;
    // Before the command line: its options override the derived values.
    settings_apply_startup();
    g_robot_skill = g_set_skill.current;
    if (!options_parse(argc, argv, &m->options)) {
        if (m->options.unknown_option)
            fprintf(stderr, "'%s --help' lists the options\n", argv[0]);
        return 0;
    }
    if (m->options.open_home) {
        file_open_home_folder();
        *code = 0;
        return 0;
    }
    if (g_server_address)
        g_track_dir = nullptr;  // the server names the track
    m->start_track = g_track_dir;
    g_track_dir = nullptr;
    m->xres = g_xres = options_window_size(g_xres);
    m->yres = g_yres = options_window_size(g_yres);
    if (m->options.colour_bits)
        m->colour_bits = m->options.colour_bits;
    if (m->options.depth_bits)
        m->depth_bits = m->options.depth_bits;
    m->record_video = m->options.record_video;
    // The orientation lines go to standard error while the video frames
    // take standard output.
    if (g_print_orientation && m->record_video)
        g_print_orientation = 2;
    if (m->options.chase_center_set)
        for (int k = 0; k < 3; k++)
            g_chase_center[k] = m->options.chase_center[k];
    if (track_list_build(file_list_names(), track_desc_from_data) == 0) {
        fprintf(stderr, "No tracks found\n");
        return 0;
    }
    series_load_all();  // after the track list: each event names a track of it
    // (The demo list is built with the menus, once the window is open.)
    // A "--track" outside the list is said once the message lines show.
    int32_t i = track_list_find(m->start_track ? m->start_track : g_config_track);
    if (i >= 0)
        g_track_choice_index = i;
    return 1;
}

static void start_event(MainState *m)
{
    riders_init();
    grow_array_init(&g_keyframes, sizeof(CameraKeyframe));
    physics_world_open();
    // A race is the same on any count of workers, so the game takes the
    // machine's cores (a few: the world's islands are small).
    const unsigned cores = std::thread::hardware_concurrency();
    g_physics_threads = cores < 1 ? 1 : cores > unsigned(PHYSICS_THREADS_GAME) ? PHYSICS_THREADS_GAME : int32_t(cores);
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        g_riders[k] = nullptr;
        g_rider_slot_kind[k] = SLOT_REMOTE;
        g_lineup[k] = LINEUP_EMPTY;
    }
    g_standings_count = 0;
    g_lineup[0] = LINEUP_ROBOT;
    snapshot_clear_all();
    if (g_server_address)
        client_set_server(g_server_address, g_server_password);
    // A demo named on the command line plays on its own track. One that
    // can't be played, or a track that can't be loaded, leaves the title
    // and the main menu of a plain start, with the reason in the message
    // lines (printed before the first frame, they show from it on).
    if (g_demo_file_name) {
        const char *name = g_demo_file_name;
        if (!demo_play(name))
            demo_report_refusal(name);
    } else if (m->start_track && track_list_find(m->start_track) < 0) {
        msg_printf("Can't load track '%.200s': there is no such track\n", m->start_track);
    } else if (m->start_track && m->options.warp) {
        race_warp_start();  // races that end, so that the next one starts
    } else if (m->start_track) {
        race_reset(g_lineup, 0, 0, 0, 1000, g_robot_skill);
    }
    m->view = VIEW_FIRST_PERSON;
    menu_track_list_changed();
    menu_build_demo_list();
    g_menu_screen = g_server_address ? MENU_NONE : MENU_MAIN;
    g_menu_cursor = 0;
}

static void shutdown(MainState *m)
{
    client_leave();
    series_record_event();
    series_free_all();
    if (race_track_loaded() && g_lines_file_index >= 0 && g_lines_file_index < 3)
        lines_save(g_lines_file_names[g_lines_file_index]);  // writes only while learning
    lines_empty_all();
    menu_free_demo_list();
    race_free_riders();
    demo_close_playback();
    demo_close_recording();
    race_free_track();
    physics_world_close();
    grow_array_free(&g_keyframes);
    riders_shutdown();
    loam_axis_close(m->mouse_x);
    loam_axis_close(m->mouse_y);
    m->mouse_x = m->mouse_y = nullptr;
    controls_watch_end();
    controls_release(m->channels);
    if (g_audio)
        loam_audio_close(g_audio);
    g_audio = nullptr;
    if (m->audio_file)
        stream_close(m->audio_file);
    m->audio_file = nullptr;
    gfx_device_install(nullptr);
    if (g_window)
        loam_gl_window_close(g_window);
    g_window = nullptr;
    main_sound_shutdown();
    g_xres = m->xres;
    g_yres = m->yres;
    config_write();
    track_list_free();
    loam_log_close();
    udp_shutdown();
}

int main(int argc, char **argv)
{
    MainState *m = &g_main;
    set_defaults(m);
    install_signals();
    int code;
    if (!prepare(m, argc, argv, &code))
        return code;
    if (!open_window_and_audio(m))
        return 1;
    if (wait_for_frame()) {
        graphics_start();
        if (loam_frame_end(g_window)) {
            input_start(m);
            start_event(m);
            m->target_time = m->sim_time = 0;
            main_loop();
        }
    }
    shutdown(m);
    loam_sleep(1, 0);
    return 0;
}
