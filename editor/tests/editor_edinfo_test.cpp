// Gradients and the "edinfo" file: a new gradient, the round trip through
// the file, damaged files, and the file read at load.
#include "editor/tests/editor_fixture.h"

#include <cstring>

static const Gradient *gradient(int32_t i) { return static_cast<const Gradient *>(grow_array_at(&g_editor.gradients, i)); }
static GradientPoint point(const Gradient *g, int32_t i) { return *static_cast<const GradientPoint *>(grow_array_at(&g->points, i)); }
static uint8_t segment(const Gradient *g, int32_t i) { return *static_cast<const uint8_t *>(grow_array_at(&g->segment_types, i)); }

// The gradients as text, to compare lists at a glance.
static std::string describe()
{
    std::string out;
    char buf[160];
    for (int32_t i = 0; i < g_editor.gradients.count; i++) {
        const Gradient *g = gradient(i);
        snprintf(buf, sizeof buf, "G %g %g %g %g;", double(g->x0), double(g->z0), double(g->x1), double(g->z1));
        out += buf;
        EXPECT_EQ(g->points.count, g->segment_types.count);
        for (int32_t j = 0; j < g->points.count; j++) {
            snprintf(buf, sizeof buf, " %d %g %g;", segment(g, j), double(point(g, j).distance), double(point(g, j).height));
            out += buf;
        }
    }
    return out;
}

static void read_text(const std::string &text)
{
    const std::string path = rvtest_dir() + "edinfo_in";
    ASSERT_TRUE(rvtest_write_file(path, text));
    Stream *s = stream_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    editor_read_edinfo(s);
    stream_close(s);
}

TEST_F(EditorTest, NewGradientStartsAtTheViewCentre)
{
    load();
    g_editor.center_x = 70;
    g_editor.center_z = 70;
    editor_gradient_add();
    EXPECT_EQ(g_editor.gradient, 0);
    EXPECT_EQ(describe(), "G 70 70 120 70; 0 0 0; 0 50 0;");
    g_window_height = 0;  // before the first frame: still the centre
    editor_gradient_add();
    EXPECT_EQ(g_editor.gradient, 1);
    EXPECT_FLOAT_EQ(gradient(1)->x0, 70);
}

// What the save writes reads back the same: points, segment types and a
// gradient with no points, the numbers with six decimals.
TEST_F(EditorTest, EdinfoRoundTrip)
{
    load();
    read_text("add_gradient 1.5 2.25 -3 400.125\nadd_point 0 0 1\nadd_point 1 10.5 -2.75\nadd_point 0 20 3\n"
              "add_gradient 5 6 7 8\n"
              "add_gradient 0.000001 0 1 1\nadd_point 1 0 0\n");
    const std::string first = describe();
    EXPECT_EQ(first, "G 1.5 2.25 -3 400.125; 0 0 1; 1 10.5 -2.75; 0 20 3;G 5 6 7 8;G 1e-06 0 1 1; 1 0 0;");
    EXPECT_EQ(g_editor.gradient, 2);
    const std::string path = rvtest_dir() + "edinfo_out";
    Stream *s = stream_open(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(editor_write_edinfo(s), 1);
    stream_close(s);
    const std::string text = file_text(path);
    const std::string head = "add_gradient 1.500000 2.250000 -3.000000 400.125000\nadd_point 0 0.000000 1.000000\n"
                             "add_point 1 10.500000 -2.750000\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("add_gradient 5.000000 6.000000 7.000000 8.000000\nadd_gradient"), std::string::npos);
    editor_free();
    load();
    read_text(text);
    EXPECT_EQ(describe(), first);
}

// What the editor can make comes back as it was saved, whatever the
// terrain: the flat profile of an axis of no length (two points at one
// distance), and a gradient far beyond the 256 ft terrain.
TEST_F(EditorTest, EdinfoKeepsWhatWasSaved)
{
    const struct {
        float x0, z0, x1, z1;
        std::vector<GradientPoint> points;  // none: the flat profile
        const char *want;
    } cases[] = {
        {40, 60, 40, 60, {}, "G 40 60 40 60; 0 0 0; 0 0 0;"},
        {-3e6f, 7e5f, 5e6f, -2.5e6f, {{0, -1e5f}, {8e6f, 4e7f}, {8.5e9f, 0}},
         "G -3e+06 700000 5e+06 -2.5e+06; 0 0 -100000; 1 8e+06 4e+07; 0 8.5e+09 0;"},
    };
    const std::string path = rvtest_dir() + "edinfo_kept";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        load();
        editor_gradient_add();
        Gradient *g = static_cast<Gradient *>(grow_array_at(&g_editor.gradients, 0));
        g->x0 = c.x0, g->z0 = c.z0, g->x1 = c.x1, g->z1 = c.z1;
        gradient_reset_profile(g);
        if (!c.points.empty()) {
            g->points.count = g->segment_types.count = 0;
            for (size_t i = 0; i < c.points.size(); i++) {
                const uint8_t type = i == 1 ? SEGMENT_CURVE : SEGMENT_LINE;
                grow_array_append(&g->points, &c.points[i]);
                grow_array_append(&g->segment_types, &type);
            }
        }
        EXPECT_EQ(describe(), c.want);
        Stream *s = stream_open(path.c_str(), "wb");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(editor_write_edinfo(s), 1);
        stream_close(s);
        editor_free();
        load();
        read_text(file_text(path));
        EXPECT_EQ(describe(), c.want);
        editor_free();
    }
}

