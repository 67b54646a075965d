// The built-in bike table.
//
// Design note. Most of a row is the same for every bike: the rest-pose
// geometry, wheels, suspension travel, rider pose. One constant base row
// holds all of that; each bike adds a short record of what differs (masses,
// spring-rate ranges, gearing, engine), and its torque curves are made from
// two numbers. Everything is evaluated by the compiler into read-only data,
// so the program carries plain rows and does no work at start-up.
//
// The curves. The crf450(2013) row has its curves written out. Every other
// row reuses that shape: the rpm axis is stretched so that the full-throttle
// curve reaches zero at the row's max_rpm, the full-throttle torque is
// scaled to the row's peak (the shape peaks at 31), and the closed-throttle
// (engine braking) curve is scaled by a braking factor. Beyond max_rpm the
// full-throttle torque falls one scaled unit per 500 rpm from -9. Rows that
// share an engine share those numbers and so come out identical.
//
// Spring rates. The menus show fork rates in kgf/mm per leg and shock rates
// in kgf/mm; the ranges below sit on a grid of 0.01 (fork) and 0.2 (shock)
// kgf/mm steps from the softest bike, each range 0.4 kgf/mm wide, so the
// menu values come out round.
#include "riders/bike_models.h"

#include <array>

// ---------------------------------------------------------------- curves

static constexpr float ROW0_OPEN_HEAD[25] = {5,    5,    5,    5,    5,    8,    11,   14.1f, 22.2f, 22.5f, 25.8f, 29.3f, 30.2f,
                                             30.7f, 31,  30.9f, 30.1f, 29.3f, 27.2f, 25.6f, 24.2f, 21.9f, 18.8f, 14.4f, 0};
// Divisor that turns a row's peak into a scale for the whole curve. It has to equal the largest
// value in ROW0_OPEN_HEAD, which is entry 14 (7000 rpm); if the two part, the scaled rows no
// longer reach the peak given in their records.
static constexpr float ROW0_PEAK = 31;

// Entry i of the written-out curves: then -10, -11, ... -34.
static constexpr float row0_open(int i) { return i < 25 ? ROW0_OPEN_HEAD[i] : float(15 - i); }
// 2, 2, 1, 0, then each negative integer twice down to -23.
static constexpr float row0_closed(int i)
{
    constexpr float head[4] = {2, 2, 1, 0};
    // Integer division makes the pairs: entries 4 and 5 give 2 / 2 and 3 / 2, both 1, so -1 comes
    // twice, and entries 48 and 49 give 46 / 2 and 47 / 2, both 23.
    return i < 4 ? head[i] : -float((i - 2) / 2);
}

// Linear interpolation of f at the fractional entry x, 0 <= x <= last.
static constexpr float curve_at(float (*f)(int), float x, int last)
{
    int i = int(x);
    // This test comes before f(i + 1) is read, so x = last returns the last entry and nothing
    // beyond it is touched. The truncation above rounds down only because x is not negative.
    if (i >= last)
        return f(last);
    float t = x - float(i);
    return f(i) + (f(i + 1) - f(i)) * t;
}

// The numbers that fit the row 0 curves to another engine. open_torque reads max_rpm and peak,
// closed_torque reads max_rpm and brake, and make_row copies max_rpm into the finished row as
// well, so changing it moves both curves and the stored limit together.
struct Engine {
    float max_rpm;
    float peak;   // full-throttle torque at the top of the curve, ft-lbf
    float brake;  // scale of the closed-throttle curve
};

// Full-throttle torque at entry i, which stands for i x 500 rpm. With E_50 (12750 rpm, peak 3.2)
// the scale is 3.2 / 31 = 0.103. Entry 25, at 12500 rpm, reads the shape at 23.53 and gives 6.78 x
// 0.103 = 0.70; entry 26, at 13000 rpm, is past the limit and gives -0.103 x 9.5 = -0.98.
static constexpr float open_torque(const Engine &e, int i)
{
    float rpm = float(i) * 500;
    float scale = e.peak / ROW0_PEAK;
    // The comparison is strict, so exactly at max_rpm the shape is still read, at its zero in
    // entry 24. Just above, the torque drops at once to -9 units. With max_rpm 12000 and peak 31
    // the next entry gives -(9 + 1) = -10, the same as row0_open(25).
    if (rpm > e.max_rpm)
        return -scale * (9 + (rpm - e.max_rpm) / 500);
    // Multiplying by 12000 / max_rpm finds the matching rpm on the shape's own axis, and dividing
    // by 500 its entry. Since rpm is at most max_rpm here, the entry is at most 24 and only the
    // written-out head is read. The shape's peak can fall between two stored entries, so the
    // largest torque in a row may lie slightly under its peak.
    return scale * curve_at(row0_open, rpm * 12000 / e.max_rpm / 500, 24);
}

