// Key presses and mouse moves as a player makes them, on an X server of the
// test's own (so windows of tests running beside it never take its input),
// and a look at the screen to wait until the game has drawn what a press
// needs: a press sent before the window exists is lost.
#pragma once
#include <string>
#include <sys/types.h>

struct FakeInput {
    void *x11 = nullptr, *xtst = nullptr, *display = nullptr;
    pid_t server = -1;
    std::string old_display;

    // Starts the private X server (DISPLAY then names it) and connects; 1 or 0.
    int open();
    ~FakeInput();
    void move(int x, int y);
    // keysym: see the KEY_ constants; hold_ms between press and release,
    // then a frame or more before the next press.
    void press(unsigned long keysym, int hold_ms = 60);
    // A key held (down 1) or let go (down 0), for presses that last.
    void key(unsigned long keysym, int down);
    // The same with Shift held (':' and the other shifted characters).
    void press_shifted(unsigned long keysym);
    // A mouse button (1 left, 3 right) pressed and released where the pointer is.
    void click(unsigned button = 1);
    // A mouse button held (down 1) or let go (down 0), for drags.
    void button(unsigned button, int down);
    // The screen's pixel at (x, y) as 0xRRGGBB, or -1 when it cannot be read.
    long pixel(int x, int y);
    // Waits until the pixel at (x, y) is at least this bright (the mean of its
    // three channels), at most seconds; 1 when it became so.
    int wait_bright(int x, int y, int brightness, int seconds);
};

constexpr unsigned long KEY_RETURN = 0xff0d, KEY_DOWN = 0xff54, KEY_UP = 0xff52, KEY_LEFT = 0xff51,
                        KEY_RIGHT = 0xff53, KEY_ESCAPE = 0xff1b, KEY_TAB = 0xff09, KEY_BACKSPACE = 0xff08;

// The main menu's first row ("New Race", highlighted) on a 1280x1024 screen:
// wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 60) waits for the menu.
constexpr int MENU_FIRST_ROW_X = 200, MENU_FIRST_ROW_Y = 152;
