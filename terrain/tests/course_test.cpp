// The raceable starter track "cedarcreek" as the build packed it: its files
// are pinned, its ground loads with no warning, and its gates and start
// slots sit where a rider needs them.
#include "terrain/terrain.h"

#include "terrain/tests/terrain_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// The built archive in this test's data folder, so "@cedarcreek/..." reads
// the packed members.
class CourseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ok = 0;
        std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "zzzz.saf", archive.data(), archive.size()));
    }
};

std::string member_text(const char *name)
{
    std::string text;
    Stream *s = stream_open(name, "rb");
    if (!s)
        return text;
    char piece[4096];
    int32_t n;
    while ((n = stream_read(s, piece, sizeof piece)) > 0)
        text.append(piece, size_t(n));
    stream_close(s);
    return text;
}

std::string digest_hex(const std::string &bytes)
{
    uint8_t d[20];
    char hex[41];
    rmd160_digest(bytes.data(), bytes.size(), d);
    rmd160_hex(d, hex);
    return hex;
}

// The message ring holds no warning or error line.
void expect_no_warning_line()
{
    for (int i = 0; i < MSG_LOG_LINES; i++)
        for (const char *bad : {"arning", "rror", "Can't", "Bad ", "missing", "Unknown"})
            EXPECT_EQ(strstr(g_msg_lines[i], bad), nullptr) << g_msg_lines[i];
}

struct Gate {
    float radius, x, y, z, dx, dy, dz;
};
struct Slot {
    float x, y, z, angle;
};

// The start slots and gates of a "timing_gates" text as our tool writes it.
void parse_gates(const std::string &text, std::vector<Slot> *slots, std::vector<Gate> *gates, std::string *laps)
{
    const char *p = text.c_str();
    int used = 0;
    char word[32];
    ASSERT_EQ(sscanf(p, " %31s%n", word, &used), 1);
    ASSERT_STREQ(word, "startinggate:");
    p += used;
    Slot s;
    while (sscanf(p, " [ %f %f %f ] %f%n", &s.x, &s.y, &s.z, &s.angle, &used) == 4)
        slots->push_back(s), p += used;
    ASSERT_EQ(sscanf(p, " %31s%n", word, &used), 1);
    ASSERT_STREQ(word, "checkpoints:");
    p += used;
    Gate g;
    while (sscanf(p, " %f [ %f %f %f ] [ %f %f %f ]%n", &g.radius, &g.x, &g.y, &g.z, &g.dx, &g.dy, &g.dz, &used) == 7)
        gates->push_back(g), p += used;
    *laps = p;
}

}  // namespace

// Every packed file of the track, and the tile pictures it names from the
// root, byte for byte. A change of the generator shows here first.
TEST_F(CourseTest, PackedFilesArePinned)
{
    static const struct { const char *file, *digest; } pinned[] = {
        {"@cedarcreek/terrain.hf", "82ab17ad6027630a59775cd17c83eb5678034ce4"},
        {"@cedarcreek/tilemap", "14c9ae77d4971e80c4132f00de1a0fc33938d2e3"},
        {"@cedarcreek/tileinfo", "08bc6a9c8842853be01da962f5b63dd7c3a00d7b"},
        {"@cedarcreek/shadingx2.ppm", "98014c5057dc6fc007a2becce5ca8cfe3c4414fb"},
        {"@cedarcreek/shadows.pgm", "74a734c74923a3b71fe2f323f2203de40047b240"},
        {"@cedarcreek/timing_gates", "6729dc7d4463695959456e1ced624a4c7e961389"},
        {"@cedarcreek/cameras", "74b14a83eeaeda96fe0471fc471c4b6a5cee1095"},
        {"@cc_dirt.ppm", "43a09bf42a2999ad9cc8c96f455aa125fec77568"},
        {"@cc_grass-cc_dirt-0110.ppm", "cb2be300997a8523b72dad8bda0d3d9247d5bcb0"},
    };
    for (const auto &p : pinned)
        EXPECT_EQ(digest_hex(member_text(p.file)), p.digest) << p.file;
    EXPECT_EQ(member_text("@cedarcreek/desc"), "Cedar Creek\n");
}

