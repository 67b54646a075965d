// The contract macro: with contracts on, a broken one stops the program
// naming its file, line, function and condition; with them off it is
// nothing at all, its condition never run.
#include "loam/rv_assert.h"

#include <gtest/gtest.h>

static int g_evaluations;

static bool counted(bool value)
{
    g_evaluations++;
    return value;
}

static void needs_slot_in_range(int slot) { RV_ASSERT(slot >= 0 && slot < 4); }

#if RV_ASSERTS
TEST(RvAssertDeathTest, BrokenContractAbortsWithWhereAndWhat)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(needs_slot_in_range(4),
                 "rv_assert_test\\.cpp:[0-9]+: needs_slot_in_range: contract broken: slot >= 0 && slot < 4");
    EXPECT_DEATH(needs_slot_in_range(-1), "contract broken: slot >= 0");
}

TEST(RvAssert, KeptContractRunsItsConditionOnce)
{
    g_evaluations = 0;
    needs_slot_in_range(3);
    RV_ASSERT(counted(true));
    EXPECT_EQ(g_evaluations, 1);
}
#else
TEST(RvAssert, OffItNeverRunsItsCondition)
{
    g_evaluations = 0;
    needs_slot_in_range(4);
    RV_ASSERT(counted(false));
    EXPECT_EQ(g_evaluations, 0);
}
#endif

