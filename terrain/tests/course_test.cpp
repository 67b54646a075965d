// The raceable starter track "cedarcreek" as the build packed it: its files
// are pinned, its ground loads with no warning, and its gates and start
// slots sit where a rider needs them.
#include "terrain/terrain.h"

#include "terrain/tests/terrain_fixture.h"
#include "terrain/tests/track_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        {"@cedarcreek/terrain.hf", "52f6fdb972e016e02e0720ace6b441d28fab69cd"},
        {"@cedarcreek/tilemap", "14c9ae77d4971e80c4132f00de1a0fc33938d2e3"},
        {"@cedarcreek/tileinfo", "08bc6a9c8842853be01da962f5b63dd7c3a00d7b"},
        {"@cedarcreek/shadingx2.ppm", "31de897c191a63610c9a38b832a2443525d6f57e"},
        {"@cedarcreek/shadows.pgm", "035891cc743bb615d721c36d16c2dddf7e8c6de8"},
        {"@cedarcreek/timing_gates", "7f396f99115e65db69bc1ceb4a1d98bd11ebd6b5"},
        {"@cedarcreek/cameras", "74b14a83eeaeda96fe0471fc471c4b6a5cee1095"},
        {"@cedarcreek/lighting", "91b6c44c98af1cf9fc5c54a402b382c7f1220a2a"},
        {"@cedarcreek/flaggers", "16c62c060d03680235d89f27ad400e7925d1efc5"},
        {"@cedarcreek/billboards", "221b024116a5287beea6fbf1f446a70676bf5ce8"},
        {"@cedarcreek/statues", "4f6eac416c67735a67260c82d97c99f3e989ed3d"},
        {"@cedarcreek/decals", "3e2e6364d7fa21a874bac6614b365318f0d9a072"},
        {"@cedarcreek/map.png", "74bff238ce5ff3ef364876e5a16ebc0c26b1d26a"},
        {"@cedarcreek/haybale.qm", "ce38c8ae1e1199f4027a31451be000b3a3181f73"},
        {"@cedarcreek/haybale.shp", "08be7c7f1c4b097807f86fbc4ff66920801e8297"},
        {"@startgate.qm", "e79d771b0a1297d8d6b4e1e7e232554054d2907c"},
        {"@startgate.ppm", "ed95acd14fc5b6f1c97a37fb5370878d00970852"},
        {"@startgate.shp", "e6dff35f5e934fd519992add9d3c7e523b585c6c"},
        {"@sky-n.ppm", "26b2563bfc3d4bebba22df296616880a746dee77"},
        {"@sky-env.ppm", "a0ef44e15efe435f433a568339efdef7fa741372"},
        {"@roost.png", "be029c881bbf3429f162e7e2f02bcd759adeb131"},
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
    // Both chalk lines are laid into the ground.
    EXPECT_EQ(t->decals.count, 2);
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

