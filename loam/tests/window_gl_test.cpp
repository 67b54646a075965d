// The window and its OpenGL context on a real (virtual) display. These need
// one: without a display the window does not open and they fail.
#include "loam/window_local.h"
#include "testsupport/fake_input.h"
#include "testsupport/rvtest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

static std::string log_path() { return rvtest_dir() + "window.log"; }

static std::string log_text()
{
    std::vector<uint8_t> bytes = rvtest_read_file(log_path());
    return std::string(bytes.begin(), bytes.end());
}

// Clears the frame to a colour and reads a pixel back.
static void clear_and_check(LoamWindow *w, float r, float g, float b, int *ok)
{
    *ok = 0;
    LoamFrame *f = loam_frame_begin(w);
    ASSERT_NE(f, nullptr);
    glViewport(0, 0, f->width, f->height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The frame's four corners: the drawable is the frame's size.
    const int corners[4][2] = {{1, 1}, {f->width - 2, 1}, {1, f->height - 2}, {f->width - 2, f->height - 2}};
    for (const auto &at : corners) {
        unsigned char px[4] = {1, 2, 3, 4};
        glReadPixels(at[0], at[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(px[0], (unsigned char)(r * 255)) << at[0] << "," << at[1] << " of " << f->width << "x" << f->height;
        EXPECT_EQ(px[1], (unsigned char)(g * 255));
        EXPECT_EQ(px[2], (unsigned char)(b * 255));
    }
    EXPECT_EQ(loam_frame_end(w), 1);
    *ok = 1;
}

class WindowGl : public testing::Test {
protected:
    void SetUp() override { setenv("LOAM_LOGFILE", log_path().c_str(), 1); }
    void open(int32_t width, int32_t height, int32_t flags = 32)
    {
        w = loam_gl_window_open("Rutvane test", width, height, flags, 8, 24, 8, 0);
        ASSERT_NE(w, nullptr) << "no window: is there a display?";
    }
    void TearDown() override { loam_gl_window_close(w); }
    LoamWindow *w = nullptr;
};

TEST_F(WindowGl, FramesClearToAColourThatReadsBack)
{
    open(320, 240);
    int ok = 0;
    clear_and_check(w, 1.0f, 0.0f, 0.0f, &ok);
    ASSERT_TRUE(ok);
    LoamFrame *f = loam_frame_begin(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 320);
    EXPECT_EQ(f->height, 240);
    EXPECT_EQ(f->pitch, 0);
    loam_frame_end(w);
    clear_and_check(w, 0.0f, 1.0f, 0.0f, &ok);
    // A compatibility context: fixed function works.
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_GE(major, 2);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    std::string log = log_text();
    for (const char *line : {"Options:\n", " threaded: [off]\n", "Creating window\n", "Choosing pixel format\n",
                             "Creating OpenGL context\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(WindowGl, SizeZeroTakesTheDesktopSize)
{
    int32_t dw = 0, dh = 0;
    ASSERT_TRUE(loam_desktop_mode(&dw, &dh)) << log_text();
    open(0, 0);
    LoamFrame *f = loam_frame_begin(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, dw);
    EXPECT_EQ(f->height, dh);
    loam_frame_end(w);
    const LoamDisplayMode *modes = loam_display_modes();
    ASSERT_NE(modes[0].width, 0);   // the desktop mode comes first
    EXPECT_EQ(modes[0].width, dw);
    EXPECT_EQ(modes[0].height, dh);
}

// A window asked for larger than the screen (a configuration's
// 16384 x 16384) is opened at the desktop's size at most.
TEST_F(WindowGl, SizeIsCappedAtTheDesktop)
{
    open(16384, 300);
    int32_t dw = 0, dh = 0;
    ASSERT_TRUE(loam_desktop_mode(&dw, &dh));
    LoamFrame *f = loam_frame_begin(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, dw);
    EXPECT_EQ(f->height, 300);
    loam_frame_end(w);
}

TEST_F(WindowGl, CloseButtonGivesOneEventAndTheWindowStays)
{
    open(200, 150);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID((SDL_Window *)loam_window_handle(w));
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    int32_t code, pressed, closes = 0;
    while (loam_event_next(w, &code, &pressed))
        closes += code == LOAM_CLOSE && pressed == 1;
    EXPECT_EQ(closes, 1);
    int ok = 0;
    clear_and_check(w, 0.0f, 0.0f, 1.0f, &ok);
}

TEST_F(WindowGl, PushedKeysComeOutAsCodesAndCharacters)
{
    open(200, 150);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.scancode = SDL_SCANCODE_H;
    k.key.keysym.sym = SDLK_h;
    k.key.keysym.mod = KMOD_LCTRL;
    ASSERT_EQ(SDL_PushEvent(&k), 1);
    k.key.keysym.scancode = SDL_SCANCODE_RETURN;
    k.key.keysym.sym = SDLK_RETURN;
    k.key.keysym.mod = 0;
    ASSERT_EQ(SDL_PushEvent(&k), 1);
    k.type = SDL_KEYUP;
    ASSERT_EQ(SDL_PushEvent(&k), 1);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    snprintf(t.text.text, sizeof t.text.text, "\xc3\xa9");
    ASSERT_EQ(SDL_PushEvent(&t), 1);
    std::vector<std::pair<int32_t, int32_t>> got;
    int32_t code, pressed;
    while (loam_event_next(w, &code, &pressed))
        got.push_back({code, pressed});
    const std::vector<std::pair<int32_t, int32_t>> want = {{0x1023, 1}, {8, 1}, {0x101C, 1}, {13, 1}, {0x101C, 0},
                                                           {0xE9, 1}};
    EXPECT_EQ(got, want);
    // The names the default bindings use resolve with the system's names in place.
    for (const auto &c : {std::pair<const char *, int32_t>{"x", 0x102D}, {"left", 0x114B}, {"right ctrl", 0x111D},
                          {"pause", 0x1045}, {"enter", 0x101C}, {"esc", 0x1001}, {"page down", 0x1151},
                          {"keypad enter", 0x111C}, {"\\", 0x102B}, {"cursor-left", LOAM_MOUSE_LEFT},
                          {"cursor-right", LOAM_MOUSE_RIGHT}}) {
        int32_t got_code = 0;
        EXPECT_TRUE(loam_input_code_from_name(w, &got_code, c.first)) << c.first;
        EXPECT_EQ(got_code, c.second) << c.first;
    }
}

TEST_F(WindowGl, HiddenWindowRefusesFramesWithoutHoldingTheLock)
{
    open(200, 150);
    SDL_Window *sw = (SDL_Window *)loam_window_handle(w);
    SDL_HideWindow(sw);
    EXPECT_EQ(loam_frame_begin(w), nullptr);
    EXPECT_EQ(loam_frame_begin(w), nullptr);
    SDL_ShowWindow(sw);
    int ok = 0;
    clear_and_check(w, 1.0f, 1.0f, 0.0f, &ok);
    EXPECT_EQ(w->in_frame, 0);
}

TEST_F(WindowGl, EventsAndSizeChangesInsideAFrameDoNotDeadlock)
{
    open(300, 200);
    ASSERT_NE(loam_frame_begin(w), nullptr);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = w->sdl_id;
    e.window.data1 = 310;
    e.window.data2 = 210;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    int32_t code, pressed;
    while (loam_event_next(w, &code, &pressed)) {
    }
    EXPECT_EQ(w->client_width, 310);
    // A mode change asked for inside the frame waits for the frame's end.
    EXPECT_EQ(loam_window_set_mode(w, 260, 180, 0), 1);
    EXPECT_EQ(w->mode_pending, 1);
    EXPECT_EQ(loam_frame_end(w), 1);
    LoamFrame *f = loam_frame_begin(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w->mode_pending, 0);
    EXPECT_EQ(f->width, 260);
    EXPECT_EQ(f->height, 180);
    loam_frame_end(w);
    EXPECT_NE(log_text().find("WM_SIZE message 310x210\n"), std::string::npos);
}

TEST_F(WindowGl, ModeChangesAreSurvived)
{
    open(400, 300);
    int ok = 0;
    EXPECT_EQ(loam_window_set_mode(w, 1000, 700, LOAM_WINDOW_FULLSCREEN), 1);
    clear_and_check(w, 1.0f, 0.0f, 1.0f, &ok);
    EXPECT_EQ(loam_window_set_mode(w, 0, 0, LOAM_WINDOW_FULLSCREEN), 1);
    clear_and_check(w, 0.0f, 1.0f, 1.0f, &ok);
    EXPECT_EQ(loam_window_set_mode(w, 320, 200, 0), 1);
    EXPECT_EQ(w->mode_flags & LOAM_MODE_FULLSCREEN, 0);
    LoamFrame *f = loam_frame_begin(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 320);
    EXPECT_EQ(f->height, 200);
    loam_frame_end(w);
    clear_and_check(w, 1.0f, 1.0f, 1.0f, &ok);
}

// Windowed, full screen and back, as the setup screen switches: each frame
// is the size the window really has (full screen the whole display, even
// with no window manager to carry the request out), and back in a window
// it is where it was before.
TEST_F(WindowGl, FullScreenAndBackFramesAreTheWindowsSize)
{
    open(640, 480);
    int32_t desk_w = 0, desk_h = 0;
    ASSERT_TRUE(loam_desktop_mode(&desk_w, &desk_h));
    int x0 = 0, y0 = 0;
    SDL_GetWindowPosition(w->sdl, &x0, &y0);
    const struct {
        int32_t width, height, flags, frame_w, frame_h;
        float r, g, b;
    } steps[] = {
        {0, 0, LOAM_WINDOW_FULLSCREEN, desk_w, desk_h, 1, 0, 0},
        {640, 480, 0, 640, 480, 0, 1, 0},
        {0, 0, LOAM_WINDOW_FULLSCREEN, desk_w, desk_h, 0, 0, 1},
        {500, 400, 0, 500, 400, 1, 1, 0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.width << "x" << s.height << " flags " << s.flags);
        ASSERT_EQ(loam_window_set_mode(w, s.width, s.height, s.flags), 1);
        loam_pump_messages(w);
        int32_t real_w = 0, real_h = 0;
        EXPECT_TRUE(loam_window_real_size(w, &real_w, &real_h));
        EXPECT_EQ(real_w, s.frame_w);
        EXPECT_EQ(real_h, s.frame_h);
        LoamFrame *f = loam_frame_begin(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->width, s.frame_w);
        EXPECT_EQ(f->height, s.frame_h);
        loam_frame_end(w);
        int ok = 0;
        clear_and_check(w, s.r, s.g, s.b, &ok);
        ASSERT_TRUE(ok);
    }
    int x = -1, y = -1;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
}

TEST_F(WindowGl, FixedWindowNeverGoesFullScreen)
{
    open(240, 160, 32 | LOAM_WINDOW_FIXED | LOAM_WINDOW_FULLSCREEN);
    EXPECT_EQ(w->mode_flags & LOAM_MODE_FULLSCREEN, 0);
    loam_window_set_mode(w, 0, 0, LOAM_WINDOW_FULLSCREEN);
    EXPECT_EQ(w->mode_flags & LOAM_MODE_FULLSCREEN, 0);
    int ok = 0;
    clear_and_check(w, 0.0f, 0.0f, 0.0f, &ok);
}

TEST_F(WindowGl, ThreadedIsReadButNotUsed)
{
    setenv("LOAM_OPTIONS", "[threaded:yes]", 1);
    open(160, 120);
    int ok = 0;
    clear_and_check(w, 1.0f, 0.0f, 0.0f, &ok);
    std::string log = log_text();
    EXPECT_NE(log.find(" threaded: [off]\n"), std::string::npos);
    EXPECT_NE(log.find("Option threaded is not used"), std::string::npos);
}

TEST_F(WindowGl, CursorAxesAndAxisList)
{
    open(200, 150);
    LoamAxis *x = loam_axis_open(w, "cursor-x");
    LoamAxis *y = loam_axis_open(w, "cursor-y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_GE(loam_axis_read(x), 0);
    EXPECT_GE(loam_axis_read(y), 0);
    loam_axis_close(x);
    loam_axis_close(y);
    // The cursor's axes are not offered for binding.
    for (const char *const *n = loam_window_axis_names(w); *n; n++)
        EXPECT_NE(std::string(*n).rfind("cursor", 0), 0u) << *n;
}

TEST(ErrorBox, WritesTheTextToStandardError)
{
    setenv("LOAM_NO_ERROR_BOX", "1", 1);
    testing::internal::CaptureStderr();
    loam_error_box("Error", "Out of virtual memory");
    loam_error_box("Problem", "%s %d%%", "Can't find game data", 100);
    std::string long_text(3000, 'q');
    loam_error_box("Long", "%s", long_text.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Error: Out of virtual memory\n"), std::string::npos);
    EXPECT_NE(out.find("Problem: Can't find game data 100%\n"), std::string::npos);
    EXPECT_NE(out.find("Long: " + std::string(1023, 'q') + "\n"), std::string::npos);
}

// A window on an X server of its own, with the pointer and buttons of a
// player; the window closes before the server ends.
class WindowClick : public WindowGl {
protected:
    FakeInput input;
};

// A slow first frame: the window has taken the focus, and the player has
// clicked in it and moved on, before the game reads its events at all. The
// click is the player's (the toolkit dropped any press it read within a few
// milliseconds of the focus, however long after it the press was made),
// and it acts where it was made, not where the pointer is now.
TEST_F(WindowClick, AClickReadLateIsKeptWithItsPlace)
{
    ASSERT_TRUE(input.open()) << "the X test extension";
    input.frames_after_input = 0;  // this window draws nothing by itself
    input.move(640, 512);          // where the window opens: the middle of the screen
    open(200, 150);
    input.click_at(650, 520);
    input.move(700, 560);
    std::vector<std::array<int32_t, 3>> clicks;  // pressed, and the place
    int32_t code, pressed;
    while (loam_event_next(w, &code, &pressed))
        if (code == LOAM_MOUSE_LEFT) {
            int32_t x = -1, y = -1;
            EXPECT_TRUE(loam_event_place(w, &x, &y));
            clicks.push_back({pressed, x, y});
        }
    int now_x = 0, now_y = 0;  // 50 and 40 pixels on from the click
    SDL_GetMouseState(&now_x, &now_y);
    const std::vector<std::array<int32_t, 3>> want = {{1, now_x - 50, now_y - 40}, {0, now_x - 50, now_y - 40}};
    EXPECT_EQ(clicks, want);
}
