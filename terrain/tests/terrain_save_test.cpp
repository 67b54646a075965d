// terrain_save: what it writes reads back, flat ground quantises to 0, and a
// save that fails part way leaves every old file as it was.
#include "terrain/terrain.h"

#include "gfx/image.h"
#include "state/track.h"
#include "terrain/terrain_local.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/track_files.h"
#include "terrain/track_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char *const k_saved_files[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap"};

static std::string user_track(const std::string &name) { return rvtest_user_dir() + name + "/"; }

static std::string temp_of(const std::string &path)
{
    char temp[1024];
    return file_replace_temp_path(path.c_str(), temp, sizeof temp) ? temp : "";
}

// The generated track saved over itself lands in the per-user folder (as
// the editor's saves do) and loads back from there: heights to within half
// a quantisation step, tile map and shading exactly.
TEST(TerrainSave, RoundTripThroughTheHeightMapPicture)
{
    ASSERT_EQ(terrain_generate_track((rvtest_home_dir() + "starter").c_str(), "starter", "Starter"), 1);
    TestTerrain a, b;
    ASSERT_EQ(terrain_load(a, "@starter", TERRAIN_TEXTURE_CPU), 1);
    height(a, 10, 10) += 3.5f;  // an edit, past the old maximum is fine
    g_track_dir = "starter";
    ASSERT_EQ(terrain_save(a), 1);
    EXPECT_EQ(file_text(user_track("starter") + "terrain.hf").find(':'), std::string::npos);
    ASSERT_EQ(terrain_load(b, "@starter", TERRAIN_TEXTURE_CPU), 1);
    const float step = (a->max_height - a->min_height) / 65535.0f;
    for (size_t i = 0; i < terrain_vertex_count(a); i++)
        ASSERT_NEAR(b->heights[i], a->heights[i], step * 0.5f + 1e-4f) << i;
    EXPECT_EQ(memcmp(a->tile_map, b->tile_map, 128 * 128), 0);
    EXPECT_EQ(memcmp(a->shading, b->shading, terrain_vertex_count(a) * 3), 0);
    EXPECT_EQ(b->tile_count, 3);
    EXPECT_FALSE(rvtest_read_file(user_track("starter") + "decals").size());  // no decals: no file
}

// max = min must not divide by zero: every sample is 0.
TEST(TerrainSave, FlatTerrainSavesZeroSamples)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    fill_heights(t, [](int32_t, int32_t) { return 7.25f; });
    ASSERT_EQ(terrain_save_to(t, (rvtest_dir() + "flat").c_str()), 1);
    EXPECT_EQ(file_text(rvtest_dir() + "flat/terrain.hf"), "7 4.000000 7.250000 7.250000\n");
    uint16_t *samples = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(img_read_png_gray16((rvtest_dir() + "flat/terrain.png").c_str(), &samples, &w, &h), 1);
    ASSERT_EQ(w, 257);
    ASSERT_EQ(h, 257);
    for (int i = 0; i < w * h; i++)
        ASSERT_EQ(samples[i], 0) << i;
    free(samples);
}

// "shading.ppm" holds full scale: its odd values lose their low bit on the
// way through memory, and "shadingx2.ppm" gets the halves.
TEST(TerrainSave, ShadingIsWrittenAtBothScales)
{
    TrackFiles f = level7_track();
    f.shading.clear();
    write_track("full", f);
    rvtest_write_file(track_path("full") + "shading.ppm", ppm(257, 257, 201));
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@full", TERRAIN_TEXTURE_CPU), 1);
    const std::string out = rvtest_dir() + "out";
    ASSERT_EQ(terrain_save_to(t, out.c_str()), 1);
    const std::string full = file_text(out + "/shading.ppm"), half = file_text(out + "/shadingx2.ppm");
    const std::string header = "P6\n257 257\n255\n";
    ASSERT_EQ(full.size(), header.size() + 257 * 257 * 3);
    EXPECT_EQ(full.substr(0, header.size()), header);
    EXPECT_EQ(uint8_t(full[header.size() + 1000]), 200);
    EXPECT_EQ(uint8_t(half[header.size() + 1000]), 100);
}

