// The raceable starter tracks "cedarcreek" and "sandhollow" as the build
// packed them: their files are pinned, their ground loads with no warning,
// their gates and start slots sit where a rider needs them, the course
// markers stand beside the track, and from no eye on the course can the
// terrain's edge be seen.
#include "terrain/terrain.h"

#include "gfx/model.h"
#include "gfx/texture.h"
#include "state/program.h"
#include "terrain/flaggers.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tests/track_fixture.h"
#include "terrain/tile_info.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "terrain/track_lighting.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

// The built archive in this test's data folder, so "@cedarcreek/..." reads
// the packed members.
class CourseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rvtest_install_built_archive());
    }
};

// The same for each starter track, named by the parameter.
class TrackFilesTest : public CourseTest, public testing::WithParamInterface<const char *> {
protected:
    std::string file(const char *name) const { return std::string("@") + GetParam() + "/" + name; }
};

static const char *const k_tracks[] = {"cedarcreek", "sandhollow"};

static std::string member_text(const char *name)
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

static std::string digest_hex(const std::string &bytes)
{
    uint8_t d[20];
    char hex[41];
    rmd160_digest(bytes.data(), bytes.size(), d);
    rmd160_hex(d, hex);
    return hex;
}

// The message ring holds no warning or error line.
static void expect_no_warning_line()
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
static void parse_gates(const std::string &text, std::vector<Slot> *slots, std::vector<Gate> *gates, std::string *laps)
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


// A smooth closed line through the gates (Catmull-Rom), a point every
// step ft or so: the course's middle, to a foot or two.
static std::vector<std::array<float, 2>> gate_line(const std::vector<Gate> &gates, float step)
{
    std::vector<std::array<float, 2>> out;
    const size_t n = gates.size();
    for (size_t k = 0; k < n; k++) {
        const Gate &p0 = gates[(k + n - 1) % n], &p1 = gates[k], &p2 = gates[(k + 1) % n], &p3 = gates[(k + 2) % n];
        const int steps = std::max(1, int(std::hypot(p2.x - p1.x, p2.z - p1.z) / step));
        for (int j = 0; j < steps; j++) {
            const float t = float(j) / float(steps), t2 = t * t, t3 = t2 * t;
            auto cr = [&](float a, float b, float c, float d) {
                return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
            };
            out.push_back({cr(p0.x, p1.x, p2.x, p3.x), cr(p0.z, p1.z, p2.z, p3.z)});
        }
    }
    return out;
}

static float distance_to(const std::vector<std::array<float, 2>> &line, float x, float z)
{
    float best = 1e30f;
    for (size_t i = 0; i < line.size(); i++) {
        const auto &a = line[i], &b = line[(i + 1) % line.size()];
        const float sx = b[0] - a[0], sz = b[1] - a[1], len2 = sx * sx + sz * sz;
        const float u = len2 > 0 ? std::clamp(((x - a[0]) * sx + (z - a[1]) * sz) / len2, 0.0f, 1.0f) : 0;
        best = std::min(best, std::hypot(x - a[0] - u * sx, z - a[1] - u * sz));
    }
    return best;
}

