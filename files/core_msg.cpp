// The message log: every user-visible status line goes to the platform log
// and into a ring of lines for the HUD and the console. The HUD shows the
// g_msg_visible newest lines, (g_msg_head - k) mod MSG_LOG_LINES for k from
// g_msg_visible down to 1; the main loop drops one shown line each time
// g_game_time passes g_msg_hide_time.
#include "files/files.h"

#include "loam/loam.h"
#include "state/program.h"
#include "state/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char g_msg_lines[MSG_LOG_LINES][MSG_LINE_SIZE];
int32_t g_msg_head;
int32_t g_msg_visible;
double g_msg_hide_time;

static const double MSG_SHOW_SECONDS = 2.0;  // a new message keeps the oldest shown line this long

void msg_print(const char *text)
{
    size_t length = strlen(text);
    // The log line ends in exactly one newline, and colours are reset before
    // it when the text carries escape codes, so the next line starts plain.
    const char *reset = strchr(text, 27) ? "\033[0m" : "";
    size_t body = length > 0 && text[length - 1] == '\n' ? length - 1 : length;
    loam_log("%.*s%s\n", (int)body, text, reset);

    char *line = g_msg_lines[g_msg_head];
    g_msg_head = (g_msg_head + 1) % MSG_LOG_LINES;
    size_t keep = length < MSG_LINE_SIZE - 1 ? length : MSG_LINE_SIZE - 1;
    memcpy(line, text, keep);
    line[keep] = 0;

    if (g_msg_visible < g_message_lines)
        g_msg_visible++;
    g_msg_hide_time = g_game_time + MSG_SHOW_SECONDS;
}

// Formats into a stack buffer, or the heap when the line is longer, and
// hands the text to out.
static void msg_vformat(void (*out)(const char *), const char *format, va_list args)
{
    char stack[1024];
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(stack, sizeof stack, format, copy);
    va_end(copy);
    if (n >= 0 && (size_t)n >= sizeof stack) {
        char *heap = (char *)mem_alloc_or_die((size_t)n + 1);
        vsnprintf(heap, (size_t)n + 1, format, args);
        out(heap);
        free(heap);
    } else if (n >= 0) {
        out(stack);
    }
}

void msg_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    msg_vformat(msg_print, format, args);
    va_end(args);
}

void msg_print_loud(const char *text)
{
    msg_print(text);
    const size_t length = strlen(text);
    fprintf(stderr, "%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
    fflush(stderr);
}

void msg_printf_loud(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    msg_vformat(msg_print_loud, format, args);
    va_end(args);
}

void msg_clear()
{
    memset(g_msg_lines, 0, sizeof g_msg_lines);
    g_msg_head = 0;
    g_msg_visible = 0;
}
