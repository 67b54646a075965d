// Key presses and mouse moves as a player makes them, on an X server of the
// test's own (so windows of tests running beside it never take its input),
// and a look at the screen to wait until the game has drawn what a press
// needs: a press sent before the window exists is lost.
//
// Every release, move and held key or button waits until the game has
// drawn frames after it (the X server reports each frame the game puts on
// the screen), so the game has read the input before the next one goes: on
// a loaded machine a frame can take seconds, and no fixed pause is enough.
#pragma once
#include <string>
#include <sys/types.h>

// How long a wait for the game's next frames may take: a frame of the
// sanitizer build on a machine loaded many times over can take seconds.
constexpr int FRAME_DEADLINE_S = 60;

struct FakeInput {
    void *x11 = nullptr, *xtst = nullptr, *xdamage = nullptr, *display = nullptr;
    unsigned long damage = 0;  // the screen's damage record, 0 before open
    int damage_event = 0;      // the extension's first event number
    pid_t server = -1;
    std::string old_display;
    // Frames each input waits for: the first may have been under way when
    // the input came, and one frame can reach the screen in more than one
    // piece. 0 for a window that draws nothing by itself (a test's own):
    // the input has then only reached the server.
    int frames_after_input = 3;

    // Starts the private X server (DISPLAY then names it) and connects; 1 or 0.
    int open();
    // Waits until the screen has been drawn anew n times after this call
    // (at most seconds): 1 then, 0 at the deadline or when a window closed.
    int wait_frames(int n, int seconds = FRAME_DEADLINE_S);
    ~FakeInput();
    void move(int x, int y);
    // keysym: see the KEY_ constants; held hold_ms (the game takes down and
    // up from its queue in order), then frames drawn with it up.
    void press(unsigned long keysym, int hold_ms = 60);
    // A key held (down 1) or let go (down 0), for presses that last.
    void key(unsigned long keysym, int down);
    // The same with Shift held (':' and the other shifted characters).
    void press_shifted(unsigned long keysym);
    // A mouse button (1 left, 3 right) pressed and released where the pointer is.
    void click(unsigned button = 1);
    // The pointer moved to (x, y) and the button clicked there at once, with
    // no frame between: a quick flick and click, which the game reads as one.
    void click_at(int x, int y, unsigned button = 1);
    // A mouse button held (down 1) or let go (down 0), for drags.
    void button(unsigned button, int down);
    // The screen's pixel at (x, y) as 0xRRGGBB, or -1 when it cannot be read.
    long pixel(int x, int y);
    // Waits until the pixel at (x, y) is at least this bright (the mean of its
    // three channels), at most seconds; 1 when it became so.
    int wait_bright(int x, int y, int brightness, int seconds = FRAME_DEADLINE_S);
};

constexpr unsigned long KEY_RETURN = 0xff0d, KEY_DOWN = 0xff54, KEY_UP = 0xff52, KEY_LEFT = 0xff51,
                        KEY_RIGHT = 0xff53, KEY_ESCAPE = 0xff1b, KEY_TAB = 0xff09, KEY_BACKSPACE = 0xff08;

// The main menu's first row ("New Race", highlighted) on a 1280x1024 screen:
// wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 60) waits for the menu.
constexpr int MENU_FIRST_ROW_X = 200, MENU_FIRST_ROW_Y = 152;
// Its row 8, "Quit", at a point of the bar clear of the text.
constexpr int MENU_QUIT_Y = MENU_FIRST_ROW_Y + 330;
