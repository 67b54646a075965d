// The window and input layer inside LOAM: the window record, the event ring,
// input devices and the SDL glue. Nothing outside the library includes this;
// tests of the library may.
#pragma once
#include "loam/loam.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- event ring

constexpr uint32_t LOAM_RELEASED = 0x80000000u;    // stored code bit: a release

// Where the pointer was when an event happened, in window pixels; known is
// 0 for events that have no place (keys, device buttons).
struct LoamPlace {
    int32_t x, y, known;
};

// In time order, oldest at head; guarded by the window's input mutex.
struct LoamEventRing {
    int32_t head;                                  // index of the oldest event
    int32_t count;
    int32_t overflow_logged;                       // set while full after a drop
    uint32_t code[LOAM_EVENT_RING_SIZE];           // input code | LOAM_RELEASED
    int64_t seconds[LOAM_EVENT_RING_SIZE];
    int32_t usec[LOAM_EVENT_RING_SIZE];
    LoamPlace place[LOAM_EVENT_RING_SIZE];
};

// A full ring drops the event (1 when stored). Equal times keep arrival order.
int loam_event_ring_push(LoamEventRing *r, int32_t code, int pressed, int64_t seconds, int32_t usec,
                         LoamPlace place = {});
// place (when not null) takes the popped event's.
int loam_event_ring_pop(LoamEventRing *r, int32_t *code, int32_t *pressed, int64_t *seconds, int32_t *usec,
                        LoamPlace *place = nullptr);
// Pops only when the oldest event is not later than (seconds, usec).
int loam_event_ring_pop_until(LoamEventRing *r, int32_t *code, int32_t *pressed, int64_t seconds, int32_t usec,
                              LoamPlace *place = nullptr);

// ---------------------------------------------------------------- devices

struct LoamDevice;

// The six operations of an input device, in this order.
struct LoamDeviceOps {
    int (*enable_buttons)(LoamDevice *d);          // 1 when button events can flow
    int (*open_axes)(LoamDevice *d);               // 1, or 0 when the axes cannot be used
    void (*close_axes)(LoamDevice *d);
    int32_t (*read_axis)(LoamDevice *d, int32_t index);
    void (*poll)(LoamDevice *d);                   // push pending button events
    void (*destroy)(LoamDevice *d);                // frees the record
};

constexpr int LOAM_DEVICE_NAME_MAX = 63;           // what the name parsers read

struct LoamDevice {
    LoamDevice *next;                              // the window's list, newest first
    LoamWindow *window;
    char name[LOAM_DEVICE_NAME_MAX + 1];           // no blanks, no '.'
    int32_t id;                                    // bits 16..30 only
    int32_t axis_users;                            // open LoamAxis handles
    int32_t buttons_enabled;                       // set once a binding asked for a button
    int32_t button_count;                          // 0..256: codes carry N in 8 bits
    int32_t axis_count;
    const LoamDeviceOps *ops;
    void *impl;                                    // the kind's own state
};

struct LoamAxis {
    LoamDevice *device;
    int32_t index;
};

// ((O * 256 + E) & 0x7FFF) << 16 over the name's signed bytes (E, O: sums at
// even and odd positions), moved on by 0x10000 while 0 or taken by a device
// of w; 0 when no id is free.
int32_t loam_device_id_from_name(LoamWindow *w, const char *name);
// The raw name without blanks and '.', cut to fit, then "#2", "#3", ... while
// a device of w has it. out has LOAM_DEVICE_NAME_MAX + 1 bytes.
void loam_device_make_name(LoamWindow *w, const char *raw, char *out);
// Fills name (as given), id, window and ops and puts d at the front of w's list.
void loam_device_add(LoamWindow *w, LoamDevice *d);
LoamDevice *loam_device_find(LoamWindow *w, const char *name);
void loam_devices_poll(LoamWindow *w);
void loam_devices_close_all(LoamWindow *w);
// Adds a copy of name to the window's axis-name list (open time only); 1 or 0.
int loam_window_axis_name_add(LoamWindow *w, const char *name);
// Closes the list with its null entry and shrinks it.
void loam_window_axis_names_finish(LoamWindow *w);

// The "cursor" device: two axes, the mouse position in the client area.
int loam_cursor_device_create(LoamWindow *w);
// Joysticks through SDL (the DirectInput roll call's place); the option
// "dinput" gates it, "dinputsticksonly:no" adds the relative "Mouse".
int loam_dinput_roll_call(LoamWindow *w);
// Routes SDL joystick and mouse input to the devices of w.
void loam_devices_sdl_event(LoamWindow *w, const SDL_Event *e, int64_t seconds, int32_t usec);

// ---------------------------------------------------------------- keys and names

constexpr int LOAM_KEY_CODES = 512;

