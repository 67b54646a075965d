// The texture manager without a GL context: names, links, load generations,
// animation steps, detail drop and the damaged-file table, seen through a
// device that records what it is handed.
#include "gfx/tex_local.h"

#include "gfx/image.h"
#include "gfx/tests/image_fixtures.h"
#include "gfx/tests/tex_fixtures.h"
#include "gfx/texture.h"
#include "state/graphics.h"
#include "state/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// Four bytes each, so that one constant serves both the 3-channel and the 4-channel pictures
// written below.
static const uint8_t RED[4] = {255, 0, 0, 255};
static const uint8_t GREEN[4] = {0, 255, 0, 255};
static const uint8_t BLUE[4] = {0, 0, 255, 255};

// Looks for the handle in the deletions the recording device has noted, so a test can tell a
// texture that was really deleted from one merely forgotten by name.
static int deleted(uint32_t texture)
{
    const auto &d = g_tex_record.deleted;
    return std::find(d.begin(), d.end(), texture) != d.end();
}

TEST(TexManager, NamesShareOneEntry)
{
    // The counts of created textures below assume that the record starts out empty here.
    tex_fixture_record();
    tex_fixture_write("names/wall.ppm", tex_fixture_q_solid(4, 4, 3, RED));
    const uint32_t a = tex_load("@names/wall.ppm");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(tex_load("@names/wall.ppm"), a);
    EXPECT_EQ(tex_load("!@names/wall.ppm"), a);  // "!" shares the entry
    // The mark is taken just before the load, so the search below sees only what this load logs
    // and not a line from an earlier step.
    size_t mark = fixture_log_mark();
    EXPECT_EQ(tex_load("@NAMES/Wall.ppm"), a);   // found ignoring case, with a warning
    EXPECT_NE(fixture_log_since(mark).find("Warning: case mismatch on '@NAMES/Wall.ppm'"), std::string::npos);
    // Four loads under three spellings have reached the device once.
    EXPECT_EQ(g_tex_record.created.size(), 1u);
    // The entry keeps the spelling it was first loaded under: neither the "!" nor the capitals of
    // the later loads replace it.
    EXPECT_STREQ(tex_name(a), "@names/wall.ppm");
    EXPECT_EQ(tex_info(a), nullptr);
    EXPECT_EQ(tex_name(a + 1000), nullptr);

    // A name that does not load is not remembered: once the file exists it loads.
    g_debug_level = 1;
    mark = fixture_log_mark();
    // This failed load matters for the one below: if the 0 were cached under the name, writing the
    // file afterwards would not help.
    EXPECT_EQ(tex_load("@names/later.png"), 0u);
    EXPECT_NE(fixture_log_since(mark).find("Can't open texture \"@names/later.png\""), std::string::npos);
    // The debug level is a global that outlives this test, so it goes back to 0 before other code
    // logs.
    g_debug_level = 0;
    tex_fixture_png_solid("names/later.png", 2, 2, 3, BLUE);
    EXPECT_NE(tex_load("@names/later.png"), 0u);
    // A file that is no picture gives 0 quietly.
    tex_fixture_write("names/junk.png", "not a picture at all");
    EXPECT_EQ(tex_load("@names/junk.png"), 0u);
}

