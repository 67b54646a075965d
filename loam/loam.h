// LOAM: the platform library. Window and OpenGL context, input events and
// devices, audio drivers and the software mixer, the log file, options from
// the environment, the clock and sleep. This is the only header above the
// platform layer: nothing that includes it sees SDL or any system header.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------- log
// One log file for the whole program. The first message may be
// "LOAM_LOGFILE=<name>", which names the file (unless the environment's
// LOAM_LOGFILE does) and is not itself written; the name is taken as it
// stands, never as a format (loam_log_set_file passes a name without
// building such a message). Every line is stamped
// "[h:mm:ss.hh] " and written as one unit, so lines of several threads never
// mix. A format starting with 0x13 is a control message: "\x13FLUSH" turns
// on per-line flushing (the default), "\x13NOFLUSH" turns it off.
void loam_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
// As the first message "LOAM_LOGFILE=" + name; after the first log call it
// does nothing (the log has made its one attempt to open a file).
void loam_log_set_file(const char *name);
void loam_log_close();                     // later lines are lost
// Closes the log and forgets that it was opened: the next message opens a
// file again as a first message would (a new start within one process).
void loam_log_reset();
void loam_log_error(const char *text);     // "Error: %s\n"

// ---------------------------------------------------------------- options
// LOAM_OPTIONS holds entries such as "[threaded:yes][sound-rate:44100]".
int loam_option_bool(const char *name, int default_value);  // "yes"/"on" 1, "no"/"off" 0
int loam_option_int(const char *name, int default_value);
void loam_options_reset();  // the next lookup reads LOAM_OPTIONS again

// ---------------------------------------------------------------- time
// One monotonic clock for log stamps, input event times and frame timing.
// 64-bit, so it never wraps in practice.
int64_t loam_time_usec();                                  // microseconds since an arbitrary start
int loam_time_now(int64_t *seconds, int32_t *microseconds); // always 1
void loam_sleep(int64_t seconds, int32_t microseconds);     // on time to the millisecond