// A save that cannot write one of its files keeps every old file whole and
// leaves no temporary behind.
TEST(TerrainSave, FailedSaveKeepsTheOldTrack)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    fill_heights(t, [](int32_t i, int32_t j) { return float(i + j); });
    g_track_dir = "keep";
    ASSERT_EQ(terrain_save(t), 1);
    const std::string dir = user_track("keep");
    std::vector<std::vector<uint8_t>> before;
    for (const char *name : k_saved_files)
        before.push_back(rvtest_read_file(dir + name));

    fill_heights(t, [](int32_t i, int32_t) { return float(i) * 3; });
    t->tile_map[9] = 4;
    // The temporary of "tilemap" cannot be created.
    const std::string blocker = temp_of(dir + "tilemap");
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    msg_clear();
    EXPECT_EQ(terrain_save(t), 0);
    EXPECT_TRUE(msg_ring_has(("Can't write '" + dir + "tilemap': Is a directory").c_str()));
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_EQ(rvtest_read_file(dir + k_saved_files[i]), before[i]) << k_saved_files[i];
    for (const char *name : k_saved_files) {
        const std::string temp = temp_of(dir + name);
        if (temp != blocker) {
            EXPECT_NE(access(temp.c_str(), F_OK), 0) << temp;
        }
    }
    rmdir(blocker.c_str());
    EXPECT_EQ(terrain_save(t), 1);
    EXPECT_NE(rvtest_read_file(dir + "tilemap"), before[4]);

    g_track_dir = nullptr;
    EXPECT_EQ(terrain_save(t), 0);
}

// A disk that fills while saving: files grow no larger than a limit, so one
// file fails part way, in the middle or only in its last buffered bytes. The
// old track stays byte for byte, whichever file it is (a file's last bytes
// must reach the disk before any file is renamed).
TEST(TerrainSave, FullDiskKeepsTheOldTrackWhole)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    fill_heights(t, [](int32_t i, int32_t j) { return float(i + j); });
    g_track_dir = "full";
    ASSERT_EQ(terrain_save(t), 1);
    const std::string dir = user_track("full");
    std::vector<std::vector<uint8_t>> before;
    std::vector<rlim_t> limits;
    for (const char *name : k_saved_files) {
        before.push_back(rvtest_read_file(dir + name));
        const rlim_t size = before.back().size();
        for (rlim_t cut : {rlim_t(1), rlim_t(100), rlim_t(5000)})
            if (size > cut)
                limits.push_back(size - cut);
    }
    fill_heights(t, [](int32_t i, int32_t j) { return float(i * 7 + j * 3 % 11); });
    for (int32_t k = 0; k < 128 * 128; k++)
        t->tile_map[k] = uint8_t(k * 37);
    for (size_t i = 0; i < t->n * size_t(t->n) * 3; i++)
        t->shading[i] = uint8_t(i * 13);

    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    for (rlim_t limit : limits) {
        SCOPED_TRACE(limit);
        struct rlimit l = {limit, old_limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &l), 0);
        const int saved = terrain_save(t);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
        EXPECT_EQ(saved, 0);
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_EQ(rvtest_read_file(dir + k_saved_files[i]), before[i]) << k_saved_files[i];
        for (const char *name : k_saved_files)
            EXPECT_NE(access(temp_of(dir + name).c_str(), F_OK), 0) << name;
    }
    signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(msg_ring_has("Error writing '@full/"));
    EXPECT_EQ(terrain_save(t), 1);  // with room again, the save goes through
    EXPECT_NE(rvtest_read_file(dir + "tilemap"), before[4]);
    g_track_dir = nullptr;
}

// The temporary is created exclusively and never through a link: a link
// planted at its name is replaced, and the file it points to is untouched.
TEST(TerrainSave, TemporaryNeverFollowsALink)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    g_track_dir = "linked";
    ASSERT_EQ(terrain_save(t), 1);
    const std::string dir = user_track("linked"), victim = rvtest_dir() + "victim";
    ASSERT_TRUE(rvtest_write_file(victim, std::string("keep me")));
    ASSERT_EQ(symlink(victim.c_str(), temp_of(dir + "tilemap").c_str()), 0);
    t->tile_map[3] = 9;
    EXPECT_EQ(terrain_save(t), 1);
    EXPECT_EQ(file_text(victim), "keep me");
    EXPECT_EQ(rvtest_read_file(dir + "tilemap")[3], 9);
    g_track_dir = nullptr;
}