TEST(TexManager, FlagsFromNamesAndInfoText)
{
    tex_fixture_record();
    // The suffix counts only as "-repeat", "-hrepeat" or "-vrepeat" directly before the dot. A
    // name without the hyphen, or with a digit between the word and the dot, gets no flag. The h
    // form repeats along S, the v form along T.
    static const struct {
        const char *name;
        int32_t flags;
    } names[] = {
        {"flags/a-repeat.ppm", TEX_REPEAT_S | TEX_REPEAT_T},
        {"flags/a-hrepeat.ppm", TEX_REPEAT_S},
        {"flags/a-vrepeat.ppm", TEX_REPEAT_T},
        {"flags/arepeat.ppm", 0},
        {"flags/a-repeat2.ppm", 0},  // the dot belongs to the convention
    };
    for (const auto &n : names) {
        tex_fixture_write(n.name, tex_fixture_q_solid(2, 2, 3, RED));
        // Cleared in each pass, so that entry 0 below belongs to this name and not to the one
        // before it.
        g_tex_record.created.clear();
        ASSERT_NE(tex_load(("@" + std::string(n.name)).c_str()), 0u) << n.name;
        ASSERT_EQ(g_tex_record.created.size(), 1u);
        EXPECT_EQ(g_tex_record.created[0].flags, n.flags) << n.name;
    }

    // "[compress]" in a PNG's info text asks for compression with setting 1;
    // 0 never compresses, 2 compresses every PNG, other formats never.
    static const struct {
        // The columns give the expected answer for a PNG with the info text, a PNG without it and
        // a PPM. With setting 1 only the first is compressed; with setting 2 both PNGs are, and
        // the PPM still is not.
        int32_t setting;
        int asks, plain, q;
    } settings[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}};
    for (const auto &s : settings) {
        // Fresh files for each setting: the cache would answer otherwise.
        const std::string n = std::to_string(s.setting);
        tex_fixture_png_solid("flags/asks" + n + ".png", 2, 2, 3, RED, "[compress]");
        tex_fixture_png_solid("flags/plain" + n + ".png", 2, 2, 3, RED);
        tex_fixture_write("flags/q" + n + ".ppm", tex_fixture_q_solid(2, 2, 3, RED));
        g_texture_compress = s.setting;
        const std::string names[3] = {"@flags/asks" + n + ".png", "@flags/plain" + n + ".png", "@flags/q" + n + ".ppm"};
        const int expect[3] = {s.asks, s.plain, s.q};
        for (int i = 0; i < 3; i++) {
            g_tex_record.created.clear();
            ASSERT_NE(tex_load(names[i].c_str()), 0u);
            ASSERT_EQ(g_tex_record.created.size(), 1u) << names[i];
            // Only the compression bit is compared, and both sides are reduced to true or false,
            // because the flag's own value need not be 1.
            EXPECT_EQ((g_tex_record.created[0].flags & TEX_COMPRESS) != 0, expect[i] != 0) << names[i];
        }
    }
    g_texture_compress = 1;
    // The loop loaded this file while the setting was 1, so this is a cache hit, and it shows that
    // the info text stays with the entry after the upload.
    const uint32_t t = tex_load("@flags/asks1.png");
    ASSERT_NE(tex_info(t), nullptr);
    EXPECT_NE(strstr(tex_info(t), "[compress]"), nullptr);
}

TEST(TexManager, DetailDropAndPowerOfTwoStretch)
{
    tex_fixture_record();
    g_texture_detail = 2;
    // Detail 2 allows up to two halvings, but neither side may fall below 128. So 512 goes to 256
    // and then 128, while 256 stops after one halving. 256x128 and 128x1024 stay whole because
    // their shorter side is already at 128. 100x60 is not dropped but stretched up to the next
    // powers of two, 128x64.
    static const struct {
        const char *name;
        int w, h, tw, th;
    } cases[] = {
        {"detail/512.ppm", 512, 512, 128, 128},
        {"detail/256.ppm", 256, 256, 128, 128},
        {"detail/256x128.ppm", 256, 128, 256, 128},
        {"detail/128x1024.ppm", 128, 1024, 128, 1024},
        {"!detail/512full.ppm", 512, 512, 512, 512},  // "!" keeps every level
        {"detail/100x60.ppm", 100, 60, 128, 64},
    };
    for (const auto &c : cases) {
        // The "!" belongs to the name given to the loader and not to the file on disk. It is
        // stripped here and put back in front of the "@" below, which gives
        // "!@detail/512full.ppm".
        const char *file = c.name[0] == '!' ? c.name + 1 : c.name;
        tex_fixture_write(file, tex_fixture_q_solid(c.w, c.h, 3, GREEN));
        g_tex_record.created.clear();
        size_t mark = fixture_log_mark();
        std::string name = c.name[0] == '!' ? "!@" + std::string(file) : "@" + std::string(file);
        ASSERT_NE(tex_load(name.c_str()), 0u) << c.name;
        ASSERT_EQ(g_tex_record.created.size(), 1u);
        EXPECT_EQ(g_tex_record.created[0].width, c.tw) << c.name;
        EXPECT_EQ(g_tex_record.created[0].height, c.th) << c.name;
        // The 100x60 case is the only one whose sides are not powers of two. The check below
        // compares two truth values, so it also fails if one of the other sizes logs the warning.
        const int npot = c.w == 100;
        EXPECT_EQ(fixture_log_since(mark).find("Warning: Non power of 2 texture") != std::string::npos, npot != 0);
        // The bytes counted are the chain the device holds.
        EXPECT_EQ(tex_entry_at(g_textures.count - 1)->bytes, img_chain_pixels(c.tw, c.th) * 3) << c.name;
    }
    // The stretched picture is sampled by nearest pixel: its level 0 is all green.
    const auto &px = g_tex_record.created[0].level0;
    // The record was cleared in each pass, so it now holds only the last case, 100x60. Its pixels
    // are 3 bytes each; a filter that blended in anything from outside the picture would show up
    // as a value other than 0 or 255.
    for (size_t i = 0; i < px.size(); i += 3)
        ASSERT_TRUE(px[i] == 0 && px[i + 1] == 255 && px[i + 2] == 0) << i;
    // The detail setting is global too; left at 2 it would shrink large pictures in later tests.
    g_texture_detail = 0;
}

