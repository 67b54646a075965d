// The search folders, data names and the file index: which file a name
// opens, archives and their source numbers, unsafe names, writes below the
// per-user folder, and folder scans that must not hang.
#include "files/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

static std::string user_dir() { return rvtest_user_dir(); }  // folder 0
static std::string data_dir() { return rvtest_home_dir(); }  // folder 1

static const FileIndexEntry *find_entry(const char *name)
{
    int32_t at = file_index_find(&g_file_index, name);
    return at < 0 ? nullptr : (const FileIndexEntry *)grow_array_at(&g_file_index, at);
}

static int folder_mode(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? (int)(st.st_mode & 0777) : -1;
}

TEST(SearchFolders, FormedFromTheEnvironment)
{
    const std::string exe_folder = rvtest_bin_dir();
    static const char *UNSET = nullptr;
    const struct {
        const char *xdg, *home, *rv;
        std::vector<std::string> folders;
    } cases[] = {
        {"/x/data", "/h", "/r", {"/x/data/Rutvane/", "/r/"}},
        // A relative XDG_DATA_HOME is not used: HOME's default takes over.
        {"rel/data", "/h", "/r", {"/h/.local/share/Rutvane/", "/r/"}},
        {UNSET, "/h//", "/r//", {"/h/.local/share/Rutvane/", "/r/"}},
        {"", "/h", "/r", {"/h/.local/share/Rutvane/", "/r/"}},
        // Neither: no per-user folder, and the data folder is number 0.
        {UNSET, UNSET, "/r", {"/r/"}},
        // No RV_HOME, or an empty one: the program's own folder.
        {"/x", "/h", UNSET, {"/x/Rutvane/", exe_folder}},
        {"/x", "/h", "", {"/x/Rutvane/", exe_folder}},
        {"/x", "/h", "rv\\home", {"/x/Rutvane/", "rv/home/"}},
    };
    for (const auto &c : cases) {
        auto set = [](const char *var, const char *value) {
            if (value)
                setenv(var, value, 1);
            else
                unsetenv(var);
        };
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        set("RV_HOME", c.rv);
        char *folders[FILE_MAX_SEARCH_FOLDERS] = {};
        int n = file_form_search_folders(folders);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) {
            got.push_back(folders[i]);
            free(folders[i]);
        }
        EXPECT_EQ(got, c.folders) << (c.xdg ? c.xdg : "(unset)") << " " << (c.rv ? c.rv : "(unset)");
    }
}

TEST(SearchFolders, ListTakenOnce)
{
    EXPECT_EQ(std::string(file_search_folder(0)), user_dir());
    EXPECT_EQ(std::string(file_search_folder(1)), data_dir());
    EXPECT_EQ(file_search_folder(2), nullptr);
    EXPECT_EQ(file_search_folder(-1), nullptr);
    std::string before = data_dir();
    setenv("RV_HOME", "/elsewhere", 1);
    EXPECT_EQ(std::string(file_search_folder(1)), before);
}

TEST(FilePaths, JoinTurnsBackslashesAndCollapsesSlashes)
{
    static const struct {
        const char *a, *b, *joined;
    } cases[] = {
        {"a/", "/b", "a/b"},
        {"//x//y", "z", "/x/yz"},
        {"c:\\games\\", "\\rv", "c:/games/rv"},
        {"", "", ""},
        {"a", "///", "a/"},
    };
    for (const auto &c : cases) {
        char *j = file_path_join(c.a, c.b);
        EXPECT_STREQ(j, c.joined) << c.a << " + " << c.b;
        free(j);
    }
    EXPECT_EQ(file_path_join(nullptr, "b"), nullptr);
    EXPECT_EQ(file_path_join("a", nullptr), nullptr);
}

