// The bike table: every row usable by the physics, the rows whose values
// are fixed, the curve shapes, and the two lookups.
#include "riders/bike_models.h"
#include "riders/shapes.h"

#include "riders/tests/riders_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>

// Checks the table of bike records against the needs of the code that reads it, then checks the
// functions that find, choose and display those records. Some tests walk every row for general
// rules such as finite values, ordered gears and curve shape, while others compare chosen rows
// with exact literals. Rows are addressed by their position, so inserting or reordering one moves
// the index limits and literal row numbers used below. The tests only read the table and share no
// fixture; the lookup test also watches the message log to see whether a fallback was reported.
static int row_index(const BikeModel *m)
{
    for (int i = 0; i < BIKE_MODEL_COUNT; i++)
        if (g_bike_models[i] == m)
            return i;
    return -1;
}

// Compares the raw bytes of both whole arrays, so one differing bit in either curve makes the
// engines count as different.
static bool same_curves(const BikeModel *a, const BikeModel *b)
{
    return memcmp(a->torque_open, b->torque_open, sizeof a->torque_open) == 0 &&
           memcmp(a->torque_closed, b->torque_closed, sizeof a->torque_closed) == 0;
}

// Every value the tick code divides by, raises to a power or builds a mass
// from must be finite and positive; the gearbox must make sense.
TEST(BikeModels, EveryRowIsUsable)
{
    // The table carries a null entry after its last row, so it can also be walked without knowing
    // the count.
    ASSERT_EQ(g_bike_models[BIKE_MODEL_COUNT], nullptr);
    std::set<std::string> names;
    const std::set<std::string> classes = {"450f", "250f", "250", "125", "50"};
    for (int i = 0; i < BIKE_MODEL_COUNT; i++) {
        const BikeModel *m = g_bike_models[i];
        ASSERT_NE(m, nullptr) << i;
        SCOPED_TRACE(m->name);
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate name shows up.
        EXPECT_TRUE(names.insert(m->name).second);
        EXPECT_TRUE(classes.count(m->bike_class));
        // All floats of the record (front_axle to rider_mass) are finite.
        size_t first = offsetof(BikeModel, front_axle), end = offsetof(BikeModel, rider_mass) + sizeof(float);
        // Steps through the record one float at a time, so everything between front_axle and
        // rider_mass must be a float without padding. A pointer or integer member put in that
        // range would be read here as a float. The copy through memcpy avoids reading the record
        // through a mistyped pointer.
        for (size_t at = first; at < end; at += sizeof(float)) {
            float f;
            memcpy(&f, (const char *)m + at, sizeof f);
            ASSERT_TRUE(std::isfinite(f)) << "field at offset " << at;
        }
        const float positive[] = {m->front_rim_radius, m->front_tyre_radius, m->front_tyre_mass, m->front_hub_radius,
                                  m->front_hub_mass,   m->rear_rim_radius,   m->rear_tyre_radius, m->rear_tyre_mass,
                                  m->rear_hub_radius,  m->rear_hub_mass,     m->frame_mass,       m->fork_mass,
                                  m->swingarm_arm_mass, m->rider_mass,       m->fork_travel,      m->swingarm_travel,
                                  m->fork_oil_level[0], m->fork_oil_level[1], m->fork_length,    m->fork_leg_spacing,
                                  m->engine_inertia,   m->primary_ratio,     m->front_sprocket,   m->rear_sprocket,
                                  m->clutch_stiffness, m->clutch_damping,    m->fork_spring_rate[0],
                                  m->shock_spring_rate[0], m->shock_ratio[0], m->shock_ratio[1]};
        // Infinities and NaN were ruled out above, so this only has to reject zero and negative
        // values.
        for (float v : positive)
            EXPECT_GT(v, 0);
        for (int k = 0; k < 3; k++)
            EXPECT_GT(m->frame_box[k], 0);
        // Entries 0 and 1 are the soft and stiff ends of the setting range; equal ends would leave
        // the setting without effect.
        EXPECT_LT(m->fork_spring_rate[0], m->fork_spring_rate[1]);
        EXPECT_LT(m->shock_spring_rate[0], m->shock_spring_rate[1]);
        // First gear present; present gears strictly falling; missing ones only at the top.
        EXPECT_GT(m->gear_ratios[0], 0);
        // A missing gear is stored as a value that is not positive, -1 in the rows below. Only
        // present gears are compared with the one beneath, so a trailing -1 is skipped, but a gap
        // fails: with third missing and fourth present, the check at g = 3 finds no positive ratio
        // at index 2.
        for (int g = 1; g < BIKE_GEARS; g++) {
            if (m->gear_ratios[g] > 0) {
                EXPECT_GT(m->gear_ratios[g - 1], 0) << "gear " << g + 1 << " after a missing one";
                EXPECT_LT(m->gear_ratios[g], m->gear_ratios[g - 1]) << "gear " << g + 1;
            }
        }
        EXPECT_LT(m->shift_down_rpm, m->shift_up_rpm);
        EXPECT_LE(m->shift_up_rpm, m->max_rpm);
        // Part files: every name set, the shapes the stock ones.
        const char *files[23];
        // The copy below starts at one member and runs across 23 adjacent pointers. A distance of
        // 22 pointers from first to last proves that span at compile time; adding or removing a
        // file member means changing both numbers.
        static_assert(offsetof(BikeModel, rider_plate_model_file) - offsetof(BikeModel, frame_model_file) ==
                      22 * sizeof(const char *));
        memcpy(files, &m->frame_model_file, sizeof files);
        // The null test comes first so that the first character is read only from a real string;
        // an empty name fails as well.
        for (const char *f : files)
            ASSERT_TRUE(f && f[0] == '@');
        EXPECT_STREQ(m->frame_shape_file, g_stock_shape_names[0]);
        EXPECT_STREQ(m->rider_shape_file, g_stock_shape_names[6]);
        // Row-dependent constants.
        EXPECT_EQ(m->fork_rebound, i <= 11 ? 32 : 30);
        EXPECT_EQ(m->shock_rebound, i <= 11 ? 650 : 600);
        EXPECT_EQ(m->rider_mass, i <= 16 ? 5.46875f : 4.6875f);
        bool fifty = strcmp(m->bike_class, "50") == 0;
        EXPECT_EQ(m->clutch_stiffness, fifty ? 1200 : 7500);
        EXPECT_EQ(m->clutch_damping, fifty ? 1 : 0.75f);
    }
}

