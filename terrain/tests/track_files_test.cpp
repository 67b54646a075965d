// The text files of a track folder, read alone: "lighting", "cameras",
// "timing_gates" and "flaggers", each as a table of files, well formed and
// damaged, with what the track must make of them.
#include "terrain/tests/track_fixture.h"

#include "gfx/texture.h"
#include "terrain/flaggers.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_lighting.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

// Calls the readers one at a time on files in the folder "files", with a sloping ground in place
// so that heights taken from it differ from place to place.
class TrackFileRead : public TrackTest {
protected:
    void SetUp() override
    {
        // The base SetUp frees the track, so the grid has to be made after it.
        TrackTest::SetUp();
        ASSERT_TRUE(terrain_make_grid(g_terrain, 7, 4));
        fill_heights(g_terrain, [](int32_t i, int32_t) { return float(i) * 0.5f; });  // rises 1 ft in 8 along x
    }
    // Writes text as file "@files/<name>" and returns that data name.
    std::string put(const char *name, const std::string &text)
    {
        rvtest_write_file(track_path("files") + name, text);
        return std::string("@files/") + name;
    }
};

static float len3(const float *v) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST_F(TrackFileRead, LightingKeywordsClampsAndTheLinesThatEndTheReading)
{
    // Both default sky pictures exist, so the north face can show that a "sky_n" line wins over
    // the default, while the east face has just the default to take.
    rvtest_write_file(rvtest_home_dir() + "sky-n.ppm", ppm(2, 2, 10));
    rvtest_write_file(rvtest_home_dir() + "sky-e.ppm", ppm(2, 2, 20));
    rvtest_write_file(track_path("files") + "north.ppm", ppm(2, 2, 30));
    rvtest_write_file(track_path("files") + "spark.ppm", ppm(2, 2, 40));
    // A row that says nothing about a setting expects its default: near 0.25, far 5000, ambient
    // 0.5 and the sun along (1, 1, 1) at length 1. The near plane is held between 1/1024 and
    // 0.875, and the far plane at no more than 1048576 and no less than the near plane, so
    // "far_plane 0.1" alone gives 0.25. [ 0 3 4 ] has length 5 and becomes (0, 0.6, 0.8). An
    // unknown word, an empty line or a "dynamic_lighting" without its number ends the reading, and
    // what was read before it stays.
    struct Case {
        const char *text;
        float near_plane, far_plane;
        float sun[3];
        float ambient;  // g_ambient[0]
        int error;      // "Error reading lighting" shown
    } cases[] = {
        {"near_plane 0\nfar_plane 0.1\n", 1.0f / 1024, 0.1f, {0.57735f, 0.57735f, 0.57735f}, 0.5f, 0},
        {"near_plane 2\nfar_plane 2000000\n", 0.875f, 1048576, {0.57735f, 0.57735f, 0.57735f}, 0.5f, 0},
        {"far_plane 0.1\n", 0.25f, 0.25f, {0.57735f, 0.57735f, 0.57735f}, 0.5f, 0},
        {"sun_vector [ 0 3 4 ]\n", 0.25f, 5000, {0, 0.6f, 0.8f}, 0.5f, 0},
        {"sun_vector [ 0 0 0 ]\n", 0.25f, 5000, {0.57735f, 0.57735f, 0.57735f}, 0.5f, 0},  // no direction: default
        {"sun_vector [ 0 nan 4 ]\n", 0.25f, 5000, {0, 0.70711f, 0.70711f}, 0.5f, 0},  // (0, 1, 1): the rest kept
        {"  \tambient [ 0.1 0.1 0.1 ]\n", 0.25f, 5000, {0.57735f, 0.57735f, 0.57735f}, 0.1f, 0},
        {"ambient [ 0.1 0.1 0.1 ]\nbogus 1\nambient [ 0.9 0.9 0.9 ]\n", 0.25f, 5000,
         {0.57735f, 0.57735f, 0.57735f}, 0.1f, 1},
        {"near_plane 0.5\n\nambient [ 0.9 0.9 0.9 ]\n", 0.5f, 5000, {0.57735f, 0.57735f, 0.57735f}, 0.5f, 1},
        {"dynamic_lighting\nambient [ 0.9 0.9 0.9 ]\n", 0.25f, 5000, {0.57735f, 0.57735f, 0.57735f}, 0.5f, 1},
    };
    // Nothing is freed between rows, so each load has to put the defaults back itself: the near
    // plane 0.875 of the second row must not reach the third.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Without this the error of an earlier row would still be in the ring.
        msg_clear();
        track_lighting_load(put("lighting", c.text).c_str());
        EXPECT_FLOAT_EQ(g_near_plane, c.near_plane);
        EXPECT_FLOAT_EQ(g_far_plane, c.far_plane);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(g_sun_vector[i], c.sun[i], 1e-4);
        EXPECT_FLOAT_EQ(g_ambient[0], c.ambient);
        EXPECT_EQ(msg_ring_has("Error reading lighting: Unknown identifier"), c.error);
    }

    // Flares: three elements then a point, a vector with none, a ninth element ignored.
    std::string text = "sky_n @files/north.ppm\r\n";
    for (int i = 0; i < 3; i++)
        text += "flare_element [ 0.5 1 ] [ 1 0.5 0.25 ] 2 @files/spark.ppm\n";
    text += "flare_point [ 10 20 30 ]\nflare_vector [ 0 1 0 ]\n";
    for (int i = 0; i < 9; i++)
        text += "flare_element [ 0 0 ] [ 1 1 1 ] 1 @files/spark.ppm\n";
    text += "flare_element [ 0 0 ] [ 1 1 ] 1 @files/spark.ppm\n";  // too few values
    // The second "fog" line lacks its density and must change nothing, not even the colour.
    text += "flare_point [ 1 2 ]\nfog [ 0.5 0.6 0.7 ] 0.002\nfog [ 0.1 0.1 0.1 ]\ndynamic_lighting 3\n";
    track_lighting_load(put("lighting", text).c_str());
    ASSERT_EQ(g_flares.count, 3);
    const Flare *f = static_cast<const Flare *>(g_flares.data);
    EXPECT_EQ(f[0].element_count, 3);
    EXPECT_EQ(f[0].directional, 0);
    EXPECT_FLOAT_EQ(f[0].position[2], 30);
    EXPECT_FLOAT_EQ(f[0].element_colour[2][1], 0.5f);
    EXPECT_FLOAT_EQ(f[0].element_scale[1], 2);
    EXPECT_STREQ(tex_name(f[0].element_texture[0]), "@files/spark.ppm");
    // The count starts again at 0 after a flare is closed; the three elements of the first do not
    // carry over.
    EXPECT_EQ(f[1].element_count, 0);
    EXPECT_EQ(f[1].directional, 1);
    EXPECT_EQ(f[2].element_count, 8);
    EXPECT_FLOAT_EQ(f[2].position[1], 2);
    EXPECT_FLOAT_EQ(f[2].position[2], 0);  // did not scan: stays 0
    // Slot 7 is the last one and still holds the eighth good element.
    EXPECT_FLOAT_EQ(f[2].element_colour[7][0], 1);
    EXPECT_FLOAT_EQ(g_fog_color[1], 0.6f);
    EXPECT_FLOAT_EQ(g_fog_density, 0.002f);
    // Any number but 0 is stored as 1, so 3 reads back as 1.
    EXPECT_EQ(g_dynamic_lighting, 1);
    // The one sky line sets its face; the others take the default pictures
    // that exist (sky-e only here) and stay 0 where there is none.
    EXPECT_STREQ(tex_name(g_sky_textures[SKY_N]), "@files/north.ppm");
    EXPECT_STREQ(tex_name(g_sky_textures[SKY_E]), "@sky-e.ppm");
    EXPECT_EQ(g_sky_textures[SKY_S], 0u);

    // No file: the defaults, and no sky at all.
    track_lighting_load("@files/no-such-lighting");
    EXPECT_EQ(g_sky_textures[SKY_E], 0u);
    EXPECT_EQ(g_flares.count, 0);
    EXPECT_FLOAT_EQ(len3(g_sun_vector), 1);
    EXPECT_FLOAT_EQ(g_fog_color[1], 0.6f);  // only a "fog" line changes it
}