TEST(TerrainSave, DecalsAreWrittenWithTheirTextureNames)
{
    write_track("dec", level7_track());
    rvtest_write_file(track_path("dec") + "arrow.ppm", ppm(8, 8, 200));
    rvtest_write_file(track_path("dec") + "decals", "[ 100 100 ] 0.25 10 2 @dec/arrow.ppm\n[ 5 6 ] 0 1 1 @dec/arrow.ppm\n");
    for (int mode : {TERRAIN_TEXTURE_CPU, TERRAIN_TEXTURE_COPY}) {
        TestTerrain t;
        ASSERT_EQ(terrain_load(t, "@dec", mode), 1);
        const std::string out = rvtest_dir() + "dec" + std::to_string(mode);
        ASSERT_EQ(terrain_save_to(t, out.c_str()), 1);
        EXPECT_EQ(file_text(out + "/decals"), "[100.000000 100.000000] 0.250000 10.000000 2.000000 @dec/arrow.ppm\n"
                                              "[5.000000 6.000000] 0.000000 1.000000 1.000000 @dec/arrow.ppm\n")
            << mode;
    }
}

static int32_t g_kill_at, g_steps_done;

static void count_step(int32_t)
{
    if (++g_steps_done == g_kill_at)
        raise(SIGKILL);
}

static float old_height(int32_t i, int32_t j) { return float(i + j) * 0.05f; }
static float new_height(int32_t i, int32_t j) { return 40.0f - float(i * 3 % 17) - float(j) * 0.1f; }

// 1 when t holds f's heights (to within half a quantisation step) and their range.
static int heights_are(Terrain *t, float (*f)(int32_t, int32_t))
{
    float lo = f(0, 0), hi = lo;
    for (int32_t j = 0; j < t->n; j++)
        for (int32_t i = 0; i < t->n; i++) {
            lo = std::min(lo, f(i, j));
            hi = std::max(hi, f(i, j));
        }
    if (std::fabs(t->min_height - lo) > 1e-3f || std::fabs(t->max_height - hi) > 1e-3f)
        return 0;
    const float tolerance = (hi - lo) / 65535.0f + 1e-3f;
    for (int32_t j = 0; j < t->n; j++)
        for (int32_t i = 0; i < t->n; i++)
            if (std::fabs(height(t, i, j) - f(i, j)) > tolerance)
                return 0;
    return 1;
}

// The save killed after each of its steps (each file written, the journal
// written, each rename, the journal removed): the next load finds the track
// wholly old until the journal is on the disk and wholly new from then on,
// never a new height map beside the old header, and no temporary is left.
TEST(TerrainSave, KilledSaveLoadsWhollyOldOrWhollyNew)
{
    write_track("kill", level7_track());
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@kill", TERRAIN_TEXTURE_CPU), 1);
    g_track_dir = "kill";
    fill_heights(t, old_height);
    t->shading[0] = 100;
    g_track_save_step = count_step;
    g_replace_group_step = count_step;
    g_kill_at = 0;
    g_steps_done = 0;
    ASSERT_EQ(terrain_save(t), 1);
    // Each file written, the journal, each rename, the journal removed.
    const int32_t steps = g_steps_done, file_steps = (steps - 2) / 2;
    ASSERT_EQ(steps, file_steps * 2 + 2);
    ASSERT_GE(file_steps, 5);
    for (int32_t k = 1; k <= steps; k++) {
        SCOPED_TRACE(k);
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fill_heights(t, new_height);
            t->shading[0] = 200;
            g_kill_at = k;
            g_steps_done = 0;
            _exit(terrain_save(t) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        TestTerrain b;
        ASSERT_EQ(terrain_load(b, "@kill", TERRAIN_TEXTURE_CPU), 1);
        const int fresh = k > file_steps;  // the journal names the set from then on
        EXPECT_TRUE(heights_are(b, fresh ? new_height : old_height)) << b->min_height << " " << b->max_height;
        EXPECT_EQ(b->shading[0], fresh ? 200 : 100);
        DIR *d = opendir(user_track("kill").c_str());
        ASSERT_NE(d, nullptr);
        while (const dirent *e = readdir(d))
            EXPECT_NE(strncmp(e->d_name, ".rutvane-", 9), 0) << e->d_name;  // no temporary, no journal
        closedir(d);
        if (fresh) {
            g_kill_at = 0;
            ASSERT_EQ(terrain_save(t), 1);  // the old track back for the next kill
        }
    }
    g_track_save_step = nullptr;
    g_replace_group_step = nullptr;
    g_track_dir = nullptr;
}
