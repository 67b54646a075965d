// The start-up data check against the archive the build made, and the
// packer that makes it: reproducible archives whose manifest binds every
// member.
#include "files/tests/files_fixture.h"
#include "loam/loam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

static std::string user_dir() { return rvtest_user_dir(); }
static std::string data_dir() { return rvtest_home_dir(); }
// Found relative to the test program's own folder, so the test uses what the same build tree made.
// The path is appended directly, so rvtest_bin_dir() has to end in a slash.
static std::string built_archive() { return rvtest_bin_dir() + "../bin/zzzz.saf"; }
static std::string rvpack() { return rvtest_bin_dir() + "../tools/rvpack"; }

// A 20-byte digest becomes 40 hex digits and a closing NUL, hence the 41 characters.
static std::string hex_digest(const void *bytes, size_t n)
{
    uint8_t d[20];
    char hex[41];
    rmd160_digest(bytes, n, d);
    rmd160_hex(d, hex);
    return hex;
}

TEST(GameData, BuiltArchivePassesAndOneChangedByteFails)
{
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(built_archive(), &ok);
    ASSERT_TRUE(ok) << built_archive();
    ASSERT_LT(archive.size(), 1048576u);  // so every byte is under the digest

    // Has to run before the write below, while the data folder still lacks the archive.
    EXPECT_EQ(file_find_game_data(), 0);  // nothing installed yet
    ASSERT_TRUE(rvtest_write_file(data_dir() + "zzzz.saf", archive.data(), archive.size()));
    EXPECT_EQ(file_find_game_data(), 1);

    struct stat st;
    ASSERT_EQ(stat(user_dir().c_str(), &st), 0);  // the per-user folder is made, private
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // First, middle and last byte. Each round starts from the intact archive, so exactly one bit
    // differs from it and an earlier round's change can't cause the failure.
    for (size_t at : {(size_t)0, archive.size() / 2, archive.size() - 1}) {
        std::vector<uint8_t> changed = archive;
        changed[at] ^= 0x01;
        ASSERT_TRUE(rvtest_write_file(data_dir() + "zzzz.saf", changed.data(), changed.size()));
        EXPECT_EQ(file_find_game_data(), 0) << "byte " << at;
    }
}