static constexpr float closed_torque(const Engine &e, int i)
{
    // The same stretch of the rpm axis as in open_torque, with the 500 rpm step cancelled out of
    // it.
    float x = float(i) * 12000 / e.max_rpm;
    // Only an engine with max_rpm below 12000 can run off the end of the shape. The line goes on
    // at its own slope, one unit for two entries. With 10250 rpm and a brake of 0.55, entry 49 has
    // x = 57.37, which gives 0.55 x (-23 - 4.18) = -14.95.
    if (x > 49)
        return e.brake * (-23 - (x - 49) / 2);
    return e.brake * curve_at(row0_closed, x, 49);
}

// ---------------------------------------------------------------- art names

static constexpr int NAME_SIZE = 40;

// The file names of one art set, held as characters inside the struct so that they can be put
// together at compile time. The longest, such as the side plates of crf450v2013, takes 28 bytes
// with its '@' and terminator, which leaves room in NAME_SIZE.
struct ArtNames {
    char frame[NAME_SIZE], fork_upper[NAME_SIZE], fork_lower[NAME_SIZE], swingarm[NAME_SIZE];
    char side_plates[NAME_SIZE], front_plate[NAME_SIZE], texture[NAME_SIZE];
};

// Writes '@', prefix, suffix and a terminator into out. It does not check the length, but
// ART_NAMES is a constant expression, so a name too long for its array stops the build instead of
// overwriting its neighbour.
static constexpr void join(char *out, const char *prefix, const char *suffix)
{
    int n = 0;
    out[n++] = '@';
    for (const char *p = prefix; *p; p++)
        out[n++] = *p;
    for (const char *p = suffix; *p; p++)
        out[n++] = *p;
    out[n] = 0;
}

static constexpr ArtNames art(const char *prefix)
{
    // The braces zero every byte. Without them the characters after each terminator would have no
    // value, and the result could not be used as a compile-time constant.
    ArtNames a{};
    join(a.frame, prefix, "_frame.qm");
    join(a.fork_upper, prefix, "_fork_upper.qm");
    join(a.fork_lower, prefix, "_fork_lower.qm");
    join(a.swingarm, prefix, "_swingarm.qm");
    join(a.side_plates, prefix, "_side_plates.qm");
    join(a.front_plate, prefix, "_front_plate.qm");
    join(a.texture, prefix, ".png");
    return a;
}

// Indexes into ART_NAMES, so the order here and the order of that table have to stay the same; a
// swap would compile and give bikes each other's models. Several rows may use one set: both kx450f
// rows use ART_KX450F, and the rs50 rows use those of the 125s.
enum Art {
    ART_CRF450V2013, ART_KX450F, ART_RMZ450, ART_YZ450F, ART_450SXFV2013, ART_350SXFV2013, ART_CRF450, ART_450SXF,
    ART_350SXF, ART_250SX, ART_CR250, ART_KX250, ART_RM250, ART_YZ250, ART_CRF250V2010, ART_KX250FV2013,
    ART_RMZ250V2010, ART_YZ250FV2010, ART_250SXFV2013, ART_CRF250, ART_KX250F, ART_RMZ250, ART_YZ250F, ART_250SXF,
    ART_CR125, ART_KX125, ART_RM125, ART_YZ125, ART_125SX, ART_COUNT
};

// The finished rows point into this table instead of holding copies of the names, so it has to
// live as long as they do, which static storage ensures. A missing entry at the end would become
// empty names without a build error, since ART_COUNT fixes the size.
static constexpr ArtNames ART_NAMES[ART_COUNT] = {
    art("crf450v2013"), art("kx450f"),      art("rmz450"),      art("yz450f"),      art("450sxfv2013"),
    art("350sxfv2013"), art("crf450"),      art("450sxf"),      art("350sxf"),      art("250sx"),
    art("cr250"),       art("kx250"),       art("rm250"),       art("yz250"),       art("crf250v2010"),
    art("kx250fv2013"), art("rmz250v2010"), art("yz250fv2010"), art("250sxfv2013"), art("crf250"),
    art("kx250f"),      art("rmz250"),      art("yz250f"),      art("250sxf"),      art("cr125"),
    art("kx125"),       art("rm125"),       art("yz125"),       art("125sx"),
};

// ---------------------------------------------------------------- the rows

static constexpr float POSE_POINTS[BIKE_POSE_POINTS][3] = {
    {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},   // elbows
    {-0.556f, 0.875f, 0.01f}, {0.556f, 0.875f, 0.01f},   // shoulders
    {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f}, // knees
    {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},   // hips
    {0, -0.88f, 0.01f},                                  // pelvis centre
};