TEST(TexManager, BorderColourFromTheEdges)
{
    // The expected border is the prevailing edge colour, not the mean. Of the 16 edge pixels 14
    // are (30, 200, 30) and 2 are red; a mean would give red about 58 of 255, yet 0 is expected.
    // The values fit steps of one seventh, rounded down: 200 * 7 / 255 is 5.49, so 5/7, and 30 * 7
    // / 255 is 0.82, so 0.
    tex_fixture_record();
    // A 6 by 4 RGB picture: edges (30, 200, 30) but for two red pixels, a blue inside.
    std::vector<uint8_t> px(6 * 4 * 3);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            uint8_t *p = &px[size_t(y * 6 + x) * 3];
            const int edge = x == 0 || y == 0 || x == 5 || y == 3;
            p[0] = edge ? 30 : 0;
            p[1] = edge ? 200 : 0;
            p[2] = edge ? 30 : 255;
        }
    // The first two pixels of the first row become red. Both lie on the edge, so they compete with
    // the prevailing colour but are too few to win.
    px[0] = 255, px[1] = 0, px[2] = 0;
    px[3] = 255, px[4] = 0, px[5] = 0;
    tex_fixture_write("border/rgb.ppm", fixture_q(6, 4, px.data(), 3));
    tex_fixture_write("border/rgba.ppm", tex_fixture_q_solid(2, 2, 4, RED));
    ASSERT_NE(tex_load("@border/rgb.ppm"), 0u);
    ASSERT_NE(tex_load("@border/rgba.ppm"), 0u);
    ASSERT_EQ(g_tex_record.created.size(), 2u);
    const float *b = g_tex_record.created[0].border;
    EXPECT_FLOAT_EQ(b[0], 0.0f);
    EXPECT_FLOAT_EQ(b[1], 5.0f / 7.0f);
    EXPECT_FLOAT_EQ(b[2], 0.0f);
    EXPECT_FLOAT_EQ(b[3], 0.0f);
    // The 4-channel picture is solid opaque red, so an edge colour taken from it would not be 0:
    // pictures with alpha get an all-zero border.
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(g_tex_record.created[1].border[i], 0.0f);
}