TEST_F(TrackFileRead, CamerasAndTheGatesTheyCover)
{
    // "fov" and "autofovsize" apply to the next "addcamera", and a "gate" line gives its gates to
    // the next camera too, by storing the number of cameras made so far. "gate 3 7" comes after
    // two cameras and so stores 2. Unlike "fov", "gate" may be indented.
    track_cameras_load(put("cameras", "fov -60\naddcamera 10 5 20\naddcamera 30 1 40\n"
                                      "  gate 3 7\n"
                                      "autofovsize -12\naddcamera 50 0 60\n"
                                      "gate 4 300 5\n"
                                      " fov 10\n"         // not at the first character: ignored
                                      "gatex 9\n"
                                      "addcamera 1 2\n"   // too few numbers
                                      "gate 8 2\n")       // after the last camera
                                   .c_str());
    ASSERT_EQ(g_cameras.count, 3);
    const TrackCamera *c = static_cast<const TrackCamera *>(g_cameras.data);
    // The sign is dropped: -60 gives 60, as -12 gives 12 for autofovsize.
    EXPECT_FLOAT_EQ(c[0].fov, 60);
    // The middle number is a height above the ground: at x = 10 the ground is at 1.25, so the
    // camera is at 6.25.
    EXPECT_FLOAT_EQ(c[0].y, terrain_height_at(g_terrain, 10, 20) + 5);
    // The 60 was used up by the first camera, and the second is back at the default.
    EXPECT_FLOAT_EQ(c[1].fov, 90);
    EXPECT_FLOAT_EQ(c[2].autofovsize, 12);
    EXPECT_EQ(g_gate_cameras[3], 2);
    EXPECT_EQ(g_gate_cameras[7], 2);
    EXPECT_EQ(g_gate_cameras[4], -1);  // mapped to camera 3, which never came
    EXPECT_EQ(g_gate_cameras[5], -1);
    EXPECT_EQ(g_gate_cameras[9], -1);
    EXPECT_EQ(g_gate_cameras[8], -1);
    EXPECT_EQ(g_gate_cameras[2], -1);

    // A missing file still clears the cameras and gate numbers of the read before it.
    track_cameras_load("@files/none");
    EXPECT_EQ(g_cameras.count, 0);
    EXPECT_EQ(g_gate_cameras[3], -1);
}

