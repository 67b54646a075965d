// The log file: which file the one attempt opens, and what reaches it. Every
// TEST runs in a process of its own, so each starts with a log that has not
// been used yet.
#include "loam/loam.h"
#include "loam/loam_local.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// Messages built at run time (file names) go in as the format on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
static void log_raw(const std::string &text) { loam_log(text.c_str()); }
#pragma GCC diagnostic pop

static std::string read_text(const std::string &path)
{
    std::vector<uint8_t> bytes = rvtest_read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

static bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The lines of a log text with their stamps checked and taken off.
static std::vector<std::string> log_lines(const std::string &text)
{
    static const std::regex stamp(R"(^\[\d+:\d\d:\d\d\.\d\d\] )");
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        std::smatch m;
        if (std::regex_search(line, m, stamp))
            out.push_back(line.substr(m.length()));
        else
            out.push_back("<no stamp> " + line);
        start = end + 1;
    }
    return out;
}

TEST(LoamLog, FirstSettingMessageNamesTheFile)
{
    std::string path = rvtest_dir() + "x.txt";
    log_raw("LOAM_LOGFILE=" + path);
    loam_log("race %d\n", 3);
    std::string long_text(3000, 'y');  // past any fixed line buffer
    loam_log("%s\n", long_text.c_str());
    loam_log_error("boom");
    loam_log_close();
    loam_log("late\n");
    loam_log_set_file((rvtest_dir() + "again.txt").c_str());

    std::vector<std::string> want = {"Logfile \"" + path + "\" opened", "LOAM 0.31", "race 3", long_text,
                                     "Error: boom"};
    EXPECT_EQ(log_lines(read_text(path)), want);
    EXPECT_FALSE(exists(rvtest_dir() + "again.txt"));
}

struct EnvNameCase {
    const char *label;  // test name
    const char *prefix;
    bool keeps_old;
};
static void PrintTo(const EnvNameCase &c, std::ostream *os) { *os << c.label; }
class LoamLogEnvName : public testing::TestWithParam<EnvNameCase> {};

// LOAM_LOGFILE wins over the setting message: ">>" appends, ">" or no prefix
// rewrites.
TEST_P(LoamLogEnvName, OpensTheNamedFile)
{
    std::string path = rvtest_dir() + "x.txt", other = rvtest_dir() + "y.txt";
    ASSERT_TRUE(rvtest_write_file(path, "old line\n"));
    setenv("LOAM_LOGFILE", (GetParam().prefix + path).c_str(), 1);
    log_raw("LOAM_LOGFILE=" + other);
    loam_log("new\n");

    std::string text = read_text(path);
    std::string old = "old line\n";
    EXPECT_EQ(text.compare(0, old.size(), old) == 0, GetParam().keeps_old) << text;
    if (GetParam().keeps_old)
        text = text.substr(old.size());
    std::vector<std::string> want = {"Logfile \"" + path + "\" opened", "LOAM 0.31", "new"};
    EXPECT_EQ(log_lines(text), want);
    EXPECT_FALSE(exists(other));
}
INSTANTIATE_TEST_SUITE_P(Prefixes, LoamLogEnvName,
                         testing::Values(EnvNameCase{"Append", ">>", true}, EnvNameCase{"Rewrite", ">", false},
                                         EnvNameCase{"Plain", "", false}),
                         [](const auto &info) { return std::string(info.param.label); });

// With no name from either side the log stays without a file for good.
TEST(LoamLog, NoNameWritesNothing)
{
    std::string path = rvtest_dir() + "late.txt";
    loam_log("first %d\n", 1);
    loam_log("\x13NOFLUSH");
    loam_log_set_file(path.c_str());
    log_raw("LOAM_LOGFILE=" + path);
    loam_log("more\n");
    loam_log_close();
    EXPECT_FALSE(exists(path));
}

TEST(LoamLog, NoflushHoldsLinesUntilFlushIsBack)
{
    std::string path = rvtest_dir() + "x.txt";
    loam_log_set_file(path.c_str());
    loam_log("one\n");
    EXPECT_NE(read_text(path).find("one"), std::string::npos);

    loam_log("\x13NOFLUSH");
    loam_log("two\n");
    EXPECT_EQ(read_text(path).find("two"), std::string::npos) << "flushed despite NOFLUSH";

    loam_log("\x13" "FLUSH");
    loam_log("\x13" "OTHER");
    loam_log("three\n");
    std::vector<std::string> want = {"Logfile \"" + path + "\" opened", "LOAM 0.31", "one", "two", "three"};
    EXPECT_EQ(log_lines(read_text(path)), want);
}

