// Shared by the files of LOAM only; nothing outside the library includes it.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- log, options, time

// The log's line stamp "[h:mm:ss.hh] " for a clock reading (seconds,
// microseconds). Writes at most size bytes, NUL included; returns the length.
int loam_log_stamp(int64_t seconds, int32_t microseconds, char *out, size_t size);
// 1 when mode is one the log accepts from LOAM_LOGFILE_FLAGS: "w" or "a",
// then at most one 'b' and at most one '+' in either order.
int loam_log_mode_ok(const char *mode);

// The option lookups over a given options text; the public calls pass the
// text of LOAM_OPTIONS.
int loam_options_bool(const char *options, const char *name, int default_value);
int loam_options_int(const char *options, const char *name, int default_value);
extern int g_loam_options_logged;  // the window's first open logged the options (once per options read)