TEST_F(CourseTest, GroundLoadsWithItsTilesAndNoWarning)
{
    msg_clear();
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@cedarcreek", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->level, 8);
    EXPECT_FLOAT_EQ(t->side, 1024.0f);
    ASSERT_EQ(t->tile_count, 60);
    for (int i = 0; i < t->tile_count; i++) {
        EXPECT_NE(t->tile_pixels[i], nullptr) << i;
        EXPECT_EQ(t->tile_width[i], 64) << i;
    }
    // The four plain ground types lead the list; every transition pairs two of them.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(t->tile_transition[i], i << 16 | i << 8) << i;
    for (int i = 4; i < t->tile_count; i++) {
        const int a = (t->tile_transition[i] >> 16) & 255, b = (t->tile_transition[i] >> 8) & 255;
        const int corners = t->tile_transition[i] & 15;
        EXPECT_TRUE(a < 4 && b < 4 && a != b && corners > 0 && corners < 15) << i << " " << t->tile_transition[i];
    }
    int used[256] = {};
    for (int i = 0; i < 256 * 256; i++)
        used[t->tile_map[i]]++;
    for (int i = 0; i < 4; i++)
        EXPECT_GT(used[i], 100) << "plain tile " << i;
    int transitions = 0;
    for (int i = 4; i < t->tile_count; i++)
        transitions += used[i];
    EXPECT_GT(transitions, 500);
    // Mud splashes, dirt grips better than grass.
    EXPECT_EQ(t->roost[3][0].kind, 2);
    EXPECT_GT(tile_friction_at(t, 0, 100), tile_friction_at(t, 2, 100));
    expect_no_warning_line();
}

// The gates run around the loop in order on the ribbon, the lap lists name
// them all, and the 40 start slots stand level on the pad behind gate 0.
TEST_F(CourseTest, GatesFollowTheLoopAndSlotsStandBehindTheFirst)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text("@cedarcreek/timing_gates"), &slots, &gates, &laps));
    ASSERT_EQ(slots.size(), 40u);
    ASSERT_GE(gates.size(), 20u);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@cedarcreek", TERRAIN_TEXTURE_CPU), 1);

    float turning = 0;
    for (size_t k = 0; k < gates.size(); k++) {
        const Gate &g = gates[k], &n = gates[(k + 1) % gates.size()];
        EXPECT_NEAR(std::hypot(g.dx, g.dz), 1.0f, 1e-3f) << k;
        EXPECT_NEAR(g.y, terrain_height_at(t, g.x, g.z), 0.2f) << k;
        // On the track surface, not the grass beside it.
        EXPECT_NE(terrain_tile_at(t, g.x, g.z), 2) << "gate " << k;
        const float gap = std::hypot(n.x - g.x, n.z - g.z);
        if (k + 1 < gates.size()) {
            EXPECT_GT(gap, 40.0f) << k;
            EXPECT_LT(gap, 120.0f) << k;
            EXPECT_GT((n.x - g.x) * g.dx + (n.z - g.z) * g.dz, 0.5f * gap) << "gate " << k + 1 << " lies ahead";
        } else {
            EXPECT_LT(gap, 260.0f);  // the finish line is close before the start
        }
        turning += std::atan2(g.dx * n.dz - g.dz * n.dx, g.dx * n.dx + g.dz * n.dz);
    }
    EXPECT_NEAR(std::fabs(turning), 2 * M_PI, 0.05) << "the gates go once around a closed loop";

    std::string expected = "firstlap:\n";
    for (size_t k = 0; k < gates.size(); k++)
        expected += std::to_string(k) + " ";
    expected += "\nnormallap:\n" + expected.substr(10) + "\n";
    EXPECT_EQ(laps, "\n" + expected.substr(0, expected.size() - 1) + "\n");

    const Gate &first = gates[0];
    for (size_t i = 0; i < slots.size(); i++) {
        const Slot &s = slots[i];
        EXPECT_EQ(s.y, 0.0f);
        const float fx = -std::sin(s.angle), fz = -std::cos(s.angle);  // the bike's forward
        EXPECT_GT(fx * first.dx + fz * first.dz, 0.99f) << i;
        const float ahead = (first.x - s.x) * first.dx + (first.z - s.z) * first.dz;
        EXPECT_GT(ahead, 100.0f) << i;
        EXPECT_NE(terrain_tile_at(t, s.x, s.z), 2) << i;
        // Level ground under the bike and under its gate piece 3 ft ahead.
        const float h = terrain_height_at(t, s.x, s.z);
        for (float a = -6; a <= 4; a += 1)
            for (float b = -2; b <= 2; b += 1)
                EXPECT_NEAR(terrain_height_at(t, s.x + fx * a + fz * b, s.z + fz * a - fx * b), h, 0.02f) << i;
        if (i > 0) {
            EXPECT_NEAR(std::hypot(s.x - slots[i - 1].x, s.z - slots[i - 1].z), 3.5f, 0.01f);
        }
    }
}
