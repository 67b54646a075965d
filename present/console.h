// Presentation: the console screen's input line, its history and its
// commands.
#pragma once
#include <cstdint>

// ================================================================ console

// The console screen's input line: a line beginning with '/' or '\' is a
// command, any other line is chat to the race server.
struct TextControl;
constexpr int32_t CONSOLE_HISTORY = 100;     // lines kept, the one being edited included
constexpr int32_t CONSOLE_LINE = 120;        // bytes of a line
constexpr int32_t CONSOLE_SHOWN = 50;        // message lines on the console screen
constexpr int32_t CONSOLE_MAX_SCROLL = 950;  // the log's lines beyond those shown
constexpr double CONSOLE_CHAT_INTERVAL = 2.0;  // s between two chat lines
extern TextControl g_console_field;          // "> ", 119 characters
// Line 0 is the line being edited, 1 .. count - 1 the executed ones, newest first.
extern char g_console_history[CONSOLE_HISTORY][CONSOLE_LINE];
extern int32_t g_console_history_count;      // 1..CONSOLE_HISTORY
extern int32_t g_console_history_index;      // the line shown in the field
extern int32_t g_console_scroll;             // message lines scrolled back, 0..CONSOLE_MAX_SCROLL
extern double g_last_chat_time;              // g_game_time of the last chat line let through
// Opens the console screen from the Chat key: the character that key types
// (key_name of one character) is not taken into the line when it follows.
void console_open(const char *key_name);
// One key event of the console screen (enter, history, scrolling, editing).
void console_edit_line(int32_t code);
// Runs one line: 1 done (it goes into the history), 0 not taken (the field keeps it).
int console_execute(const char *line);
// "sendfile name": opens "@outgoing/" + name and asks the server to take it.
void console_send_file(const char *line);
// Writes "@" + g_track_dir + ".trackinfo"; 1 when written.
int console_save_track_info();
// The message log's line shown at row i (0 top .. 49) of the console screen.
int32_t console_message_line(int32_t i);
// Everything back to its start-up value: the line, the history, the scroll, the chat time.
void console_reset();
