// The client's limited lines: one record per kind, the game time of the
// last line printed and the count of those left out since.
#include "game/client_local.h"

#include "files/files.h"
#include "state/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static constexpr double LINE_EVERY = 1.0;  // seconds between two lines of one kind
static constexpr int32_t LINE_ROOM = 512;  // a server's text is cut well before this

struct LineLimit {
    int32_t printed;  // a line of this kind since the last reset
    double last;      // game time of that line
    int32_t left_out;
};
static LineLimit g_line_limits[CLIENT_LINE_KINDS];

void client_log_limited(ClientLine kind, const char *format, ...)
{
    LineLimit &l = g_line_limits[kind];
    // A clock that went back (a new game time) makes the line due: it
    // cannot hold a kind silent.
    if (l.printed && g_game_time >= l.last && g_game_time < l.last + LINE_EVERY) {
        l.left_out++;
        return;
    }
    char text[LINE_ROOM];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t n = strlen(text);
    if (n > 0 && text[n - 1] == '\n')
        text[--n] = 0;
    if (l.left_out > 0)
        msg_printf("%s (%d more left out)\n", text, int(l.left_out));
    else
        msg_printf("%s\n", text);
    l.printed = 1;
    l.last = g_game_time;
    l.left_out = 0;
}

void client_log_limits_reset() { memset(g_line_limits, 0, sizeof g_line_limits); }
