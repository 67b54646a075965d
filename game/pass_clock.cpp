// How much game time one pass of the main loop advances.
#include "game/game.h"

namespace {
constexpr double MAX_PASS_SECONDS = 0.125;  // 16 ticks at most after a stall
constexpr int32_t WARP_TICKS_PER_PASS = 100;
}  // namespace

double game_pass_elapsed(double elapsed, int online, float lock_fps, int warp, int64_t server_tick, int32_t tick,
                         int32_t start_tick)
{
    if (!online && lock_fps > 0)
        elapsed = 1.0 / lock_fps;
    else if (!online && warp)
        elapsed = WARP_TICKS_PER_PASS * TICK_DT;
    else if (elapsed > MAX_PASS_SECONDS)
        elapsed = MAX_PASS_SECONDS;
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