// ---------------------------------------------------------------- fatal path
struct LoamWindow;
struct LoamAudio;
// A message box with the formatted text (at most 1023 characters) and an OK
// button, shown when a display can be reached (and LOAM_NO_ERROR_BOX is not
// set); the text is always also written to standard error, for headless
// runs. Returns when the user has closed the box.
void loam_error_box(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
void loam_gl_window_close(LoamWindow *w);
void loam_audio_close(LoamAudio *a);

// ---------------------------------------------------------------- audio
// Sound goes through one of three drivers behind one table of sixteen
// operations: the SDL output (mixing in software on SDL's audio thread),
// the DirectSound driver (which never opens on this platform, so the next is
// tried), and the readback driver, which mixes without a device for
// "--record-audio". Voices are 8-bit unsigned mono sounds (128 = silence);
// the engine sound keeps one looping voice per rider and rewrites it ahead
// of its play position. Every voice call goes to the current driver.
struct LoamVoice;
struct LoamAudioDriver;
extern const LoamAudioDriver *g_loam_audio_driver;   // null while audio is closed

// Tries DirectSound unless the option "dsnd" is off, then the SDL output
// unless "waveout" is off. Null when audio is already open or no driver
// opens: the game then runs silent.
[[nodiscard]] LoamAudio *loam_audio_open(LoamWindow *w);
// A device-less mixer: stereo 8-bit at rate Hz, samples_per_block samples per
// loam_audio_mix_block (the game records at 88320 Hz with 690 per block).
[[nodiscard]] LoamAudio *loam_audio_open_readback(LoamWindow *w, int32_t rate, int32_t samples_per_block);
// loam_audio_close (declared with the fatal path above): voices are freed before.
int loam_audio_update(LoamAudio *a);                // once per frame; 1
// One block of interleaved left/right unsigned 8-bit samples, owned by the
// driver until the next call; null unless the readback driver is current.
const uint8_t *loam_audio_mix_block(LoamAudio *a);

// length samples copied from data, recorded at rate Hz (0: at the driver's
// own rate). Starts stopped with volume 32767, pan 0, loop off; null when
// none can be made.
LoamVoice *loam_voice_create(LoamAudio *a, int32_t length, const uint8_t *data, int32_t rate);
LoamVoice *loam_voice_clone(LoamVoice *v);          // shares the sound data
void loam_voice_free(LoamVoice *v);                 // null is ignored
int loam_voice_play(LoamVoice *v);                  // from the start of the sound
int loam_voice_stop(LoamVoice *v);
int loam_voice_set_rate(LoamVoice *v, int32_t hz);  // negative is taken as 0
int loam_voice_set_volume(LoamVoice *v, int32_t volume);  // 0..32767, clamped
int loam_voice_set_pan(LoamVoice *v, int32_t pan);  // -32768 left .. 32767 right, clamped
int loam_voice_set_loop(LoamVoice *v, int flag);
// The play position in samples, 0..length-1; 0 when not playing.
int32_t loam_voice_get_position(LoamVoice *v);
// Copies length bytes into the sound from position (taken modulo its length)
// on, wrapping at its end; of a write longer than the sound only the last
// length bytes stay. Safe while the voice plays.
int loam_voice_write(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position);
// ---------------------------------------------------------------- end of audio

// ---------------------------------------------------------------- window, frames, display modes
// Exactly one window with an OpenGL compatibility context (fixed function and
// the ARB shader objects work). Its events are pumped on the thread that
// opened it (the option "threaded" is read but cannot be honoured). Every
// call here is made on that thread.
struct LoamMutex;

// Valid from loam_frame_begin to loam_frame_end. For the OpenGL window
// pixels, pitch and spare are 0; width and height are the client size the
// window really has this frame (after any mode switch or resize), which the
// viewport, the projection and the mouse's pixels all follow.
struct LoamFrame {
    int32_t pixels, width, height, pitch, spare;
};

// A list ends with an entry whose width is 0.
struct LoamDisplayMode {
    int32_t width, height, bits;   // pixels, pixels, bits per pixel
};

// Flags of loam_gl_window_open and loam_window_set_mode: the low byte is the
// colour depth in bits (32 is asked for as 24).
constexpr int32_t LOAM_WINDOW_FIXED = 0x100;       // fixed size, never full screen
constexpr int32_t LOAM_WINDOW_FULLSCREEN = 0x200;  // start (or switch to) full screen

// width or height 0 takes the desktop size. Null after a log line when the
// window or its context cannot be made; else the context is current.
[[nodiscard]] LoamWindow *loam_gl_window_open(const char *title, int32_t width, int32_t height, int32_t flags,
                                              int32_t alpha_bits, int32_t depth_bits, int32_t stencil_bits,
                                              int32_t accum_bits);
// loam_gl_window_close (declared with the fatal path above): deletes the
// context, closes the devices and the window, frees the record.

// Null (and nothing held) when there is no context, the window is hidden or
// minimised, or a mode change runs; else the render mutex is held until
// loam_frame_end, which must follow.
LoamFrame *loam_frame_begin(LoamWindow *w);
// Swaps the buffers and releases the render mutex: 1, or 0 without a context.
int loam_frame_end(LoamWindow *w);
// Asks for full screen at the listed mode nearest above width x height (with
// LOAM_WINDOW_FULLSCREEN), else for a window of that client size; 0 x 0 is
// the desktop size. Made at once outside a frame, else at the next pump or
// frame begin; a full-screen window the system leaves smaller than the
// display (no window manager) is placed over it. 0 when made at once and
// refused (a fixed-size window, a mode the display cannot take): the window
// stays as it was. 1 otherwise.
int loam_window_set_mode(LoamWindow *w, int32_t width, int32_t height, int32_t flags);
// Built once (the desktop mode first when its depth is usable) and kept
// until `loam_reset`; empty (only the end entry) without a display.
const LoamDisplayMode *loam_display_modes();
// 1 with the desktop size, or 0 with 640 x 480 when there is no display.
int loam_desktop_mode(int32_t *width, int32_t *height);
void *loam_window_handle(LoamWindow *w);           // the SDL window, for drivers; null when none
// Turns every pending system event into window state and input events.
void loam_pump_messages(LoamWindow *w);
// An OpenGL entry point of the current context by name; null when unknown.
void *loam_gl_proc_address(const char *name);

// ---------------------------------------------------------------- mutexes, arrays
// Like the system's kernel mutex it stands for, the owning thread may take it
// again (each lock needs its unlock), so a thread holding the render mutex
// never deadlocks on it.
[[nodiscard]] LoamMutex *loam_mutex_create();      // null when out of memory
void loam_mutex_destroy(LoamMutex *m);             // null is ignored
int loam_mutex_lock(LoamMutex *m);                 // waits without time-out; 1
void loam_mutex_unlock(LoamMutex *m);

// The growable-array form of the core services, for LOAM's own lists:
// capacity 16 at first, doubled when full.
struct LoamArray {
    void *data;
    int32_t capacity;   // elements data has room for
    int32_t count;      // elements in use
    int32_t elem_size;  // bytes per element
};
// 1, or 0 when the larger block cannot be had; a null element appends zeros.
int loam_array_append(LoamArray *a, const void *element);
// ---------------------------------------------------------------- end of window

// ---------------------------------------------------------------- input events and devices
// Every input is a time-stamped event of a 31-bit input code, pressed or
// released, stamped on the clock above (loam_time_now):
//   0 .. 255          a typed character (presses only), control characters
//                     included: 8 Backspace, 9 Tab, 13 Enter, 27 Esc,
//                     1..26 Ctrl+letter, 127 Ctrl+Backspace
//   0x1000 + scan     a key: the 9-bit set-1 scan code (0x100 for extended keys)
//   0x2000 .. 0x2002  the window's mouse buttons: left, middle, right
//   0xDEAD            the user asked to close the window (it stays open)
//   id + N            button N (0..255) of an input device; ids use bits 16..30
// Every input and axis has a printable name, so bindings are stored as text.
constexpr int32_t LOAM_KEY_BASE = 0x1000;
constexpr int32_t LOAM_MOUSE_LEFT = 0x2000;
constexpr int32_t LOAM_MOUSE_MIDDLE = 0x2001;
constexpr int32_t LOAM_MOUSE_RIGHT = 0x2002;
constexpr int32_t LOAM_CLOSE = 0xDEAD;
constexpr int LOAM_EVENT_RING_SIZE = 256;          // a full ring drops new events

struct LoamAxis;   // an open axis of a device

// The key-name table: set-1 scan code and name, searched in this order.
struct LoamKeyName {
    int32_t scan;
    const char *name;
};
constexpr int LOAM_KEY_NAME_COUNT = 98;
extern const LoamKeyName g_loam_key_names[LOAM_KEY_NAME_COUNT];

// 1 with the oldest event when its time is not later than (seconds,
// microseconds), else 0 (the event stays for a later call).
int loam_event_next_until(LoamWindow *w, int32_t *code, int32_t *pressed, int64_t seconds, int32_t microseconds);
// 1 with the oldest event and its time, 0 when there is none.
int loam_event_next_timed(LoamWindow *w, int32_t *code, int32_t *pressed, int64_t *seconds, int32_t *microseconds);
int loam_event_next(LoamWindow *w, int32_t *code, int32_t *pressed);
// Where the pointer was (window pixels) when the last event taken happened:
// 1 for the window's mouse buttons, so a click read after the pointer moved
// on acts where it was made; 0 for events without a place.
int loam_event_place(LoamWindow *w, int32_t *x, int32_t *y);

// Names: special inputs ("Close", "Mouse Left", ...), keys (the system's
// name, else the table's, else "0x%x" with the scan code), device buttons
// ("<device> button N" or "<device>.key[N]"). One alias step is followed.
// Finding a device button enables that device's button events. 1 or 0.
int loam_input_code_from_name(LoamWindow *w, int32_t *code, const char *name);
// The display name of a code (lives until the program ends), or null for a
// button of no known device.
const char *loam_input_name(LoamWindow *w, int32_t code);
// The name a binding stores for a code, in the form of the default bindings:
// a key or special input by the key-name table's name in lower case ("k",
// "right ctrl", "space"; the system's, lower case, where the layout names
// the key otherwise), any other input as loam_input_name names it. It names
// the same code back; null as for loam_input_name.
const char *loam_input_binding_name(LoamWindow *w, int32_t code);
// Every device's button events flow from now on (a binding being chosen
// by pressing: the button to bind is not known yet).
void loam_window_enable_buttons(LoamWindow *w);
// Keys and special inputs only, w is not needed. 1 with *code, or 0.
int loam_key_code_from_name(int32_t *code, const char *name);
// Equal ignoring case, with '_' and every white-space character as a blank.
int loam_name_equal_loose(const char *a, const char *b);

// "<device> axis N" or "<device>.axis[N]" (after one alias step); null when
// no such device or axis. The first open axis of a device opens its axes.
[[nodiscard]] LoamAxis *loam_axis_open(LoamWindow *w, const char *name);
// Absolute axes -32767 .. 32767 (0 at rest); relative axes the motion since
// the last read; the "cursor" axes the mouse position in window pixels.
int32_t loam_axis_read(LoamAxis *a);
void loam_axis_close(LoamAxis *a);                 // null is ignored
// Null-terminated names of every absolute axis ("%.200s axis %d"); owned by
// the window.
const char *const *loam_window_axis_names(LoamWindow *w);

// 1, or 0 when name already resolves to something (logged) or memory is short.
int loam_alias_add(const char *name, const char *target);
const char *loam_alias_resolve(const char *name);  // the target, else name itself
// Forgets every alias and the system's key names (asked again at the next
// use): input names as at start-up.
void loam_input_names_reset();
// The log, the options, the input names and the program's video reference
// as at start-up; every window and audio device must be closed first.
void loam_reset();
// ---------------------------------------------------------------- end of input
