// Controls, shifting, setup values and option bits as the setters store
// them: clamps, the crash rules, edge-triggered shifting, and no NaN ever
// getting into the record.
#include "riders/tests/riders_fixture.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"

#include <cmath>
#include <limits>

// Drives the rider setters on a freshly created Rider and reads the result back from the record's
// fields, from the ODE body masses and from the option bytes. The fixture supplies the rider.
// Setters that take one float are listed in two tables of ClampCase, which check_clamps runs
// through a fixed series of inputs, while setters with several arguments or derived results have
// their own tests with worked numbers. Within a test the steps share one rider, so many
// expectations depend on what the step before left stored, and reordering them changes their
// meaning.
static constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
static constexpr float INF = std::numeric_limits<float>::infinity();

// GoogleTest builds a new fixture object for each test, so a test may change the rider's crash
// timer, gear or model without affecting the next one.
class RiderControls : public PhysicsTest {
  protected:
    Rider *r = nullptr;
    void SetUp() override
    {
        // The base set-up has to run first, because rider_create puts its bodies and joints into
        // the physics world.
        PhysicsTest::SetUp();
        r = rider_create(g_bike_models[0]->name, 0, "7", nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order: the rider's bodies and joints go while the base
        // fixture is still in place.
        rider_free(r);
        PhysicsTest::TearDown();
    }
};

// One row describes a setter that takes a single float: the function, the field it writes and the
// closed range it clamps to. The pointer to member lets one loop check setters of unrelated
// fields, and the name only labels failures.
struct ClampCase {
    const char *name;
    void (*set)(Rider *, float);
    float Rider::*field;
    float lo, hi;
    int dead_while_down;  // stored as 0 while crash_timer >= 1
};

// The four rows with a 1 at the end are the controls a crash forces to 0. check_clamps ignores
// that flag and so needs a rider who is not down.
static const ClampCase CONTROL_CASES[] = {
    {"steer", rider_set_steer, &Rider::steer, -1, 1, 0},
    {"throttle", rider_set_throttle, &Rider::throttle, 0, 1, 1},
    {"front_brake", rider_set_front_brake, &Rider::front_brake, 0, 1, 0},
    {"rear_brake", rider_set_rear_brake, &Rider::rear_brake, 0, 1, 0},
    {"clutch", rider_set_clutch, &Rider::clutch, 0, 1, 0},
    {"sit_dab", rider_set_sit_dab, &Rider::sit_dab, 0, 1, 1},
    {"back_up", rider_set_back_up, &Rider::back_up, 0, 1, 1},
    {"lean", rider_set_lean, &Rider::lean, -1, 1, 1},
};

// Several lower bounds are not 0: the two damping factors and the lock speeds start at 1,
// max_dab_speed at 7. For those a setter that fell back to 0 would leave the range.
static const ClampCase SETUP_CASES[] = {
    {"roll_damping", rider_set_roll_damping, &Rider::roll_damping, 0, 100, 0},
    {"leveling", rider_set_leveling, &Rider::leveling, 0, 100, 0},
    {"roll_limit_factor", rider_set_roll_limit_factor, &Rider::roll_limit_factor, 0, 64, 0},
    {"roll_limit_angle", rider_set_roll_limit_angle, &Rider::roll_limit_angle, 0, float(M_PI), 0},
    {"steering_damping", rider_set_steering_damping, &Rider::steering_damping, 0, 100, 0},
    {"steering_strength", rider_set_steering_strength, &Rider::steering_strength, 0, 100, 0},
    {"max_steering_force", rider_set_max_steering_force, &Rider::max_steering_force, 0, 1000, 0},
    {"direct_steering", rider_set_direct_steering, &Rider::direct_steering, 0, 1, 0},
    {"slow_damping_speed", rider_set_slow_damping_speed, &Rider::slow_damping_speed, 0, 100, 0},
    {"slow_damping_factor", rider_set_slow_damping_factor, &Rider::slow_damping_factor, 1, 10, 0},
    {"land_damping_falloff", rider_set_land_damping_falloff, &Rider::land_damping_falloff, 0, 0.5f, 0},
    {"land_damping_factor", rider_set_land_damping_factor, &Rider::land_damping_factor, 1, 3, 0},
    {"auto_clutch_rpms", rider_set_auto_clutch_rpms, &Rider::auto_clutch_rpms, 0, 5000, 0},
    {"front_brake_torque", rider_set_front_brake_torque, &Rider::front_brake_torque, 0, 500, 0},
    {"rear_brake_torque", rider_set_rear_brake_torque, &Rider::rear_brake_torque, 0, 500, 0},
    {"max_dab_speed", rider_set_max_dab_speed, &Rider::max_dab_speed, 7, 100, 0},
    {"full_lock_speed", rider_set_full_lock_speed, &Rider::full_lock_speed, 1, 100, 0},
    {"restricted_lock_speed", rider_set_restricted_lock_speed, &Rider::restricted_lock_speed, 1, 100, 0},
    {"restricted_lock_angle", rider_set_restricted_lock_angle, &Rider::restricted_lock_angle, 0, float(M_PI / 4), 0},
};

// In range, both ends, past both ends, infinities, and a NaN that must
// leave the value before it in place.
static void check_clamps(Rider *r, const ClampCase &c)
{
    // A point 30% into the range differs from both ends and from 0, so a NaN that wrongly reset
    // the field would show. Steer gives -1 + 0.3 * 2 = -0.4, max_dab_speed about 34.9.
    const float mid = c.lo + 0.3f * (c.hi - c.lo);
    // The order matters for the NaN rows, which expect the output of the row just before them:
    // first mid, later hi after the positive infinity. A row inserted in front of a NaN must carry
    // the same output.
    const struct {
        float in, out;
    } steps[] = {{mid, mid},       {c.lo, c.lo},    {c.hi, c.hi}, {c.lo - 0.01f, c.lo}, {c.hi + 0.01f, c.hi},
                 {-1e30f, c.lo},   {1e30f, c.hi},   {mid, mid},   {NaN, mid},           {INF, c.hi},
                 {NaN, c.hi},      {-INF, c.lo}};
    for (const auto &s : steps) {
        c.set(r, s.in);
        // Exact comparison is intended, since a clamp returns either the input or the bound
        // unchanged. A NaN that got stored would fail here as well, because NaN compares unequal
        // to everything.
        EXPECT_EQ(r->*c.field, s.out) << c.name << " given " << s.in;
    }
}

TEST_F(RiderControls, ControlSettersClamp)
{
    for (const ClampCase &c : CONTROL_CASES)
        check_clamps(r, c);
}

TEST_F(RiderControls, WhileDownOnlySteerBrakesAndClutchAreTaken)
{
    r->crash_timer = 5;
    for (const ClampCase &c : CONTROL_CASES) {
        // Starting from 0.5, which is neither 0 nor 0.8, tells the outcomes apart: a setter that
        // merely ignored the call would leave 0.5 behind, whereas the crash rule has to write 0.
        r->*c.field = 0.5f;
        c.set(r, 0.8f);
        EXPECT_EQ(r->*c.field, c.dead_while_down ? 0.0f : 0.8f) << c.name;
        c.set(r, NaN);  // the crash rule holds for a NaN too; the others keep their value
        EXPECT_EQ(r->*c.field, c.dead_while_down ? 0.0f : 0.8f) << c.name;
    }
    // With the timer back at 0 the same throttle call is stored again, so the rule depends on the
    // current timer and does not latch.
    r->crash_timer = 0;
    rider_set_throttle(r, 0.8f);
    EXPECT_EQ(r->throttle, 0.8f);
}

TEST_F(RiderControls, ShiftTakesEdgesOnly)
{
    // This changes the rider's own copy of the model, not the shared row in g_bike_models. Gears
    // count from 0, so without index 5 the top gear is 4.
    r->model.gear_ratios[5] = -1;  // a five-speed bike
    // Each row gives a request and the gear expected after it. A shift happens when the request
    // differs from the stored one, so going straight from 1 to -1 near the end shifts down from 4
    // to 3 with no 0 between, and the repeated -1 then does nothing.
    const struct {
        int32_t request, gear;
    } steps[] = {
        {-1, 0},              // from first, down keeps first
        {0, 0}, {1, 1}, {1, 1},  // held: one shift
        {0, 1}, {1, 2},          // through 0: shifts again
        {2, 2}, {-2, 2},         // out of range: nothing (and not stored)
        {0, 2}, {1, 3}, {0, 3}, {1, 4},
        {0, 4}, {1, 4},          // no sixth gear on this bike
        {-1, 3}, {-1, 3}, {0, 3}, {-1, 2},
    };
    int i = 0;
    for (const auto &s : steps) {
        rider_shift(r, s.request);
        EXPECT_EQ(r->gear, s.gear) << "step " << i;
        i++;
    }
    // The last accepted request stays stored after the shift, which is what makes a held key count
    // once.
    EXPECT_EQ(r->shift_request, -1);
}

TEST_F(RiderControls, NoShiftingWhileDown)
{
    rider_shift(r, 1);
    ASSERT_EQ(r->gear, 1);
    // 1 is the smallest timer value that counts as down.
    r->crash_timer = 1;
    rider_shift(r, 0);   // not even the 0 is stored
    EXPECT_EQ(r->shift_request, 1);
    // From the stored 1 this would be a fresh edge and would drop to gear 0 if the rider were up,
    // so only the crash timer holds the gear.
    rider_shift(r, -1);
    EXPECT_EQ(r->gear, 1);
}

TEST_F(RiderControls, GapsInTheGearboxAreSkippedDownwards)
{
    // A ratio of 0 counts as no gear, just like a negative one. With indexes 3 to 5 all unusable,
    // an upshift from 2 finds nothing to engage and the gear stays.
    r->model.gear_ratios[3] = 0;
    r->model.gear_ratios[4] = -1;
    r->model.gear_ratios[5] = -1;
    r->gear = 2;
    rider_shift(r, 1);
    EXPECT_EQ(r->gear, 2);
}

TEST_F(RiderControls, SetupSettersClamp)
{
    for (const ClampCase &c : SETUP_CASES)
        check_clamps(r, c);
    // The same timer would force throttle to 0, yet the 42 below must be stored as given.
    r->crash_timer = 100;  // setup values do not care about crashes
    rider_set_roll_damping(r, 42);
    EXPECT_EQ(r->roll_damping, 42);
}

TEST_F(RiderControls, SprocketAdjustments)
{
    r->model.front_sprocket = 12;
    r->model.rear_sprocket = 50;
    // Adjustments are clamped to -2..2 before they are added, and the tooth count is then rounded
    // down. So 12 - 2.5 becomes 10 rather than 9, 12 + 1.5 = 13.5 becomes 13, and 50 - 0.5 = 49.5
    // becomes 49.
    const struct {
        float front, rear, front_teeth, rear_teeth;
    } cases[] = {
        {0, 0, 12, 50}, {-2, 2, 10, 52}, {-2.5f, 2.5f, 10, 52}, {1.5f, -0.5f, 13, 49},
        {-INF, INF, 10, 52},
    };
    for (const auto &c : cases) {
        rider_set_sprocket_adjustments(r, c.front, c.rear);
        // The ratio is rear teeth over front teeth, so a smaller front sprocket raises it: 52 / 10
        // = 5.2 against 50 / 12 = 4.17 without adjustment.
        EXPECT_FLOAT_EQ(r->final_ratio, c.rear_teeth / c.front_teeth) << c.front << " " << c.rear;
    }
    // 4 - 2 would leave 2 teeth, which is raised to 3.
    r->model.front_sprocket = 4;  // never fewer than 3 teeth
    rider_set_sprocket_adjustments(r, -2, 0);
    EXPECT_FLOAT_EQ(r->final_ratio, 50.0f / 3);
    // A NaN in either argument leaves the whole ratio as it was. Had the valid 0 been applied to
    // the front alone, the ratio would be 50 / 4 = 12.5, not 50 / 3.
    rider_set_sprocket_adjustments(r, NaN, 0);
    EXPECT_FLOAT_EQ(r->final_ratio, 50.0f / 3);
    rider_set_sprocket_adjustments(r, 0, NaN);
    EXPECT_FLOAT_EQ(r->final_ratio, 50.0f / 3);
}

TEST_F(RiderControls, SuspensionSetup)
{
    // Round numbers replace the bike's own so that the results below can be worked out by hand.
    // The oil level range deliberately runs downwards, from 0.4 to 0.2.
    BikeModel &m = r->model;
    m.fork_compression = 8, m.fork_rebound = 6;
    m.fork_spring_rate[0] = 100, m.fork_spring_rate[1] = 300;
    m.fork_preload[0] = 0, m.fork_preload[1] = 0.1f;
    m.fork_oil_level[0] = 0.4f, m.fork_oil_level[1] = 0.2f;
    m.shock_compression = 20, m.shock_rebound = 30;
    m.shock_spring_rate[0] = 1000, m.shock_spring_rate[1] = 2000;
    m.shock_preload[0] = 0.05f, m.shock_preload[1] = 0.15f;

    // The key's 0..100 maps to the factor 2^(0.02 x - 1): 0 gives 0.5, 100 gives 2.
    rider_set_fork_setup(r, 3, 0.25f, 0.5f, 1, 0.25f);
    // Damping arguments multiply the model's value and are clamped to 0.5..2: the 3 becomes 2 and
    // gives 8 * 2 = 16, the 0.25 becomes 0.5 and gives 6 * 0.5 = 3.
    EXPECT_FLOAT_EQ(r->fork_compression, 16);
    EXPECT_FLOAT_EQ(r->fork_rebound, 3);
    // Spring rate, preload and oil level interpolate between the model's two entries: 100 + 0.5 *
    // 200 = 200 here, and 0.4 - 0.25 * 0.2 = 0.35 for the oil.
    EXPECT_FLOAT_EQ(r->fork_spring_rate, 200);
    EXPECT_FLOAT_EQ(r->fork_preload, 0.1f);
    EXPECT_FLOAT_EQ(r->fork_oil_level, 0.35f);
    rider_set_fork_setup(r, NaN, 1.5f, 2, NaN, -1);  // a NaN keeps that value, the rest still apply
    EXPECT_FLOAT_EQ(r->fork_compression, 16);
    // 1.5 lies within the factor's range, so 6 * 1.5 = 9. The factor applies to the model's 6, not
    // to the 3 stored by the call before.
    EXPECT_FLOAT_EQ(r->fork_rebound, 9);
    // Interpolation arguments are clamped to 0..1, so the 2 ends at the second entry and the oil
    // level's -1 at the first.
    EXPECT_FLOAT_EQ(r->fork_spring_rate, 300);
    EXPECT_FLOAT_EQ(r->fork_preload, 0.1f);
    EXPECT_FLOAT_EQ(r->fork_oil_level, 0.4f);

    rider_set_shock_setup(r, 1, 0.1f, 0.25f, INF);
    EXPECT_FLOAT_EQ(r->shock_compression, 20);
    // The shock follows the same rules: 0.1 is raised to 0.5 for 30 * 0.5 = 15, the spring gives
    // 1000 + 0.25 * 1000 = 1250, and infinity ends at the upper preload.
    EXPECT_FLOAT_EQ(r->shock_rebound, 15);
    EXPECT_FLOAT_EQ(r->shock_spring_rate, 1250);
    EXPECT_FLOAT_EQ(r->shock_preload, 0.15f);
    rider_set_shock_setup(r, NaN, NaN, NaN, NaN);
    EXPECT_FLOAT_EQ(r->shock_compression, 20);
    EXPECT_FLOAT_EQ(r->shock_spring_rate, 1250);
}

TEST_F(RiderControls, RiderSpringsAndDamping)
{
    rider_set_rider_springs(r, 0.25f, 7);
    EXPECT_EQ(r->rider_yspring, 0.25f);
    // These values are clamped to 0..1, each on its own, so the 7 becomes 1 while the 0.25 beside
    // it is stored unchanged.
    EXPECT_EQ(r->rider_zspring, 1);
    rider_set_rider_damping(r, -3, 0.75f);
    EXPECT_EQ(r->rider_ydamping, 0);
    EXPECT_EQ(r->rider_zdamping, 0.75f);
    rider_set_rider_springs(r, NaN, NaN);
    rider_set_rider_damping(r, NaN, 0.5f);
    EXPECT_EQ(r->rider_yspring, 0.25f);
    EXPECT_EQ(r->rider_zspring, 1);
    // Only the NaN argument is skipped; the 0.5 passed in the same call still replaces the 0.75.
    EXPECT_EQ(r->rider_ydamping, 0);
    EXPECT_EQ(r->rider_zdamping, 0.5f);
}

// Reads the mass back from ODE, so the tests see what the simulation uses and not a copy in the
// record.
static double body_mass(dBodyID b)
{
    dMass m;
    dBodyGetMass(b, &m);
    return m.mass;
}

TEST_F(RiderControls, MassDistributionMovesMassAndKeepsTheSum)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], rider = r->bodies[RIDER_BODY_RIDER];
    // Taken before the first change, so each later split is measured against the masses the rider
    // was created with.
    const double sum = body_mass(frame) + body_mass(rider);
    const float total = r->total_mass;
    // The share is the part of rider_mass carried by the rider body, clamped to 0.33..0.5; the
    // frame body takes the rest. With a rider_mass of 6, a share of 0.4 puts 2.4 on the rider body
    // and adds 3.6 to the frame.
    const struct {
        float share, expected;
    } cases[] = {{0.5f, 0.5f}, {0.4f, 0.4f}, {0.9f, 0.5f}, {0.1f, 0.33f}, {NaN, 0.33f}, {-INF, 0.33f}};
    for (const auto &c : cases) {
        rider_set_mass_distribution(r, c.share);
        EXPECT_NEAR(body_mass(rider), c.expected * m.rider_mass, 1e-4) << c.share;
        EXPECT_NEAR(body_mass(frame), m.frame_mass + (1 - c.expected) * m.rider_mass, 1e-4) << c.share;
        EXPECT_NEAR(body_mass(frame) + body_mass(rider), sum, 1e-4);
        // Moving mass between the two bodies must not alter the stored total, so it is compared
        // exactly.
        EXPECT_EQ(r->total_mass, total);
    }
    EXPECT_EQ(g_physics_guard_hits, 0);
}