// Every packed file of Cedar Creek, and the tile pictures it names from the
// root, byte for byte. A change of the generator shows here first.
TEST_F(CourseTest, PackedFilesArePinned)
{
    static const struct { const char *file, *digest; } pinned[] = {
        {"@cedarcreek/terrain.hf", "aa67e1de12e7462e3817aad6089f02714d7fa367"},
        {"@cedarcreek/tilemap", "d3ffa29622d06a0056c13aefe3a93298434b8051"},
        {"@cedarcreek/tileinfo", "83e84e67077dc29f003746a7a0020fd2cd04c5a0"},
        {"@cedarcreek/shadingx2.ppm", "64bfe8de1699693f39fd1fa6087cd27f21de2fe3"},
        {"@cedarcreek/shadows.pgm", "42929dbecc36796324ae003cbfa0b67bb322c381"},
        {"@cedarcreek/timing_gates", "7c300a3535febd44748bfc78c14fbbdea9842f0f"},
        {"@cedarcreek/cameras", "8f6a46778cd76844df62666a4068597e6a2af599"},
        {"@cedarcreek/lighting", "91ec5f3717da7001901bd3c7e4b0a5942e9b4845"},
        {"@cedarcreek/flaggers", "a330aca74a9ee5bd1ebd5733a7290fca407a605e"},
        {"@cedarcreek/billboards", "48fa55685082a33c2f312038fecdc4a09a990556"},
        {"@cedarcreek/statues", "a5cbb03e91fcd45ec5cd1f3e967f03ba45c423b6"},
        {"@cedarcreek/decals", "fdfaeae66c4b337cb29a17658d83b3f9eae383c3"},
        {"@cedarcreek/map.png", "c1d48b12eb868e0e64a9e77bb6a686d2912dec26"},
        {"@cedarcreek/haybale.qm", "ce38c8ae1e1199f4027a31451be000b3a3181f73"},
        {"@cedarcreek/haybale.shp", "08be7c7f1c4b097807f86fbc4ff66920801e8297"},
        {"@startgate.qm", "298ff6adf1f9fb222b7e0a446c027321d87952b2"},
        {"@startgate.ppm", "0c9213ccd9f0b4ed2e12c4cee6b1d21244a0dbfe"},
        {"@startgate.shp", "bfebabcf10d1dbd847e49b3955fc32f8057be735"},
        {"@sky-n.ppm", "26b2563bfc3d4bebba22df296616880a746dee77"},
        {"@sky-env.ppm", "a0ef44e15efe435f433a568339efdef7fa741372"},
        {"@roost.png", "be029c881bbf3429f162e7e2f02bcd759adeb131"},
        {"@cc_dirt.ppm", "54e05b78fe010fcdbdfdfa051e58a57586488cb3"},
        {"@cc_grass-cc_dirt-0110.ppm", "2dab2f152ae6969038bcf97694801ffd7b2ae9ce"},
    };
    for (const auto &p : pinned)
        EXPECT_EQ(digest_hex(member_text(p.file)), p.digest) << p.file;
    EXPECT_EQ(member_text("@cedarcreek/desc"), "Cedar Creek\n");
    EXPECT_EQ(member_text("@sandhollow/desc"), "Sand Hollow\n");
}

TEST_P(TrackFilesTest, GroundLoadsWithItsTilesAndNoWarning)
{
    msg_clear();
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, file("").substr(0, file("").size() - 1).c_str(), TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->level, 9);
    EXPECT_FLOAT_EQ(t->side, 2048.0f);
    // Four plain grounds, 56 transitions, three more pictures of each plain ground.
    ASSERT_EQ(t->tile_count, 72);
    for (int i = 0; i < t->tile_count; i++) {
        EXPECT_NE(t->tile_pixels[i], nullptr) << i;
        EXPECT_EQ(t->tile_width[i], 128) << i;
    }
    // The four plain ground types lead the list; every transition pairs two of them.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(t->tile_transition[i], i << 16 | i << 8) << i;
    for (int i = 4; i < 60; i++) {
        const int a = (t->tile_transition[i] >> 16) & 255, b = (t->tile_transition[i] >> 8) & 255;
        const int corners = t->tile_transition[i] & 15;
        EXPECT_TRUE(a < 4 && b < 4 && a != b && corners > 0 && corners < 15) << i << " " << t->tile_transition[i];
    }
    int used[256] = {};
    for (int i = 0; i < 512 * 512; i++)
        used[t->tile_map[i]]++;
    for (int i = 0; i < 4; i++)
        EXPECT_GT(used[i], 25) << "plain tile " << i;
    int transitions = 0;
    for (int i = 4; i < 60; i++)
        transitions += used[i];
    EXPECT_GT(transitions, 500);
    // Every further picture is laid about as often as its plain ground's first.
    for (int i = 60; i < 72; i++) {
        const int plain = (i - 60) / 3;
        EXPECT_GT(used[i], used[plain] / 2) << "tile " << i;
        EXPECT_LT(used[i], used[plain] * 2) << "tile " << i;
    }
    // A further picture of a plain ground differs from the first inside, in
    // means over 4 x 4 texels, which the grain does not move much.
    for (int i = 60; i < 72; i++) {
        const uint8_t *a = t->tile_pixels[(i - 60) / 3], *b = t->tile_pixels[i];
        auto block = [](const uint8_t *p, int x0, int y0) {
            int sum = 0;
            for (int y = y0; y < y0 + 4; y++)
                for (int x = x0; x < x0 + 4; x++)
                    sum += p[(y * 128 + x) * 4];
            return float(sum) / 16;
        };
        float inside = 0;
        for (int y = 40; y < 88; y += 4)
            for (int x = 40; x < 88; x += 4)
                inside += std::fabs(block(a, x, y) - block(b, x, y)) / 144;
        EXPECT_GT(inside, 2.0f) << "tile " << i;
    }
    // Both chalk lines are laid into the ground.
    EXPECT_EQ(t->decals.count, 2);
    // Dirt grips better than grass.
    EXPECT_GT(tile_friction_at(t, 0, 100), tile_friction_at(t, 2, 100));
    expect_no_warning_line();
}