// Gearboxes: gears 1 to 6, -1 for a missing gear.
struct Gears {
    // Wrapped in a struct because a bare array cannot be copied from a named constant into a
    // RowValues initialiser. The ratios fall from gear to gear in every set below.
    float r[BIKE_GEARS];
};
// Used by both crf450 rows. BASE repeats these numbers, but make_row overwrites the gears of every
// row, so a change has to be made here to have any effect.
static constexpr Gears G_HONDA_450 = {{1.8f, 1.47059f, 1.23529f, 1.05f, 0.909091f, -1}};
static constexpr Gears G_KAWA_450 = {{1.85714f, 1.5f, 1.27778f, 1.09091f, 0.913043f, -1}};
static constexpr Gears G_SUZUKI_450 = {{1.78571f, 1.4375f, 1.21739f, 1.04f, 0.875f, -1}};
static constexpr Gears G_YAMAHA_450 = {{1.85714f, 1.47368f, 1.21739f, 1.04348f, 0.904762f, -1}};
static constexpr Gears G_KTM_450 = {{1.8f, 1.5f, 1.27273f, 1.08696f, 0.95f, -1}};
static constexpr Gears G_KTM_350 = {{2.07692f, 1.73333f, 1.47059f, 1.25f, 1.07143f, -1}};
// Shared by 250sx(2012) and kx250(2006); a change made for one alters the other.
static constexpr Gears G_250SX = {{2, 1.6f, 1.33333f, 1.14286f, 0.954545f, -1}};
static constexpr Gears G_CR250 = {{1.92308f, 1.5f, 1.25f, 1.08f, 0.913043f, -1}};
static constexpr Gears G_RM250 = {{2, 1.58824f, 1.3125f, 1.11765f, 0.95f, -1}};
static constexpr Gears G_YZ250 = {{1.92857f, 1.53333f, 1.26667f, 1.09091f, 0.92f, -1}};
static constexpr Gears G_HONDA_250F = {{2.14286f, 1.75f, 1.47368f, 1.26087f, 1.08333f, -1}};
static constexpr Gears G_KAWA_250F = {{2.14286f, 1.75f, 1.44444f, 1.23529f, 1.04545f, -1}};
static constexpr Gears G_SUZUKI_250F = {{2.16667f, 1.76471f, 1.47368f, 1.25f, 1.07143f, -1}};
static constexpr Gears G_YAMAHA_250F = {{2.14286f, 1.75f, 1.44444f, 1.22727f, 1.04167f, -1}};
static constexpr Gears G_KTM_250F = {{2.15385f, 1.75f, 1.47059f, 1.26087f, 1.08f, -1}};
static constexpr Gears G_CR125 = {{2.35714f, 1.86667f, 1.57895f, 1.29412f, 1.13333f, -1}};
static constexpr Gears G_KX125 = {{2.28571f, 1.8125f, 1.5f, 1.27273f, 1.10526f, -1}};
static constexpr Gears G_RM125 = {{2.33333f, 1.86667f, 1.55f, 1.28571f, 1.1f, -1}};
static constexpr Gears G_YZ125 = {{2.3f, 1.84615f, 1.52941f, 1.3f, 1.125f, -1}};
// This set and G_50 are the only ones with a ratio for sixth gear, so they have no -1 at the end.
static constexpr Gears G_125SX = {{2.38462f, 1.875f, 1.58824f, 1.33333f, 1.15789f, 0.952381f}};
static constexpr Gears G_50 = {{3.09091f, 2, 1.5f, 1.2f, 1.04545f, 0.956522f}};

// The two ends of a setting's range. make_row copies lo to element 0 and hi to element 1, and the
// menu functions interpolate from the first to the second as the setting goes from 0 to 1.
struct Pair {
    float lo, hi;
};
// Spring-rate ranges on the menu grid (see the note at the top).
static constexpr Pair fork_springs(int step) { return {309.106f + 13.4394f * float(step), 846.681f + 13.4394f * float(step)}; }
// Step 0 runs from 1814.32 to 4502.19, which the menu factor 0.00148816 shows as 2.7 to 6.7. Each
// step adds 134.394, or 0.2 on the menu: step 5 gives 2486.29 to 5174.16, the range written out
// for crf450(2013).
static constexpr Pair shock_springs(int step) { return {1814.32f + 134.394f * float(step), 4502.19f + 134.394f * float(step)}; }

// What one row adds to the base row.
struct RowValues {
    // The initialisers of ROW_VALUES are positional, so fields must be added or moved in both
    // places together. The name is the key for lookups, and the class "50" also picks the clutch
    // values in make_row.
    const char *name, *bike_class;
    // One of the ART_ values. make_row uses it as an index into ART_NAMES.
    int art;
    const char *texture;  // null: the art's own
    float frame_mass, fork_mass;
    Pair fork_spring;
    float swingarm_arm_mass;
    Pair shock_spring;
    float primary_ratio, front_sprocket, rear_sprocket;
    Gears gears;
    float engine_inertia, shift_down_rpm, shift_up_rpm;
    Engine engine;  // max_rpm and the curve numbers
};

// The 50 cc engine, shared by its four rows; and the 2006-7 yz250f engine.
static constexpr Engine E_50 = {12750, 3.2f, 0.25f};
// The rows that use it get identical curves, because these three numbers are all that open_torque
// and closed_torque know about an engine.
static constexpr Engine E_YZ250F_2007 = {12500, 16.8f, 0.84f};

