// The engine sounds of the race: each slot's sound is set up as race reset
// makes its rider and freed before the rider goes (through the game hooks,
// so the race code stays free of the presentation), and once per frame
// every rider's engine is synthesised at the gain the view allows.
#include "game/main/main_local.h"

#include "state/race.h"
#include "loam/rv_assert.h"
#include "present/menu.h"
#include "present/sound.h"
#include "riders/riders.h"
#include "game/race.h"
#include "game/client.h"

// 0 paused or in the editor; with a menu open 0 over a local rider and a
// quarter while spectating; else 1.
static float view_factor(const MainState *m)
{
    if (g_race_paused || m->view == VIEW_EDITOR)
        return 0;
    if (g_menu_screen == MENU_NONE)
        return 1;
    const int32_t v = g_viewed_slot;
    const bool local = v >= 0 && v < MAX_RIDERS && g_riders[v] && g_rider_slot_kind[v] == SLOT_LOCAL;
    return local ? 0.0f : 0.25f;
}

void main_sound_create(int32_t slot, Rider *rider, const char *bike_texture)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    sound_engine_create(&g_engine_sounds[slot], rider, bike_texture);
}

void main_sound_free(int32_t slot)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    sound_engine_release(&g_engine_sounds[slot]);
}

void main_sound_frame(const MainState *m, float volume)
{
    const float gain = volume * view_factor(m) * 0.1f;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        Rider *r = g_riders[k];
        EngineSound *e = &g_engine_sounds[k];
        if (!r || !e->voice)
            continue;
        float g = gain;
        if (g_net_online) {
            // Online only the viewed one of our own riders is heard in warm-up.
            if (g_rider_slot_kind[k] == SLOT_LOCAL && k != g_viewed_slot && g_net_race_mode == NET_RACE_MODE_WARMUP)
                g = 0;
            if (race_rider_out_of_play(k))
                g = 0;  // gone silent, or ridden through as a ghost
        }
        e->playback_gain = g_demo_playback_gain[k];  // a demo rider whose file ran out falls silent
        sound_engine_update(r, e, g);
    }
}

// The voices went with the riders, before the audio closed.
void main_sound_shutdown() { sound_free_all(); }
