// Sprites, statues, the object grid and the dirt particles.
#include "terrain/tests/track_fixture.h"

#include "gfx/texture.h"
#include "state/graphics.h"
#include "state/race.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

class TrackObjects : public TrackTest {
protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        ASSERT_TRUE(terrain_make_grid(g_terrain, 7, 4));  // side 1024 ft
        rvtest_write_file(track_path("obj") + "flag.ppm", ppm(2, 2, 1));
    }
};

static void slope(float per_foot_x, float per_foot_z)
{
    const float s = g_terrain->spacing;
    fill_heights(g_terrain, [&](int32_t i, int32_t j) { return per_foot_x * s * float(i) + per_foot_z * s * float(j); });
}

TEST_F(TrackObjects, SpriteColourTags)
{
    struct Case {
        const char *name;
        uint8_t r, g, b;
        const char *texture;  // null: no texture
    } cases[] = {
        {"#ff8000#@obj/flag.ppm", 255, 128, 0, "@obj/flag.ppm"},
        {"#FF8000#@obj/flag.ppm", 255, 128, 0, "@obj/flag.ppm"},
        {"#ff8g00#@obj/flag.ppm", 255, 255, 255, nullptr},  // no tag: the whole name, which is no data name
        {"#00ff10#", 0, 255, 16, nullptr},                 // a tag and an empty name
        {"@obj/flag.ppm", 255, 255, 255, "@obj/flag.ppm"},
        {nullptr, 255, 255, 255, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        const int32_t i = trackobj_billboard_add(8, 2, 16, 3, 0.5f, c.name);
        const Billboard *b = billboard_at(i);
        EXPECT_EQ(b->r, c.r);
        EXPECT_EQ(b->g, c.g);
        EXPECT_EQ(b->b, c.b);
        EXPECT_EQ(b->a, 255);
        if (c.texture)
            EXPECT_STREQ(tex_name(b->texture), c.texture);
        else
            EXPECT_EQ(b->texture, 0u);
        EXPECT_FLOAT_EQ(b->y_offset, 2);
        EXPECT_FLOAT_EQ(b->size2, 0.5f);
    }
    EXPECT_EQ(g_billboard_draw_list.count, 2 * g_billboards.count);
}

TEST_F(TrackObjects, StatueOrientationOnFlatAndSlopedGround)
{
    // Flat ground: every angle below 3.25 is the plain turn about the vertical.
    for (float a : {-7.0f, -1.0f, 0.0f, 0.7f, 3.2f}) {
        float m[9];
        trackobj_orient(m, 500, 500, a);
        const float want[9] = {cosf(a), 0, sinf(a), 0, 1, 0, -sinf(a), 0, cosf(a)};
        for (int i = 0; i < 9; i++)
            EXPECT_NEAR(m[i], want[i], 1e-6) << a << " " << i;
    }
    slope(0.25f, -0.5f);
    const int32_t facing = trackobj_statue_add(500, 1, 500, 3.25f, nullptr, nullptr, nullptr);
    const int32_t upright = trackobj_statue_add(500, 0, 500, -7, nullptr, nullptr, nullptr);
    const int32_t tilted = trackobj_statue_add(500, 0, 500, 3.2f, nullptr, nullptr, nullptr);
    const Statue *f = statue_at(facing), *u = statue_at(upright), *t = statue_at(tilted);
    EXPECT_NEAR(f->facing_distance, 9.5137f, 1e-3);
    EXPECT_FLOAT_EQ(f->orientation[0], 1);
    EXPECT_FLOAT_EQ(f->orientation[4], 1);
    EXPECT_FLOAT_EQ(f->y, terrain_height_at(g_terrain, 500, 500) + 1);
    EXPECT_EQ(u->facing_distance, 0);
    EXPECT_NEAR(u->orientation[4], 1, 1e-6);  // its own y axis stays vertical
    // Tilted: its y axis is the ground's upward normal, and the matrix is a rotation.
    float n[3] = {-0.25f, 1, 0.5f};
    const float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(t->orientation[i * 3 + 1], n[i] / len, 1e-5);
    const float *m = t->orientation;
    const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                      m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1, 1e-5);

    // Re-seating after a move follows the ground again.
    Statue *moved = static_cast<Statue *>(grow_array_at(&g_statues, tilted));
    moved->x = 100, moved->y_offset = 3;
    trackobj_statue_reseat(moved);
    EXPECT_FLOAT_EQ(moved->y, terrain_height_at(g_terrain, 100, 500) + 3);
    // Far out, where x + 1 is x, it stands upright instead of turning to NaN.
    float far[9];
    trackobj_orient(far, 1e30f, 1e30f, 0.5f);
    for (float v : far)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(TrackObjects, StatueTexturesNormalAndSpecularMaps)
{
    const std::string dir = track_path("obj");
    rvtest_write_file(dir + "fence.qm", "QM1\n32 1 0.5 0.5 0.5 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
    rvtest_write_file(dir + "fence-repeat.png.ppm", ppm(2, 2, 1));
    rvtest_write_file(dir + "fence-repeat.ppm", ppm(2, 2, 1));
    rvtest_write_file(dir + "fence_norm-repeat.ppm", ppm(2, 2, 2));
    rvtest_write_file(dir + "fence_spec.ppm", ppm(2, 2, 3));  // found beside the model
    g_use_shaders = 1;
    const Statue *s = statue_at(trackobj_statue_add(10, 0, 10, 0, "@obj/fence.qm", "@obj/fence-repeat.ppm", "null"));
    ASSERT_NE(s->model, nullptr);
    EXPECT_STREQ(tex_name(s->texture), "@obj/fence-repeat.ppm");
    EXPECT_STREQ(tex_name(s->normal_texture), "@obj/fence_norm-repeat.ppm");
    EXPECT_STREQ(tex_name(s->specular_texture), "@obj/fence_spec.ppm");
    EXPECT_EQ(s->shape, nullptr);
    // Without a model nothing is textured; names from outside the data folders load nothing.
    const Statue *bare = statue_at(trackobj_statue_add(10, 0, 10, 0, nullptr, "@obj/fence-repeat.ppm", nullptr));
    EXPECT_EQ(bare->texture, 0u);
    const Statue *outside = statue_at(trackobj_statue_add(10, 0, 10, 0, "../obj/fence.qm", nullptr, "/etc/passwd"));
    EXPECT_EQ(outside->model, nullptr);
    EXPECT_EQ(outside->shape, nullptr);
    g_use_shaders = 0;
    const Statue *plain = statue_at(trackobj_statue_add(10, 0, 10, 0, "@obj/fence.qm", "@obj/fence-repeat.ppm", nullptr));
    EXPECT_EQ(plain->normal_texture, 0u);
    g_use_shaders = 1;
}

// The grid against a search over every statue: the candidates of a square
// are exactly the statues registered in a cell the square touches (each
// once, ascending), and every statue whose shape reaches the square is
// among them.
TEST_F(TrackObjects, GridAnswersWhatABruteForceSearchFinds)
{
    const float side = g_terrain->side;
    auto cell = [&](double p) {  // the cell formula, worked in double
        const double c = std::floor(8.0 * 4.0 / 3.0 * (p / side - 0.125));
        return int(std::clamp(c, 0.0, 7.0));
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-50, side + 50), radius(0.5f, 150);
    for (int i = 0; i < 20; i++)
        rvtest_write_file(track_path("obj") + "s" + std::to_string(i) + ".shp", std::to_string(radius(rng)) + "\n");
    for (int i = 0; i < 300; i++) {
        const std::string shape = "@obj/s" + std::to_string(i % 20) + ".shp";
        trackobj_statue_add(pos(rng), 0, pos(rng), 0, nullptr, nullptr, i % 7 == 0 ? "null" : shape.c_str());
    }
    // Two statues on the point where four cells meet.
    const float corner = side * (0.125f + 3.0f * 3.0f / 32.0f);
    trackobj_statue_add(corner, 0, corner, 0, nullptr, nullptr, "@obj/s1.shp");
    trackobj_statue_add(corner + 0.5f, 0, corner - 0.5f, 0, nullptr, nullptr, "@obj/s2.shp");
    trackobj_grid_rebuild();
    std::vector<std::pair<float, float>> queries = {{corner, corner}, {0, 0}, {side, side}, {NAN, 5}};
    for (int q = 0; q < 400; q++)
        queries.push_back({pos(rng), pos(rng)});
    for (auto [qx, qz] : queries) {
        const float r = 6;
        std::vector<int32_t> want;
        for (int32_t i = 0; i < g_statues.count; i++) {
            const Statue *s = statue_at(i);
            if (!s->shape)
                continue;
            const float R = fake_shape_radius(s->shape);
            const double sx = std::isnan(qx) ? -1e9 : qx;
            const bool overlap = cell(s->x - R) <= cell(sx + r) && cell(sx - r) <= cell(s->x + R) &&
                                 cell(s->z - R) <= cell(qz + r) && cell(qz - r) <= cell(s->z + R);
            if (overlap)
                want.push_back(i);
            // A shape that reaches into the square is always a candidate.
            if (!std::isnan(qx) && fabsf(s->x - qx) <= r + R && fabsf(s->z - qz) <= r + R) {
                EXPECT_TRUE(overlap) << i;
            }
        }
        const GrowArray *got = trackobj_grid_candidates(qx, qz, r);
        const int32_t *v = static_cast<const int32_t *>(got->data);
        EXPECT_EQ(std::vector<int32_t>(v, v + got->count), want) << qx << " " << qz;
    }
    EXPECT_EQ(trackobj_grid_cell(0.125f * side), 0);
    EXPECT_EQ(trackobj_grid_cell(0.875f * side), 7);
    EXPECT_EQ(trackobj_grid_cell(NAN), 0);
    EXPECT_EQ(trackobj_grid_cell(1e38f), 7);
}

TEST_F(TrackObjects, ParticlesFlyLandAndReturnToThePool)
{
    for (Particle &p : g_particle_pool)
        p.billboard = trackobj_billboard_add(0, 0, 0, 1, 1, nullptr);
    particles_reset();
    RoostParams dirt = g_terrain->roost[0][0];  // the defaults of a tile
    dirt.texture = 77;
    dirt.fade_a = -2;
    dirt.a = 3;
    const float at[3] = {100, 0.5f, 100}, up[3] = {3, 20, -1};
    ASSERT_EQ(particles_spawn(at, up, &dirt), 1);
    Particle *p = g_particles;
    const Billboard *b = billboard_at(p->billboard);
    EXPECT_EQ(b->texture, 77u);
    // Against the recurrence, tick by tick, until it lands.
    const float dt = float(TICK_DT);
    float x = at[0], y = at[1], vx = up[0], vy = up[1];
    int ticks = 0;
    while (g_particles) {
        particles_step();
        x += vx * dt, y += vy * dt;
        vx -= vx * (dt * dirt.drag), vy -= vy * (dt * dirt.drag);
        vy -= 32 * dt;
        ticks++;
        if (g_particles) {
            ASSERT_FLOAT_EQ(p->x, x);
            ASSERT_FLOAT_EQ(p->y, y);
            EXPECT_EQ(b->a, std::max(0, 3 - 2 * ticks));
        }
        ASSERT_LT(ticks, 10000);
    }
    EXPECT_TRUE(vy < 0 && y < 0);
    EXPECT_EQ(b->texture, 0u);

    // Thrown upwards from below the ground: kept while it rises, freed on
    // the first tick it falls.
    const float below[3] = {100, -5, 100}, slow_up[3] = {0, 1, 0};
    ASSERT_EQ(particles_spawn(below, slow_up, &dirt), 1);
    particles_step();
    EXPECT_NE(g_particles, nullptr);
    particles_step();
    particles_step();
    particles_step();
    particles_step();
    EXPECT_EQ(g_particles, nullptr);

    // Runaway numbers go back to the pool rather than fly for ever.
    RoostParams wild = dirt;
    wild.drag = 1e30f;
    const float bad[3] = {0, NAN, 0};
    ASSERT_EQ(particles_spawn(at, bad, &dirt), 1);
    ASSERT_EQ(particles_spawn(at, up, &wild), 1);
    for (int i = 0; i < 3; i++)
        particles_step();
    EXPECT_EQ(g_particles, nullptr);

    // The pool: 2000 particles, then a full pool drops the next one; every
    // particle is on exactly one list.
    for (int i = 0; i < MAX_PARTICLES; i++)
        ASSERT_EQ(particles_spawn(at, up, &dirt), 1);
    EXPECT_EQ(particles_spawn(at, up, &dirt), 0);
    for (int i = 0; i < 40; i++)
        particles_step();
    std::set<const Particle *> seen;
    for (Particle *q = g_particles; q; q = q->next)
        EXPECT_TRUE(seen.insert(q).second);
    for (Particle *q = g_free_particles; q; q = q->next)
        EXPECT_TRUE(seen.insert(q).second);
    EXPECT_EQ(seen.size(), size_t(MAX_PARTICLES));
}

// Landings hand particles back in the flying list's order, wherever they
// sit in the pool: the free list's order decides which sprite the next
// throw takes.
TEST_F(TrackObjects, LandedParticlesReturnInTheFlyingListsOrder)
{
    for (Particle &p : g_particle_pool)
        p.billboard = trackobj_billboard_add(0, 0, 0, 1, 1, nullptr);
    particles_reset();
    const RoostParams &dirt = g_terrain->roost[0][0];
    // 60 throws (the list runs against the pool's order); every third
    // thrown down from just above the ground lands on the first tick.
    std::vector<const Particle *> order;  // the flying list, newest first
    for (int i = 0; i < 60; i++) {
        const float at[3] = {100 + float(i), 0.1f, 100}, v[3] = {0, i % 3 ? 50.0f : -50.0f, 0};
        ASSERT_EQ(particles_spawn(at, v, &dirt), 1);
        order.insert(order.begin(), g_particles);
    }
    const Particle *free_before = g_free_particles;
    particles_step();
    std::vector<const Particle *> flying, landed;
    for (const Particle *p : order)
        (p->flying ? flying : landed).push_back(p);
    ASSERT_EQ(landed.size(), 20u);
    std::vector<const Particle *> list;
    for (const Particle *p = g_particles; p; p = p->next)
        list.push_back(p);
    EXPECT_EQ(list, flying);
    // The free list: the landed ones, the last on the list first, then the rest as they were.
    const Particle *q = g_free_particles;
    for (auto it = landed.rbegin(); it != landed.rend(); ++it, q = q->next)
        ASSERT_EQ(q, *it);
    EXPECT_EQ(q, free_before);
}