// The position of a row has meaning. make_row writes out the curves for row 0 only, gives rows 0
// to 11 their own rebound damping and rows 0 to 16 the heavier rider, and bike_choose_model falls
// back to the first row that contains its key. A row inserted in the middle shifts those limits,
// so they must be moved with it.
static constexpr RowValues ROW_VALUES[BIKE_MODEL_COUNT] = {
    // name, class, art, texture, frame, fork, fork springs, arm, shock springs, primary, teeth, gears,
    // inertia, shift down/up, {max rpm, peak torque, braking}
    {"crf450(2013)", "450f", ART_CRF450V2013, nullptr, 4.735f, 0.703125f, {376.303f, 913.878f}, 0.5025f,
     {2486.29f, 5174.16f}, 2.73913f, 13, 48, G_HONDA_450, 0.0088501f, 6000, 10500, {12000, 31, 1}},
    {"kx450f(2013)", "450f", ART_KX450F, nullptr, 4.80f, 0.71875f, fork_springs(5), 0.51f, shock_springs(5),
     2.63158f, 13, 50, G_KAWA_450, 0.0091553f, 6000, 10500, {11750, 32, 1.05f}},
    {"rmz450(2013)", "450f", ART_RMZ450, nullptr, 4.70f, 0.710938f, fork_springs(4), 0.505f, shock_springs(5),
     2.73333f, 13, 49, G_SUZUKI_450, 0.0087891f, 6000, 10500, {11800, 31.4f, 1}},
    {"yz450f(2013)", "450f", ART_YZ450F, nullptr, 4.86f, 0.726563f, fork_springs(5), 0.515f, shock_springs(5),
     2.63636f, 13, 49, G_YAMAHA_450, 0.0090332f, 6000, 10750, {12200, 32.4f, 1.1f}},
    {"450sxf(2013)", "450f", ART_450SXFV2013, nullptr, 4.52f, 0.695313f, fork_springs(4), 0.495f, shock_springs(4),
     2.45161f, 13, 48, G_KTM_450, 0.0083008f, 6250, 11000, {12500, 31.8f, 0.95f}},
    {"350sxf(2013)", "250f", ART_350SXFV2013, nullptr, 4.40f, 0.695313f, fork_springs(3), 0.495f, shock_springs(4),
     2.75f, 13, 50, G_KTM_350, 0.0061035f, 7500, 12500, {13500, 25.6f, 0.9f}},
    {"crf450(2011)", "450f", ART_CRF450, nullptr, 4.78f, 0.703125f, fork_springs(5), 0.508f, shock_springs(5),
     2.73913f, 13, 48, G_HONDA_450, 0.0089722f, 6000, 10500, {11900, 30.6f, 1}},
    {"kx450f(2011)", "450f", ART_KX450F, nullptr, 4.84f, 0.71875f, fork_springs(5), 0.5125f, shock_springs(5),
     2.63158f, 13, 50, G_KAWA_450, 0.0092163f, 6000, 10250, {11600, 31.6f, 1.05f}},
    {"rmz450(2011)", "450f", ART_RMZ450, nullptr, 4.74f, 0.710938f, fork_springs(4), 0.5075f, shock_springs(4),
     2.73333f, 13, 49, G_SUZUKI_450, 0.0088501f, 6000, 10250, {11700, 31.1f, 1}},
    {"yz450f(2011)", "450f", ART_YZ450F, nullptr, 4.90f, 0.726563f, fork_springs(5), 0.5175f, shock_springs(5),
     2.63636f, 13, 49, G_YAMAHA_450, 0.0090942f, 6000, 10500, {12000, 32.1f, 1.1f}},
    {"450sxf(2011)", "450f", ART_450SXF, nullptr, 4.58f, 0.695313f, fork_springs(4), 0.4975f, shock_springs(4),
     2.45161f, 13, 48, G_KTM_450, 0.0083618f, 6250, 10750, {12300, 31.3f, 0.95f}},
    {"350sxf(2011)", "450f", ART_350SXF, nullptr, 4.46f, 0.695313f, fork_springs(3), 0.4975f, shock_springs(4),
     2.75f, 13, 50, G_KTM_350, 0.0061646f, 7500, 12250, {13250, 25.2f, 0.9f}},
    {"250sx(2012)", "250", ART_250SX, nullptr, 4.36562f, 0.75375f, {322.545f, 860.12f}, 0.589375f,
     {2083.1f, 4770.98f}, 2.76923f, 13, 48, G_250SX, 0.00683594f, 6000, 9000, {10500, 30.4f, 0.6f}},
    {"cr250(2007)", "250", ART_CR250, nullptr, 4.42f, 0.75f, fork_springs(2), 0.585f, shock_springs(2), 2.84211f, 14,
     50, G_CR250, 0.007019f, 6000, 8750, {10250, 30.2f, 0.55f}},
    {"kx250(2006)", "250", ART_KX250, nullptr, 4.40f, 0.746094f, fork_springs(2), 0.58f, shock_springs(2), 2.85f, 14,
     51, G_250SX, 0.006958f, 6000, 9000, {10600, 30.5f, 0.6f}},
    {"rm250(2008)", "250", ART_RM250, nullptr, 4.38f, 0.742188f, fork_springs(2), 0.5825f, shock_springs(2), 2.8f, 14,
     50, G_RM250, 0.0068359f, 6000, 8750, {10400, 29.8f, 0.58f}},
    {"yz250(2012)", "250", ART_YZ250, nullptr, 4.34f, 0.75f, fork_springs(2), 0.5875f, shock_springs(2), 2.78261f, 14,
     49, G_YZ250, 0.0067749f, 6000, 9000, {10700, 30, 0.62f}},
    {"crf250(2013)", "250f", ART_CRF250V2010, nullptr, 4.20f, 0.695313f, fork_springs(2), 0.5f, shock_springs(3),
     3.30556f, 13, 49, G_HONDA_250F, 0.0047607f, 8000, 12500, {13400, 18.4f, 0.8f}},
    {"kx250f(2013)", "250f", ART_KX250FV2013, nullptr, 4.24f, 0.703125f, {335.984f, 873.56f}, 0.504375f,
     {2217.5f, 4905.37f}, 3.35f, 13, 50, G_KAWA_250F, 0.00488281f, 8000, 12500, {13250, 18.5f, 0.82f}},
    {"rmz250(2013)", "250f", ART_RMZ250V2010, nullptr, 4.26f, 0.703125f, fork_springs(2), 0.505f, shock_springs(3),
     3.35f, 13, 49, G_SUZUKI_250F, 0.0049438f, 8000, 12250, {13200, 18.2f, 0.8f}},
    {"yz250f(2013)", "250f", ART_YZ250FV2010, nullptr, 4.30f, 0.703125f, fork_springs(2), 0.5075f, shock_springs(3),
     3.35294f, 13, 48, G_YAMAHA_250F, 0.0049438f, 8000, 12500, {13300, 18.6f, 0.82f}},
    {"250sxf(2013)", "250f", ART_250SXFV2013, nullptr, 4.10f, 0.6875f, fork_springs(2), 0.495f, shock_springs(3),
     3.36f, 13, 50, G_KTM_250F, 0.0046997f, 8500, 13000, {14000, 18.9f, 0.78f}},
    {"crf250(2009)", "250f", ART_CRF250, nullptr, 4.22f, 0.695313f, fork_springs(2), 0.5f, shock_springs(3),
     3.30556f, 13, 48, G_HONDA_250F, 0.0048218f, 8000, 12250, {13150, 17.8f, 0.8f}},
    {"kx250f(2009)", "250f", ART_KX250F, nullptr, 4.28f, 0.703125f, fork_springs(2), 0.505f, shock_springs(3), 3.35f,
     13, 50, G_KAWA_250F, 0.0049438f, 8000, 12250, {13000, 17.9f, 0.82f}},
    {"rmz250(2009)", "250f", ART_RMZ250, nullptr, 4.27f, 0.703125f, fork_springs(2), 0.505f, shock_springs(3), 3.35f,
     13, 49, G_SUZUKI_250F, 0.0049438f, 8000, 12000, {12950, 17.7f, 0.8f}},
    {"yz250f(2009)", "250f", ART_YZ250F, nullptr, 4.32f, 0.703125f, fork_springs(2), 0.51f, shock_springs(3),
     3.35294f, 13, 48, G_YAMAHA_250F, 0.0050049f, 8000, 12000, {12900, 17.5f, 0.84f}},
    {"250sxf(2009)", "250f", ART_250SXF, nullptr, 4.12f, 0.6875f, fork_springs(2), 0.495f, shock_springs(3), 3.36f,
     13, 50, G_KTM_250F, 0.0047607f, 8500, 12750, {13600, 18.1f, 0.78f}},
    {"crf250(2008)", "250f", ART_CRF250, nullptr, 4.24f, 0.695313f, fork_springs(2), 0.5025f, shock_springs(3),
     3.30556f, 13, 48, G_HONDA_250F, 0.0048218f, 8000, 12000, {13050, 17.4f, 0.8f}},
    {"kx250f(2008)", "250f", ART_KX250F, nullptr, 4.30f, 0.703125f, fork_springs(2), 0.5075f, shock_springs(3),
     3.35f, 13, 50, G_KAWA_250F, 0.0049438f, 8000, 12000, {12850, 17.6f, 0.82f}},
    {"rmz250(2008)", "250f", ART_RMZ250, nullptr, 4.29f, 0.703125f, fork_springs(2), 0.5075f, shock_springs(3),
     3.35f, 13, 49, G_SUZUKI_250F, 0.0049438f, 8000, 12000, {12800, 17.3f, 0.8f}},
    {"yz250f(2008)", "250f", ART_YZ250F, nullptr, 4.34f, 0.703125f, fork_springs(2), 0.5125f, shock_springs(3),
     3.35294f, 13, 48, G_YAMAHA_250F, 0.0050049f, 8000, 11750, {12700, 17.2f, 0.84f}},
    {"cr125", "125", ART_CR125, nullptr, 3.65375f, 0.739688f, {322.545f, 860.12f}, 0.541875f, {1814.32f, 4502.19f},
     3.15f, 13, 52, G_CR125, 0.00488281f, 9400, 12000, {12750, 14.5f, 0.5f}},
    {"kx125", "125", ART_KX125, nullptr, 3.62f, 0.734375f, fork_springs(1), 0.5375f, shock_springs(0), 3.2f, 13, 50,
     G_KX125, 0.0047607f, 9500, 12000, {12800, 14.7f, 0.52f}},
    {"rm125", "125", ART_RM125, nullptr, 3.60f, 0.734375f, fork_springs(1), 0.535f, shock_springs(0), 3.18182f, 13,
     51, G_RM125, 0.0048218f, 9400, 11750, {12600, 14.3f, 0.5f}},
    {"yz125", "125", ART_YZ125, nullptr, 3.58f, 0.734375f, fork_springs(1), 0.54f, shock_springs(0), 3.19048f, 13, 50,
     G_YZ125, 0.0047607f, 9500, 12250, {13000, 14.9f, 0.54f}},
    {"125sx", "125", ART_125SX, nullptr, 3.50f, 0.726563f, fork_springs(1), 0.53f, shock_springs(0), 3.23f, 13, 50,
     G_125SX, 0.0046387f, 9600, 12500, {13250, 15.1f, 0.5f}},
    {"crf250(2007)", "250f", ART_CRF250, nullptr, 4.26f, 0.695313f, fork_springs(2), 0.505f, shock_springs(3),
     3.30556f, 13, 48, G_HONDA_250F, 0.0048828f, 8000, 11750, {12750, 17, 0.8f}},
    {"kx250f(2007)", "250f", ART_KX250F, nullptr, 4.32f, 0.703125f, fork_springs(2), 0.51f, shock_springs(3), 3.35f,
     13, 50, G_KAWA_250F, 0.0049438f, 8000, 11750, {12650, 17.1f, 0.82f}},
    {"rmz250(2007)", "250f", ART_RMZ250, nullptr, 4.31f, 0.703125f, fork_springs(2), 0.51f, shock_springs(3), 3.35f,
     13, 49, G_SUZUKI_250F, 0.0049438f, 8000, 11750, {12600, 16.9f, 0.8f}},
    {"yz250f(2007)", "250f", ART_YZ250F, nullptr, 4.36f, 0.703125f, fork_springs(2), 0.515f, shock_springs(3),
     3.35294f, 13, 48, G_YAMAHA_250F, 0.0050049f, 8000, 11500, E_YZ250F_2007},
    {"yz250f_se(2006)", "250f", ART_YZ250F, "@yz250f_se.png", 4.38f, 0.703125f, fork_springs(2), 0.515f,
     shock_springs(3), 3.35294f, 13, 48, G_YAMAHA_250F, 0.0050049f, 8000, 11500, E_YZ250F_2007},
    {"rs50cr", "50", ART_CR125, nullptr, 3.34125f, 0.739688f, {309.106f, 846.681f}, 0.541875f, {1814.32f, 4502.19f},
     3.71429f, 12, 55, G_50, 0.00119358f, 9400, 12000, E_50},
    {"rs50kx", "50", ART_KX125, nullptr, 3.32f, 0.734375f, fork_springs(0), 0.5375f, shock_springs(0), 3.71429f, 12,
     55, G_50, 0.00119358f, 9400, 12000, E_50},
    {"rs50rm", "50", ART_RM125, nullptr, 3.36f, 0.734375f, fork_springs(0), 0.535f, shock_springs(0), 3.71429f, 12,
     55, G_50, 0.00119358f, 9400, 12000, E_50},
    {"rs50yz", "50", ART_YZ125, nullptr, 3.33f, 0.734375f, fork_springs(0), 0.54f, shock_springs(0), 3.71429f, 12,
     55, G_50, 0.00119358f, 9400, 12000, E_50},
};