TEST(TexManager, LinksAndTheirFallback)
{
    tex_fixture_record();
    // The run of spaces after LINK and the blanks and line feed after the name are deliberate: the
    // link reader has to drop them before it looks up the target.
    tex_fixture_write("links/target.ppm", tex_fixture_q_solid(2, 2, 3, RED));
    tex_fixture_write("links/to_target", "LINK   @links/target.ppm  \n");
    const uint32_t t = tex_load("@links/to_target");
    ASSERT_NE(t, 0u);
    EXPECT_EQ(tex_load("@links/target.ppm"), t);
    EXPECT_EQ(tex_load("@links/to_target"), t);  // straight to the target's entry
    EXPECT_STREQ(tex_name(t), "@links/target.ppm");
    EXPECT_EQ(g_tex_record.created.size(), 1u);

    // A link whose target is missing gives 0, and from then on the white texture.
    tex_fixture_write("links/dangling", "LINK @links/not_there.png");
    EXPECT_EQ(tex_load("@links/dangling"), 0u);
    tex_fixture_png_solid("colors/white.png", 1, 1, 3, (const uint8_t[4]){255, 255, 255, 255});
    const uint32_t white = tex_load("@colors/white.png");
    ASSERT_NE(white, 0u);
    EXPECT_EQ(tex_load("@links/dangling"), white);

    // A cycle of two links ends on white, with a line in the log.
    tex_fixture_write("links/a", "LINK @links/b\n");
    tex_fixture_write("links/b", "LINK @links/a\n");
    size_t mark = fixture_log_mark();
    // The white texture is already loaded at this point, so the fallback can return the very same
    // handle.
    EXPECT_EQ(tex_load("@links/a"), white);
    EXPECT_NE(fixture_log_since(mark).find("Warning: LINK cycle through '@links/a'"), std::string::npos);
    EXPECT_EQ(tex_load("@links/b"), white);

    // A target named by a file must be a safe data name.
    tex_fixture_write("links/escape", "LINK @../outside.ppm\n");
    mark = fixture_log_mark();
    EXPECT_EQ(tex_load("@links/escape"), 0u);
    EXPECT_NE(fixture_log_since(mark).find("Refused file name '@../outside.ppm'"), std::string::npos);
    // The '!' comes off before the name is judged, not after.
    int n = 0;
    // The first two targets hide an absolute path and a climb out of the data directory behind a
    // "!". The third has neither, and is refused because a name without "@" is not a data name.
    for (const char *target : {"!/etc/hostname", "!../outside.ppm", "outside.ppm"}) {
        // Each target gets a link file of its own, so no answer can come from an earlier pass.
        const std::string link = "links/bang" + std::to_string(n++);
        tex_fixture_write(link, std::string("LINK ") + target + "\n");
        mark = fixture_log_mark();
        EXPECT_EQ(tex_load(("@" + link).c_str()), 0u) << target;
        // Adding the comparison moves the pointer on by one character when the target starts with
        // "!". The message is thus expected to quote "/etc/hostname" for "!/etc/hostname", but
        // "outside.ppm" unchanged.
        EXPECT_NE(fixture_log_since(mark).find(std::string("Refused file name '") + (target + (target[0] == '!'))),
                  std::string::npos) << target;
    }
}

// The fallback for a link cycle is the white texture, and here that file is itself a link to
// itself. Falling back would then lead to another fallback without end, so the loader has to give
// up after a limited number of links and return 0.
TEST(TexManager, FallbackThatLinksToItselfEnds)
{
    tex_fixture_record();
    tex_fixture_write("colors/white.png", "LINK @colors/white.png\n");
    tex_fixture_write("loop/one", "LINK @loop/one\n");
    size_t mark = fixture_log_mark();
    EXPECT_EQ(tex_load("@loop/one"), 0u);
    // The log is copied once because two messages are looked for: the cycle that starts the
    // fallback and the limit that stops it.
    const std::string log = fixture_log_since(mark);
    EXPECT_NE(log.find("Warning: LINK cycle through '@loop/one'"), std::string::npos);
    EXPECT_NE(log.find("Too many links loading '@colors/white.png'"), std::string::npos);
    EXPECT_TRUE(g_tex_record.created.empty());
}

// A ".seq" of frames of the given colours (2 by 2, inline Q7).
static std::string seq_text(const char *head, std::initializer_list<const uint8_t *> frames, int w = 2, int h = 2)
{
    // The head holds steps, frames, ticks per step and a loop flag, followed by the list of frame
    // indices, one per step. "3 2 8 1\n0 1 0" means 3 steps over 2 frames, 8 ticks each, looping,
    // showing frames 0, 1, 0. The pictures follow directly, and their number must match the frame
    // count in the head.
    std::string text = std::string("ANIM1\n") + head + "\n";
    for (const uint8_t *c : frames)
        text += tex_fixture_q_solid(w, h, 4, c);
    return text;
}

// The update moves all animations on to the tick, not just this one, so a caller may read another
// animation's frame afterwards without a second update. The handle must belong to a live
// animation, since the result of the lookup is used unchecked.
static int32_t shown_at(uint32_t texture, int32_t tick)
{
    tex_anim_update(tick);
    return tex_anim_find(texture)->shown_frame;
}

