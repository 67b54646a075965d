// The display-mode list and the choice of a full-screen mode, without a
// display: both work on plain lists.
#include "loam/window_local.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

TEST(DisplayModes, ChoiceTakesTheLeastExcessAboveTheRequest)
{
    const LoamDisplayMode modes[] = {{1024, 768, 32}, {1280, 720, 32}, {800, 600, 32}, {1100, 700, 32},
                                     {1024, 776, 16}, {0, 0, 0}};
    static const struct {
        int32_t w, h, want_w, want_h;
    } cases[] = {
        {1000, 700, 1024, 768},   // 24 + 68 against 280 + 20; 1100x700's 100 + 0 loses too
        {800, 600, 800, 600},     // an exact mode
        {1100, 700, 1100, 700},
        {1024, 770, 1024, 776},   // only one mode is high enough at that width
        {1300, 700, 1920, 1080},  // above every mode: the desktop
        {790, 590, 800, 600},
    };
    for (const auto &c : cases) {
        int32_t w = 0, h = 0;
        loam_display_choose(modes, c.w, c.h, 1920, 1080, &w, &h);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
    }
    // Equal excess: the earlier mode wins.
    const LoamDisplayMode tie[] = {{1010, 700, 32}, {1000, 710, 32}, {0, 0, 0}};
    int32_t w, h;
    loam_display_choose(tie, 1000, 700, 1920, 1080, &w, &h);
    EXPECT_EQ(w, 1010);
    EXPECT_EQ(h, 700);
}

TEST(DisplayModes, ListKeepsUsableDepthsOnceDesktopFirst)
{
    const LoamModeSeen desktop = {1920, 1080, 24, 60};
    const LoamModeSeen seen[] = {
        {1920, 1080, 24, 60}, {1920, 1080, 24, 75}, {1280, 1024, 32, 60}, {1280, 1024, 32, 85},
        {1280, 1024, 16, 60}, {640, 480, 4, 60},    {800, 600, 12, 60},   {800, 600, 8, 60},
        {800, 600, 15, 60},
    };
    const int32_t n = (int32_t)(sizeof seen / sizeof seen[0]);
    std::vector<LoamDisplayMode> out(n + 2, LoamDisplayMode{-1, -1, -1});
    int32_t count = loam_display_list_build(&desktop, seen, n, out.data());
    ASSERT_EQ(count, 5);
    const LoamDisplayMode want[] = {{1920, 1080, 24}, {1280, 1024, 32}, {1280, 1024, 16}, {800, 600, 8},
                                    {800, 600, 15}};
    for (int i = 0; i < count; i++) {
        EXPECT_EQ(out[i].width, want[i].width) << i;
        EXPECT_EQ(out[i].height, want[i].height) << i;
        EXPECT_EQ(out[i].bits, want[i].bits) << i;
    }
    EXPECT_EQ(out[count].width, 0);

    // A desktop of an unusable depth is left out; the list still ends.
    const LoamModeSeen odd = {1024, 768, 12, 60};
    count = loam_display_list_build(&odd, seen, 2, out.data());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0].width, 1920);
    EXPECT_EQ(out[1].width, 0);
}

// With no display to reach (even where one exists, this process forgets it),
// SDL would draw nowhere; LOAM takes that as no display at all.
TEST(DisplayModes, NoDisplayMeansDefaultsAndNoWindow)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    int32_t w = 0, h = 0;
    EXPECT_FALSE(loam_desktop_mode(&w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(loam_display_modes()[0].width, 0);
    EXPECT_EQ(loam_gl_window_open("none", 100, 100, 32, 0, 16, 0, 0), nullptr);
}