// Makes count gate lines without their header: a radius, a position and a direction, 10 apart
// along x.
static std::string gate_lines(int count)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += "25 [ " + std::to_string(100 + 10 * i) + " 0 200 ] [ 1 0 0 ]\n";
    return s;
}

// Makes count start slot lines: a position, an angle and three names, where "null" stands for no
// file.
static std::string slot_lines(int count)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += "[ " + std::to_string(200 + i) + " 0 300 ] 0 null null null\n";
    return s;
}

TEST_F(TrackFileRead, TimingGatesWellFormedAndDamaged)
{
    // A lap is a row of gate numbers. 100002 is gate 2 with 100000 added as a mark, which leaves
    // the gate it names unchanged.
    const std::string laps = "firstlap:\n0 1 2\nnormallap:\n0 1 100002\n";
    struct Case {
        std::string text;
        int gates, slots, first, normal;
        // The first lap's values and then the normal lap's, back to back as g_lap_gates stores
        // them.
        std::vector<int32_t> lap;  // checked when not empty
    } cases[] = {
        {"checkpoints:\n" + gate_lines(3) + laps, 3, 0, 3, 3, {0, 1, 2, 0, 1, 100002}},
        {"startinggate:\n" + slot_lines(2) + "checkpoints:\n" + gate_lines(3) + laps, 3, 2, 3, 3, {}},
        {"  startinggate:\n" + slot_lines(2) + "  checkpoints:  \n" + gate_lines(3) + laps, 3, 2, 3, 3, {}},
        // Lap values on a track of 10 gates.
        {"checkpoints:\n" + gate_lines(10) + "firstlap:\n-5 12 100003 200012\nnormallap:\n3\n", 10, 0, 4, 1,
         {0, 9, 100003, 100009, 3}},
        {"checkpoints:\n" + gate_lines(3) + "normallap:\n0 1 2\n", 0, 0, 0, 0, {}},               // no first lap
        {"checkpoints:\n" + gate_lines(3) + "firstlap:\n100000 100001\nnormallap:\n0\n", 0, 0, 0, 0, {}},
        {"checkpoints:\n" + gate_lines(3) + "firstlap:\n0 1\nnormallap:\n", 0, 0, 0, 0, {}},     // empty normal lap
        {"checkpoints:\n" + laps, 0, 0, 0, 0, {}},                                             // no gates
        {"checkpointsX\n" + gate_lines(3) + laps, 0, 0, 0, 0, {}},
        {"startinggate:\n" + slot_lines(1) + "junk\ncheckpoints:\n" + gate_lines(3) + laps, 0, 1, 0, 0, {}},
        {"startinggate:\n" + slot_lines(160) + "checkpoints:\n" + gate_lines(3) + laps, 3, 160, 3, 3, {}},
        {"startinggate:\n" + slot_lines(161) + "checkpoints:\n" + gate_lines(3) + laps, 0, 160, 0, 0, {}},
        // A gate that does not scan ends the list; numbers too big for their
        // fields end a sequence.
        {"checkpoints:\n" + gate_lines(2) + "25 [ 1 nan 3 ] [ 1 0 0 ]\n" + laps, 0, 0, 0, 0, {}},
        {"checkpoints:\n" + gate_lines(2) + "25 [ 1 1e39 3 ] [ 1 0 0 ]\n" + laps, 0, 0, 0, 0, {}},
        {"checkpoints:\n" + gate_lines(3) + "firstlap:\n1 99999999999 2\nnormallap:\n0\n", 0, 0, 0, 0, {}},
        // After 256 gates the next gate's radius is read as the word that
        // should name a lap: no laps, so no gates.
        {"checkpoints:\n" + gate_lines(300) + laps, 0, 0, 0, 0, {}},
        {"checkpoints:\n" + gate_lines(256) + laps, 256, 0, 3, 3, {}},
        {"", 0, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        // Cut short because the text of 300 gates would swamp a failure message.
        SCOPED_TRACE(c.text.substr(0, 120));
        // Slots and statues of the row before would add to this row's counts. The grid is made
        // again because the ground has to be there when the slots are placed.
        track_free();
        ASSERT_TRUE(terrain_make_grid(g_terrain, 7, 4));
        g_lines_created = 0;
        track_timing_gates_load(put("timing_gates", c.text).c_str());
        EXPECT_EQ(g_timing_gate_count, c.gates);
        EXPECT_EQ(g_start_slot_count, c.slots);
        // Each slot makes one statue, even when its three names are "null".
        EXPECT_EQ(g_statues.count, c.slots);
        EXPECT_EQ(g_first_lap_gate_count, c.first);
        EXPECT_EQ(g_normal_lap_gate_count, c.normal);
        // The hook that makes the lines runs once per load, and not at all when the gates were
        // dropped.
        EXPECT_EQ(g_lines_created, c.gates > 0 ? 1 : 0);
        EXPECT_EQ(g_timing_gates != nullptr, c.gates > 0);
        for (size_t i = 0; i < c.lap.size(); i++)
            EXPECT_EQ(g_lap_gates[i], c.lap[i]) << i;
        // The remainder takes the mark off and leaves the plain gate number, which must be a valid
        // index into the gates.
        for (int32_t i = 0; i < g_first_lap_gate_count + g_normal_lap_gate_count; i++)
            EXPECT_LT(g_lap_gates[i] % AI_SWITCH_OFF, g_timing_gate_count);
    }
    EXPECT_EQ(g_first_lap_switch_count, 0);
}

// Gates without a normal lap would leave lap counting nothing to divide
// by: the track loads without gates, and the log says why.
TEST_F(TrackFileRead, GatesWithoutANormalLapAreDroppedWithALogLine)
{
    track_timing_gates_load(put("timing_gates", "checkpoints:\n" + gate_lines(4) + "firstlap:\n0 1 2 3\n").c_str());
    EXPECT_EQ(g_timing_gate_count, 0);
    // The first lap was read whole, yet its values go too: no gates means no lap list.
    EXPECT_EQ(g_lap_gates, nullptr);
    EXPECT_NE(file_text(log_path()).find("timing_gates: 4 gates, first lap 4 (4 switch points), normal lap 0 (0 "
                                         "switch points): the track has no timing gates"),
              std::string::npos);
}

TEST_F(TrackFileRead, StartSlotsTheirAnglesAndGatePieces)
{
    rvtest_write_file(track_path("files") + "gate.shp", "2\n");
    // Names at the end of a slot line may be left out: the first slot has none and the third just
    // a model. The lap words and their numbers may also share one line.
    track_timing_gates_load(put("timing_gates", "startinggate:\n"
                                                "[ 100 2 300 ] 4\n"
                                                "[ 110 0 300 ] -1 null null @files/gate.shp\n"
                                                "[ 120 0 300 ] 0.5 @files/none.qm\n"
                                                "checkpoints:\n" +
                                                    gate_lines(2) + "firstlap: 0 1 normallap: 1 0\n")
                                .c_str());
    ASSERT_EQ(g_start_slot_count, 3);
    EXPECT_EQ(g_timing_gate_count, 2);
    // Angles are brought within half a turn of 0: 4 becomes about -2.283.
    EXPECT_NEAR(g_start_angles[0], 4 - 2 * M_PI, 1e-5);
    // The stored position keeps the file's height above the ground; only the statue's y has the
    // ground added.
    EXPECT_FLOAT_EQ(g_start_positions[0][1], 2);
    const Statue *piece = statue_at(g_start_statues[0]);
    const float a = g_start_angles[0];
    // The gate piece stands 3 from the slot, against its direction: at this angle that is about
    // (102.27, 301.96). Its ground height must be taken there, not at the slot, because the ground
    // slopes.
    EXPECT_FLOAT_EQ(piece->x, 100 - 3 * sinf(a));
    EXPECT_FLOAT_EQ(piece->z, 300 - 3 * cosf(a));
    EXPECT_FLOAT_EQ(piece->y, terrain_height_at(g_terrain, piece->x, piece->z) + 2);
    // A slot that names no shape asks for the default one, which this test does not write; the
    // slot is kept without it.
    EXPECT_TRUE(msg_ring_has("Warning: missing shape file @startgate.shp"));
    EXPECT_NE(statue_at(g_start_statues[1])->shape, nullptr);
    EXPECT_EQ(statue_at(g_start_statues[1])->model, nullptr);
    // A model that fails to load costs a warning and not the slot.
    EXPECT_TRUE(msg_ring_has("Warning: Can't load @files/none.qm"));
    // Both values of the first lap are below 100000, so both count as switch points.
    EXPECT_EQ(g_first_lap_switch_count, 2);
}

TEST_F(TrackFileRead, FlaggersWatchOnlyGatesThatExist)
{
    std::string gates;
    for (int i = 0; i < 12; i++)
        gates += "25 [ " + std::to_string(10 * i) + " 0 0 ] [ 1 0 0 ]\n";
    // Both laps need a value here, or the gates would be dropped and the flaggers would have none
    // to watch.
    rvtest_write_file(track_path("flag") + "timing_gates", "checkpoints:\n" + gates + "firstlap: 0 normallap: 0\n");
    rvtest_write_file(track_path("flag") + "flag.ppm", ppm(2, 2, 1));
    // The first record is the start flagger, with two positions and a duration; the second is the
    // lap flagger; those after it name four gates each. The last record is well formed and shows
    // that nothing is read after the "nan".
    write_track_folder("flag", {{"flaggers", "[ 1 2 3 ] [ 4 5 6 ] 2 3 1.5 @flag/flag.ppm a b c d\n"
                                             "[ 7 1 8 ] 2 3 @flag/flag.ppm e f g\n"
                                             "[ 9 1 9 ] 2 1 -7 99 3 -1 @flag/flag.ppm @flag/flag.ppm\n"
                                             "[ 9 1 9 ] 2 1 0 1 2 nan x y\n"
                                             "[ 9 1 9 ] 2 1 0 1 2 3 x y\n"}});
    // A whole load is needed because gate numbers are clamped to the gate count, so the gates must
    // be read before the flaggers.
    ASSERT_TRUE(load_track("flag"));
    // The particles own the billboards below MAX_PARTICLES, and the flaggers take the next ones in
    // file order.
    EXPECT_EQ(g_start_flagger.billboard, MAX_PARTICLES);
    EXPECT_FLOAT_EQ(g_start_flagger.to[2], 6);
    EXPECT_FLOAT_EQ(g_start_flagger.duration, 1.5f);
    EXPECT_STREQ(tex_name(g_start_flagger.images[0]), "@flag/flag.ppm");
    EXPECT_EQ(g_start_flagger.images[1], 0u);  // "a" is no data name
    EXPECT_EQ(g_lap_flagger.billboard, MAX_PARTICLES + 1);
    ASSERT_EQ(g_flaggers.count, 1);  // the "nan" record ends the file
    const Flagger *f = static_cast<const Flagger *>(g_flaggers.data);
    // A negative number becomes -1, for no gate, while 99 is lowered to 11, the last of the 12
    // gates.
    EXPECT_EQ(f->gates[0], -1);
    EXPECT_EQ(f->gates[1], 11);
    EXPECT_EQ(f->gates[2], 3);
    EXPECT_EQ(f->gates[3], -1);
    // Three flaggers were made, so the billboards of the track's own file start three after the
    // particles.
    EXPECT_EQ(g_file_billboards_start, MAX_PARTICLES + 3);
    const Billboard *b = billboard_at(f->billboard);
    EXPECT_FLOAT_EQ(b->y, terrain_height_at(g_terrain, 9, 9) + 1);
}
