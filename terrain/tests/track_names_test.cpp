// Names a track's own files give (tileinfo textures and roost textures,
// decals, LINK targets) reach only data names inside the data folders: not
// an absolute path or a "../" behind the texture manager's '!', not a plain
// name relative to the working folder, and never a FIFO that would block.
#include "terrain/terrain.h"

#include "terrain/tests/terrain_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Folder beside the data folders, with pictures that would load if reached.
static std::string outside_dir() { return rvtest_dir() + "outside/"; }

struct WorkingFolder {  // the tests run from a folder whose "../" and "./" hold pictures
    char before[4096] = "";
    WorkingFolder()
    {
        EXPECT_NE(getcwd(before, sizeof before), nullptr);
        EXPECT_EQ(chdir((outside_dir() + "cwd").c_str()), 0);
    }
    ~WorkingFolder() { EXPECT_EQ(chdir(before), 0); }
};

static std::vector<std::string> hostile_names()
{
    const std::string out = outside_dir();
    rvtest_write_file(out + "abs.ppm", ppm(4, 4, 9));
    rvtest_write_file(out + "rel.ppm", ppm(4, 4, 9));
    rvtest_write_file(out + "cwd/plain.ppm", ppm(4, 4, 9));
    mkfifo((out + "pipe.ppm").c_str(), 0600);
    mkfifo((out + "cwd/pipe.ppm").c_str(), 0600);
    return {"!" + out + "abs.ppm", "!../rel.ppm", "plain.ppm", "!" + out + "pipe.ppm", "pipe.ppm",
            "!pipe.ppm", out + "abs.ppm", "@hostile/link_abs", "@hostile/link_rel", "@hostile/link_plain"};
}

static void write_hostile_track(const std::vector<std::string> &names)
{
    TrackFiles f = level7_track();
    f.tileinfo.clear();
    std::string decals;
    for (const std::string &n : names) {
        f.tileinfo += "texture " + n + "\nroost texture=" + n + "\naddtile\n";
        decals += "[ 100 100 ] 0 10 2 " + n + "\n";
    }
    write_track("hostile", f);
    const std::string dir = track_path("hostile");
    rvtest_write_file(dir + "decals", decals);
    rvtest_write_file(dir + "link_abs", "LINK !" + outside_dir() + "abs.ppm\n");
    rvtest_write_file(dir + "link_rel", "LINK !../rel.ppm\n");
    rvtest_write_file(dir + "link_plain", "LINK plain.ppm\n");
}

TEST(TrackNames, NamesFromTrackFilesStayInsideTheDataFolders)
{
    alarm(60);  // a FIFO opened for reading would block: fail instead of hanging
    const std::vector<std::string> names = hostile_names();
    write_hostile_track(names);
    WorkingFolder cwd;
    gfx_device_install(&g_recording_device);
    for (int32_t mode : {TERRAIN_TEXTURE_CPU, 2}) {
        SCOPED_TRACE(mode);
        TestTerrain t;
        ASSERT_EQ(terrain_load(t, "@hostile", mode), 1);
        ASSERT_EQ(t->tile_count, int32_t(names.size()));
        for (size_t i = 0; i < names.size(); i++) {
            EXPECT_EQ(t->tile_texture[i], 0u) << names[i];
            EXPECT_EQ(t->tile_pixels[i], nullptr) << names[i];
            EXPECT_EQ(t->roost[i][0].texture, 0u) << names[i];
        }
        EXPECT_EQ(t->decals.count, 0);
    }
    EXPECT_TRUE(msg_ring_has("(not a data name)"));
    alarm(0);
}

// The same track with its names made good loads every picture, so the
// refusals above are the names' doing.
TEST(TrackNames, GoodDataNamesStillLoad)
{
    TrackFiles f = level7_track();
    f.tileinfo = "texture !@good/dirt.ppm\nroost texture=@good/dirt.ppm\naddtile\n";
    write_track("good", f);
    const std::string dir = track_path("good");
    rvtest_write_file(dir + "dirt.ppm", ppm(4, 4, 9));
    rvtest_write_file(dir + "link", "LINK !@good/dirt.ppm\n");
    rvtest_write_file(dir + "decals", "[ 100 100 ] 0 10 2 @good/link\n[ 100 100 ] 0 10 2 !@good/dirt.ppm\n");
    gfx_device_install(&g_recording_device);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@good", 2), 1);
    EXPECT_NE(t->tile_texture[0], 0u);
    EXPECT_NE(t->roost[0][0].texture, 0u);
    EXPECT_EQ(t->decals.count, 2);
}