TEST(TexManager, AnimationStepsLoopAndHold)
{
    tex_fixture_record();
    tex_fixture_write("anim/loop.seq", seq_text("3 2 8 1\n0 1 0", {RED, GREEN}));
    tex_fixture_write("anim/hold.seq", seq_text("3 2 8 0\n0 1 0", {RED, GREEN}));
    const uint32_t loop = tex_load("@anim/loop.seq"), hold = tex_load("@anim/hold.seq");
    ASSERT_NE(loop, 0u);
    ASSERT_NE(hold, 0u);
    ASSERT_EQ(g_tex_record.created.size(), 2u);
    EXPECT_EQ(g_tex_record.created[0].level0[0], 255);  // made from the first step's frame: red
    EXPECT_EQ(g_tex_record.created[0].channels, 4);

    // The step is the tick divided by 8, rounded down. At tick 32 that is step 4: the looping one
    // wraps to 4 % 3 = 1 and shows frame 1, while the other holds its last step, 2, and shows
    // frame 0. At tick 100 step 12 wraps to 0.
    static const struct {
        int32_t tick, loop_frame, hold_frame;
    } steps[] = {{0, 0, 0}, {7, 0, 0}, {8, 1, 1}, {15, 1, 1}, {16, 0, 0}, {24, 0, 0}, {32, 1, 0}, {100, 0, 0}};
    for (const auto &s : steps) {
        EXPECT_EQ(shown_at(loop, s.tick), s.loop_frame) << s.tick;
        // This relies on the line above having already updated both animations to the tick.
        EXPECT_EQ(tex_anim_find(hold)->shown_frame, s.hold_frame) << s.tick;
    }
    // Only changes reach the texture: every level of the frame shown, 2x2 then 1x1.
    g_tex_record.updated.clear();
    tex_anim_update(100);
    EXPECT_TRUE(g_tex_record.updated.empty());
    tex_anim_update(-5);  // a negative tick changes nothing
    EXPECT_TRUE(g_tex_record.updated.empty());
    tex_anim_update(104);  // loop: step 13 % 3 = 1
    // The two uploads are the two levels of the looping animation. The holding one stays on its
    // last step and sends nothing.
    ASSERT_EQ(g_tex_record.updated.size(), 2u);
    EXPECT_EQ(g_tex_record.updated[0].texture, loop);
    EXPECT_EQ(g_tex_record.updated[0].first[1], 255);  // green
    EXPECT_EQ(g_tex_record.updated[1].level, 1);
    EXPECT_EQ(g_tex_record.updated[1].width, 1);

    // Stopped animations stand; a start puts step 0 at its tick.
    tex_anim_stop(loop);
    // Had it kept running, tick 120 would be step 15, which wraps to step 0 and frame 0. Frame 1
    // is what it showed when it was stopped.
    EXPECT_EQ(shown_at(loop, 120), 1);
    tex_anim_start(loop, 200);
    EXPECT_EQ(shown_at(loop, 150), 0);  // before its start: step 0
    // Steps now count from the start tick: (208 - 200) / 8 = 1.
    EXPECT_EQ(shown_at(loop, 208), 1);
    tex_anim_start(12345, 0);            // no animation: nothing happens
}

TEST(TexManager, AnimationReplacesEveryLevelOfWideFrames)
{
    tex_fixture_record();
    // 4 by 2 frames: levels 4x2, 2x1 and 1x1; the last must change too.
    tex_fixture_write("anim/wide.seq", seq_text("2 2 1 1\n0 1", {RED, BLUE}, 4, 2));
    const uint32_t t = tex_load("@anim/wide.seq");
    ASSERT_NE(t, 0u);
    // With step 0 at tick 0 and one tick per step, the update to tick 1 changes from the red frame
    // to the blue one.
    tex_anim_start(t, 0);
    tex_anim_update(1);
    // An update can also upload frames of other animations, so the record is narrowed down to this
    // texture before the levels are counted.
    std::vector<TexUpdated> mine;
    for (const TexUpdated &u : g_tex_record.updated)
        if (u.texture == t)
            mine.push_back(u);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[2].level, 2);
    EXPECT_EQ(mine[2].width, 1);
    EXPECT_EQ(mine[2].height, 1);
    EXPECT_EQ(mine[2].first[2], 255);
}

