// The snapshot rings: lookups around stored ticks and the packed blend.
#include "net/net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

struct State {
    uint8_t b[PACKED_STATE_SIZE];
};

static State filled(uint8_t v)
{
    State s;
    memset(s.b, v, sizeof s.b);
    return s;
}

class Snapshots : public ::testing::Test {
protected:
    void SetUp() override { snapshot_clear_all(); }
};

TEST_F(Snapshots, LookupsAroundTheStoredTicks)
{
    const State current = filled(0x11), a = filled(0x21), b = filled(0x41);
    State out;
    snapshot_at_tick(5, out.b, 100, current.b);  // empty ring: the rider's own state, bit 0 of 18 cleared
    EXPECT_EQ(out.b[0], 0x11);
    EXPECT_EQ(out.b[18], 0x10);
    snapshot_at_tick(5, out.b, 100, nullptr);
    EXPECT_EQ(out.b[0], 0);

    snapshot_store(5, a.b, 10);
    snapshot_store(5, b.b, 20);
    snapshot_store(5, current.b, 20);  // the same tick again keeps the first
    snapshot_at_tick(5, out.b, 20, current.b);
    EXPECT_EQ(memcmp(out.b, b.b, sizeof out.b), 0);  // an exact tick: the entry as stored
    snapshot_at_tick(5, out.b, 10, current.b);
    EXPECT_EQ(memcmp(out.b, a.b, sizeof out.b), 0);
    snapshot_at_tick(5, out.b, 30, current.b);  // newer than the newest: the newest, bit 0 cleared
    EXPECT_EQ(out.b[0], 0x41);
    EXPECT_EQ(out.b[18], 0x40);
    snapshot_at_tick(5, out.b, 5, current.b);  // older than a ring not yet full: its oldest
    EXPECT_EQ(memcmp(out.b, a.b, sizeof out.b), 0);
    snapshot_at_tick(5, out.b, 15, current.b);  // between: blended
    EXPECT_EQ(out.b[17], 0x31);
}

TEST_F(Snapshots, TheRingKeepsTheLast128)
{
    for (int32_t t = 1; t <= 300; t++) {
        State s = filled(uint8_t(t));
        snapshot_store(7, s.b, t);
    }
    State out, current = filled(0xee);
    snapshot_at_tick(7, out.b, 300 - 126, current.b);  // the oldest entry held
    EXPECT_EQ(out.b[17], uint8_t(300 - 126));
    snapshot_at_tick(7, out.b, 300 - 127, current.b);  // every entry at or after it: the rider's own
    EXPECT_EQ(out.b[17], 0xee);
    snapshot_at_tick(7, out.b, 100, current.b);  // overwritten long ago
    EXPECT_EQ(out.b[17], 0xee);
}

#if RV_ASSERTS
// A slot past the rings is the caller's bug (peers' slots are checked where
// their datagrams are read): it stops the program where it happens.
TEST(SnapshotsDeathTest, ASlotOutsideTheRingsStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const State s = filled(1);
    State out;
    EXPECT_DEATH(snapshot_store(MAX_RIDERS, s.b, 10), "snapshot_store: contract broken: slot >= 0 && slot < MAX_RIDERS");
    EXPECT_DEATH(snapshot_at_tick(-1, out.b, 10, s.b), "snapshot_at_tick: contract broken");
}
#endif

TEST_F(Snapshots, BlendEdgeCases)
{
    State a = filled(0), b = filled(0), out;
    a.b[18] = 0x81;
    snapshot_blend(out.b, a.b, b.b, 0);  // t = 0 copies a exactly
    EXPECT_EQ(out.b[18], 0x81);

    struct Wheel {
        uint8_t a, b;
        float t;
        uint8_t want;
    };
    for (const Wheel &w : {Wheel{230, 26, 0.25f, 242}, Wheel{26, 13, 0.25f, 22}, Wheel{26, 250, 0.5f, 10}}) {
        a.b[34] = w.a, b.b[34] = w.b;
        snapshot_blend(out.b, a.b, b.b, w.t);
        EXPECT_EQ(out.b[34], w.want) << int(w.a) << " " << int(w.b);
    }
    a.b[36] = 0x52, b.b[36] = 0x93;
    snapshot_blend(out.b, a.b, b.b, 0.5f);
    EXPECT_EQ(out.b[36], 0x52);
    a.b[18] = 0x11, b.b[18] = 0x13;
    snapshot_blend(out.b, a.b, b.b, 0.5f);
    EXPECT_EQ(out.b[18] & 1, 0);
}

static void put_quaternion(uint8_t *p, const float q[4])
{
    for (int i = 0; i < 4; i++) {
        const uint32_t v = uint32_t(std::floor((q[i] + 1) * 0.5f * 65535));
        p[2 * i] = uint8_t(v), p[2 * i + 1] = uint8_t(v >> 8);
    }
}

TEST_F(Snapshots, OppositeQuaternionsOfOneOrientationBlendToIt)
{
    const float q[4] = {0.6f, 0.0f, 0.8f, 0.0f}, minus[4] = {-0.6f, 0.0f, -0.8f, 0.0f};
    State a = filled(0), b = filled(0), out;
    put_quaternion(a.b + 9, q);
    put_quaternion(b.b + 9, minus);
    snapshot_blend(out.b, a.b, b.b, 0.5f);
    float c[4], dot = 0;
    for (int i = 0; i < 4; i++) {
        c[i] = 2 * (float(out.b[9 + 2 * i] | out.b[10 + 2 * i] << 8) / 65535.0f) - 1;
        dot += c[i] * q[i];
    }
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f);
}