// Full throttle rises to a peak and falls through zero at about max_rpm;
// closed throttle is a little positive at idle and brakes harder with speed.
TEST(BikeModels, TorqueCurvesHaveTheEngineShape)
{
    for (int i = 0; i < BIKE_MODEL_COUNT; i++) {
        const BikeModel *m = g_bike_models[i];
        SCOPED_TRACE(m->name);
        int peak = 0;
        // The strict comparison keeps the first of several equal maxima.
        for (int k = 1; k < BIKE_CURVE_POINTS; k++)
            if (m->torque_open[k] > m->torque_open[peak])
                peak = k;
        EXPECT_GT(m->torque_open[peak], 2 * m->torque_open[0]);
        int zero = -1;  // first entry at or below 0 after the peak
        // The search starts at the peak and stops at the first hit. In row 0 the peak is 31 at
        // index 14 and the curve reaches 0 at index 24.
        for (int k = peak; k < BIKE_CURVE_POINTS && zero < 0; k++)
            if (m->torque_open[k] <= 0)
                zero = k;
        ASSERT_GE(zero, 0);
        // Curve entries are 500 rpm apart, so row 0 with its 12000 rpm limit expects index 24; one
        // entry either way is allowed.
        EXPECT_NEAR(zero, m->max_rpm / 500, 1.0);
        for (int k = zero + 1; k < BIKE_CURVE_POINTS; k++)
            EXPECT_LT(m->torque_open[k], m->torque_open[k - 1]) << k;
        EXPECT_GT(m->torque_closed[0], 0);
        // Row 0 has -11 at index 25 and -23 at index 49, so braking grows towards the end.
        EXPECT_LT(m->torque_closed[BIKE_CURVE_POINTS - 1], m->torque_closed[BIKE_CURVE_POINTS / 2]);
        EXPECT_LT(m->torque_closed[BIKE_CURVE_POINTS / 2], 0);
    }
    // Shared engines: the four 50s, and the two 2006-7 yz250f rows; every
    // other pair differs.
    auto group = [](int i) { return i >= 41 ? 41 : (i == 40 ? 39 : i); };
    // Visits each pair once and tests both directions: the same group must have identical curves,
    // different groups must not. Rows 39 and 40 both map to 39 and must match; rows 40 and 41 map
    // to 39 and 41 and must differ.
    for (int a = 0; a < BIKE_MODEL_COUNT; a++)
        for (int b = a + 1; b < BIKE_MODEL_COUNT; b++)
            EXPECT_EQ(same_curves(g_bike_models[a], g_bike_models[b]), group(a) == group(b))
                << g_bike_models[a]->name << " / " << g_bike_models[b]->name;
}

