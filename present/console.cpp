// The console's line editor and its history, the command table and chat.
// The commands themselves are in console_commands.cpp.
#include "present/console_local.h"

#include "files/files.h"
#include "game/client.h"
#include "net/net.h"
#include "present/console.h"
#include "present/menu.h"
#include "state/menu_keys.h"
#include "state/window.h"
#include "ui/ui.h"

#include <algorithm>
#include <cctype>
#include <cstring>

static char g_console_text[CONSOLE_LINE];
// The character the Chat key types, dropped when it comes right after the
// key opened the console; 0 = none expected.
static int32_t g_console_swallow;

// How a command's name is matched against the text after the '/'.
enum ConsoleMatch : int32_t {
    MATCH_EXACT,   // the whole rest is the name
    MATCH_PREFIX,  // the rest begins with the name; the arguments follow at once
    MATCH_WORD,    // blanks, the name, then white space or the end
};

struct ConsoleCommand {
    const char *name;
    ConsoleMatch match;
    // args: the text after the name; line: the whole text after the '/'.
    int (*run)(const char *args, const char *line);
};

// Matched in this order.
static const ConsoleCommand CONSOLE_COMMANDS[] = {
    {"savetrackinfo", MATCH_EXACT, console_cmd_savetrackinfo},
    {"renderstats", MATCH_EXACT, console_cmd_renderstats},
    {"togglespy", MATCH_EXACT, console_cmd_togglespy},
    {"bbopt", MATCH_PREFIX, console_cmd_bbopt},
    {"pipe", MATCH_PREFIX, console_cmd_pipe},
    {"namedemo", MATCH_PREFIX, console_cmd_namedemo},
    {"camangle", MATCH_PREFIX, console_cmd_camangle},
    {"fov", MATCH_PREFIX, console_cmd_fov},
    {"fpshist", MATCH_PREFIX, console_cmd_fpshist},
    {"forcereload", MATCH_EXACT, console_cmd_forcereload},
    {"readsetup", MATCH_PREFIX, console_cmd_readsetup},
    {"writesetup", MATCH_PREFIX, console_cmd_writesetup},
    {"addkey", MATCH_EXACT, console_cmd_addkey},
    {"deletekey", MATCH_EXACT, console_cmd_deletekey},
    {"rmkey", MATCH_EXACT, console_cmd_deletekey},
    {"clearkeys", MATCH_EXACT, console_cmd_clearkeys},
    {"listkeys", MATCH_EXACT, console_cmd_listkeys},
    {"togglekeycam", MATCH_EXACT, console_cmd_togglekeycam},
    {"togglefps", MATCH_EXACT, console_cmd_togglefps},
    {"toggletime", MATCH_EXACT, console_cmd_toggletime},
    {"toggleping", MATCH_EXACT, console_cmd_toggleping},
    {"sendfile", MATCH_WORD, console_cmd_sendfile},
    {"listfiles", MATCH_WORD, console_cmd_listfiles},
    {"messagelines", MATCH_WORD, console_cmd_messagelines},
};

// The arguments of line for command c, or null when c does not match.
static const char *console_match(const ConsoleCommand &c, const char *line)
{
    const size_t n = strlen(c.name);
    const char *p = line;
    if (c.match == MATCH_WORD)
        while (*p == ' ' || *p == '\t')
            p++;
    if (strncmp(p, c.name, n) != 0)
        return nullptr;
    p += n;
    if (c.match == MATCH_EXACT && *p)
        return nullptr;
    if (c.match == MATCH_WORD && *p && !isspace(static_cast<unsigned char>(*p)))
        return nullptr;
    return p;
}

static int console_chat(const char *line)
{
    if (g_game_time <= g_last_chat_time + CONSOLE_CHAT_INTERVAL) {
        msg_print("No one likes a spammer");
        return 0;
    }
    g_last_chat_time = g_game_time;
    if (g_net_socket == UDP_NO_SOCKET) {
        msg_print("Not connected to server");
        return 1;
    }
    // Sent as received texts are shown: no control bytes, capped.
    char clean[NET_TEXT_MAX + 1];
    const int32_t n = net_clean_text(reinterpret_cast<const uint8_t *>(line), int32_t(strlen(line)), clean);
    client_queue_reliable(RMSG_TEXT, clean, std::min(n, NET_RELIABLE_MAX_DATA));
    return 1;
}

