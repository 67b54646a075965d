// How the program was started (the command line's modes) and the message
// ring's length.
#pragma once
#include <cstdint>

extern int32_t g_debug_level;    // 0; 1 with "--debug", 2 with "--super-debug"
extern int32_t g_editor_enabled; // "--editor" (0)
extern int32_t g_learn_lines;    // robots learn lines: "--learn" / "--nolearn" (0)
extern int32_t g_practice;       // "--practice" (0)
extern int32_t g_message_lines;  // setting "message_lines": most message lines on screen (5)
constexpr int32_t MESSAGE_LINES_MAX = 1000;  // the message ring's lines, the setting's top
