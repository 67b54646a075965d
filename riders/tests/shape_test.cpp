// Collision shapes: the reader's answers for good and damaged files, the
// cache and its copies, the round trip through our data tool's writer, and
// the stock files the build ships with their digest.
#include "riders/tests/riders_fixture.h"
#include "riders/physics.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

static std::string write_shape_file(const std::string &name, const std::string &text)
{
    EXPECT_TRUE(rvtest_write_file(rvtest_user_dir() + name, text));
    return "@" + name;
}

static int open_descriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d && readdir(d))
        n++;
    if (d)
        closedir(d);
    return n;
}

class ShapeTest : public testing::Test {
  protected:
    void TearDown() override { riders_shutdown(); }
};

TEST_F(ShapeTest, ReadsGoodFilesAndRefusesDamagedOnes)
{
    static const struct {
        const char *text;
        int count;       // -1: refused
        float radius;
        const char *message;  // start of the line logged, or null for none
    } cases[] = {
        {"0", 0, 0, nullptr},
        {"1\n1 2 2 0.5 0.7 100 10\n", 1, 3.5f, nullptr},
        {"2\n1\n0\n0\n0.5\n0.7\n1 1 0 -1\n0\t0.5 0.7 1\n1 trailing words", 2, 1.5f, nullptr},  // any whitespace
        {"1\n1 2 2 0.5 0.7 100", -1, 0, nullptr},                       // last point lacks its damper
        {"", -1, 0, nullptr},
        {"two\n", -1, 0, nullptr},
        {"1\n1,2,3,0.5,0.7,1,1\n", -1, 0, nullptr},
        {"-1\n", -1, 0, "Bad point count -1"},
        {"1000000000\n0 0 0 1 1 1 1\n", -1, 0, "Bad point count 1000000000"},
        {"4097\n", -1, 0, "Bad point count 4097"},
        {"1\nnan 0 0 1 1 1 1\n", -1, 0, nullptr},                       // the scanner refuses it as a number
        {"1\n0 0 0 inf 1 1 1\n", -1, 0, nullptr},
        {"2\n0 0 0 1 1 1 1\n3e38 3e38 0 1 1 1 1\n", -1, 0, "Bad point 1"},  // finite, but its reach is not
    };
    EXPECT_EQ(shape_create("@no_such_file.shp"), nullptr);  // the file index is built by the first open
    int fds = open_descriptors();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.text);
        std::string name = write_shape_file("case" + std::to_string(i) + ".shp", c.text);
        int before = g_msg_head;
        Shape *s = shape_create(name.c_str());
        if (c.count < 0) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->count, c.count);
            EXPECT_FLOAT_EQ(shape_radius(s), c.radius);
            EXPECT_STREQ(shape_name(s), name.c_str());
        }
        if (c.message)
            EXPECT_EQ(newest_message().rfind(c.message, 0), 0u) << newest_message();
        else
            EXPECT_EQ(g_msg_head, before) << newest_message();
        shape_free(s);
    }
    EXPECT_EQ(open_descriptors(), fds);  // every stream was closed, failed or not
    EXPECT_EQ(shape_create(nullptr), nullptr);
}

TEST_F(ShapeTest, CopiesShareOneCachedSource)
{
    std::string name = write_shape_file("two.shp", "2 0 1 0 0.5 0.8 1000 100  0 0 -2 0.25 0.5 2000 200");
    Shape *a = shape_create(name.c_str()), *b = shape_create(name.c_str());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->source, b->source);
    EXPECT_EQ(a->source, shape_load(name.c_str()));
    EXPECT_EQ(a->source->source, nullptr);
    // A copy's points and name are its own.
    EXPECT_EQ((void *)a->points, (void *)(a + 1));
    EXPECT_EQ((const void *)a->name, (const void *)(a->points + a->count));
    a->points[1].z = 99;
    EXPECT_EQ(a->source->points[1].z, -2);
    EXPECT_EQ(b->points[1].z, -2);
    EXPECT_FLOAT_EQ(b->radius, 2.25f);
    // Rewriting the file changes nothing: it is read once.
    write_shape_file("two.shp", "0");
    Shape *c = shape_create(name.c_str());
    EXPECT_EQ(c->count, 2);
    shape_free(a), shape_free(b), shape_free(c);
}

TEST_F(ShapeTest, NamesDifferingInCaseAreTwoEntriesAndFailuresAreNotCached)
{
    write_shape_file("ab.shp", "0");
    write_shape_file("AB.shp", "1 0 0 0 1 1 1 1");
    EXPECT_NE(shape_load("@ab.shp"), shape_load("@AB.shp"));
    EXPECT_EQ(shape_load("@AB.shp")->count, 1);
    EXPECT_EQ(shape_load("@late.shp"), nullptr);
    write_shape_file("late.shp", "0");
    EXPECT_NE(shape_load("@late.shp"), nullptr);
}