// The set-1 scan code (0x100 for extended keys) of an SDL scancode; 0 for a
// key the table does not know.
int32_t loam_scan_from_sdl(SDL_Scancode sc);
SDL_Scancode loam_sdl_from_scan(int32_t scan);     // SDL_SCANCODE_UNKNOWN when none
// The typed character a key press makes (what text input leaves out:
// control characters), or -1.
int32_t loam_key_char(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod);
// Fills the cache of the system's key names (keyboard layout); again after
// the video subsystem starts, as names need its key map.
void loam_key_names_init(int force);
void loam_key_names_forget();  // the next use asks the system again
// The name of a special input or key code ("Close", the system's name, the
// table's, else "0x%x"); null for other codes.
const char *loam_key_name_of(int32_t code);
// The name a binding stores for a special input or key code: the table's
// name in lower case, as the default bindings are written, when it names the
// same key back; else the system's in lower case, else as shown. Null for
// other codes.
const char *loam_key_binding_name(int32_t code);
// One lasting copy per distinct text; null only when out of memory.
const char *loam_name_intern(const char *text);

// ---------------------------------------------------------------- window

constexpr int32_t LOAM_MODE_SIZABLE = 2;
constexpr int32_t LOAM_MODE_THREADED = 4;          // never set here
constexpr int32_t LOAM_MODE_FULLSCREEN = 8;

// What was asked of the pixel format.
struct LoamPixelFormat {
    int32_t colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits;
};

struct LoamGlContext {
    SDL_GLContext context;
    LoamPixelFormat asked;
    int32_t format_index;                          // the window's SDL pixel format
};

struct LoamWindow {
    SDL_Window *sdl;                               // null for a window record without a display
    uint32_t sdl_id;
    LoamFrame frame;
    int32_t client_width, client_height;           // pixels
    int32_t colour_bits;
    int32_t display_width, display_height;         // full-screen mode, 0 x 0 when none
    const char *title;                             // the copy behind the record
    int32_t in_frame;                              // between frame begin and end
    LoamMutex *render_mutex;
    LoamDevice *devices;
    int64_t last_event_time;                       // loam_time_of_sdl keeps the queue's order with it
    const char **axis_names;                       // null-terminated after open
    LoamArray axis_name_list;                      // of char*, while opening
    LoamMutex *input_mutex;
    LoamEventRing ring;
    LoamPlace event_place;                         // the place of the last event taken
    int32_t close_flag;
    int32_t busy;                                  // a mode change runs: no frames
    int32_t mode_flags;                            // LOAM_MODE_*
    int32_t mode_pending, pending_width, pending_height, pending_flags;
    int32_t video_up, joystick_up;                 // SDL subsystems this window started
    int32_t covered;                               // loam placed the window over the display
    int32_t windowed_x, windowed_y;                // where it was before
    LoamGlContext *gl;
};

// A zeroed record with its title copy, mutexes and an empty ring, without a
// system window (tests and headless use); null when out of memory.
LoamWindow *loam_window_record_new(const char *title);
// Closes the devices and frees the record (the system window is gone by then).
void loam_window_record_free(LoamWindow *w);
// The window's size as the system has it (the X server's, which a
// full-screen request without a window manager leaves as it was, whatever
// SDL reports); 1, or 0 with 0 x 0 when unknown.
int loam_window_real_size(LoamWindow *w, int32_t *width, int32_t *height);
// After a full-screen switch: a window the system left smaller than the
// display is moved and sized over it (its old place kept).
void loam_window_cover_display(LoamWindow *w);
// Leaving full screen: a window loam placed goes back where it was.
void loam_window_uncover(LoamWindow *w);
// The events of one SDL event, pushed into w's ring under the input mutex.
void loam_window_translate(LoamWindow *w, const SDL_Event *e);
// Under the input mutex.
void loam_event_push(LoamWindow *w, int32_t code, int pressed, int64_t seconds, int32_t usec, LoamPlace place = {});
void loam_event_push_now(LoamWindow *w, int32_t code, int pressed);
// The LOAM clock time of an SDL event stamp (milliseconds of SDL_GetTicks),
// never before *last_t, which it then advances (the queue's order).
void loam_time_of_sdl(uint32_t stamp, int64_t *last_t, int64_t *seconds, int32_t *usec);
// Starts (one more reference to) the video subsystem on a real display: 1,
// or 0 with SDL's error set.
int loam_video_start();
// 1 when the video subsystem is up (started once here for the mode list).
int loam_video_init();
void loam_video_reset();  // gives the program's reference back; the next init starts video again

// The display-mode choice: among modes at least width x height, the least
// excess (w - width) + (h - height), the earlier on a tie; with none, the
// desktop size. modes ends with width 0.
void loam_display_choose(const LoamDisplayMode *modes, int32_t width, int32_t height, int32_t desktop_w,
                         int32_t desktop_h, int32_t *out_w, int32_t *out_h);
// One mode as the system lists it.
struct LoamModeSeen {
    int32_t width, height, bits, refresh;
};
// Builds the list into out (room for count + 2 entries): the desktop mode
// first when its depth is 8, 15, 16, 24 or 32, then every listed mode of such
// a depth not yet in the list; the end entry last. Logs each mode.
int32_t loam_display_list_build(const LoamModeSeen *desktop, const LoamModeSeen *seen, int32_t count,
                                LoamDisplayMode *out);
