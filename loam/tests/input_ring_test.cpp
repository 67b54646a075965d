// The event ring and the event calls over it: order by time, the full ring,
// and the time limit the tick loop reads with.
#include "loam/tests/events_fixture.h"
#include "loam/window_local.h"

#include <gtest/gtest.h>

TEST(InputRing, FullRingDropsTheNewestAndKeepsOrder)
{
    LoamWindow *w = loam_window_record_new("ring");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < LOAM_EVENT_RING_SIZE + 1; i++)
        loam_event_push(w, LOAM_KEY_BASE + i, i & 1, 10, i);
    std::vector<Ev> got = drain(w);
    ASSERT_EQ(got.size(), (size_t)LOAM_EVENT_RING_SIZE);
    for (int i = 0; i < LOAM_EVENT_RING_SIZE; i++) {
        EXPECT_EQ(got[i].code, LOAM_KEY_BASE + i);
        EXPECT_EQ(got[i].pressed, i & 1);
    }
    // Drained, the ring takes events again.
    loam_event_push(w, 7, 1, 11, 0);
    EXPECT_EQ(drain(w).size(), 1u);
    loam_window_record_free(w);
}

TEST(InputRing, EarlierStampSortsInAndEqualStampsKeepArrival)
{
    LoamWindow *w = loam_window_record_new("ring");
    loam_event_push(w, 0x1010, 1, 5, 500);    // a key at 5.0005 s
    loam_event_push(w, 0x1011, 1, 5, 900);
    loam_event_push(w, 0x30001, 1, 5, 100);   // a device button stamped before both
    loam_event_push(w, 0x1012, 0, 5, 500);    // same time as the first: after it
    loam_event_push(w, 0x1013, 1, 4, 999999);
    std::vector<Ev> got = drain(w);
    std::vector<int32_t> codes;
    for (const Ev &p : got)
        codes.push_back(p.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{0x1013, 0x30001, 0x1010, 0x1012, 0x1011}));
    EXPECT_EQ(got[3].pressed, 0);
    loam_window_record_free(w);
}

// A mouse button keeps where it happened through the sorting; the events
// around it have no place.
TEST(InputRing, AButtonsPlaceTravelsWithIt)
{
    LoamWindow *w = loam_window_record_new("ring");
    loam_event_push(w, LOAM_MOUSE_LEFT, 1, 5, 900, {12, 34, 1});
    loam_event_push(w, 0x1010, 1, 5, 100);  // stamped before it: sorts in ahead
    int32_t code, pressed, x = -1, y = -1;
    ASSERT_TRUE(loam_event_next(w, &code, &pressed));
    EXPECT_EQ(code, 0x1010);
    EXPECT_FALSE(loam_event_place(w, &x, &y));
    ASSERT_TRUE(loam_event_next(w, &code, &pressed));
    EXPECT_EQ(code, LOAM_MOUSE_LEFT);
    ASSERT_TRUE(loam_event_place(w, &x, &y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    loam_window_record_free(w);
}

TEST(InputRing, WrapsAroundItsEnd)
{
    LoamWindow *w = loam_window_record_new("ring");
    int32_t code, pressed;
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 200; i++)
            loam_event_push(w, i, 1, round, 1000 - i);   // pushed newest first
        for (int i = 199; i >= 0; i--) {
            ASSERT_TRUE(loam_event_next(w, &code, &pressed));
            EXPECT_EQ(code, i);
        }
    }
    EXPECT_FALSE(loam_event_next(w, &code, &pressed));
    loam_window_record_free(w);
}

TEST(InputRing, UntilLeavesLaterEventsAndTimedGivesStamps)
{
    LoamWindow *w = loam_window_record_new("ring");
    loam_event_push(w, 0x1020, 1, 3, 250000);
    int32_t code = -1, pressed = -1;
    EXPECT_FALSE(loam_event_next_until(w, &code, &pressed, 3, 249999));
    EXPECT_FALSE(loam_event_next_until(w, &code, &pressed, 2, 999999));
    EXPECT_TRUE(loam_event_next_until(w, &code, &pressed, 3, 250000));
    EXPECT_EQ(code, 0x1020);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(loam_event_next_until(w, &code, &pressed, 100, 0));

    loam_event_push(w, 0x1021, 0, 8, 77);
    int64_t s = 0;
    int32_t us = 0;
    ASSERT_TRUE(loam_event_next_timed(w, &code, &pressed, &s, &us));
    EXPECT_EQ(code, 0x1021);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(s, 8);
    EXPECT_EQ(us, 77);
    loam_window_record_free(w);
}