// The gates run around the loop in order on the ribbon, the lap lists name
// them all, and the 40 start slots stand level on the pad behind gate 0.
TEST_P(TrackFilesTest, GatesFollowTheLoopAndSlotsStandBehindTheFirst)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text(file("timing_gates").c_str()), &slots, &gates, &laps));
    ASSERT_EQ(slots.size(), 40u);
    ASSERT_GE(gates.size(), 20u);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, file("").substr(0, file("").size() - 1).c_str(), TERRAIN_TEXTURE_CPU), 1);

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
        EXPECT_NEAR(s.y, 1.7f, 1e-4f);  // the gate piece's hinge line above the ground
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

// Every name the track's files give (tile pictures, flare and sky
// pictures, the marshals' and sprites' pictures, the statues' models,
// pictures and shapes, the decal picture) is in the archive; pictures load
// with power-of-two sides, the models and shapes read.
TEST_P(TrackFilesTest, EveryNamedFileIsPackedAndReads)
{
    std::vector<std::string> names;
    for (const char *f : {"tileinfo", "lighting", "flaggers", "billboards", "statues", "decals"}) {
        const std::string text = member_text(file(f).c_str());
        ASSERT_FALSE(text.empty()) << f;
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            const size_t end = text.find_first_of(" \t\r\n", at);
            const std::string name = text.substr(at, end - at);
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    for (const char *fixed : {"@startgate.qm", "@startgate.ppm", "@startgate.shp", "@sky-n.ppm", "@sky-e.ppm",
                              "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm", "@roost.png"})
        names.push_back(fixed);
    names.push_back(file("map.png"));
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
    // The lighting file holds only keywords the reader knows, its fog and
    // far plane let the far hills fade before the far plane cuts them.
    const std::string lighting = member_text(file("lighting").c_str());
    int flares = 0, elements = 0;
    float density = 0, far_plane = 0, fog[3] = {};
    for (size_t at = 0; at < lighting.size();) {
        const size_t end = lighting.find('\n', at);
        const std::string line = lighting.substr(at, end - at), key = line.substr(0, line.find(' '));
        at = end + 1;
        static const char *const known[] = {"sun_vector", "sun_color", "ambient", "global_ambient", "fog",
                                            "near_plane", "far_plane", "flare_element", "flare_vector",
                                            "sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
        EXPECT_NE(std::find(std::begin(known), std::end(known), key), std::end(known)) << line;
        float v[6];
        char name[256];
        if (key == "flare_element") {
            EXPECT_EQ(sscanf(line.c_str(), "flare_element [ %f %f ] [ %f %f %f ] %f %255s", &v[0], &v[1], &v[2], &v[3],
                             &v[4], &v[5], name), 7) << line;
            elements++;
        }
        if (key == "fog") {
            EXPECT_EQ(sscanf(line.c_str(), "fog [ %f %f %f ] %f", &fog[0], &fog[1], &fog[2], &density), 4) << line;
        }
        if (key == "far_plane") {
            EXPECT_EQ(sscanf(line.c_str(), "far_plane %f", &far_plane), 1) << line;
        }
        flares += key == "flare_vector";
    }
    EXPECT_EQ(flares, 1);
    EXPECT_GE(elements, 4);
    EXPECT_LE(elements, 8);
    EXPECT_GT(far_plane, 2048 * std::sqrt(2.0f));  // the whole terrain
    EXPECT_LT(std::exp(-density * 1500), 0.5f);     // the far rim is mostly fog
    EXPECT_GT(fog[2], 0.5f);                        // a light haze, not a dark wall
}

// The track digest a server compares: the ground and gate files in their
// order, then the start gate's shape (every slot's piece) and the statues'.
// Pinned here, so a change that would lock players out of races against
// older copies of the tracks shows.
TEST_F(CourseTest, TrackDigestIsPinned)
{
    for (const char *track : k_tracks) {
        std::string bytes;
        for (const char *f : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates", "statues"})
            bytes += member_text((std::string("@") + track + "/" + f).c_str());
        bytes += member_text("@startgate.shp") + member_text((std::string("@") + track + "/haybale.shp").c_str());
        EXPECT_EQ(digest_hex(bytes), std::string(track) == "cedarcreek" ? "7b6bdeff1005294cdc2c462983397fb6ced5ab09"
                                                                         : "892321e945b5cc99a54fa07c65be3ac1bad86c53")
            << track;
    }
}

// Sprites and marshals stand off the track and off the start pad; tape on
// stakes runs along both edges just beside the ribbon, ending at the next
// stake, and hay bales stand behind it on the outside of the turns; the
// gate piece lies from its hinge toward the rider.
TEST_P(TrackFilesTest, ObjectsStandClearOfTheTrack)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text(file("timing_gates").c_str()), &slots, &gates, &laps));
    const std::vector<std::array<float, 2>> middle = gate_line(gates, 4);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, file("").substr(0, file("").size() - 1).c_str(), TERRAIN_TEXTURE_CPU), 1);
    auto clear_of_track = [&](float x, float z, const std::string &what) {
        EXPECT_GT(distance_to(middle, x, z), 20.0f) << what << " at " << x << " " << z;
        EXPECT_TRUE(x > 0 && z > 0 && x < t->side && z < t->side) << what;
    };
    float x, y, z, a;
    char model[256], shape[256];
    int used = 0, tapes = 0, bales = 0;
    float tape_run = 0;
    const std::string statues = member_text(file("statues").c_str());
    for (const char *p = statues.c_str();
         sscanf(p, " [ %f %f %f ] %f %255s %*s %255s%n", &x, &y, &z, &a, model, shape, &used) == 6; p += used) {
        EXPECT_EQ(y, 0.0f);
        EXPECT_TRUE(a > -M_PI - 1e-3 && a <= M_PI + 1e-3) << "turned and tilted with the ground";
        const float d = distance_to(middle, x, z);
        if (strstr(model, "/tape.qm")) {
            // Beside the track surface (18 ft from the middle), on neither it nor the grass beyond the shoulder.
            EXPECT_GT(d, 16.0f) << "stake at " << x << " " << z;
            EXPECT_LT(d, 26.0f) << "stake at " << x << " " << z;
            EXPECT_STREQ(shape, "null");  // riders go through tape
            // Its tape runs 16 ft forward (heading a faces (-sin a, -cos a)) and stays beside the track.
            const float ex = x - 16 * std::sin(a), ez = z - 16 * std::cos(a);
            EXPECT_GT(distance_to(middle, ex, ez), 15.0f) << "tape end at " << ex << " " << ez;
            tapes++;
            tape_run += 16;
        } else {
            EXPECT_NE(strstr(model, "/haybale.qm"), nullptr) << model;
            EXPECT_NE(strstr(shape, "/haybale.shp"), nullptr) << "a bale stops a rider";
            EXPECT_GT(d, 21.0f) << "bale at " << x << " " << z;
            EXPECT_LT(d, 32.0f) << "bale at " << x << " " << z;
            bales++;
        }
    }
    // Tape along most of both edges of the lap, bales in every turn.
    float lap = 0;
    for (size_t i = 0; i < middle.size(); i++)
        lap += std::hypot(middle[(i + 1) % middle.size()][0] - middle[i][0], middle[(i + 1) % middle.size()][1] - middle[i][1]);
    EXPECT_GT(tape_run, 1.6f * lap);
    EXPECT_GT(bales, 40);
    const std::string billboards = member_text(file("billboards").c_str());
    int sprites = 0;
    float size, size2;
    for (const char *p = billboards.c_str(); sscanf(p, " [ %f %f %f ] %f %f %*s%n", &x, &y, &z, &size, &size2, &used) == 5;
         p += used, sprites++) {
        clear_of_track(x, z, "sprite " + std::to_string(sprites));
        EXPECT_NEAR(y, size / 2, 0.6f);  // standing on the ground
    }
    EXPECT_GE(sprites, 100);
    Model *piece = model_read("@startgate.qm");
    ASSERT_NE(piece, nullptr);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t v = 0; v < piece->vertex_count; v++)
        for (int c = 0; c < 3; c++)
            lo[c] = std::min(lo[c], piece->positions[3 * v + c]), hi[c] = std::max(hi[c], piece->positions[3 * v + c]);
    model_free(piece);
    EXPECT_NEAR(hi[0] - lo[0], 3.4f, 0.01f);  // narrower than the 3.5 ft between slots
    EXPECT_LT(hi[1], 0.0f);  // lowered, as stored: under its hinge line
    EXPECT_GT(lo[2], 0.0f);  // from the hinge toward the rider
}