TEST(LoamLog, StampFromClockReading)
{
    static const struct {
        int64_t seconds;
        int32_t microseconds;
        const char *stamp;
    } cases[] = {
        {3725, 500000, "[1:02:05.50] "},
        {0, 0, "[0:00:00.00] "},
        {59, 999999, "[0:00:59.99] "},
        {2147483, 648000, "[596:31:23.64] "},  // past 2^31 ms: no wrap to negative
        {360000, 10000, "[100:00:00.01] "},
    };
    for (const auto &c : cases) {
        char buf[64];
        int n = loam_log_stamp(c.seconds, c.microseconds, buf, sizeof buf);
        EXPECT_STREQ(buf, c.stamp) << c.seconds;
        EXPECT_EQ(n, (int)strlen(c.stamp));
    }
}

// A file name is never a format: '%' in it stays as it is, both in the
// setting that opens the file and in a later message that looks like one.
TEST(LoamLog, FormatCharactersInTheNameAreLiteral)
{
    std::string path = rvtest_dir() + "%s%n%x.txt";
    log_raw("LOAM_LOGFILE=" + path);
    log_raw("LOAM_LOGFILE=%s%n\n");
    loam_log("after\n");
    std::vector<std::string> want = {"Logfile \"" + path + "\" opened", "LOAM 0.31", "LOAM_LOGFILE=%s%n",
                                     "after"};
    EXPECT_EQ(log_lines(read_text(path)), want);
}

TEST(LoamLog, WriteAndAppendModesOnly)
{
    static const struct {
        const char *mode;
        int ok;
    } cases[] = {
        {"w", 1},  {"a", 1},   {"wb", 1},  {"ab", 1},  {"w+", 1},  {"a+", 1},   {"ab+", 1},
        {"a+b", 1}, {"r", 0},  {"r+", 0},  {"rb", 0},  {"", 0},    {"wbb", 0},  {"w++", 0},
        {"wx", 0}, {"aw", 0},  {"x", 0},   {"a,ccs=UTF-8", 0},     {" w", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loam_log_mode_ok(c.mode), c.ok) << '"' << c.mode << '"';
}

struct FlagsCase {
    const char *label;  // test name
    const char *flags;
    bool appends;
    bool refused;
};
static void PrintTo(const FlagsCase &c, std::ostream *os) { *os << c.label; }
class LoamLogFlags : public testing::TestWithParam<FlagsCase> {};

// LOAM_LOGFILE_FLAGS replaces the open mode only when it writes; a read mode
// would give a log whose every write fails, so the default is used and said.
TEST_P(LoamLogFlags, ModeOfTheFile)
{
    std::string path = rvtest_dir() + "x.txt";
    ASSERT_TRUE(rvtest_write_file(path, "old line\n"));
    setenv("LOAM_LOGFILE_FLAGS", GetParam().flags, 1);
    loam_log_set_file(path.c_str());
    loam_log("new\n");

    std::string text = read_text(path), old = "old line\n";
    EXPECT_EQ(text.compare(0, old.size(), old) == 0, GetParam().appends) << text;
    if (GetParam().appends)
        text = text.substr(old.size());
    std::vector<std::string> want = {"Logfile \"" + path + "\" opened", "LOAM 0.31"};
    if (GetParam().refused)
        want.push_back(std::string("LOAM_LOGFILE_FLAGS \"") + GetParam().flags +
                       "\" is not a write or append mode; opened with \"w\"");
    want.push_back("new");
    EXPECT_EQ(log_lines(text), want);
}
INSTANTIATE_TEST_SUITE_P(Flags, LoamLogFlags,
                         testing::Values(FlagsCase{"Read", "r", false, true}, FlagsCase{"ReadPlus", "r+", false, true},
                                         FlagsCase{"AppendBinary", "ab", true, false},
                                         FlagsCase{"Write", "w", false, false}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(LoamLog, LinesOfSeveralThreadsNeverMix)
{
    std::string path = rvtest_dir() + "x.txt";
    loam_log_set_file(path.c_str());
    loam_log("\x13NOFLUSH");  // a sync per line would only make this slow
    const int threads = 4, lines = 2000;
    std::string pad(1500, 'p');  // some lines longer than any fixed buffer
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([t, &pad] {
            for (int i = 0; i < lines; i++)
                loam_log("T%d #%d%s\n", t, i, i % 5 == 0 ? pad.c_str() : "");
        });
    for (auto &w : workers)
        w.join();
    loam_log_close();

    std::vector<std::string> got = log_lines(read_text(path));
    ASSERT_EQ(got.size(), (size_t)(2 + threads * lines));
    std::vector<int> next(threads, 0);
    static const std::regex line(R"(T(\d) #(\d+)(p*))");
    for (size_t k = 2; k < got.size(); k++) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[k], m, line)) << got[k].substr(0, 80);
        int t = std::stoi(m[1]), i = std::stoi(m[2]);
        ASSERT_LT(t, threads);
        EXPECT_EQ(i, next[t]++);
        EXPECT_EQ(m[3].length(), i % 5 == 0 ? pad.size() : 0u);
    }
}