TEST(TexManager, AnimationWithPngFrames)
{
    tex_fixture_record();
    tex_fixture_png_solid("anim/f0.png", 2, 2, 4, RED);
    tex_fixture_png_solid("anim/f1.png", 2, 2, 4, GREEN);
    // The header may stand on one line, PNG names may have blanks around them, and the last line
    // needs no line feed. The step list is 1 0, so the animation begins with the second frame,
    // which tells the first step apart from the first frame.
    tex_fixture_write("anim/png.seq", "ANIM1 2 2 4 1 1 0\nPNG   @anim/f0.png  \nPNG @anim/f1.png");
    const uint32_t t = tex_load("@anim/png.seq");
    ASSERT_NE(t, 0u);
    EXPECT_EQ(tex_anim_find(t)->shown_frame, 1);  // the first step's frame
    EXPECT_EQ(g_tex_record.created[0].level0[1], 255);
    // Tick 4 at 4 ticks per step is step 1, and the second entry of the list is frame 0.
    EXPECT_EQ(shown_at(t, 4), 0);
}

TEST(TexManager, DamagedSeqFilesAreRefused)
{
    tex_fixture_record();
    tex_fixture_png_solid("seq/rgb.png", 2, 2, 3, RED);
    tex_fixture_png_solid("seq/rgba.png", 2, 2, 4, RED);
    const std::string q = tex_fixture_q_solid(2, 2, 4, RED);
    const std::string wide = tex_fixture_q_solid(4, 2, 4, RED);
    // The last 3 bytes are missing, so the picture has a sound header but ends too early.
    static const std::string cut = q.substr(0, q.size() - 3);
    // The numbers after ANIM1 are steps, frames, ticks per step, loop flag and then the step list.
    // Each case spoils one thing and names the message it must cause, so that a file refused for
    // the wrong reason fails the test as well. Frames are counted from 0 in the messages: a header
    // that promises 2 frames with only one present fails at frame 1. An inline 3-channel frame is
    // an error in itself, whereas a 3-channel PNG is reported as a depth mismatch.
    const struct {
        const char *what;
        std::string text;
        const char *message;
    } cases[] = {
        {"no ticks per step", "ANIM1 1 1 0 1 0 " + q, "Bad ticks per step 0 in .seq"},
        {"negative ticks", "ANIM1 1 1 -4 1 0 " + q, "Bad ticks per step -4 in .seq"},
        {"frame index too high", "ANIM1 2 2 8 1 0 2 " + q + q, "Bad frame index 2 in .seq"},
        {"negative frame index", "ANIM1 2 2 8 1 -1 0 " + q + q, "Bad frame index -1 in .seq"},
        {"no steps", "ANIM1 0 1 8 1 " + q, "Bad step or frame count in .seq"},
        {"too many frames", "ANIM1 1 5000 8 1 0 " + q, "Bad step or frame count in .seq"},
        {"short header", "ANIM1 1 1 8", "Error reading .seq header in"},
        {"short step list", "ANIM1 3 1 8 1 0 0", "Error reading .seq step list in"},
        {"size mismatch", "ANIM1 2 2 8 1 0 1 " + q + wide, "Width/height mismatch reading .seq"},
        {"depth mismatch", "ANIM1 2 2 8 1 0 1 " + q + "PNG @seq/rgb.png\n", "Depth mismatch reading .seq"},
        {"Q6 frame", "ANIM1 2 2 8 1 0 1 " + q + tex_fixture_q_solid(2, 2, 3, RED), "Error reading .seq frame 1"},
        {"missing frames", "ANIM1 1 2 8 1 0 " + q, "Error reading .seq frame 1"},
        {"cut frame", "ANIM1 1 1 8 1 0 " + cut, "Error reading .seq frame 0"},
        {"end in a PNG line", "ANIM1 1 1 8 1 0 PNG", "EOF while reading .seq"},
        {"missing PNG", "ANIM1 1 1 8 1 0 PNG @seq/none.png\n", "Can't read @seq/none.png"},
        {"unsafe PNG", "ANIM1 1 1 8 1 0 PNG /etc/hostname\n", "Refused file name '/etc/hostname'"},
        {"plain PNG", "ANIM1 1 1 8 1 0 PNG seq/rgba.png\n", "Refused file name 'seq/rgba.png' (not a data name)"},
        {"long PNG name", "ANIM1 1 1 8 1 0 PNG " + std::string(1100, 'x') + "\n", "Error reading .seq frame 0"},
    };
    int i = 0;
    for (const auto &c : cases) {
        // A separate file for each case keeps the results independent of each other.
        const std::string file = "seq/bad" + std::to_string(i++) + ".seq";
        tex_fixture_write(file, c.text);
        size_t mark = fixture_log_mark();
        EXPECT_EQ(tex_load(("@" + file).c_str()), 0u) << c.what;
        EXPECT_NE(fixture_log_since(mark).find(c.message), std::string::npos) << c.what << ": " << fixture_log_since(mark);
    }
    // Nothing may reach the device before the whole file has been read: several cases have a good
    // frame 0 and fail only at frame 1.
    EXPECT_TRUE(g_tex_record.created.empty());
    // The good frames of the same files load (the fixtures are sound).
    tex_fixture_write("seq/good.seq", "ANIM1 2 2 8 1 0 1 " + q + "PNG @seq/rgba.png\n");
    // This also shows that inline frames and PNG frames may be mixed in one file.
    EXPECT_NE(tex_load("@seq/good.seq"), 0u);
}