// Every name the track's files give (tile pictures, flare pictures, the
// marshals' and sprites' pictures, the statue's model, picture and shape,
// the decal picture) is in the archive; pictures load with power-of-two
// sides, the models and shapes read.
TEST_F(CourseTest, EveryNamedFileIsPackedAndReads)
{
    std::vector<std::string> names;
    for (const char *file : {"@cedarcreek/tileinfo", "@cedarcreek/lighting", "@cedarcreek/flaggers",
                             "@cedarcreek/billboards", "@cedarcreek/statues", "@cedarcreek/decals"}) {
        const std::string text = member_text(file);
        ASSERT_FALSE(text.empty()) << file;
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            const size_t end = text.find_first_of(" \t\r\n", at);
            names.push_back(text.substr(at, end - at));
        }
    }
    for (const char *fixed : {"@startgate.qm", "@startgate.ppm", "@startgate.shp", "@sky-n.ppm", "@sky-e.ppm",
                              "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm", "@roost.png", "@cedarcreek/map.png"})
        names.push_back(fixed);
    EXPECT_GT(names.size(), 80u);
    for (const std::string &name : names) {
        ASSERT_TRUE(file_name_is_safe(name.c_str())) << name;
        const std::string ext = name.substr(name.rfind('.'));
        if (ext == ".qm") {
            Model *m = model_read(name.c_str());
            ASSERT_NE(m, nullptr) << name;
            EXPECT_GT(m->face_count, 0) << name;
            model_free(m);
        } else if (ext == ".shp") {
            int count = 0;
            EXPECT_EQ(sscanf(member_text(name.c_str()).c_str(), "%d", &count), 1) << name;
            EXPECT_GT(count, 0) << name;
        } else {
            uint8_t *pixels = nullptr;
            int32_t w = 0, h = 0;
            ASSERT_TRUE(tex_load_image(name.c_str(), &pixels, &w, &h)) << name;
            EXPECT_EQ(w & (w - 1), 0) << name;
            EXPECT_EQ(h & (h - 1), 0) << name;
        }
    }
    // The lighting file holds only keywords the reader knows, and its sun
    // is the one the ground was shaded with.
    const std::string lighting = member_text("@cedarcreek/lighting");
    int flares = 0, elements = 0;
    for (size_t at = 0; at < lighting.size();) {
        const size_t end = lighting.find('\n', at);
        const std::string line = lighting.substr(at, end - at), key = line.substr(0, line.find(' '));
        at = end + 1;
        static const char *const known[] = {"sun_vector", "sun_color", "ambient", "global_ambient", "fog",
                                            "near_plane", "far_plane", "flare_element", "flare_vector"};
        EXPECT_NE(std::find(std::begin(known), std::end(known), key), std::end(known)) << line;
        float v[6];
        char name[256];
        if (key == "flare_element") {
            EXPECT_EQ(sscanf(line.c_str(), "flare_element [ %f %f ] [ %f %f %f ] %f %255s", &v[0], &v[1], &v[2], &v[3],
                             &v[4], &v[5], name), 7) << line;
            elements++;
        }
        flares += key == "flare_vector";
    }
    EXPECT_EQ(flares, 1);
    EXPECT_GE(elements, 4);
    EXPECT_LE(elements, 8);
}

// The track digest a server compares: the ground and gate files in their
// order, then the start gate's shape (every slot's piece) and the statue's.
// Pinned here, so a change that would lock players out of races against
// older copies of the track shows.
TEST_F(CourseTest, TrackDigestIsPinned)
{
    std::string bytes;
    for (const char *file : {"@cedarcreek/terrain.hf", "@cedarcreek/terrain.png", "@cedarcreek/texturelist",
                             "@cedarcreek/tilemap", "@cedarcreek/tileinfo", "@cedarcreek/timing_gates",
                             "@cedarcreek/statues", "@startgate.shp", "@cedarcreek/haybale.shp"})
        bytes += member_text(file);
    EXPECT_EQ(digest_hex(bytes), "a505e921e346689ea9250a7aea3dff1d31f2bdf4");
}

// Statues, sprites and marshals stand off the track and off the start pad;
// the gate piece lies from its hinge toward the rider.
TEST_F(CourseTest, ObjectsStandClearOfTheTrack)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text("@cedarcreek/timing_gates"), &slots, &gates, &laps));
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@cedarcreek", TERRAIN_TEXTURE_CPU), 1);
    auto clear_of_track = [&](float x, float z, const std::string &what) {
        EXPECT_EQ(terrain_tile_at(t, x, z), 2) << what << " at " << x << " " << z;  // plain grass
        for (const Gate &g : gates)
            EXPECT_GT(std::hypot(x - g.x, z - g.z), 20.0f) << what;
        EXPECT_TRUE(x > 0 && z > 0 && x < t->side && z < t->side) << what;
    };
    float x, y, z, a;
    const std::string statues = member_text("@cedarcreek/statues");
    ASSERT_EQ(sscanf(statues.c_str(), "[ %f %f %f ] %f", &x, &y, &z, &a), 4);
    EXPECT_LE(a, -2 * M_PI);  // upright
    clear_of_track(x, z, "statue");
    const std::string billboards = member_text("@cedarcreek/billboards");
    int sprites = 0, used = 0;
    float size, size2;
    for (const char *p = billboards.c_str(); sscanf(p, " [ %f %f %f ] %f %f %*s%n", &x, &y, &z, &size, &size2, &used) == 5;
         p += used, sprites++) {
        clear_of_track(x, z, "sprite " + std::to_string(sprites));
        EXPECT_NEAR(y, size / 2, 0.6f);  // standing on the ground
    }
    EXPECT_GE(sprites, 10);
    Model *piece = model_read("@startgate.qm");
    ASSERT_NE(piece, nullptr);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t v = 0; v < piece->vertex_count; v++)
        for (int c = 0; c < 3; c++)
            lo[c] = std::min(lo[c], piece->positions[3 * v + c]), hi[c] = std::max(hi[c], piece->positions[3 * v + c]);
    model_free(piece);
    EXPECT_NEAR(hi[0] - lo[0], 3.4f, 0.01f);  // narrower than the 3.5 ft between slots
    EXPECT_GE(lo[1], 0.0f);
    EXPECT_LT(hi[1], 0.25f);  // lying flat when dropped
    EXPECT_GT(lo[2], -0.1f);  // from the hinge toward the rider
    EXPECT_NEAR(hi[2], 2.6f, 0.01f);
}

