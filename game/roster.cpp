// The robot roster: 80 numbered riders, "20" to "99" in row order. Rows
// 0-19 ride 125-class bikes as flint, 20-39 250-class bikes as slate,
// 40-59 250-class bikes as flint, 60-79 250-class bikes as cobble; riding
// gear and helmets cycle through the three alternative sets.
#include "game/race.h"
#include "loam/rv_assert.h"

static const char *const BIKES_125[] = {"cr125", "kx125", "rm125", "yz125", "125sx"};
static const char *const BIKES_250[] = {"250sx(2012)", "cr250(2007)", "kx250(2006)", "rm250(2008)", "yz250(2012)",
                                        "crf250(2013)", "kx250f(2013)", "rmz250(2013)", "yz250f(2013)", "250sxf(2013)"};
static const char *const BODIES[] = {"@rider_body-alt1.png", "@rider_body-alt2.png", "@rider_body-alt3.png"};
static const char *const HEADS[] = {"@rider_head-alt1.png", "@rider_head-alt2.png", "@rider_head-alt3.png"};
static const char *const NUMBERS[ROSTER_SIZE] = {
    "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32", "33", "34", "35", "36", "37", "38", "39",
    "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59",
    "60", "61", "62", "63", "64", "65", "66", "67", "68", "69", "70", "71", "72", "73", "74", "75", "76", "77", "78", "79",
    "80", "81", "82", "83", "84", "85", "86", "87", "88", "89", "90", "91", "92", "93", "94", "95", "96", "97", "98", "99",
};

static constexpr int N125 = sizeof BIKES_125 / sizeof *BIKES_125;
static constexpr int N250 = sizeof BIKES_250 / sizeof *BIKES_250;

static RosterRow make_row(int i)
{
    RosterRow r = {};
    r.number = NUMBERS[i];
    r.personality = i < 20 ? "flint" : i < 40 ? "slate" : i < 60 ? "flint" : "cobble";
    r.bike = i < 20 ? BIKES_125[i % N125] : BIKES_250[(i * 7) % N250];
    r.body_texture = BODIES[i % 3];
    r.head_texture = HEADS[(i / 3) % 3];
    return r;
}

struct Roster {
    RosterRow rows[ROSTER_SIZE];
    Roster()
    {
        for (int i = 0; i < ROSTER_SIZE; i++)
            rows[i] = make_row(i);
    }
};

const RosterRow *race_roster_row(int32_t row)
{
    RV_ASSERT(row >= 0 && row < ROSTER_SIZE);
    static const Roster roster;  // built on first use, read-only after
    return &roster.rows[row];
}