// From an eye at a rider's height every 20 ft around the lap, on the
// course and 35 ft to either side of it, and from every trackside camera,
// looking any way, no point of the terrain's edge
// is in sight: the far plane or higher ground hides each one. The rim's
// slope also stops a rider who leaves the course: no cliff anywhere.
TEST_P(TrackFilesTest, TerrainEdgeIsOutOfSightFromTheCourse)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text(file("timing_gates").c_str()), &slots, &gates, &laps));
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, file("").substr(0, file("").size() - 1).c_str(), TERRAIN_TEXTURE_CPU), 1);
    float far_plane = 0;
    const std::string lighting = member_text(file("lighting").c_str());
    ASSERT_EQ(sscanf(strstr(lighting.c_str(), "far_plane"), "far_plane %f", &far_plane), 1);

    struct Eye {
        float x, y, z;
    };
    // On the course and on its run-off 35 ft to either side.
    std::vector<Eye> eyes;
    const std::vector<std::array<float, 2>> line = gate_line(gates, 20);
    for (size_t i = 0; i < line.size(); i++) {
        const auto &p = line[i], &n = line[(i + 1) % line.size()];
        const float dx = n[0] - p[0], dz = n[1] - p[1], len = std::hypot(dx, dz);
        for (float side : {0.0f, 35.0f, -35.0f}) {
            const float x = p[0] + dz / len * side, z = p[1] - dx / len * side;
            eyes.push_back({x, terrain_height_at(t, x, z) + 6, z});
        }
    }
    // The trackside cameras: "addcamera x y z" with y above the ground.
    const std::string cameras = member_text(file("cameras").c_str());
    for (size_t at = cameras.find("addcamera"); at != std::string::npos; at = cameras.find("addcamera", at + 1)) {
        Eye e;
        ASSERT_EQ(sscanf(cameras.c_str() + at, "addcamera %f %f %f", &e.x, &e.y, &e.z), 3);
        e.y += terrain_height_at(t, e.x, e.z);
        eyes.push_back(e);
    }
    ASSERT_GT(eyes.size(), 150u);

    const float side = t->side;
    std::vector<Eye> edge;
    for (float s = 0; s < side; s += 8)
        for (const auto &p : {std::array<float, 2>{s, 0}, {side, s}, {side - s, side}, {0, side - s}})
            edge.push_back({p[0], terrain_height_at(t, p[0], p[1]), p[1]});
    int seen = 0;
    for (const Eye &e : eyes)
        for (const Eye &p : edge) {
            const float d = std::hypot(p.x - e.x, p.z - e.z);
            if (d > far_plane)
                continue;
            // March from the edge toward the eye: blocked once the ground
            // stands above the sight line.
            bool hidden = false;
            for (float u = 4 / d; u < 1 && !hidden; u += 4 / d) {
                const float x = p.x + (e.x - p.x) * u, z = p.z + (e.z - p.z) * u;
                hidden = terrain_height_at(t, x, z) > p.y + (e.y - p.y) * u;
            }
            if (!hidden && seen++ < 5)
                ADD_FAILURE() << "edge point " << p.x << " " << p.z << " seen from " << e.x << " " << e.y << " " << e.z;
        }
    EXPECT_EQ(seen, 0);

    // No cliff: nowhere does the ground rise or fall more than 1.2 ft per ft.
    float steepest = 0;
    for (float z = 0; z < side; z += 2)
        for (float x = 0; x < side; x += 2) {
            const float h = terrain_height_at(t, x, z);
            steepest = std::max({steepest, std::fabs(terrain_height_at(t, x + 2, z) - h) / 2,
                                 std::fabs(terrain_height_at(t, x, z + 2) - h) / 2});
        }
    EXPECT_LT(steepest, 1.2f);
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackFilesTest, testing::ValuesIn(k_tracks));