TEST(BikeModels, RowZeroIsTheWrittenOutBike)
{
    const BikeModel *m = g_bike_models[0];
    EXPECT_STREQ(m->name, "crf450(2013)");
    const float open[BIKE_CURVE_POINTS] = {5,    5,    5,    5,    5,    8,    11,   14.1f, 22.2f, 22.5f,
                                           25.8f, 29.3f, 30.2f, 30.7f, 31,  30.9f, 30.1f, 29.3f, 27.2f, 25.6f,
                                           24.2f, 21.9f, 18.8f, 14.4f, 0,   -10,  -11,  -12,  -13,  -14,
                                           -15,  -16,  -17,  -18,  -19,  -20,  -21,  -22,  -23,  -24,
                                           -25,  -26,  -27,  -28,  -29,  -30,  -31,  -32,  -33,  -34};
    // The first four entries stand apart because the formula below does not produce them: at k = 0
    // it would give 1, not 2.
    const float idle[4] = {2, 2, 1, 0};
    // Integer division makes the pairs: k = 4 and k = 5 both give -1, k = 6 gives -2.
    for (int k = 0; k < BIKE_CURVE_POINTS; k++) {
        EXPECT_EQ(m->torque_open[k], open[k]) << k;
        float closed = k < 4 ? idle[k] : -float((k - 2) / 2);  // each negative integer twice
        EXPECT_EQ(m->torque_closed[k], closed) << k;
    }
    // Literal values at both ends of the formula's range, so a mistake in the formula itself
    // cannot go unnoticed.
    EXPECT_EQ(m->torque_closed[4], -1);
    EXPECT_EQ(m->torque_closed[49], -23);
    EXPECT_STREQ(m->frame_model_file, "@crf450v2013_frame.qm");
    EXPECT_STREQ(m->bike_texture_file, "@crf450v2013.png");
    EXPECT_STREQ(m->front_plate_model_file, "@crf450v2013_front_plate.qm");
    EXPECT_STREQ(m->rear_wheel_shape_file, "@rear_wheel.shp");
    EXPECT_EQ(m->pose_points[0][0], -1.456f);
    EXPECT_EQ(m->pose_points[8][1], -0.88f);
    EXPECT_EQ(m->rear_axle[2], 6);
}