// What our data tool writes reads back as exactly the same floats.
TEST_F(ShapeTest, ToolWriterRoundTrip)
{
    const ShapePoint points[] = {
        {0.1f, -0.2f, 0.3f, 0.333333f, 0.6f, 10000, 1000},
        {1e-7f, -123.456f, 3.4e37f, 1e-30f, 0, 0.5f, 7},
        {-0.f, 16777217.f, 1.17549435e-38f, 2, 1.00000012f, 25000, 2500},
    };
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(shape_text_write(f, points, 3));
    fclose(f);
    write_shape_file("written.shp", std::string(text, size));
    free(text);
    Shape *s = shape_create("@written.shp");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count, 3);
    EXPECT_EQ(memcmp(s->points, points, sizeof points), 0);
    shape_free(s);

    ASSERT_TRUE(stock_shapes_write(rvtest_user_dir().c_str()));
    for (int i = 0; i < STOCK_SHAPE_COUNT; i++) {
        int32_t count;
        const ShapePoint *want = stock_shape_points(i, &count);
        Shape *stock = shape_create(g_stock_shape_names[i]);
        ASSERT_NE(stock, nullptr) << g_stock_shape_names[i];
        ASSERT_EQ(stock->count, count);
        EXPECT_EQ(memcmp(stock->points, want, (size_t)count * sizeof(ShapePoint)), 0) << g_stock_shape_names[i];
        EXPECT_GT(stock->radius, 0);
        shape_free(stock);
    }
}

// The archive the build made carries our stock shapes, and their digest,
// read through the data folders as start-up reads them, is the one the
// build compiled in.
TEST_F(ShapeTest, BuiltArchiveHoldsTheStockShapesOfTheDigest)
{
    ASSERT_TRUE(rvtest_install_built_archive());
    Rmd160Context ctx;
    rmd160_init(&ctx);
    for (const char *name : g_stock_shape_names) {
        Stream *s = stream_open(name, "rb");
        ASSERT_NE(s, nullptr) << name;
        uint8_t piece[1024];
        int32_t n;
        while ((n = stream_read(s, piece, sizeof piece)) > 0)
            rmd160_update(&ctx, piece, n);
        stream_close(s);
    }
    rmd160_final(&ctx);
    char hex[41];
    rmd160_hex(ctx.digest, hex);
    EXPECT_STREQ(hex, g_fixed_files_digest);
    EXPECT_EQ(strlen(g_fixed_files_digest), 40u);
    Shape *frame = shape_create("@generic_frame.shp");
    ASSERT_NE(frame, nullptr);
    shape_free(frame);
}

// The stock shapes fit the bike: at rest the frame clears the ground, and
// the rider's figure stays off it upright and leaning 45 degrees either way
// (its touch would count as a mishap).
TEST_F(ShapeTest, StockShapesFitTheRestPose)
{
    const BikeModel *m = g_bike_models[0];
    const float *origin[STOCK_SHAPE_COUNT] = {m->frame_pos, m->steering_head, m->fork_lower_pos, m->swingarm_pos,
                                              m->front_axle, m->rear_axle, m->rider_pos};
    float lowest[STOCK_SHAPE_COUNT], rider_leaning = FLT_MAX;
    for (int i = 0; i < STOCK_SHAPE_COUNT; i++) {
        int32_t count;
        const ShapePoint *p = stock_shape_points(i, &count);
        lowest[i] = FLT_MAX;
        for (int32_t k = 0; k < count; k++) {
            float x = origin[i][0] + p[k].x, y = origin[i][1] + p[k].y;
            lowest[i] = std::fmin(lowest[i], y - p[k].radius);
            if (i == 6)
                for (float side : {-1.f, 1.f})
                    rider_leaning = std::fmin(rider_leaning, (y + side * x) * float(M_SQRT1_2) - p[k].radius);
        }
    }
    EXPECT_GT(lowest[0], 0.9f);   // frame
    EXPECT_GT(lowest[6], 2.0f);   // rider upright
    EXPECT_GT(rider_leaning, 1.0f);
    for (int i = 1; i < 4; i++)
        EXPECT_GT(lowest[i], 0.5f) << g_stock_shape_names[i];
    // The wheel shapes are the tyre circles: their bottom is the tyre's.
    EXPECT_NEAR(lowest[4], m->front_axle[1] - m->front_rim_radius - m->front_tyre_radius, 1e-4f);
    EXPECT_NEAR(lowest[5], m->rear_axle[1] - m->rear_rim_radius - m->rear_tyre_radius, 1e-4f);
}
