// The message log: what reaches the log file and what the ring keeps.
#include "files/files.h"

#include "loam/loam.h"
#include "state/program.h"
#include "state/window.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The log text with the stamps taken off every line.
static std::string log_without_stamps(const std::string &path)
{
    std::vector<uint8_t> bytes = rvtest_read_file(path);
    std::string text(bytes.begin(), bytes.end()), out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // The newline stays with its line, so a missing or doubled one still shows in the
        // comparison. A last line without one runs to the end of the text.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        // The cut is at the first "] ", so a later one inside the message survives, and a line
        // without any is kept whole.
        size_t stamp = line.find("] ");
        out += stamp == std::string::npos ? line : line.substr(stamp + 2);
        start = end;
    }
    return out;
}

// g_msg_head is the slot the next message will take, so the newest is one behind it. Adding
// MSG_LOG_LINES - 1 instead of subtracting 1 keeps the index from going negative: head 0 gives
// slot 999.
static std::string newest_line() { return g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]; }

TEST(MsgPrint, LoggedWithOneNewlineAndKeptInTheRing)
{
    std::string path = rvtest_dir() + "log.txt";
    loam_log_set_file(path.c_str());
    std::string a300(300, 'a'), a126(126, 'b'), a127(127, 'c');
    const struct {
        std::string text, logged, kept;
    } cases[] = {
        {"abc\n", "abc\n", "abc\n"},
        {"abc", "abc\n", "abc"},
        {"", "\n", ""},
        {"x\033[1my", "x\033[1my\033[0m\n", "x\033[1my"},
        {"x\033[1my\n", "x\033[1my\033[0m\n", "x\033[1my\n"},  // the reset comes before the newline
        {"50% done %s\n", "50% done %s\n", "50% done %s\n"},
        {a300, a300 + "\n", a300.substr(0, 127)},
        {a126 + "\n", a126 + "\n", a126 + "\n"},  // a final newline that fits stays
        {a127 + "\n", a127 + "\n", a127},
    };
    // Setting the log file writes these two lines itself, so they come before the first message.
    std::string want_log = "Logfile \"" + path + "\" opened\nLOAM 0.31\n";
    for (const auto &c : cases) {
        // The text is passed as it is, not as a format, so the "%s" case must come through
        // unchanged.
        msg_print(c.text.c_str());
        EXPECT_EQ(newest_line(), c.kept) << c.text;
        want_log += c.logged;
    }
    EXPECT_EQ(log_without_stamps(path), want_log);
}

TEST(MsgPrint, RingWrapsAfterTheLastLine)
{
    // Starting from head 0 makes slot and line numbers agree. Message 1000 then replaces only the
    // oldest line, in slot 0.
    msg_clear();
    for (int i = 0; i < MSG_LOG_LINES; i++)
        msg_printf("line %d", i);
    EXPECT_EQ(g_msg_head, 0);
    EXPECT_STREQ(g_msg_lines[0], "line 0");
    EXPECT_STREQ(g_msg_lines[MSG_LOG_LINES - 1], "line 999");
    msg_print("line 1000");
    EXPECT_EQ(g_msg_head, 1);
    EXPECT_STREQ(g_msg_lines[0], "line 1000");
    EXPECT_STREQ(g_msg_lines[1], "line 1");

    msg_clear();
    EXPECT_EQ(g_msg_head, 0);
    EXPECT_EQ(g_msg_visible, 0);
    EXPECT_STREQ(g_msg_lines[0], "");
    EXPECT_STREQ(g_msg_lines[MSG_LOG_LINES - 1], "");
}

TEST(MsgPrint, VisibleLinesAndHideTime)
{
    g_game_time = 10.25;
    for (int i = 0; i < 6; i++)
        msg_print("m");
    EXPECT_EQ(g_msg_visible, 5);  // "message_lines" is 5 by default
    // Each message moves the hide time to two seconds past the current game time: 10.25 + 2.
    EXPECT_DOUBLE_EQ(g_msg_hide_time, 12.25);

    // The count restarts by hand under a limit of 2: "a" and "b" raise it to 2, and "c" leaves it
    // there.
    g_msg_visible = 0;
    g_message_lines = 2;
    g_game_time = 100.0;
    msg_print("a");
    EXPECT_EQ(g_msg_visible, 1);
    msg_print("b");
    msg_print("c");
    EXPECT_EQ(g_msg_visible, 2);
    EXPECT_DOUBLE_EQ(g_msg_hide_time, 102.0);
}

TEST(MsgPrint, PrintfFormatsLongTextWhole)
{
    std::string path = rvtest_dir() + "log.txt";
    loam_log_set_file(path.c_str());
    std::string name(2000, 'n');
    msg_printf("Can't open '%s' (%d)\n", name.c_str(), 42);
    std::string whole = "Can't open '" + name + "' (42)\n";
    // The ring keeps 127 of the 2019 characters: the 12 before the name and 115 of its letters.
    EXPECT_EQ(newest_line(), whole.substr(0, 127));
    EXPECT_EQ(log_without_stamps(path), "Logfile \"" + path + "\" opened\nLOAM 0.31\n" + whole);
}
