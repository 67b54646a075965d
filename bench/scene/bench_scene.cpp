/*
 * Brings up a rendered race in dependency order: data files, window and GL state, fonts, rider
 * physics, the track list, and last the race itself. A failed check on the way ends the call with
 * 0.
 */
#include "bench/scene/bench_scene.h"

#include "bench/common/bench_dir.h"
#include "files/files.h"
#include "game/race.h"
#include "gfx/device.h"
#include "gfx/gl_local.h"
#include "gfx/shader.h"
#include "gfx/text.h"
#include "loam/loam.h"
#include "present/camera.h"
#include "riders/physics.h"
#include "state/graphics.h"
#include "state/race.h"
#include "state/window.h"

#include <cstring>

int bench_scene_open(const char *track, int32_t robots)
{
    bench_temp_dir();
    if (!bench_install_archive() || !file_find_game_data())
        return 0;
    LoamWindow *w = loam_gl_window_open("scene", BENCH_SCENE_WIDTH, BENCH_SCENE_HEIGHT, 24 | LOAM_WINDOW_FIXED, 8,
                                        24, 8, 0);
    if (!w)
        return 0;
    gfx_init_caps();
    if (!gfx_device_install_gl())
        return 0;
    // The result only sets the flag, so a failed build does not end the setup.
    g_use_shaders = shader_build_all();
    // Rows are packed to the byte; under GL's default alignment of 4, a 3-pixel RGB row of 9 bytes
    // would take 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_CULL_FACE);
    g_window_width = BENCH_SCENE_WIDTH, g_window_height = BENCH_SCENE_HEIGHT;
    font_load_all();
    game_hooks_install();
    riders_init();
    physics_world_open();
    if (track_list_build(file_list_names(), track_desc_from_data) <= 0)
        return 0;
    g_track_choice_index = track_list_find(track);
    if (g_track_choice_index < 0)
        return 0;
    memset(g_lineup, 0, sizeof g_lineup);
    // A count above MAX_RIDERS is cut to it; zero or less leaves the lineup cleared.
    for (int32_t k = 0; k < robots && k < MAX_RIDERS; k++)
        g_lineup[k] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 3, 1);
    g_viewed_slot = 0;
    camera_event_reset();
    return race_track_loaded();
}