// Damaged lines are skipped without a word; what the tools rely on holds:
// finite, bounded numbers and distances that never go back.
TEST_F(EditorTest, DamagedEdinfoLines)
{
    const struct {
        std::string text;
        const char *gradients;
    } cases[] = {
        {"add_gradient 1 2 3\nadd_point 0 1 1\n", ""},  // three numbers; the point has no gradient
        {"add_gradient 1 2 3 4\nadd_gradient 9 9 9\nadd_point 2 5 1\n", "G 1 2 3 4; 0 5 1;"},
        {"add_point 1 0 0\nadd_gradient 1 2 3 4\n", "G 1 2 3 4;"},
        {"add_gradientX 1 2 3 4\n\t add_gradient\t1 2 3 4 junk\n  add_point 1 0 0\nadd_pointy 0 1 1\n",
         "G 1 2 3 4; 1 0 0;"},
        {"add_gradient nan 2 3 4\nadd_gradient 1 inf 3 4\nadd_gradient 1 2 1e30 4\nadd_gradient 1 2 3 -2e18\n"
         "add_gradient 1e39 2 3 4\n",
         ""},
        {"add_gradient 1 2 3 4\nadd_point 0 nan 1\nadd_point 0 1 -inf\nadd_point 0 1 1e19\nadd_point 0 -1e300 1\n",
         "G 1 2 3 4;"},
        {"add_gradient 1 2 3 4\nadd_point 0 5 1\nadd_point 0 5 2\nadd_point 0 3 3\nadd_point 1 6 4\n",
         "G 1 2 3 4; 0 5 1; 0 5 2; 1 6 4;"},
        {"add_gradient 1 2 3 4\nadd_point 0 1 " + std::string(1500, '7') + "\nadd_point 0 2 2\n", "G 1 2 3 4; 0 2 2;"},
        {"add_gradient 1 2 3 4\nadd_point 0 1 1" + std::string(1200, ' ') + "add_gradient 9 9 9 9\n",
         "G 1 2 3 4;"},
        {"add_gradient +1 2 3 4\nadd_point 1.5 2 3\n", "G 1 2 3 4; 1 0.5 2;"},  // as "%d %f %f" reads it
        {"add_gradient 1,5 2 3 4\n", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        load();
        msg_clear();
        read_text(c.text);
        EXPECT_EQ(describe(), c.gradients);
        EXPECT_EQ(g_msg_lines[0][0], 0);
        editor_free();
    }
}

// The load reads the track folder's "edinfo": the last gradient read is
// selected; without the file there are none and the status is "OK".
TEST_F(EditorTest, LoadReadsTheTrackEdinfo)
{
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "edtrack/edinfo",
                                  std::string("add_gradient 1 2 3 4\nadd_gradient 5 6 7 8\nadd_point 0 1 2\n")));
    g_track_dir = "noinfo";
    load();
    EXPECT_EQ(g_editor.gradients.count, 0);
    EXPECT_EQ(g_editor.gradient, -1);
    EXPECT_STREQ(g_editor.status, "OK");
    editor_free();
    g_track_dir = "edtrack";
    load();
    EXPECT_EQ(describe(), "G 1 2 3 4;G 5 6 7 8; 0 1 2;");
    EXPECT_EQ(g_editor.gradient, 1);
    EXPECT_EQ(g_editor.gradient_point, -1);
    EXPECT_STREQ(g_editor.status, "OK");
}