TEST(FilePaths, UnsafeNamesAreRefused)
{
    static const struct {
        const char *name;
        int safe;
    } cases[] = {
        {"@tracks/x/terrain.hf", 1}, {"@a..b", 1}, {"@..x/y", 1}, {"@./x", 1}, {"@x...", 1},
        {"@../x", 0}, {"@a/../../b", 0}, {"@a/..", 0}, {"@..", 0}, {"@/etc/passwd", 0},
        {"@a\\..\\b", 0}, {"@a\\b", 0}, {"@x//../y", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(file_name_is_safe(c.name), c.safe) << c.name;
}

TEST(FilePaths, NamesFromOutsideStayInsideTheFolders)
{
    // Beside folder 0, inside the test's own folder: reachable with "..".
    std::string secret = user_dir() + "../secret";
    ASSERT_TRUE(rvtest_write_file(secret, std::string("do not read")));
    ASSERT_TRUE(rvtest_write_file(data_dir() + "ok.txt", std::string("fine")));

    int ok = 1;
    fixture_read_name("@../secret", &ok);
    EXPECT_FALSE(ok);
    fixture_read_name(("@" + secret).c_str(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(stream_open("@../made", "wb"), nullptr);
    EXPECT_EQ(stream_open("@sub\\..\\..\\made", "wb"), nullptr);
    EXPECT_FALSE(fixture_exists(user_dir() + "../made"));
    EXPECT_FALSE(fixture_exists(rvtest_dir() + "xdg/made"));
    EXPECT_EQ(file_rename("@ok.txt", "@../moved"), 0);

    // Too long for a folder: refused rather than cut to some other name.
    std::string long_name = "@" + std::string(600, 'n');
    EXPECT_EQ(stream_open(long_name.c_str(), "wb"), nullptr);

    // A plain path is the program's own and is used as it stands.
    EXPECT_EQ(fixture_read_name(secret.c_str(), &ok), "do not read");
    EXPECT_TRUE(ok);
    EXPECT_EQ(fixture_read_name("@ok.txt"), "fine");
}

TEST(FileIndex, SourcesCountArchivesInNameOrder)
{
    rvtest_write_file(user_dir() + "u.txt", std::string("u"));
    rvtest_write_file(data_dir() + "loose.txt", std::string("l"));
    // Sorted by name: a.saf (damaged) is source 2, b.saf 3, sub/packs.saf 4.
    rvtest_write_file(data_dir() + "a.saf", std::string("3 lost\n- \nabc"));
    std::string inner = fixture_saf({{"q", "Q"}});
    rvtest_write_file(data_dir() + "b.saf", fixture_saf({{"m1", "one"}, {"inner.saf", inner}}));
    rvtest_write_file(data_dir() + "sub/packs.saf", fixture_saf({{"m2", "two"}}));

    ASSERT_EQ(file_index_build(), 1);
    static const struct {
        const char *name;
        int32_t source;
    } expected[] = {
        {"u.txt", 0}, {"loose.txt", 1}, {"a.saf", 1}, {"sub/packs.saf", 1},
        {"m1", 3}, {"inner.saf", 3}, {"m2", 4},
    };
    for (const auto &e : expected) {
        const FileIndexEntry *got = find_entry(e.name);
        ASSERT_TRUE(got) << e.name;
        EXPECT_EQ(got->source, e.source) << e.name;
    }
    EXPECT_EQ(find_entry("lost"), nullptr);
    EXPECT_EQ(find_entry("q"), nullptr);  // an archive inside an archive is not opened
    for (const FileIndexEntry *e = (const FileIndexEntry *)g_file_index.data;
         e < (const FileIndexEntry *)g_file_index.data + g_file_index.count; e++)
        EXPECT_LE(e->source, 4) << e->name;

    EXPECT_EQ(fixture_read_name("@m2"), "two");
    EXPECT_EQ(fixture_read_name("@sub/packs.saf").substr(0, 4), "3 m2");
    EXPECT_EQ(fixture_read_name("@inner.saf"), inner);

    // The index stays sorted, and a name after every name finds nothing.
    for (int32_t i = 1; i < g_file_index.count; i++)
        EXPECT_LE(file_index_compare(grow_array_at(&g_file_index, i - 1), grow_array_at(&g_file_index, i)), 0);
    EXPECT_EQ(file_index_find(&g_file_index, "~~~ after everything"), -1);
    EXPECT_EQ(stream_open("@~~~ after everything", "rb"), nullptr);
    GrowArray empty = {};
    EXPECT_EQ(file_index_find(&empty, "u.txt"), -1);
}

TEST(FileIndex, LowestSourceAndVariantOrderDecide)
{
    rvtest_write_file(data_dir() + "shared.txt", std::string("loose"));
    // a.saf is source 2, b.saf source 3.
    rvtest_write_file(data_dir() + "a.saf", fixture_saf({{"x.gz", fixture_gzip("x from gzip")}}));
    rvtest_write_file(data_dir() + "b.saf", fixture_saf({{"x", "plain x"},
                                                         {"shared.txt", "member"},
                                                         {"y", "plain y"},
                                                         {"y.gz", fixture_gzip("y from gzip")}}));
    rvtest_write_file(data_dir() + "Mixed.TXT", std::string("mixed"));
    rvtest_write_file(user_dir() + "Names.txt", std::string("0"));
    rvtest_write_file(data_dir() + "names.TXT", std::string("1"));

    EXPECT_EQ(fixture_read_name("@shared.txt"), "loose");  // a loose file beats a member
    EXPECT_EQ(fixture_read_name("@x"), "x from gzip");     // source 2 beats source 3
    EXPECT_EQ(fixture_read_name("@y"), "plain y");          // within one archive, plain first
    EXPECT_EQ(fixture_read_name("@mixed.txt"), "mixed");   // found through the index
    EXPECT_EQ(fixture_read_name("@NAMES.TXT"), "0");

    // Each name listed once, spelled as in its lowest source.
    std::multiset<std::string> names;
    for (const char *const *n = file_list_names(); *n; n++)
        names.insert(*n);
    EXPECT_EQ(names.count("Names.txt"), 1u);
    EXPECT_EQ(names.count("names.TXT"), 0u);
    EXPECT_EQ(names.count("shared.txt"), 1u);
    EXPECT_EQ(names.count("x.gz"), 1u);

    // A loose file rewritten since the index was built reads whole.
    rvtest_write_file(data_dir() + "Mixed.TXT", std::string("mixed, and longer now"));
    EXPECT_EQ(fixture_read_name("@mixed.txt"), "mixed, and longer now");
}

// bytes as a scrambled file, made by the scrambler itself.
static std::string scrambled(const std::string &bytes)
{
    FILE *f = tmpfile();
    EXPECT_EQ(scram_write(f, bytes.data(), bytes.size()), 1);
    std::string out((size_t)ftell(f), '\0');
    rewind(f);
    EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
    fclose(f);
    return out;
}

TEST(FileIndex, EveryVariantLooseAndAsAMember)
{
    rvtest_write_file(user_dir() + "lg.gz", fixture_gzip("loose gzip"));
    rvtest_write_file(data_dir() + "ls.scram", scrambled("loose scrambled"));
    rvtest_write_file(data_dir() + "lgs.gz.scram", scrambled(fixture_gzip("loose both")));
    rvtest_write_file(data_dir() + "m.saf", fixture_saf({{"before", "xx"},
                                                         {"ms.scram", scrambled("member scrambled")},
                                                         {"mgs.gz.scram", scrambled(fixture_gzip("member both"))},
                                                         {"after", "yy"}}));
    static const struct {
        const char *name, *text;
    } cases[] = {
        {"@lg", "loose gzip"}, {"@ls", "loose scrambled"}, {"@lgs", "loose both"},
        {"@ms", "member scrambled"}, {"@mgs", "member both"}, {"@after", "yy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixture_read_name(c.name), c.text) << c.name;
}

TEST(FileIndex, WriteCreatesFoldersBelowTheUserFolder)
{
    Stream *s = stream_open("@sub/dir/file", "wb");
    ASSERT_TRUE(s);
    EXPECT_GE(stream_puts(s, "written"), 0);
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(fixture_text_of(user_dir() + "sub/dir/file"), "written");
    EXPECT_EQ(folder_mode(user_dir() + "sub/dir"), 0700);
    EXPECT_EQ(folder_mode(user_dir() + "sub"), 0700);
    EXPECT_FALSE(fixture_exists(data_dir() + "sub"));
    EXPECT_EQ(fixture_read_name("@sub/dir/file"), "written");  // not in the index, found loose

    char path[FILE_PATH_MAX];
    ASSERT_EQ(file_resolve_write_path("@other/new.txt", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), user_dir() + "other/new.txt");
    EXPECT_EQ(folder_mode(user_dir() + "other"), 0700);

    EXPECT_EQ(file_rename("@sub/dir/file", "@sub/renamed"), 1);
    EXPECT_EQ(fixture_text_of(user_dir() + "sub/renamed"), "written");
}

TEST(FileIndex, ScanSkipsFifosAndLinkLoops)
{
    alarm(60);  // a FIFO opened for reading would block: fail instead of hanging
    std::string d = data_dir();
    ASSERT_EQ(mkfifo((d + "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(rvtest_write_file(d + "d/f.txt", std::string("f")));
    ASSERT_EQ(symlink(".", (d + "loop").c_str()), 0);
    ASSERT_EQ(symlink("..", (d + "d/up").c_str()), 0);
    ASSERT_EQ(symlink("d/f.txt", (d + "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (d + "dangling").c_str()), 0);

    ASSERT_EQ(file_index_build(), 1);
    std::multiset<std::string> names;
    for (int32_t i = 0; i < g_file_index.count; i++)
        names.insert(((const FileIndexEntry *)grow_array_at(&g_file_index, i))->name);
    EXPECT_EQ(names, (std::multiset<std::string>{"d/f.txt", "link.txt"}));

    int ok = 1;
    fixture_read_name("@pipe", &ok);
    EXPECT_FALSE(ok);
    fixture_read_name("@d", &ok);  // a folder is no file
    EXPECT_FALSE(ok);
    EXPECT_EQ(fixture_read_name("@link.txt"), "f");
    alarm(0);
}

// A link in the data folder to a big folder elsewhere is not walked (one to
// /usr made the first open take seconds; one to / would walk the system).
// A link to a folder inside is walked as before.
TEST(FileIndex, ScanStaysInsideTheSearchFolder)
{
    std::string d = data_dir();
    ASSERT_TRUE(rvtest_write_file(d + "tracks/a/terrain.hf", std::string("7")));
    ASSERT_EQ(symlink("/usr", (d + "usr").c_str()), 0);
    ASSERT_EQ(symlink("/", (d + "tracks/root").c_str()), 0);
    ASSERT_EQ(symlink("tracks/a", (d + "alias").c_str()), 0);
    ASSERT_EQ(file_index_build(), 1);
    std::set<std::string> names;
    for (int32_t i = 0; i < g_file_index.count; i++)
        names.insert(((const FileIndexEntry *)grow_array_at(&g_file_index, i))->name);
    EXPECT_EQ(names, (std::set<std::string>{"tracks/a/terrain.hf", "alias/terrain.hf"}));
}

TEST(FileIndex, EntryTextIsCutAndTerminated)
{
    char buf[1024];
    EXPECT_EQ(file_index_entry_text(0, buf, sizeof buf), 0);  // does not build the index
    rvtest_write_file(data_dir() + "entry.txt", std::string("e"));
    file_index_build();
    int32_t at = file_index_find(&g_file_index, "entry.txt");
    ASSERT_GE(at, 0);
    ASSERT_EQ(file_index_entry_text(at, buf, sizeof buf), 1);
    std::string full = "entry.txt -> " + data_dir() + "entry.txt";
    EXPECT_EQ(std::string(buf), full);

    memset(buf, 'x', sizeof buf);
    ASSERT_EQ(file_index_entry_text(at, buf, 8), 1);
    EXPECT_EQ(std::string(buf), full.substr(0, 7));
    EXPECT_EQ(file_index_entry_text(g_file_index.count, buf, sizeof buf), 0);
    EXPECT_EQ(file_index_entry_text(-1, buf, sizeof buf), 0);
}

TEST(HomeFolder, OpenedWithoutAShell)
{
    // A stand-in xdg-open that records its arguments.
    std::string bin = rvtest_dir() + "bin/", out = rvtest_dir() + "xdg-open.out";
    ASSERT_TRUE(rvtest_write_file(bin + "xdg-open",
                                  "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" '" + out +
                                      "'\n"));
    chmod((bin + "xdg-open").c_str(), 0700);
    setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
    // A folder name a shell would split and run.
    std::string xdg = rvtest_dir() + "odd name;touch pwned";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    ASSERT_EQ(chdir(rvtest_dir().c_str()), 0);

    file_open_home_folder();
    for (int i = 0; i < 1000 && !fixture_exists(out); i++)
        usleep(10000);
    EXPECT_EQ(fixture_text_of(out), "1|" + xdg + "/Rutvane");
    EXPECT_EQ(folder_mode(xdg + "/Rutvane"), 0700);
    EXPECT_FALSE(fixture_exists(rvtest_dir() + "pwned"));
}

// Names read from data files open only '@' names, as regular files below a
// search folder once links are resolved: a link in the data folder that
// leads out, a FIFO and a plain name beside the working folder all refuse.
TEST(DataRefs, OpenOnlyInsideTheSearchFolders)
{
    alarm(60);  // a FIFO opened for reading would block: fail instead of hanging
    std::string d = data_dir(), out = rvtest_dir() + "outside/";
    ASSERT_TRUE(rvtest_write_file(out + "secret.txt", std::string("secret")));
    ASSERT_TRUE(rvtest_write_file(d + "t/ok.txt", std::string("ok")));
    ASSERT_TRUE(rvtest_write_file(d + "t/gz.txt.gz", fixture_gzip("gz")));
    ASSERT_TRUE(rvtest_write_file(d + "packs.saf", fixture_saf({{"member.txt", "member"}})));
    ASSERT_EQ(symlink((out + "secret.txt").c_str(), (d + "t/out.txt").c_str()), 0);
    ASSERT_EQ(symlink(out.c_str(), (d + "t/outdir").c_str()), 0);
    ASSERT_EQ(symlink("ok.txt", (d + "t/in.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((d + "t/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((out + "pipe").c_str(), 0600), 0);

    auto read_ref = [](const std::string &name) {
        Stream *s = stream_open_data_ref(name.c_str());
        if (!s)
            return std::string("(null)");
        char buf[64];
        int32_t n = stream_read(s, buf, sizeof buf);
        stream_close(s);
        return std::string(buf, size_t(n > 0 ? n : 0));
    };
    EXPECT_EQ(read_ref("@t/ok.txt"), "ok");
    EXPECT_EQ(read_ref("@t/gz.txt"), "gz");
    EXPECT_EQ(read_ref("@member.txt"), "member");
    EXPECT_EQ(read_ref("@T/OK.TXT"), "ok");     // through the index, ignoring case
    EXPECT_EQ(read_ref("@t/in.txt"), "ok");     // a link that stays inside
    EXPECT_EQ(read_ref("@t/out.txt"), "(null)");
    EXPECT_EQ(read_ref("@t/outdir/secret.txt"), "(null)");
    EXPECT_EQ(read_ref("@t/pipe"), "(null)");
    EXPECT_EQ(read_ref("@t/outdir/pipe"), "(null)");
    EXPECT_EQ(read_ref("@t"), "(null)");
    EXPECT_EQ(read_ref("@"), "(null)");
    EXPECT_EQ(read_ref(out + "secret.txt"), "(null)");
    EXPECT_EQ(read_ref(out + "pipe"), "(null)");
    EXPECT_EQ(read_ref("@../outside/secret.txt"), "(null)");
    EXPECT_EQ(read_ref("@" + out + "secret.txt"), "(null)");
    EXPECT_EQ(read_ref("!@t/ok.txt"), "(null)");  // the texture manager's '!' is its own to take off

    // Relative to the working folder: never.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(out.c_str()), 0);
    EXPECT_EQ(read_ref("secret.txt"), "(null)");
    EXPECT_EQ(read_ref("pipe"), "(null)");
    ASSERT_EQ(chdir(before), 0);

    static const struct {
        const char *name;
        int safe;
    } cases[] = {{"@a/b.png", 1}, {"a/b.png", 0}, {"@", 0}, {"", 0}, {"!@a", 0}, {"@../a", 0}, {"@/a", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(file_data_ref_is_safe(c.name), c.safe) << c.name;
    alarm(0);
}