// The values every row shares (row 0's where a field differs between rows).
static constexpr BikeModel BASE = {
    .name = nullptr,
    .bike_class = nullptr,
    .front_axle = {0, 1.09f, 1.11f},
    .front_rim_radius = 0.833333f,
    .front_tyre_radius = 0.333333f,
    .front_tyre_mass = 0.40625f,
    .front_hub_radius = 0.5f,
    .front_hub_mass = 0.15625f,
    .rear_axle = {0, 1.04f, 6},
    .rear_rim_radius = 0.75f,
    .rear_tyre_radius = 0.333333f,
    .rear_tyre_mass = 0.46875f,
    .rear_hub_radius = 0.5f,
    .rear_hub_mass = 0.3125f,
    .frame_pos = {0, 1.98f, 3.6f},
    .frame_mass = 4.735f,
    .frame_box = {0.833333f, 1.66667f, 1.66667f},
    .steering_head = {0, 2.9f, 2.16f},
    .swingarm_pos = {0, 1.34f, 4.99f},
    .swingarm_pivot = {0, 1.58f, 4.17f},
    .fork_lower_pos = {0, 1.77f, 1.59f},
    .fork_leg_spacing = 0.833333f,
    .fork_length = 3,
    .fork_mass = 0.703125f,
    .fork_spring_rate = {376.303f, 913.878f},
    .fork_preload = {0, 0.0833333f},
    .fork_oil_level = {0.416667f, 0.25f},
    .fork_compression = 60,
    .fork_rebound = 32,
    .fork_travel = 1,
    .swingarm_arm_mass = 0.5025f,
    .shock_spring_rate = {2486.29f, 5174.16f},
    .shock_preload = {0, 0.0275f},
    .shock_compression = 800,
    .shock_rebound = 650,
    .swingarm_travel = 0.55f,
    .shock_ratio = {0.615385f, 0.615385f},
    .primary_ratio = 2.73913f,
    .front_sprocket = 13,
    .rear_sprocket = 48,
    .gear_ratios = {1.8f, 1.47059f, 1.23529f, 1.05f, 0.909091f, -1},
    .engine_inertia = 0.0088501f,
    .clutch_stiffness = 7500,
    .clutch_damping = 0.75f,
    .torque_closed = {},
    .torque_open = {},
    .shift_down_rpm = 6000,
    .shift_up_rpm = 10500,
    .max_rpm = 12000,
    .rider_slide_axis = {0, 0.0833333f, 0.0833333f},
    .rider_pos = {0, 4.5f, 4.12f},
    .rider_slide_range = {-0.666667f, 0.5f},
    .rider_mass = 5.46875f,
    .frame_model_file = nullptr,
    .frame_shape_file = "@generic_frame.shp",
    .bike_texture_file = nullptr,
    .fork_upper_model_file = nullptr,
    .fork_upper_shape_file = "@generic_fork_upper.shp",
    .fork_lower_model_file = nullptr,
    .fork_lower_shape_file = "@generic_fork_lower.shp",
    .swingarm_model_file = nullptr,
    .swingarm_shape_file = "@generic_swingarm.shp",
    .front_wheel_model_file = "@front_wheel.qm",
    .front_wheel_shape_file = "@front_wheel.shp",
    .rear_wheel_model_file = "@rear_wheel.qm",
    .rear_wheel_shape_file = "@rear_wheel.shp",
    .wheel_texture_file = "@wheels.png",
    .head_model_file = "@rider_head.qm",
    .head_texture_file = "@rider_head.png",
    .body_model_file = "@rider_body.qm",
    .body_fp_model_file = "@rider_body_fp.qm",
    .rider_shape_file = "@generic_rider.shp",
    .body_texture_file = "@rider_body.png",
    .side_plates_model_file = nullptr,
    .front_plate_model_file = nullptr,
    .rider_plate_model_file = "@rider_plate.qm",
    .head_point = {0, 0.808383f, -0.943369f},
    .shoulder_points = {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},
    .hip_points = {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},
    .grip_points = {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},
    .peg_points = {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},
    .upper_arm_length = 0.9f,
    .forearm_length = 1.15f,
    .thigh_length = 1.328f,
    .shin_length = 1.701f,
    .pose_points = POSE_POINTS,
};