// The whole folder as the race reset loads it, from the packed archive: no
// warning or error line, and every part of the track in place.
class CourseLoadTest : public TrackTest, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        g_debug_level = 0;  // as a player loads it: no debug lines for the optional maps
        ASSERT_TRUE(rvtest_install_built_archive());
    }
};

TEST_P(CourseLoadTest, LoadsWholeWithNoWarning)
{
    std::vector<Slot> slots;
    std::vector<Gate> gates;
    std::string laps;
    ASSERT_NO_FATAL_FAILURE(parse_gates(member_text((std::string("@") + GetParam() + "/timing_gates").c_str()), &slots,
                                        &gates, &laps));
    ASSERT_EQ(load_track(GetParam()), 1);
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

    // The 40 gate pieces, then the course markers, each with model and
    // picture; the gate pieces and the hay bales with a shape, the tape without.
    EXPECT_EQ(g_file_statues_start, 40);
    ASSERT_GT(g_statues.count, 400);
    int shaped = 0;
    for (int32_t i = 0; i < g_statues.count; i++) {
        const Statue *st = statue_at(i);
        EXPECT_NE(st->model, nullptr) << i;
        EXPECT_NE(st->texture, 0u) << i;
        shaped += st->shape != nullptr;
        if (i < 40) {
            EXPECT_NE(st->shape, nullptr) << i;
        }
    }
    EXPECT_GT(shaped, 40 + 40);
    EXPECT_LT(shaped, g_statues.count);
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
    EXPECT_GE(g_billboards.count - g_file_billboards_start, 100);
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
}

