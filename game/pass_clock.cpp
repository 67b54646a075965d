// The main loop's rules that need no window: how much game time a pass
// advances, which view it draws, what Tab, the digit keys and Previous /
// Next Bike choose.
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"

// Pure decisions on values the caller passes in; only the bike switch reads shared race state, the
// riders and the standings. Pass time goes through two stages: game_pass_measured picks a length
// in seconds, then game_clock_follow stretches or shrinks it when online. The view functions
// return a corrected or next view and store nothing, so the caller must keep the result.
static constexpr double MAX_PASS_SECONDS = 0.125;  // 16 ticks at most after a stall
static constexpr int32_t WARP_TICKS_PER_PASS = 100;

int32_t g_frame_time_histogram[FRAME_TIME_BUCKETS];

// Bucket k takes times below 2^k ticks that missed the smaller ones: 3 ticks fail 1 and 2, pass 4,
// and land in bucket 2. The last bucket takes everything longer.
int32_t game_frame_time_bucket(double elapsed)
{
    for (int32_t k = 0; k < FRAME_TIME_BUCKETS - 1; k++)
        if (elapsed < double(1 << k) * TICK_DT)
            return k;
    return FRAME_TIME_BUCKETS - 1;
}

double game_pass_measured(double elapsed, int online, float lock_fps, int warp)
{
    // A locked frame rate wins over warp, and neither is capped by MAX_PASS_SECONDS. Online both
    // are ignored, since the server sets the pace.
    if (!online && lock_fps > 0)
        return 1.0 / lock_fps;
    if (!online && warp)
        return WARP_TICKS_PER_PASS * TICK_DT;
    return elapsed > MAX_PASS_SECONDS ? MAX_PASS_SECONDS : elapsed;
}

double game_pass_elapsed(double elapsed, int online, float lock_fps, int warp, int64_t server_tick, int32_t tick,
                         int32_t start_tick)
{
    return game_clock_follow(game_pass_measured(elapsed, online, lock_fps, warp), online, server_tick, tick,
                             start_tick);
}

double game_clock_follow(double elapsed, int online, int64_t server_tick, int32_t tick, int32_t start_tick)
{
    if (!online)
        return elapsed;
    // Follow the server's clock: behind it run faster (up to 4 times before
    // the start, 1.125 times after it), ahead of it down to half speed.
    const float lag = float(TICK_DT * double(server_tick - int64_t(tick) - 1));
    auto clampf01 = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    float factor;
    if (lag >= 0)
        factor = tick < start_tick ? 1 + 3 * clampf01(lag) : 1 + 0.125f * clampf01(8 * lag);
    else
        factor = 0.5f + 0.5f * clampf01(lag + 1);
    return elapsed * factor;
}

int32_t game_view_fixup(int32_t view, int track_loaded, int32_t viewed_kind)
{
    if (track_loaded && view == VIEW_TITLE)
        view = VIEW_FIRST_PERSON;
    if (viewed_kind == SLOT_LOCAL && view != VIEW_EDITOR && view != VIEW_FIRST_PERSON && view != VIEW_CHASE)
        view = VIEW_FIRST_PERSON;
    if (viewed_kind < 0)
        view = VIEW_TRACKSIDE;
    // Last, so that without a track the title view overrides every choice above.
    if (!track_loaded)
        view = VIEW_TITLE;
    return view;
}

int32_t game_view_next(int32_t view, int editor_enabled)
{
    switch (view) {
    case VIEW_FIRST_PERSON: return editor_enabled ? VIEW_EDITOR : VIEW_CHASE;
    case VIEW_EDITOR: return VIEW_CHASE;
    case VIEW_CHASE: return VIEW_TRACKSIDE;
    case VIEW_TRACKSIDE: return VIEW_FIRST_PERSON;
    default: return view;
    }
}

int32_t game_trackside_camera_of_digit(int32_t digit, int32_t cameras)
{
    // Digit 0 gives -1; with 5 cameras, 3 gives 2 and 8 gives 4, the last.
    if (digit < 0)
        digit = 0;
    return (digit < cameras ? digit : cameras) - 1;
}

int32_t game_switch_viewed_slot(int32_t viewed, int32_t step, int may_look)
{
    const bool local = viewed >= 0 && viewed < MAX_RIDERS && g_riders[viewed] && g_rider_slot_kind[viewed] == SLOT_LOCAL;
    if (g_standings_count <= 0 || (local && !may_look))
        return viewed;
    int32_t row = 0;
    // A slot missing from the standings leaves row at the count, so either step direction ends on
    // the last row.
    while (row < g_standings_count && g_standings[row].slot != viewed)
        row++;
    row += step;
    row = row < 0 ? 0 : row > g_standings_count - 1 ? g_standings_count - 1 : row;
    return g_standings[row].slot;
}

int32_t game_tick_controls(int32_t view, int menu_open, int32_t viewed_kind)
{
    if (menu_open || view == VIEW_TITLE || viewed_kind < 0)
        return TICK_CONTROLS_NONE;
    if (viewed_kind == SLOT_LOCAL)
        return view == VIEW_EDITOR ? TICK_CONTROLS_NONE : TICK_CONTROLS_RIDER;
    return view == VIEW_CHASE || view == VIEW_TRACKSIDE ? TICK_CONTROLS_CAMERAS : TICK_CONTROLS_NONE;
}