// String comparison that can run at compile time, which the standard strcmp is not declared to do.
// The loop stops at the first difference or at the end of a, and the final test is true only if
// both strings end there: "50" against "500" stops at the terminator of a, finds '0' in b and
// returns false.
static constexpr bool same_text(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

// Builds one full row: a copy of BASE with the values from the record written over it. A field
// that BASE sets and this function does not touch is the same for every bike, so making such a
// field differ by bike takes a new member in RowValues and an assignment here.
static constexpr BikeModel make_row(int index, const RowValues &s)
{
    BikeModel m = BASE;
    // This must stay a reference. The row keeps pointers to the characters of these names, and a
    // local copy would be gone when the function returns.
    const ArtNames &a = ART_NAMES[s.art];
    m.name = s.name;
    m.bike_class = s.bike_class;
    m.frame_mass = s.frame_mass;
    m.fork_mass = s.fork_mass;
    m.fork_spring_rate[0] = s.fork_spring.lo, m.fork_spring_rate[1] = s.fork_spring.hi;
    // Rows 0 to 11 are the 450 and 350 bikes; the rest get the softer rebound. The shock rebound
    // below is split at the same row, so the two limits belong together.
    m.fork_rebound = index <= 11 ? 32 : 30;
    m.swingarm_arm_mass = s.swingarm_arm_mass;
    m.shock_spring_rate[0] = s.shock_spring.lo, m.shock_spring_rate[1] = s.shock_spring.hi;
    m.shock_rebound = index <= 11 ? 650 : 600;
    m.primary_ratio = s.primary_ratio;
    m.front_sprocket = s.front_sprocket;
    m.rear_sprocket = s.rear_sprocket;
    for (int g = 0; g < BIKE_GEARS; g++)
        m.gear_ratios[g] = s.gears.r[g];
    m.engine_inertia = s.engine_inertia;
    // True for the four rs50 rows at the end of the table. The test is on the class and not on the
    // index, so another row of class "50" gets this clutch wherever it is placed.
    int fifty = same_text(s.bike_class, "50");
    m.clutch_stiffness = fifty ? 1200 : 7500;
    m.clutch_damping = fifty ? 1 : 0.75f;
    // Row 0 takes the shape directly, so the peak and brake in its record are not used, and
    // changing them there does nothing. Editing the shape itself changes the curves of all rows.
    // The scaling formulas would come to the same figures for 12000 rpm, peak 31 and brake 1.
    int written_out = index == 0;
    for (int i = 0; i < BIKE_CURVE_POINTS; i++) {
        m.torque_closed[i] = written_out ? row0_closed(i) : closed_torque(s.engine, i);
        m.torque_open[i] = written_out ? row0_open(i) : open_torque(s.engine, i);
    }
    m.shift_down_rpm = s.shift_down_rpm;
    m.shift_up_rpm = s.shift_up_rpm;
    m.max_rpm = s.engine.max_rpm;
    // The heavier rider goes with rows 0 to 16, up to yz250(2012). The split follows the position
    // and not the class: 350sxf(2013) is of class 250f, yet at row 5 it has the heavier rider.
    m.rider_mass = index <= 16 ? 5.46875f : 4.6875f;
    m.frame_model_file = a.frame;
    // Only yz250f_se(2006) names a texture of its own; it shares its model files with the other
    // rows that use ART_YZ250F.
    m.bike_texture_file = s.texture ? s.texture : a.texture;
    m.fork_upper_model_file = a.fork_upper;
    m.fork_lower_model_file = a.fork_lower;
    m.swingarm_model_file = a.swingarm;
    m.side_plates_model_file = a.side_plates;
    m.front_plate_model_file = a.front_plate;
    return m;
}

// Returns a std::array because a function cannot return a plain array. The loop index is passed on
// as the row number that make_row bases its choices on, so rows come out in the order of
// ROW_VALUES.
static constexpr std::array<BikeModel, BIKE_MODEL_COUNT> make_rows()
{
    std::array<BikeModel, BIKE_MODEL_COUNT> rows{};
    for (int i = 0; i < BIKE_MODEL_COUNT; i++)
        rows[i] = make_row(i, ROW_VALUES[i]);
    return rows;
}

// Being constexpr, the table is worked out during the build, and a bad index or an overrun
// anywhere in the functions above is a build error. Its static storage keeps the row addresses and
// name pointers taken below valid for the whole run.
static constexpr std::array<BikeModel, BIKE_MODEL_COUNT> ROWS = make_rows();

// The extra null element ends the list, and the loops in bike_find_model and bike_choose_model
// rely on it. When a row is added, its address has to be added here too: a raised BIKE_MODEL_COUNT
// alone leaves a null in its place, and the lookups would stop before the new bike.
const BikeModel *const g_bike_models[BIKE_MODEL_COUNT + 1] = {
    &ROWS[0],  &ROWS[1],  &ROWS[2],  &ROWS[3],  &ROWS[4],  &ROWS[5],  &ROWS[6],  &ROWS[7],  &ROWS[8],
    &ROWS[9],  &ROWS[10], &ROWS[11], &ROWS[12], &ROWS[13], &ROWS[14], &ROWS[15], &ROWS[16], &ROWS[17],
    &ROWS[18], &ROWS[19], &ROWS[20], &ROWS[21], &ROWS[22], &ROWS[23], &ROWS[24], &ROWS[25], &ROWS[26],
    &ROWS[27], &ROWS[28], &ROWS[29], &ROWS[30], &ROWS[31], &ROWS[32], &ROWS[33], &ROWS[34], &ROWS[35],
    &ROWS[36], &ROWS[37], &ROWS[38], &ROWS[39], &ROWS[40], &ROWS[41], &ROWS[42], &ROWS[43], &ROWS[44],
    nullptr,
};

// The names in the same order as g_bike_models, so one index serves both. Unlike that list it has
// no null at the end, and a reader must stop at BIKE_MODEL_COUNT. constinit makes sure it is
// filled in before any code runs, but the pointers in it can still be changed, as the array is not
// const.
constinit const char *g_bike_model_names[BIKE_MODEL_COUNT] = {
    ROWS[0].name, ROWS[1].name, ROWS[2].name, ROWS[3].name, ROWS[4].name, ROWS[5].name,
    ROWS[6].name, ROWS[7].name, ROWS[8].name, ROWS[9].name, ROWS[10].name, ROWS[11].name,
    ROWS[12].name, ROWS[13].name, ROWS[14].name, ROWS[15].name, ROWS[16].name, ROWS[17].name,
    ROWS[18].name, ROWS[19].name, ROWS[20].name, ROWS[21].name, ROWS[22].name, ROWS[23].name,
    ROWS[24].name, ROWS[25].name, ROWS[26].name, ROWS[27].name, ROWS[28].name, ROWS[29].name,
    ROWS[30].name, ROWS[31].name, ROWS[32].name, ROWS[33].name, ROWS[34].name, ROWS[35].name,
    ROWS[36].name, ROWS[37].name, ROWS[38].name, ROWS[39].name, ROWS[40].name, ROWS[41].name,
    ROWS[42].name, ROWS[43].name, ROWS[44].name,
};