// The whole folder as the race reset loads it, from the packed archive: no
// warning or error line, and every part of the track in place.
class CourseLoadTest : public TrackTest {
protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        int ok = 0;
        std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "zzzz.saf", archive.data(), archive.size()));
    }
};

TEST_F(CourseLoadTest, LoadsWholeWithNoWarning)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text("@cedarcreek/timing_gates"), &slots, &gates, &laps));
    ASSERT_EQ(load_track("cedarcreek"), 1);
    expect_no_warning_line();

    const int32_t g = int32_t(gates.size());
    EXPECT_EQ(g_timing_gate_count, g);
    EXPECT_EQ(g_start_slot_count, 40);
    EXPECT_EQ(g_first_lap_gate_count, g);
    EXPECT_EQ(g_normal_lap_gate_count, g);
    EXPECT_EQ(g_first_lap_switch_count + g_normal_lap_switch_count, 2 * g);
    EXPECT_EQ(g_lines_created, 1);
    EXPECT_EQ(g_cameras.count, 10);
    for (int32_t i = 0; i < g; i++)
        EXPECT_TRUE(g_gate_cameras[i] >= 0 && g_gate_cameras[i] < g_cameras.count) << "gate " << i;

    // The 40 gate pieces, then the hay bale, each with model, picture and shape.
    EXPECT_EQ(g_file_statues_start, 40);
    ASSERT_EQ(g_statues.count, 41);
    for (int32_t i = 0; i < g_statues.count; i++) {
        const Statue *st = statue_at(i);
        EXPECT_NE(st->model, nullptr) << i;
        EXPECT_NE(st->texture, 0u) << i;
        EXPECT_NE(st->shape, nullptr) << i;
    }
    for (int32_t i = 0; i < 40; i++) {
        const Statue *piece = statue_at(g_start_statues[i]);
        const float a = g_start_angles[i];
        EXPECT_NEAR(piece->x, g_start_positions[i][0] - 3 * std::sin(a), 1e-3f);
        EXPECT_NEAR(piece->z, g_start_positions[i][2] - 3 * std::cos(a), 1e-3f);
    }
    // Marshals, the starter and the lap board with all their pictures.
    EXPECT_EQ(g_flaggers.count, 6);
    EXPECT_GE(g_start_flagger.billboard, 0);
    EXPECT_GE(g_lap_flagger.billboard, 0);
    for (uint32_t image : g_start_flagger.images)
        EXPECT_NE(image, 0u);
    for (uint32_t image : g_lap_flagger.images)
        EXPECT_NE(image, 0u);
    for (int32_t i = 0; i < g_flaggers.count; i++) {
        const Flagger *f = static_cast<const Flagger *>(grow_array_at(&g_flaggers, i));
        EXPECT_NE(f->texture_a, 0u);
        EXPECT_NE(f->texture_b, 0u);
        EXPECT_GE(f->gates[0], 0);
    }
    EXPECT_EQ(g_billboards.count - g_file_billboards_start, 21);
    for (int32_t i = g_file_billboards_start; i < g_billboards.count; i++)
        EXPECT_NE(billboard_at(i)->texture, 0u) << i;
    // Sky, the sun's flare and the map.
    for (uint32_t sky : g_sky_textures)
        EXPECT_NE(sky, 0u);
    ASSERT_EQ(g_flares.count, 1);
    const Flare *flare = static_cast<const Flare *>(grow_array_at(&g_flares, 0));
    EXPECT_EQ(flare->directional, 1);
    EXPECT_EQ(flare->element_count, 6);
    for (int32_t i = 0; i < flare->element_count; i++)
        EXPECT_NE(flare->element_texture[i], 0u);
    EXPECT_NE(g_map_texture, 0u);
    EXPECT_GT(g_fog_density, 0.0f);

    char hex[41];
    rmd160_hex(g_track_digest, hex);
    EXPECT_STREQ(hex, "a505e921e346689ea9250a7aea3dff1d31f2bdf4");
}