// When no folder has the data, the log and standard error name every
// folder searched with its reason, not only the message box's "Can't find
// game data".
TEST(GameData, FailureNamesEachFolderAndItsReason)
{
    ASSERT_TRUE(rvtest_write_file(user_dir() + "zzzz.saf", std::string("not our data")));
    // A folder under the archive's name: the name exists but can't be read as a file, which gives
    // a different reason from a missing archive.
    ASSERT_EQ(mkdir((data_dir() + "zzzz.saf").c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_find_game_data(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Game data: '" + user_dir() + "zzzz.saf': digest mismatch over its first 12 bytes"),
              std::string::npos) << err;
    EXPECT_NE(err.find("Game data: '" + data_dir() + "zzzz.saf': unreadable: not a regular file"), std::string::npos)
        << err;
    const std::string log = fixture_text_of(user_dir() + "lastlog.txt");
    EXPECT_NE(log.find("digest mismatch over its first 12 bytes"), std::string::npos) << log;

    // With the folder gone the name is free, so the second search reports "no archive" here while
    // the now empty file in the per-user folder gives "too short".
    rmdir((data_dir() + "zzzz.saf").c_str());
    ASSERT_TRUE(rvtest_write_file(user_dir() + "zzzz.saf", std::string()));
    // Reading the captured text ended the first capture; a new one holds only the second search's
    // messages.
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_find_game_data(), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("zzzz.saf': too short: empty"), std::string::npos) << err;
    EXPECT_NE(err.find("Game data: '" + data_dir() + "zzzz.saf': no archive"), std::string::npos) << err;
}

TEST(GameData, OnlyTheFirstMiBCounts)
{
    // The 300 extra bytes lie past the digested part. The i / 251 term keeps the pattern from
    // repeating every 256 bytes: byte 0 is 0, but byte 256 is 1.
    std::vector<uint8_t> big(1048576 + 300);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (uint8_t)(i * 7 + i / 251);
    const std::string hex = hex_digest(big.data(), 1048576);
    // ASSERT_TRUE returns from the lambda only, so a failed write is reported but the test goes
    // on.
    auto install = [&](const std::string &folder, const std::vector<uint8_t> &bytes) {
        ASSERT_TRUE(rvtest_write_file(folder + "zzzz.saf", bytes.data(), bytes.size()));
    };

    EXPECT_EQ(file_find_game_data_with(hex.c_str()), 0);
    install(data_dir(), big);
    EXPECT_EQ(file_find_game_data_with(hex.c_str()), 1);

    std::vector<uint8_t> after = big, inside = big;
    // Offset 1048581 is beyond the digested 1048576 bytes, while 1048575 on the next line is the
    // last one inside.
    after[1048576 + 5] ^= 0x80;
    inside[1048575] ^= 0x80;
    install(data_dir(), after);
    EXPECT_EQ(file_find_game_data_with(hex.c_str()), 1);
    install(data_dir(), inside);
    EXPECT_EQ(file_find_game_data_with(hex.c_str()), 0);
    // The data folder still holds the copy damaged inside the first MiB, so only this one can
    // satisfy the check.
    install(user_dir(), big);  // a good copy in the per-user folder is enough
    EXPECT_EQ(file_find_game_data_with(hex.c_str()), 1);
}

TEST(GameData, LogGoesToTheUserFolder)
{
    // The result is ignored: the check only has to run before loam_log writes the line looked for.
    file_find_game_data_with("0000000000000000000000000000000000000000");
    loam_log("first line after the data check\n");
    EXPECT_NE(fixture_text_of(user_dir() + "lastlog.txt").find("first line after the data check"),
              std::string::npos);
}

TEST(GameData, ManifestBindsEveryMember)
{
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(built_archive(), &ok);
    ASSERT_TRUE(ok);
    // Installed before the first "@" name is opened, since the file index is built once, at first
    // use.
    ASSERT_TRUE(rvtest_write_file(data_dir() + "zzzz.saf", archive.data(), archive.size()));
    std::string text(archive.begin(), archive.end());
    std::string manifest = fixture_read_name("@manifest.txt");
    // The 14 counts the blank, the 12 characters of "manifest.txt" and the line feed. A 350-byte
    // manifest would compare the 17 characters of "350 manifest.txt\n".
    ASSERT_EQ(text.compare(0, std::to_string(manifest.size()).size() + 14,
                           std::to_string(manifest.size()) + " manifest.txt\n"),
              0);  // the first member

    // The stream reads the string's own storage, so manifest must stay unchanged until fclose.
    FILE *f = fmemopen(manifest.data(), manifest.size(), "r");
    ASSERT_TRUE(f);
    char data_set[256];
    int members = -1;
    ASSERT_EQ(fscanf(f, "data set: %255[^\n]\nmembers: %d\n", data_set, &members), 2);
    EXPECT_GE(members, 1);
    for (int i = 0; i < members; i++) {
        long size;
        char hex[41], name[1024];
        // The name runs to the end of the line, so it may contain blanks. The widths 40 and 1023
        // leave room for the NUL in each buffer.
        ASSERT_EQ(fscanf(f, "%ld %40s %1023[^\n]\n", &size, hex, name), 3);
        // ok tells an empty member from one that does not open, as both return an empty string.
        std::string bytes = fixture_read_name((std::string("@") + name).c_str(), &ok);
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ((long)bytes.size(), size) << name;
        EXPECT_EQ(hex_digest(bytes.data(), bytes.size()), hex) << name;
    }
    // A line beyond the announced count would leave characters here; one too few fails the fscanf
    // in the loop.
    EXPECT_EQ(fgetc(f), EOF);
    fclose(f);
}

// Writes the same files in either order, so that an archive following creation order would show up
// as a difference. dir must end in a slash.
static void make_tree(const std::string &dir, int reverse)
{
    std::string binary;
    // As 31 is odd, each run of 256 bytes takes every byte value, including NUL and line feed,
    // which a text-minded reader would mishandle.
    for (int i = 0; i < 76800; i++)
        binary += (char)(i * 31);
    MemberList files = {{"b.txt", "bee"}, {"a/z.bin", binary}, {"a/empty", ""}, {"C.txt", "upper"}};
    if (reverse)
        std::reverse(files.begin(), files.end());
    for (const auto &f : files)
        ASSERT_TRUE(rvtest_write_file(dir + f.first, f.second));
    mkfifo((dir + "pipe").c_str(), 0600);  // not a regular file: left out
}

TEST(Rvpack, ReproducibleArchiveReadsBack)
{
    std::string src1 = rvtest_dir() + "src1/", src2 = rvtest_dir() + "src2/";
    make_tree(src1, 0);
    make_tree(src2, 1);
    std::string out1 = rvtest_dir() + "one.saf", out2 = rvtest_dir() + "two.saf";
    ASSERT_EQ(fixture_run({rvpack(), "--name", "test set", out1, src1}, {}), 0);
    ASSERT_EQ(fixture_run({rvpack(), "--name", "test set", out2, src2}, {}), 0);
    std::vector<uint8_t> one = rvtest_read_file(out1), two = rvtest_read_file(out2);
    EXPECT_EQ(one, two);

    // Manifest first, then byte order of the names.
    std::string text(one.begin(), one.end());
    // Finds the line feed ending the last table line, together with the "-" line after it.
    size_t table_end = text.find("\n-\n");
    ASSERT_NE(table_end, std::string::npos);
    // Drops the manifest's line, whose size is not fixed here, and keeps the last line feed. If
    // the first line feed is at 16 and table_end at 56, this takes 40 characters from 17.
    std::string table = text.substr(text.find('\n') + 1, table_end + 1 - text.find('\n') - 1);
    // Upper case "C" (0x43) sorts before "a" (0x61), and the pipe is absent.
    EXPECT_EQ(table, "5 C.txt\n0 a/empty\n76800 a/z.bin\n3 b.txt\n");

    ASSERT_TRUE(rvtest_write_file(data_dir() + "pack.saf", one.data(), one.size()));
    std::string binary;
    // Must match the formula in make_tree.
    for (int i = 0; i < 76800; i++)
        binary += (char)(i * 31);
    EXPECT_EQ(fixture_read_name("@a/z.bin"), binary);
    EXPECT_EQ(fixture_read_name("@b.txt"), "bee");
    int ok = 0;
    EXPECT_EQ(fixture_read_name("@a/empty", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_NE(fixture_read_name("@manifest.txt").find("data set: test set\n"), std::string::npos);

    std::string source = rvtest_dir() + "digest.cpp";
    ASSERT_EQ(fixture_run({rvpack(), "--digest", out1, source}, {}), 0);
    EXPECT_NE(fixture_text_of(source).find("g_game_data_digest[41] = \"" + hex_digest(one.data(), one.size()) + "\""),
              std::string::npos);
}

TEST(Rvpack, RefusesWhatItCannotStore)
{
    std::string src = rvtest_dir() + "src/", out = rvtest_dir() + "out.saf";
    // The source's own manifest.txt would clash with the member the packer adds under that name.
    ASSERT_TRUE(rvtest_write_file(src + "manifest.txt", std::string("mine")));
    EXPECT_NE(fixture_run({rvpack(), out, src}, {}), 0);
    EXPECT_FALSE(fixture_exists(out));
    EXPECT_FALSE(fixture_exists(out + ".tmp"));

    std::string src2 = rvtest_dir() + "src2/";
    std::string deep;
    // Six folders of 200 characters and their slashes, plus "x", make a 1207-character name,
    // though each part stays within the usual 255-character limit for one file name.
    for (int i = 0; i < 6; i++)
        deep += std::string(200, 'n') + "/";
    ASSERT_TRUE(rvtest_write_file(src2 + deep + "x", std::string("x")));
    EXPECT_NE(fixture_run({rvpack(), out, src2}, {}), 0);  // a table line too long
    EXPECT_FALSE(fixture_exists(out));
}