INSTANTIATE_TEST_SUITE_P(Tracks, CourseLoadTest, testing::ValuesIn(k_tracks));

// The two tracks are of their own: other ground, other light, other sky.
TEST_F(CourseTest, SecondTrackHasItsOwnGroundAndSky)
{
    const std::string a = member_text("@cedarcreek/tileinfo"), b = member_text("@sandhollow/tileinfo");
    EXPECT_NE(a.find("@cc_dirt.ppm"), std::string::npos);
    EXPECT_NE(b.find("@sh_sand.ppm"), std::string::npos);
    EXPECT_EQ(b.find("@cc_"), std::string::npos);
    const std::string lighting = member_text("@sandhollow/lighting");
    EXPECT_NE(lighting.find("sky_n @sandhollow/sky-n.ppm"), std::string::npos);
    EXPECT_NE(digest_hex(member_text("@sandhollow/sky-n.ppm")), digest_hex(member_text("@sky-n.ppm")));
    EXPECT_NE(lighting.substr(0, lighting.find('\n')), member_text("@cedarcreek/lighting").substr(0, 30));
}

// The title picture: the bike and rider drawn from the game's models (the
// black of the tyres and the bike's red in the middle right of the
// picture, where the painted ground has neither), and a track that winds
// without a step from one column to the next.
TEST_F(CourseTest, TitleShowsTheRiderAndASmoothTrack)
{
    uint8_t *px = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(tex_load_image("@title.png", &px, &w, &h));
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 512);
    auto at = [&](int x, int y) { return px + (size_t(y) * size_t(w) + size_t(x)) * 4; };
    int tyre = 0, red = 0;
    for (int y = 100; y < 420; y++)
        for (int x = 520; x < 900; x++) {
            const uint8_t *p = at(x, y);
            tyre += p[0] < 40 && p[1] < 40 && p[2] < 40;
            red += p[0] > 150 && p[1] < 60 && p[2] < 60;
        }
    EXPECT_GT(tyre, 3000);
    EXPECT_GT(red, 1000);
    // The track's middle in each column clear of the bike: the mean row of
    // its brown pixels below the far hills.
    float last = -1;
    for (int x = 0; x < w; x++) {
        if (x >= 560 && x < 880)
            continue;
        float sum = 0;
        int n = 0;
        for (int y = 330; y < h; y++) {
            const uint8_t *p = at(x, y);
            if (p[0] > p[1] + 25 && p[1] > p[2] + 15)
                sum += float(y), n++;
        }
        ASSERT_GT(n, 10) << "column " << x;
        const float mid = sum / float(n);
        if (last >= 0 && x != 880) {
            EXPECT_LT(std::fabs(mid - last), 3.0f) << "column " << x;
        }
        last = mid;
    }
}
