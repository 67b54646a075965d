// LOAM: the platform library. Window and OpenGL context, input events and
// devices, audio drivers and the software mixer, the log file, options from
// the environment, the clock and sleep. This is the only header above the
// platform layer: nothing that includes it sees SDL or any system header.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------- log
// One log file for the whole program. The first message may be
// "LOAM_LOGFILE=<name>", which names the file (unless the environment's
// LOAM_LOGFILE does) and is not itself written. Every line is stamped
// "[h:mm:ss.hh] " and written as one unit, so lines of several threads never
// mix. A format starting with 0x13 is a control message: "\x13FLUSH" turns
// on per-line flushing (the default), "\x13NOFLUSH" turns it off.
void loam_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void loam_log_close();                     // later lines are lost
void loam_log_error(const char *text);     // "Error: %s\n"

// ---------------------------------------------------------------- options
// LOAM_OPTIONS holds entries such as "[threaded:yes][sound-rate:44100]".
int loam_option_bool(const char *name, int default_value);  // "yes"/"on" 1, "no"/"off" 0
int loam_option_int(const char *name, int default_value);

// ---------------------------------------------------------------- time
// One monotonic clock for log stamps, input event times and frame timing.
// 64-bit, so it never wraps in practice.
int64_t loam_time_usec();                                  // microseconds since an arbitrary start
int loam_time_now(int64_t *seconds, int32_t *microseconds); // always 1
void loam_sleep(int64_t seconds, int32_t microseconds);     // on time to the millisecond

// ---------------------------------------------------------------- fatal path
struct LoamWindow;
struct LoamAudio;
// A message box (also written to standard error, for headless runs).
void loam_error_box(const char *title, const char *text);
void loam_gl_window_close(LoamWindow *w);
void loam_audio_close(LoamAudio *a);