TEST(TexManager, GenerationsFreeWhatIsNotUsedAgain)
{
    tex_fixture_record();
    // What is loaded in generation 0 is permanent: it survives each release, even when no later
    // generation asks for it.
    g_tex_generation = 0;
    tex_fixture_write("gen/permanent.ppm", tex_fixture_q_solid(4, 4, 3, RED));
    tex_fixture_write("gen/kept.ppm", tex_fixture_q_solid(8, 8, 3, GREEN));
    tex_fixture_write("gen/dropped.ppm", tex_fixture_q_solid(4, 4, 3, BLUE));
    tex_fixture_write("gen/anim.seq", seq_text("2 2 8 1\n0 1", {RED, GREEN}));
    tex_fixture_write("gen/image.ppm", tex_fixture_q_solid(4, 4, 3, BLUE));
    tex_fixture_write("gen/image_kept.ppm", tex_fixture_q_solid(4, 4, 3, BLUE));
    const uint32_t permanent = tex_load("@gen/permanent.ppm");

    // The first track.
    g_tex_generation = 1;
    g_tex_memory = 0;
    const uint32_t kept = tex_load("@gen/kept.ppm");
    const uint32_t dropped = tex_load("@gen/dropped.ppm");
    const uint32_t anim = tex_load("@gen/anim.seq");
    uint8_t *image, *image_kept;
    int32_t w, h;
    ASSERT_TRUE(tex_load_image("@gen/image.ppm", &image, &w, &h));
    ASSERT_TRUE(tex_load_image("@gen/image_kept.ppm", &image_kept, &w, &h));
    ASSERT_TRUE(permanent && kept && dropped && anim);
    const uint32_t kept_bytes = uint32_t(img_chain_pixels(8, 8) * 3);
    // The chains are 85, 21 and 5 pixels long: 85 * 3 + 21 * 3 + 5 * 4 = 338 bytes. The animation
    // counts as one texture although it has two frames, and the two pictures loaded for their
    // pixels are not counted.
    EXPECT_EQ(g_tex_memory, kept_bytes + img_chain_pixels(4, 4) * 3 + img_chain_pixels(2, 2) * 4);

    // The next track uses the permanent one, one texture and one picture again.
    g_tex_generation = 2;
    g_tex_memory = 0;
    // Loading a name again is what marks it as used in the current generation, so these loads must
    // come before the release below.
    EXPECT_EQ(tex_load("@gen/permanent.ppm"), permanent);
    EXPECT_EQ(g_tex_memory, 0u);  // permanent textures are not counted again
    EXPECT_EQ(tex_load("@gen/kept.ppm"), kept);
    EXPECT_EQ(g_tex_memory, kept_bytes);
    uint8_t *again;
    ASSERT_TRUE(tex_load_image("@gen/image_kept.ppm", &again, &w, &h));
    EXPECT_EQ(again, image_kept);
    EXPECT_EQ(g_tex_memory, kept_bytes);  // pictures add nothing

    g_debug_level = 1;
    size_t mark = fixture_log_mark();
    // Goes by the generation of last use: what was last asked for in generation 1 is freed, and
    // what was loaded again in generation 2 or is permanent stays.
    tex_release_stale();
    g_debug_level = 0;
    const std::string log = fixture_log_since(mark);
    EXPECT_TRUE(deleted(dropped));
    EXPECT_TRUE(deleted(anim));
    EXPECT_FALSE(deleted(kept));
    EXPECT_FALSE(deleted(permanent));
    EXPECT_EQ(tex_name(dropped), nullptr);
    // The animation's own record must go together with its texture, or later updates would upload
    // frames to a deleted handle.
    EXPECT_EQ(tex_anim_find(anim), nullptr);
    EXPECT_STREQ(tex_name(kept), "@gen/kept.ppm");
    // The pointer serves only as a key here; its pixels have been released and must not be read
    // any more.
    EXPECT_EQ(tex_image_name(image), nullptr);
    EXPECT_STREQ(tex_image_name(image_kept), "@gen/image_kept.ppm");
    EXPECT_NE(log.find("deleting tid " + std::to_string(dropped) + " (@gen/dropped.ppm)"), std::string::npos);
    EXPECT_NE(log.find("for tid " + std::to_string(anim)), std::string::npos);
    EXPECT_NE(log.find("deleting image @gen/image.ppm"), std::string::npos);
    // Gone means gone: a later load reads the file again.
    g_tex_record.created.clear();
    // The new handle is not compared with the old one; the single creation recorded below is the
    // proof that the file was read again.
    EXPECT_NE(tex_load("@gen/dropped.ppm"), 0u);
    EXPECT_EQ(g_tex_record.created.size(), 1u);
}

