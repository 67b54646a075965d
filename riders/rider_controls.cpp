// The nine control inputs, gear shifting and the option bits of a rider.
//
// Controls come from key and axis bindings, robots and demos; a value that
// is not a number (a broken joystick axis, a damaged file) changes nothing,
// so it can never reach the physics. Infinities clamp to the ends like any
// other large value.
#include "riders/riders_local.h"
#include "riders/rider_controls.h"

#include <cmath>

void rider_store_clamped(float *field, float value, float lo, float hi)
{
    if (std::isnan(value))
        return;
    *field = value < lo ? lo : value > hi ? hi : value;
}

// Throttle, sit/dab, back-up and lean are dead while the rider is down.
static void store_unless_down(const Rider *r, float *field, float value, float lo, float hi)
{
    if (r->crash_timer >= 1)
        *field = 0;
    else
        rider_store_clamped(field, value, lo, hi);
}

void rider_set_steer(Rider *r, float v) { rider_store_clamped(&r->steer, v, -1, 1); }
void rider_set_throttle(Rider *r, float v) { store_unless_down(r, &r->throttle, v, 0, 1); }
void rider_set_front_brake(Rider *r, float v) { rider_store_clamped(&r->front_brake, v, 0, 1); }
void rider_set_rear_brake(Rider *r, float v) { rider_store_clamped(&r->rear_brake, v, 0, 1); }
void rider_set_clutch(Rider *r, float v) { rider_store_clamped(&r->clutch, v, 0, 1); }
void rider_set_sit_dab(Rider *r, float v) { store_unless_down(r, &r->sit_dab, v, 0, 1); }
void rider_set_back_up(Rider *r, float v) { store_unless_down(r, &r->back_up, v, 0, 1); }
void rider_set_lean(Rider *r, float v) { store_unless_down(r, &r->lean, v, -1, 1); }

// The highest gear at or below g that the bike has (gear 0 always counts).
int32_t rider_usable_gear(const Rider *r, int32_t g)
{
    g = g < 0 ? 0 : g > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : g;
    while (g > 0 && !(r->model.gear_ratios[g] > 0))
        g--;
    return g;
}

// Edge-triggered: a held request shifts once and must pass through 0 (which
// is stored) before the next shift.
void rider_shift(Rider *r, int32_t request)
{
    if (r->crash_timer > 0 || request == r->shift_request || request < -1 || request > 1)
        return;
    r->shift_request = request;
    r->gear = rider_usable_gear(r, r->gear + request);
}

// ---------------------------------------------------------------- option bits

static void store_bits(uint8_t *byte, uint8_t mask, int32_t bits) { *byte = uint8_t((*byte & ~mask) | (bits & mask)); }

void rider_set_stop_wheelies(Rider *r, int32_t v) { store_bits(&r->options, RIDER_OPT_STOP_WHEELIES, v << 1); }
void rider_set_front_brake_antilock(Rider *r, int32_t v)
{
    store_bits(&r->options, RIDER_OPT_FRONT_ANTILOCK, (v & 1) << 3);
}
void rider_set_rear_brake_antilock(Rider *r, int32_t v)
{
    store_bits(&r->options, RIDER_OPT_REAR_ANTILOCK, (v & 1) << 4);
}
void rider_set_auto_shift(Rider *r, int32_t v) { store_bits(&r->options, RIDER_OPT_AUTO_SHIFT, (v & 1) << 5); }
void rider_set_auto_dab(Rider *r, int32_t v) { store_bits(&r->options, RIDER_OPT_AUTO_DAB, (v & 1) << 6); }
void rider_set_auto_align(Rider *r, int32_t v) { store_bits(&r->options, RIDER_OPT_AUTO_ALIGN, (v & 1) << 7); }
void rider_set_arcade(Rider *r, int32_t v) { store_bits(&r->options2, RIDER_OPT2_ARCADE, v & 1); }