// The field shows history line i, the caret at its end.
static void console_show_line(int32_t i)
{
    ui_text_set(&g_console_field, g_console_history[i]);
    g_console_field.cursor = int32_t(strlen(g_console_field.buffer));
}

static void console_store_line(int32_t i)
{
    snprintf(g_console_history[i], sizeof g_console_history[i], "%s", g_console_field.buffer);
}

TextControl g_console_field = {"> ", CONSOLE_LINE - 1, g_console_text, 0, 1, {-1, -1, -1, -1}};
char g_console_history[CONSOLE_HISTORY][CONSOLE_LINE];
int32_t g_console_history_count = 1;
int32_t g_console_history_index;
int32_t g_console_scroll;
double g_last_chat_time;

void console_reset()
{
    memset(g_console_text, 0, sizeof g_console_text);
    g_console_field.cursor = 0;
    memset(g_console_history, 0, sizeof g_console_history);
    g_console_history_count = 1;
    g_console_history_index = 0;
    g_console_scroll = 0;
    g_last_chat_time = 0;
    g_console_swallow = 0;
}

void console_open(const char *key_name)
{
    menu_set_screen(MENU_CONSOLE);
    g_console_swallow = key_name && key_name[0] && !key_name[1] ? tolower(static_cast<unsigned char>(key_name[0])) : 0;
}

int console_execute(const char *line)
{
    if (line[0] != '/' && line[0] != '\\')
        return console_chat(line);
    const char *rest = line + 1;
    for (const ConsoleCommand &c : CONSOLE_COMMANDS)
        if (const char *args = console_match(c, rest))
            return c.run(args, rest);
    return 0;
}

void console_edit_line(int32_t code)
{
    // Key codes (the press itself) come and go; the first character decides.
    if (g_console_swallow && code >= 32 && code < 256) {
        const int32_t expected = g_console_swallow;
        g_console_swallow = 0;
        if (tolower(code) == expected)
            return;  // the Chat key's own character
    }
    g_console_history_count = std::clamp(g_console_history_count, 1, CONSOLE_HISTORY);
    g_console_history_index = std::clamp(g_console_history_index, 0, g_console_history_count - 1);
    if (code && (code == g_menu_key_enter || code == g_menu_key_keypad_enter)) {
        char line[CONSOLE_LINE];
        snprintf(line, sizeof line, "%s", g_console_field.buffer);
        if (!console_execute(line))
            return;
        snprintf(g_console_history[0], sizeof g_console_history[0], "%s", line);
        g_console_history_count = std::min(g_console_history_count + 1, CONSOLE_HISTORY);
        memmove(g_console_history[1], g_console_history[0], size_t(g_console_history_count - 1) * CONSOLE_LINE);
        g_console_history[0][0] = 0;
        g_console_history_index = 0;
        ui_text_set(&g_console_field, "");
        g_console_field.cursor = 0;
    } else if (code && code == g_menu_key_up) {
        console_store_line(g_console_history_index);
        g_console_history_index = std::min(g_console_history_index + 1, g_console_history_count - 1);
        console_show_line(g_console_history_index);
    } else if (code && code == g_menu_key_down) {
        console_store_line(g_console_history_index);
        g_console_history_index = std::max(g_console_history_index - 1, 0);
        console_show_line(g_console_history_index);
    } else if (code && code == g_menu_key_page_up) {
        g_console_scroll = std::min(g_console_scroll + 1, CONSOLE_MAX_SCROLL);
    } else if (code && code == g_menu_key_page_down) {
        g_console_scroll = std::max(g_console_scroll - 1, 0);
    } else {
        ui_text_input(&g_console_field, code);
    }
}