TEST(TexManager, PictureCacheIsRgbaWithItsChain)
{
    tex_fixture_record();
    g_texture_detail = 1;
    tex_fixture_write("image/big.ppm", tex_fixture_q_solid(256, 256, 3, GREEN));
    tex_fixture_png_solid("image/odd.png", 3, 5, 4, BLUE);
    uint8_t *px;
    int32_t w, h;
    ASSERT_TRUE(tex_load_image("@image/big.ppm", &px, &w, &h));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    // The buffer holds all levels one after the other, 21845 pixels for 128x128, and each is
    // checked. Alpha must be 255 throughout although the file has only 3 channels.
    const size_t n = img_chain_pixels(w, h);
    for (size_t i = 0; i < n; i++)
        ASSERT_TRUE(px[i * 4 + 1] == 255 && px[i * 4 + 3] == 255) << i;
    uint8_t *again;
    ASSERT_TRUE(tex_load_image("@image/big.ppm", &again, &w, &h));
    // The same pointer comes back, so callers share one buffer that belongs to the cache, and it
    // lasts only until a release drops it.
    EXPECT_EQ(again, px);
    EXPECT_STREQ(tex_image_name(px), "@image/big.ppm");
    ASSERT_TRUE(tex_load_image("!@image/odd.png", &px, &w, &h));  // stretched to powers of two
    // Each side is rounded up to the next power of two: 3 becomes 4 and 5 becomes 8.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(px[2], 255);
    EXPECT_FALSE(tex_load_image("@image/none.ppm", &px, &w, &h));
    EXPECT_TRUE(g_tex_record.created.empty());  // no texture for the picture cache
    g_texture_detail = 0;
}

// Each of the four refused calls has one bad argument: no width, no height, no pixels, and a
// channel count of 2. The refusal has to come before the device is asked for a texture.
TEST(TexManager, CreateRefusesEmptyPictures)
{
    tex_fixture_record();
    uint8_t px[16] = {};
    EXPECT_EQ(tex_create(px, 0, 4, 3, 0), 0u);
    EXPECT_EQ(tex_create(px, 4, 0, 4, 0), 0u);
    EXPECT_EQ(tex_create(nullptr, 1, 1, 4, 0), 0u);
    EXPECT_EQ(tex_create(px, 1, 1, 2, 0), 0u);
    EXPECT_TRUE(g_tex_record.created.empty());
    // The counter is not reset in this test, so only its growth is compared.
    const uint32_t before = g_tex_memory;
    EXPECT_NE(tex_upload_nomip(px, 2, 2, 4), 0u);
    EXPECT_EQ(g_tex_record.created.back().flags, TEX_NO_MIPMAP);
    // One level of 2 * 2 pixels at 4 bytes is 16; a full chain would have added the 1x1 level and
    // made it 20.
    EXPECT_EQ(g_tex_memory - before, 16u);
}