// The rows whose differing fields are fixed, field by field.
TEST(BikeModels, FixedRowsMatch)
{
    // Comparison is exact, so a table value must round to the same float as the literal here. A
    // gear of -1 means the bike lacks it; of these rows only rs50cr has a sixth.
    static const struct {
        int row;
        const char *name, *bike_class;
        float frame, fork, fork_lo, fork_hi, arm, shock_lo, shock_hi, primary, front, rear;
        float gears[6];
        float inertia, clutch_k, clutch_c, down, up, max, rider;
    } rows[] = {
        {0, "crf450(2013)", "450f", 4.735f, 0.703125f, 376.303f, 913.878f, 0.5025f, 2486.29f, 5174.16f, 2.73913f, 13,
         48, {1.8f, 1.47059f, 1.23529f, 1.05f, 0.909091f, -1}, 0.0088501f, 7500, 0.75f, 6000, 10500, 12000, 5.46875f},
        {12, "250sx(2012)", "250", 4.36562f, 0.75375f, 322.545f, 860.12f, 0.589375f, 2083.1f, 4770.98f, 2.76923f, 13,
         48, {2, 1.6f, 1.33333f, 1.14286f, 0.954545f, -1}, 0.00683594f, 7500, 0.75f, 6000, 9000, 10500, 5.46875f},
        {18, "kx250f(2013)", "250f", 4.24f, 0.703125f, 335.984f, 873.56f, 0.504375f, 2217.5f, 4905.37f, 3.35f, 13, 50,
         {2.14286f, 1.75f, 1.44444f, 1.23529f, 1.04545f, -1}, 0.00488281f, 7500, 0.75f, 8000, 12500, 13250, 4.6875f},
        {31, "cr125", "125", 3.65375f, 0.739688f, 322.545f, 860.12f, 0.541875f, 1814.32f, 4502.19f, 3.15f, 13, 52,
         {2.35714f, 1.86667f, 1.57895f, 1.29412f, 1.13333f, -1}, 0.00488281f, 7500, 0.75f, 9400, 12000, 12750,
         4.6875f},
        {41, "rs50cr", "50", 3.34125f, 0.739688f, 309.106f, 846.681f, 0.541875f, 1814.32f, 4502.19f, 3.71429f, 12, 55,
         {3.09091f, 2, 1.5f, 1.2f, 1.04545f, 0.956522f}, 0.00119358f, 1200, 1, 9400, 12000, 12750, 4.6875f},
    };
    for (const auto &w : rows) {
        const BikeModel *m = g_bike_models[w.row];
        SCOPED_TRACE(w.name);
        // The name is checked first, so a shifted table shows up as a wrong name and not just as a
        // run of wrong numbers.
        EXPECT_STREQ(m->name, w.name);
        EXPECT_STREQ(m->bike_class, w.bike_class);
        EXPECT_EQ(m->frame_mass, w.frame);
        EXPECT_EQ(m->fork_mass, w.fork);
        EXPECT_EQ(m->fork_spring_rate[0], w.fork_lo);
        EXPECT_EQ(m->fork_spring_rate[1], w.fork_hi);
        EXPECT_EQ(m->swingarm_arm_mass, w.arm);
        EXPECT_EQ(m->shock_spring_rate[0], w.shock_lo);
        EXPECT_EQ(m->shock_spring_rate[1], w.shock_hi);
        EXPECT_EQ(m->primary_ratio, w.primary);
        EXPECT_EQ(m->front_sprocket, w.front);
        EXPECT_EQ(m->rear_sprocket, w.rear);
        for (int g = 0; g < 6; g++)
            EXPECT_EQ(m->gear_ratios[g], w.gears[g]) << g;
        EXPECT_EQ(m->engine_inertia, w.inertia);
        EXPECT_EQ(m->clutch_stiffness, w.clutch_k);
        EXPECT_EQ(m->clutch_damping, w.clutch_c);
        EXPECT_EQ(m->shift_down_rpm, w.down);
        EXPECT_EQ(m->shift_up_rpm, w.up);
        EXPECT_EQ(m->max_rpm, w.max);
        EXPECT_EQ(m->rider_mass, w.rider);
    }
    // Rows may share part files: row 40 has its own texture on the yz250f frame, and row 41 uses
    // the cr125 swingarm.
    EXPECT_STREQ(g_bike_models[40]->bike_texture_file, "@yz250f_se.png");
    EXPECT_STREQ(g_bike_models[40]->frame_model_file, "@yz250f_frame.qm");
    EXPECT_STREQ(g_bike_models[41]->swingarm_model_file, "@cr125_swingarm.qm");
}

