// The starter tracks as numbers: "cedarcreek", a grassy loam track in
// rolling hills under a clear morning sky, and "sandhollow", a sand and
// hard-pack track of tight switchbacks in a dry basin under a hazy
// afternoon sun.
#include "tools/common/course.h"

#include <cstring>

// ---------------------------------------------------------------- Cedar Creek

// A start straight, a bermed first turn, a long climb with a step-up and a
// single, a top straight with a double and a tabletop, a rhythm section, a
// muddy hairpin, a whoop section and the run back to the start.
static const float k_cedar_points[][2] = {
    {300, 900}, {520, 900}, {720, 900}, {840, 885}, {915, 820}, {935, 720}, {935, 520}, {935, 300},
    {920, 190}, {860, 110}, {760, 90},  {560, 90},  {330, 90},  {210, 105}, {140, 175}, {150, 265},
    {230, 315}, {400, 320}, {600, 320}, {740, 335}, {800, 400}, {770, 480}, {680, 520}, {500, 520},
    {300, 520}, {200, 550}, {145, 630}, {140, 740}, {160, 835}, {215, 890},
};
// Every face can be rolled at walking pace: the steepest, the double's
// landing, rises 4 ft over 12 ft.
static const CourseProfile k_cedar_profiles[] = {
    {5, 30, 4, {0, 22, 70, 110}, {0, 5, 5, 0}, 0, 0, 0},                 // step-up on the climb
    {6, 60, 4, {0, 20, 24, 60}, {0, 4.5f, 4.5f, 0}, 0, 0, 0},            // single
    {10, 30, 6, {0, 24, 36, 52, 64, 98}, {0, 6, 1, 1, 5, 0}, 0, 0, 0},   // double: take-off, gap, landing
    {11, 60, 4, {0, 24, 70, 100}, {0, 6, 6, 0}, 0, 0, 0},                // tabletop
    {16, 40, 0, {}, {}, 26, 3, 156},                                     // rhythm section: six rollers
    {22, 40, 0, {}, {}, 14, 2, 224},                                     // whoops
};
static const float k_cedar_mounds[][4] = {
    {520, 200, 10, 50}, {560, 700, 14, 70}, {80, 80, 12, 40}, {990, 980, 10, 40}, {60, 980, 9, 40}, {1000, 40, 12, 40},
};

static const CourseDef k_cedar = {
    "cedarcreek",
    "Cedar Creek",
    0xcedac7eeu,
    k_cedar_points,
    int(sizeof k_cedar_points / sizeof k_cedar_points[0]),
    k_cedar_profiles,
    int(sizeof k_cedar_profiles / sizeof k_cedar_profiles[0]),
    k_cedar_mounds,
    int(sizeof k_cedar_mounds / sizeof k_cedar_mounds[0]),
    {14, 3.5f, 113, 149, 2.5f, 71, 0.7f, 6, 110, 1.5f, 27},
    5.0f,
    150.0f,
    220.0f,
    {20, 0, 22, 10, 12},  // the hairpin before the whoops holds water
    {16, 20, 19, 0, 99},  // the rhythm section is cut in loam
    {
        {"cc_grass", {74, 112, 52}, 18,
         "friction 0.8 4\nfriction 0.6 40\nroll_resist 8 25 1\nroost count=6 r=70 g=110 b=40 size=0.2 fade_a=-256\n"
         "erode_depth 0.5\n"},
        {"cc_loam", {98, 74, 54}, 12,
         "friction 1.05 4\nfriction 0.9 40\nroll_resist 6 18 1\nroost count=14 r=95 g=72 b=52 fade_a=-256\n"
         "erode_depth 1.4\n"},
        {"cc_dirt", {134, 102, 72}, 14,
         "friction 1.0 4\nfriction 0.85 40\nroll_resist 5 15 1\nroost count=12 r=120 g=90 b=60 fade_a=-256\n"
         "erode_depth 1\n"},
        {"cc_mud", {72, 56, 44}, 8,
         "friction 0.6 4\nfriction 0.45 30\nroll_resist 12 40 1\nroost splash=1 count=20 r=80 g=60 b=40 drag=1 "
         "fade_a=-256\nerode_depth 2\n"},
    },
    {-0.55f, 0.42f, 0.62f},  // low, from the south-west: long shadows
    {1.0f, 0.94f, 0.82f},
    {0.44f, 0.46f, 0.52f},
    {0.20f, 0.38f, 0.74f},
    {0.70f, 0.80f, 0.90f},
    {0.40f, 0.43f, 0.34f},
    {0.58f, 0.61f, 0.56f},
    {1.0f, 0.92f, 0.75f},
    {0.92f, 0.86f, 0.74f},
    0.52f,
    0.0006f,
    0,
};

