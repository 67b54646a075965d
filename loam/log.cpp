// The log file.
//
// The log makes one attempt to open a file, on its first call: the file named
// by LOAM_LOGFILE, else the name a first "LOAM_LOGFILE=<name>" message gives,
// else none for the rest of the run. The name is used as it stands: it comes
// from the environment or from a folder path and may hold '%', so it is never
// handed to vsnprintf as a format.
//
// The main thread, the window thread and the audio thread all write here.
// Each line (stamp and message) is formatted into one buffer and written with
// one fwrite under the log mutex, so lines never mix. While the flush flag is
// set every line is also flushed and synced to disk; that costs a sync per
// line, accepted for the start-up and track-load lines it is meant for.
#include "loam/loam.h"
#include "loam/loam_local.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

static FILE *g_loam_log_file;     // null until opened, and for good when no file is named
static int g_loam_log_ready;      // the one attempt to open a file has been made
static int g_loam_log_flush = 1;  // flush and sync after every line
static std::mutex g_loam_log_mutex;

static const char LOG_SETTING[] = "LOAM_LOGFILE=";
static const size_t LOG_SETTING_LENGTH = sizeof LOG_SETTING - 1;
static const char LOG_CONTROL = 0x13;

int loam_log_stamp(int64_t seconds, int32_t microseconds, char *out, size_t size)
{
    int n = snprintf(out, size, "[%lld:%02d:%02d.%02d] ", (long long)(seconds / 3600),
                     (int)(seconds / 60 % 60), (int)(seconds % 60), (int)(microseconds / 10000));
    if (n < 0 || size == 0)
        return 0;
    return (size_t)n < size ? n : (int)size - 1;
}

int loam_log_mode_ok(const char *mode)
{
    if (mode[0] != 'w' && mode[0] != 'a')
        return 0;
    int binary = 0, update = 0;
    for (const char *p = mode + 1; *p; p++) {
        if (*p == 'b' && !binary)
            binary = 1;
        else if (*p == '+' && !update)
            update = 1;
        else
            return 0;
    }
    return 1;
}

// Writes one finished line. Lock held.
static void log_write_locked(const char *line, size_t length)
{
    fwrite(line, 1, length, g_loam_log_file);
    if (g_loam_log_flush) {
        fflush(g_loam_log_file);
        fsync(fileno(g_loam_log_file));
    }
}

// Stamps and formats one line into a single buffer and writes it. Lock held.
static void log_vemit_locked(const char *format, va_list args)
{
    if (!g_loam_log_file)
        return;
    int64_t seconds;
    int32_t microseconds;
    loam_time_now(&seconds, &microseconds);
    char stack[1024];
    int stamp = loam_log_stamp(seconds, microseconds, stack, sizeof stack);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(stack + stamp, sizeof stack - stamp, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    if ((size_t)n < sizeof stack - stamp) {
        log_write_locked(stack, stamp + n);
        return;
    }
    char *heap = (char *)malloc((size_t)stamp + n + 1);
    if (!heap) {  // keep what fits rather than lose the line
        log_write_locked(stack, sizeof stack - 1);
        return;
    }
    memcpy(heap, stack, stamp);
    vsnprintf(heap + stamp, (size_t)n + 1, format, args);
    log_write_locked(heap, (size_t)stamp + n);
    free(heap);
}

static void log_emit_locked(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void log_emit_locked(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    log_vemit_locked(format, args);
    va_end(args);
}

// The one attempt to open the log file. setting is the name from a first
// "LOAM_LOGFILE=" message, or null. Lock held.
static void log_open_locked(const char *setting)
{
    g_loam_log_ready = 1;
    const char *env = getenv("LOAM_LOGFILE");
    const char *name = env ? env : setting;
    if (!name)
        return;
    const char *mode = "w";
    if (name[0] == '>' && name[1] == '>') {
        mode = "a";
        name += 2;
    } else if (name[0] == '>') {
        name += 1;
    }
    const char *flags = getenv("LOAM_LOGFILE_FLAGS");
    int flags_refused = flags && !loam_log_mode_ok(flags);
    if (flags && !flags_refused)
        mode = flags;
    g_loam_log_file = fopen(name, mode);
    if (!g_loam_log_file) {
        // Said once, where it can still be seen: no log line will follow.
        fprintf(stderr, "Can't open the log file '%s': %s\n", name, strerror(errno));
        return;
    }
    log_emit_locked("Logfile \"%s\" opened\n", name);
    log_emit_locked("LOAM 0.31\n");
    if (flags_refused)
        log_emit_locked("LOAM_LOGFILE_FLAGS \"%.60s\" is not a write or append mode; opened with \"%s\"\n",
                        flags, mode);
}

static void log_close_locked()
{
    g_loam_log_ready = 1;  // closed for good: later lines are lost
    if (g_loam_log_file)
        fclose(g_loam_log_file);
    g_loam_log_file = nullptr;
}

void loam_log(const char *format, ...)
{
    std::lock_guard<std::mutex> lock(g_loam_log_mutex);
    if (!format) {
        log_close_locked();
        return;
    }
    int setting = strncmp(format, LOG_SETTING, LOG_SETTING_LENGTH) == 0;
    if (!g_loam_log_ready) {
        log_open_locked(setting ? format + LOG_SETTING_LENGTH : nullptr);
        if (setting)
            return;
    }
    if (format[0] == LOG_CONTROL) {
        if (strcmp(format + 1, "FLUSH") == 0)
            g_loam_log_flush = 1;
        else if (strcmp(format + 1, "NOFLUSH") == 0)
            g_loam_log_flush = 0;
        return;
    }
    if (setting) {  // a late setting is an ordinary line, but its text is a name, not a format
        log_emit_locked("%s", format);
        return;
    }
    va_list args;
    va_start(args, format);
    log_vemit_locked(format, args);
    va_end(args);
}

void loam_log_set_file(const char *name)
{
    std::lock_guard<std::mutex> lock(g_loam_log_mutex);
    if (!g_loam_log_ready)
        log_open_locked(name);
}

void loam_log_reset()
{
    std::lock_guard<std::mutex> lock(g_loam_log_mutex);
    log_close_locked();
    g_loam_log_ready = 0;
    g_loam_log_flush = 1;
}

void loam_log_close()
{
    std::lock_guard<std::mutex> lock(g_loam_log_mutex);
    log_close_locked();
}

void loam_log_error(const char *text)
{
    loam_log("Error: %s\n", text);
}