TEST(BikeModels, LookupsByName)
{
    // A null in found means the exact lookup must fail; chosen is then the substitute, and message
    // says that the substitution must be logged.
    static const struct {
        const char *asked, *found, *chosen;
        bool message;
    } cases[] = {
        {"kx125", "kx125", "kx125", false},
        {"yz250f_se(2006)", "yz250f_se(2006)", "yz250f_se(2006)", false},
        {"xr125", nullptr, "cr125", true},
        {"CRF450(2013)", nullptr, "kx250f(2013)", true},  // case matters
        {"crf250", nullptr, "kx250f(2013)", true},         // "crf250(2013)" holds no "250f"
        {"", nullptr, "kx250f(2013)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        const BikeModel *found = bike_find_model(c.asked);
        // EXPECT_STREQ accepts null pointers and treats two nulls as equal, so failed lookups need
        // no separate branch.
        EXPECT_STREQ(found ? found->name : nullptr, c.found);
        // Taken after the exact lookup and just before the choice, so any movement of the head
        // comes from bike_choose_model alone.
        int before = g_msg_head;
        const BikeModel *chosen = bike_choose_model(c.asked);
        EXPECT_STREQ(chosen->name, c.chosen);
        EXPECT_EQ(g_msg_head != before, c.message);
        // Without a new message the newest one would be left from earlier, so its text is compared
        // only when one is expected.
        if (c.message) {
            EXPECT_EQ(newest_message(), std::string("bike info for '") + c.asked + "' not found using '" + c.chosen +
                                            "' instead");
        }
    }
    // A null name is legal for both functions: the exact lookup finds nothing, and the choice
    // falls back to row 18, kx250f(2013).
    EXPECT_EQ(bike_find_model(nullptr), nullptr);
    EXPECT_EQ(row_index(bike_choose_model(nullptr)), 18);
}

TEST(BikeModels, DisplayValuesClampTheirSetting)
{
    const BikeModel *m = g_bike_models[0];
    EXPECT_NEAR(bike_display_fork_oil_level(m, 0), 127.0f, 0.01f);
    EXPECT_NEAR(bike_display_fork_oil_level(m, 1), 76.2f, 0.01f);
    // Settings outside 0 to 1 must give the same result as the nearer end.
    EXPECT_EQ(bike_display_fork_oil_level(m, 1.5f), bike_display_fork_oil_level(m, 1));
    EXPECT_EQ(bike_display_fork_oil_level(m, -1), bike_display_fork_oil_level(m, 0));
    // NaN counts as setting 0. A NaN result would fail too, since NaN never equals anything.
    EXPECT_EQ(bike_display_fork_preload(m, NAN), bike_display_fork_preload(m, 0));
    EXPECT_NEAR(bike_display_shock_spring_rate(m, 0), 2486.29f * 0.00148816f, 1e-4f);
    // Setting 0.5 must land midway between the two rates: 645.09 times the display factor is about
    // 0.48.
    EXPECT_NEAR(bike_display_fork_spring_rate(m, 0.5f), (376.303f + 913.878f) / 2 * 0.000744082f, 1e-4f);
    // 304.8 converts feet to millimetres, so full preload shows as about 8.38.
    EXPECT_NEAR(bike_display_shock_preload(m, 1), 0.0275f * 304.8f, 1e-3f);
    EXPECT_EQ(bike_get_front_sprocket(m), 13);
    EXPECT_EQ(bike_get_rear_sprocket(g_bike_models[41]), 55);
}
