// The clock and sleep. No test judges speed; the bounds below are only the
// guarantees (never early) and a loose sanity limit.
#include "loam/loam.h"

#include <gtest/gtest.h>

TEST(LoamClock, NowSplitsTheMonotonicCount)
{
    // The two plain counter readings bracket loam_time_now, so its two parts, joined again into t,
    // must fall between them. That holds only while both calls read the same clock.
    int64_t before = loam_time_usec();
    // Both start at -1, so a call that left the microseconds unwritten fails the range check.
    int64_t seconds = -1;
    int32_t microseconds = -1;
    EXPECT_EQ(loam_time_now(&seconds, &microseconds), 1);
    int64_t after = loam_time_usec();
    EXPECT_GE(microseconds, 0);
    EXPECT_LT(microseconds, 1000000);
    int64_t t = seconds * 1000000 + microseconds;
    EXPECT_LE(before, t);
    EXPECT_LE(t, after);
}

TEST(LoamClock, SleepNeverEndsEarly)
{
    static const struct {
        int64_t seconds;
        // The last case mixes signs: 1000000 - 990000 is a sleep of 10000 microseconds.
        int32_t microseconds;
    } cases[] = {{0, 500}, {0, 1000}, {0, 2500}, {0, 20000}, {1, -990000}};
    for (const auto &c : cases) {
        int64_t duration = c.seconds * 1000000 + c.microseconds;
        int64_t start = loam_time_usec();
        loam_sleep(c.seconds, c.microseconds);
        int64_t elapsed = loam_time_usec() - start;
        EXPECT_GE(elapsed, duration) << c.seconds << "," << c.microseconds;
        EXPECT_LT(elapsed, duration + 1000000) << c.seconds << "," << c.microseconds;
    }
}

TEST(LoamClock, NegativeSleepReturnsAtOnce)
{
    int64_t start = loam_time_usec();
    loam_sleep(-1, 0);
    loam_sleep(0, -1);
    // The parts are judged by their sum: -5000000 + 999999 is still below zero.
    loam_sleep(-5, 999999);
    EXPECT_LT(loam_time_usec() - start, 1000000);
}