// ---------------------------------------------------------------- Sand Hollow

// A start straight with a tabletop, a tight right-hand hairpin, a single on
// the way back, a deep-sand hairpin, a double on the hard-pack, the whoops
// down the east side, rollers along the bottom, a step-up up the west side
// and the bend onto the start straight.
static const float k_sand_points[][2] = {
    {270, 860}, {440, 860}, {600, 860}, {700, 830}, {735, 760}, {680, 700}, {500, 690}, {330, 680},
    {250, 640}, {240, 570}, {300, 530}, {480, 530}, {650, 520}, {760, 500}, {840, 430}, {850, 330},
    {830, 220}, {760, 140}, {650, 130}, {480, 160}, {360, 220}, {250, 200}, {160, 250}, {120, 360},
    {120, 520}, {130, 700}, {150, 800}, {175, 850},
};
static const CourseProfile k_sand_profiles[] = {
    {1, 40, 4, {0, 22, 60, 88}, {0, 5, 5, 0}, 0, 0, 0},                  // tabletop on the start straight
    {6, 20, 4, {0, 20, 24, 56}, {0, 4, 4, 0}, 0, 0, 0},                  // single
    {10, 50, 6, {0, 24, 36, 54, 66, 100}, {0, 6, 1, 1, 5, 0}, 0, 0, 0},  // double
    {14, 30, 0, {}, {}, 16, 1.5f, 176},                                  // whoops
    {18, 20, 0, {}, {}, 24, 3, 144},                                     // rollers
    {23, 20, 4, {0, 20, 60, 90}, {0, 4.5f, 4.5f, 0}, 0, 0, 0},           // step-up
};
static const float k_sand_mounds[][4] = {
    {500, 360, 12, 80}, {470, 780, 6, 40}, {60, 60, 14, 60}, {980, 960, 12, 60}, {980, 60, 10, 50}, {40, 990, 10, 50},
};

static const CourseDef k_sand = {
    "sandhollow",
    "Sand Hollow",
    0x5a4d401bu,
    k_sand_points,
    int(sizeof k_sand_points / sizeof k_sand_points[0]),
    k_sand_profiles,
    int(sizeof k_sand_profiles / sizeof k_sand_profiles[0]),
    k_sand_mounds,
    int(sizeof k_sand_mounds / sizeof k_sand_mounds[0]),
    {8, 2.0f, 97, 131, 3.0f, 47, 0.3f, 4, 80, 0.8f, 19},
    6.0f,
    130.0f,
    200.0f,
    {8, 10, 10, 0, 14},   // the second hairpin is deep sand
    {10, 30, 13, 0, 99},  // the double sits on hard-pack
    {
        {"sh_scrub", {148, 136, 94}, 16,
         "friction 0.75 4\nfriction 0.55 40\nroll_resist 9 28 1\nroost count=6 r=150 g=135 b=95 size=0.2 "
         "fade_a=-256\nerode_depth 0.4\n"},
        {"sh_hardpack", {172, 134, 98}, 10,
         "friction 1.05 4\nfriction 0.92 40\nroll_resist 4 12 1\nroost count=8 r=170 g=132 b=96 fade_a=-256\n"
         "erode_depth 0.6\n"},
        {"sh_sand", {204, 176, 130}, 12,
         "friction 0.95 4\nfriction 0.8 40\nroll_resist 7 20 1\nroost count=16 r=200 g=172 b=128 fade_a=-256\n"
         "erode_depth 1.5\n"},
        {"sh_deepsand", {222, 198, 152}, 9,
         "friction 0.75 4\nfriction 0.6 30\nroll_resist 14 44 1\nroost count=22 r=218 g=194 b=150 drag=1 "
         "fade_a=-256\nerode_depth 2.5\n"},
    },
    {-0.70f, 0.34f, -0.30f},  // low in the west, late in the day
    {1.0f, 0.86f, 0.66f},
    {0.48f, 0.44f, 0.42f},
    {0.28f, 0.44f, 0.70f},
    {0.88f, 0.82f, 0.72f},
    {0.55f, 0.46f, 0.34f},
    {0.76f, 0.68f, 0.56f},
    {1.0f, 0.84f, 0.58f},
    {0.98f, 0.82f, 0.60f},
    0.62f,
    0.0007f,
    1,
};

static const CourseDef *g_current = &k_cedar;

const CourseDef *const g_course_defs[] = {&k_cedar, &k_sand};
const int32_t g_course_def_count = 2;

const CourseDef *course_def() { return g_current; }

int course_select(const char *folder)
{
    for (const CourseDef *d : g_course_defs)
        if (strcmp(d->folder, folder) == 0) {
            if (d != g_current) {
                g_current = d;
                course_forget_loop();
            }
            return 1;
        }
    return 0;
}
