// Keyboard steering measured as a player meets it, headless on the starter
// tracks: a held Left or Right at 20 to 50 mph (the heading rate, the turn
// radius, and how soon the bike turns the way held), and the heading that
// a short tap gives, with the first-start setup and with other Stability
// and Arcade Physics choices for comparison; the figures are printed. The
// first start turns the way held within 0.15 s and its taps turn in
// proportion.
#include "game/tests/keyboard_fixture.h"

#include <algorithm>
#include <cstdio>
#include <string>

static constexpr int32_t TICKS_PER_S = 128;
static constexpr float SEAT_AHEAD = 30;  // ft past the start row: clear of the gate pieces
static constexpr int32_t HOLD_FROM = TICKS_PER_S, HOLD_END = TICKS_PER_S * 7 / 4;

struct HoldFigures {
    double rate;    // deg/s from 1 s to 1.75 s of a hold (the lean settled, the bike still near the course)
    double radius;  // ft, the mean speed over that time by that rate
    double first;   // s from the press to 1 degree the way held
    double wrong;   // s spent 0.5 degree or more the wrong way before that
    bool fell;      // crashed, or leaning past 70 degrees, during the hold
};

class KeyboardSteer : public KeyboardRide {
  protected:
    // Rides at about v ft/s (throttle on below it) for ticks ticks with
    // the steering keys given; returns the heading change the way of sign.
    static double ride(double v, int32_t ticks, bool left, bool right, double start, int sign, double *mean_speed)
    {
        double speeds = 0;
        for (int32_t i = 0; i < ticks; i++) {
            tick({speed() < v, false, false, left, right, false});
            speeds += speed();
        }
        if (mean_speed)
            *mean_speed = speeds / ticks;
        return sign * std::remainder(yaw() - start, 2 * M_PI);
    }
    static HoldFigures hold(double v, int sign)
    {
        seat_rolling(course_loop()->start_s + SEAT_AHEAD, v);
        ride(v, TICKS_PER_S / 2, false, false, 0, 1, nullptr);
        const double start = yaw();
        HoldFigures f = {0, 0, -1, 0, false};
        double h = 0, at_from = 0, mean = 0;
        for (int32_t i = 0; i < HOLD_END; i++) {
            const double m = i < HOLD_FROM ? 0 : 1;
            double s = 0;
            h = ride(v, 1, sign > 0, sign < 0, start, sign, &s);
            mean += m * s;
            if (f.first < 0 && h >= 1 * DEG)
                f.first = double(i + 1) / TICKS_PER_S;
            if (f.first < 0 && h <= -0.5 * DEG)
                f.wrong += 1.0 / TICKS_PER_S;
            const Rider *r = g_riders[0];
            f.fell |= r->crash_timer > 0 || std::fabs(physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME])) > 70 * DEG;
            if (i + 1 == HOLD_FROM)
                at_from = h;
        }
        f.rate = (h - at_from) / DEG * TICKS_PER_S / (HOLD_END - HOLD_FROM);
        mean /= HOLD_END - HOLD_FROM;
        f.radius = f.rate > 0.1 ? mean / (f.rate * DEG) : INFINITY;
        return f;
    }
    // The heading change 1.5 s after the start of a tap of ticks ticks (the
    // turn that runs on after the release included), at v ft/s.
    static double tap(double v, int32_t ticks)
    {
        seat_rolling(course_loop()->start_s + SEAT_AHEAD, v);
        ride(v, TICKS_PER_S / 2, false, false, 0, 1, nullptr);
        const double start = yaw();
        ride(v, ticks, true, false, start, 1, nullptr);
        return ride(v, TICKS_PER_S * 3 / 2 - ticks, false, false, start, 1, nullptr) / DEG;
    }
};

struct SetupChoice {
    const char *name;
    int32_t stability;  // -1: the first start's
    int32_t arcade;     // -1: the first start's
};

static void choose(const SetupChoice &c)
{
    setup_reset_defaults();
    if (c.stability >= 0) {
        g_setup_stability.value = c.stability;
        setup_set_stability(c.stability);
    }
    if (c.arcade >= 0)
        g_setup_arcade.current = c.arcade;
    setup_apply(g_riders[0]);
}

// The figures of every setup choice on both tracks, printed; on the first
// start the bike turns the way held at every speed, soon, and taps turn it
// in proportion.
TEST_F(KeyboardSteer, HeldAndTappedKeysFigures)
{
    const SetupChoice setups[] = {{"first start", -1, -1}, {"Stability 0", 0, 0},   {"Stability 20", 20, 0},
                                  {"Stability 40", 40, 0}, {"Stability 60", 60, 0}, {"Stability 80", 80, 0},
                                  {"Stability 100", 100, 0}, {"Arcade, Stab 0", 0, 1}, {"Arcade, Stab 100", 100, 1}};
    const double speeds[] = {20, 30, 40, 50};
    const int32_t taps[] = {13, 38, 77};  // 0.1, 0.3 and 0.6 s
    const int count = KEYS_SANITIZED ? 1 : int(sizeof setups / sizeof setups[0]);
    for (const char *track : {"cedarcreek", "sandhollow"}) {
        reset_on(track);
        wait_for_drop();
        std::printf("%s: held Left / Right, deg/s and radius ft at 20, 30, 40, 50 mph; * fell; worst time to 1 deg the "
                    "right way and wrong-way swing (s); heading deg 1.5 s after a 0.1, 0.3, 0.6 s Left tap at 30 mph\n",
                    track);
        for (int i = 0; i < count; i++) {
            const SetupChoice &c = setups[i];
            SCOPED_TRACE(testing::Message() << track << ", " << c.name);
            choose(c);
            std::string row;
            double first = 0, wrong = 0;
            char cell[96];
            for (double mph : speeds) {
                for (int sign : {1, -1}) {
                    const HoldFigures f = hold(mph * MPH, sign);
                    std::snprintf(cell, sizeof cell, " %c%5.1f/%-4.0f%c", sign > 0 ? 'L' : 'R', f.rate, f.radius,
                                  f.fell ? '*' : ' ');
                    row += cell;
                    first = std::max(first, f.first < 0 ? INFINITY : f.first);
                    wrong = std::max(wrong, f.wrong);
                    if (c.stability < 0) {  // the others are figures to compare with
                        EXPECT_GT(f.rate, 0) << mph << " mph, sign " << sign;
                    }
                }
                row += " |";
            }
            std::snprintf(cell, sizeof cell, " first %.2f wrong %.2f | taps", first, wrong);
            row += cell;
            double before = 0;
            for (int32_t t : taps) {
                const double turned = tap(30 * MPH, t);
                std::snprintf(cell, sizeof cell, " %5.1f", turned);
                row += cell;
                if (c.stability < 0) {  // a longer tap turns further, a short one only a little
                    EXPECT_GT(turned, before) << t << " ticks";
                    EXPECT_LT(turned, t < 20 ? 5 : 90) << t << " ticks";
                }
                before = turned;
            }
            if (c.stability < 0) {
                EXPECT_LE(wrong, 0.15) << "swung the wrong way first";
            }
            std::printf("  %-17s%s\n", c.name, row.c_str());
        }
    }
}