TEST_F(RiderControls, NewRiderSetup)
{
    const BikeModel &m = r->model;
    // Springs and preloads start midway between the model's two entries, but the oil level starts
    // at the first entry. Damping starts at the model's own value, which is a factor of 1.
    const struct {
        const char *name;
        float value, expected;
    } cases[] = {
        {"roll_damping", r->roll_damping, 60},
        {"leveling", r->leveling, 20},
        {"roll_limit_factor", r->roll_limit_factor, 10},
        {"roll_limit_angle", r->roll_limit_angle, float(M_PI / 4)},
        {"steering_damping", r->steering_damping, 45},
        {"steering_strength", r->steering_strength, 75},
        {"max_steering_force", r->max_steering_force, 400},
        {"direct_steering", r->direct_steering, 1},
        {"slow_damping_speed", r->slow_damping_speed, 0},
        {"slow_damping_factor", r->slow_damping_factor, 1},
        {"land_damping_falloff", r->land_damping_falloff, 0.25f},
        {"land_damping_factor", r->land_damping_factor, 2},
        {"auto_clutch_rpms", r->auto_clutch_rpms, 5000},
        {"front_brake_torque", r->front_brake_torque, 250},
        {"rear_brake_torque", r->rear_brake_torque, 250},
        {"max_dab_speed", r->max_dab_speed, 30},
        {"full_lock_speed", r->full_lock_speed, 10},
        {"restricted_lock_speed", r->restricted_lock_speed, 50},
        {"restricted_lock_angle", r->restricted_lock_angle, 0.0872665f},
        {"fork_compression", r->fork_compression, m.fork_compression},
        {"fork_rebound", r->fork_rebound, m.fork_rebound},
        {"fork_spring_rate", r->fork_spring_rate, 0.5f * (m.fork_spring_rate[0] + m.fork_spring_rate[1])},
        {"fork_preload", r->fork_preload, 0.5f * (m.fork_preload[0] + m.fork_preload[1])},
        {"fork_oil_level", r->fork_oil_level, m.fork_oil_level[0]},
        {"shock_compression", r->shock_compression, m.shock_compression},
        {"shock_rebound", r->shock_rebound, m.shock_rebound},
        {"shock_spring_rate", r->shock_spring_rate, 0.5f * (m.shock_spring_rate[0] + m.shock_spring_rate[1])},
        {"shock_preload", r->shock_preload, 0.5f * (m.shock_preload[0] + m.shock_preload[1])},
        {"rider_yspring", r->rider_yspring, 0.5f},
        {"rider_ydamping", r->rider_ydamping, 0.5f},
        {"rider_zspring", r->rider_zspring, 0.5f},
        {"rider_zdamping", r->rider_zdamping, 0.5f},
        {"final_ratio", r->final_ratio, std::floor(m.rear_sprocket) / std::floor(m.front_sprocket)},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(c.value, c.expected) << c.name;
    EXPECT_EQ(r->options, 0x8d);
    EXPECT_EQ(r->options2 & RIDER_OPT2_ARCADE, 0);
    // A new rider body carries a third of rider_mass, slightly above the 0.33 that
    // rider_set_mass_distribution clamps to.
    EXPECT_NEAR(body_mass(r->bodies[RIDER_BODY_RIDER]), m.rider_mass / 3, 1e-4);
}

TEST_F(RiderControls, OptionBitsLeaveTheOthersAlone)
{
    const struct {
        void (*set)(Rider *, int32_t);
        uint8_t mask;
    } flags[] = {
        {rider_set_front_brake_antilock, RIDER_OPT_FRONT_ANTILOCK},
        {rider_set_rear_brake_antilock, RIDER_OPT_REAR_ANTILOCK},
        {rider_set_auto_shift, RIDER_OPT_AUTO_SHIFT},
        {rider_set_auto_dab, RIDER_OPT_AUTO_DAB},
        {rider_set_auto_align, RIDER_OPT_AUTO_ALIGN},
    };
    for (const auto &f : flags) {
        // Some of these bits are already set in a new rider and others may not be, so the
        // expectations are built from the byte as found.
        const uint8_t before = r->options;
        f.set(r, 3);  // bit 0 counts
        EXPECT_EQ(r->options, before | f.mask);
        // 2 has bit 0 clear and therefore switches the option off although it is not zero.
        f.set(r, 2);
        EXPECT_EQ(r->options, before & ~f.mask);
        // Putting the bit back leaves 0x8d for the next flag, and the wheelie table further down
        // relies on those other bits being unchanged.
        f.set(r, before & f.mask ? 1 : 0);
        EXPECT_EQ(r->options, before);
    }
    // The low two bits of the value land in bits 1 and 2 of the options, over a remainder of 0x89:
    // 1 gives 0x89 + 2 = 0x8b, 2 gives 0x89 + 4 = 0x8d. A 7 keeps only its low two bits and acts
    // as 3.
    const struct {
        int32_t value;
        uint8_t options;
    } wheelies[] = {{0, 0x89}, {3, 0x8f}, {2, 0x8d}, {1, 0x8b}, {7, 0x8f}};  // "No", "Yes", "Front Only"
    for (const auto &w : wheelies) {
        rider_set_stop_wheelies(r, w.value);
        EXPECT_EQ(r->options, w.options) << w.value;
    }
    // The upper bits are set beforehand so that a setter overwriting the whole byte would show;
    // only bit 0 may change.
    r->options2 = 0xf0;
    rider_set_arcade(r, 1);
    EXPECT_EQ(r->options2, 0xf1);
    rider_set_arcade(r, 0);
    EXPECT_EQ(r->options2, 0xf0);
}
