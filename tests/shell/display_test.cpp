// The picture on today's screens: the scale chosen for a desktop and a setting, the whole-number scaler
// at every colour depth, and the frame placed centred in a mode larger than the scaled picture.
#include <allegro.h>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "render/scene_fixture.h"
#include "shell/display.h"
#include "shell/program.h"

TEST(ChooseScale, LargestWholeScaleThatFitsTheDesktopOrTheSettingWhenItFits)
{
    struct Case { int w, h, setting, scale; };
    static const Case cases[] = {
        {1920, 1080, 0, 2}, {1024, 768, 0, 1}, {640, 480, 0, 1}, {1280, 960, 0, 2}, {1279, 960, 0, 1},
        {1280, 959, 0, 1}, {2560, 1440, 0, 3}, {3840, 2160, 0, 4}, {7680, 4320, 0, 4},
        {320, 200, 0, 1},                                     // smaller than the picture: still shown whole
        {1920, 1080, 1, 1}, {3840, 2160, 3, 3},               // a setting that fits is kept
        {1920, 1080, 3, 2}, {1024, 768, 4, 1},                // one that does not falls to the fit
        {1920, 1080, 5, 2}, {1920, 1080, -1, 2},              // outside 0-4: as 0
        {0, 0, 0, 1}, {0, 0, 3, 3}, {0, 0, 9, 1},             // desktop size unknown
    };
    for (const Case &c : cases)
        EXPECT_EQ(choose_scale(c.w, c.h, c.setting), c.scale)
            << c.w << " x " << c.h << " with setting " << c.setting;
}

// A window must fit the work area with its frame: 1920 x 1440 on a 2560 x 1440 desktop leaves no room for a
// title bar, so it takes 2x; without a work area a panel's height is left as well.
TEST(ChooseWindowScale, LargestWholeScaleWhoseFramedWindowFitsTheWorkArea)
{
    struct Case { int desktop_w, desktop_h, work_w, work_h, setting, scale; };
    static const Case cases[] = {
        {2560, 1440, 2560, 1440, 0, 2}, {2560, 1440, 2560, 1400, 0, 2},   // full height: no room for the frame
        {2560, 1440, 0, 0, 0, 2},                                         // no work area: less a panel
        {3840, 2160, 3840, 2112, 0, 4}, {3840, 2160, 0, 0, 0, 4},
        {1920, 1080, 1920, 1053, 0, 2}, {1920, 1080, 0, 0, 0, 2},
        {1920, 1080, 1920, 1008, 0, 2}, {1920, 1080, 1920, 1007, 0, 1},   // a tall panel leaves 1x
        // the frame's room exactly, and one pixel short, in each direction
        {4000, 4000, 1280 + WINDOW_FRAME_W, 960 + WINDOW_FRAME_H, 0, 2},
        {4000, 4000, 1280 + WINDOW_FRAME_W - 1, 960 + WINDOW_FRAME_H, 0, 1},
        {4000, 4000, 1280 + WINDOW_FRAME_W, 960 + WINDOW_FRAME_H - 1, 0, 1},
        {1280 + WINDOW_FRAME_W, 960 + WINDOW_FRAME_H + PANEL_H, 0, 0, 0, 2},
        {1280 + WINDOW_FRAME_W, 960 + WINDOW_FRAME_H + PANEL_H - 1, 0, 0, 0, 1},
        {1280, 1024, 1280, 1024, 0, 1}, {1024, 768, 1024, 740, 0, 1},
        {640, 480, 640, 480, 0, 1},                                       // smaller than the framed picture: 1x
        {2560, 1440, 2560, 1400, 1, 1}, {2560, 1440, 2560, 1400, 3, 2},   // a setting that fits, one that does not
        {0, 0, 1920, 1040, 0, 2},                                         // a work area without a desktop size
        {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 3, 3},                           // nothing known: as full screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(choose_window_scale(c.desktop_w, c.desktop_h, c.work_w, c.work_h, c.setting), c.scale)
            << c.desktop_w << " x " << c.desktop_h << ", work area " << c.work_w << " x " << c.work_h
            << ", setting " << c.setting;
}

// Every source pixel a distinct value that fills the depth's bytes (15 bits keep the top bit clear).
static int pattern_value(int depth, int x, int y)
{
    const int value = 1 + x * 37 + y * 101;
    if (depth == 8)
        return value % 255 + 1;
    const int mask = depth == 15 ? 0x7FFF : depth == 16 ? 0xFFFF : 0xFFFFFF;
    return value * 4099 & mask;
}

TEST(ScalePicture, EachPixelBecomesASquareAtTheOffsetAndNothingElseIsTouched)
{
    const int depths[] = {8, 15, 16, 24, 32};
    const int SW = 37, SH = 5, OX = 3, OY = 2, BORDER = 9;   // two 16-pixel steps and a tail
    for (int depth : depths)
        for (int scale = 1; scale <= MAX_SCALE; scale++) {
            BITMAP *source = create_bitmap_ex(depth, SW, SH);
            BITMAP *target = create_bitmap_ex(depth, SW * scale + OX + BORDER, SH * scale + OY + BORDER);
            for (int y = 0; y < SH; y++)
                for (int x = 0; x < SW; x++)
                    putpixel(source, x, y, pattern_value(depth, x, y));
            clear_to_color(target, BORDER);
            scale_picture(source, target, scale, OX, OY);
            int wrong = 0;
            for (int y = 0; y < target->h; y++)
                for (int x = 0; x < target->w; x++) {
                    const bool inside = x >= OX && x < OX + SW * scale && y >= OY && y < OY + SH * scale;
                    const int want = inside ? pattern_value(depth, (x - OX) / scale, (y - OY) / scale) : BORDER;
                    wrong += getpixel(target, x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << depth << "-bit at scale " << scale;
            destroy_bitmap(source);
            destroy_bitmap(target);
        }
}

// A mode of w x h asked for at mode_scale; the frame shown must be the picture at the scale that fits,
// centred, the rest black.
TEST(PresentFrame, ThePictureFillsItsScaleCentredInTheModeInUse)
{
    struct Case { int asked, w, h, scale, x, y; };
    static const Case cases[] = {
        {2, 1280, 960, 2, 0, 0},     // the window of the scaled size
        {2, 1920, 1080, 2, 320, 60}, // a desktop-sized full screen
        {1, 1024, 768, 1, 192, 144},
        {3, 1280, 960, 2, 0, 0},     // a mode smaller than asked for: the scale that fits it
        {2, 640, 480, 1, 0, 0},
    };
    BITMAP *saved_screen = screen, *saved_back_buffer = back_buffer;
    back_buffer = create_bitmap(PICTURE_W, PICTURE_H);
    clear_to_color(back_buffer, 5);
    putpixel(back_buffer, 0, 0, 1);
    putpixel(back_buffer, PICTURE_W - 1, PICTURE_H - 1, 2);
    for (const Case &c : cases) {
        FakeScreen mode(c.w, c.h);
        screen = create_bitmap(c.w, c.h);
        clear_to_color(screen, 7);   // what the mode held before: cleared around the picture
        mode_scale = c.asked;
        fit_picture_to_screen();
        EXPECT_EQ(picture_scale, c.scale) << c.w << " x " << c.h;
        EXPECT_EQ(picture_x, c.x) << c.w << " x " << c.h;
        EXPECT_EQ(picture_y, c.y) << c.w << " x " << c.h;
        present_frame();
        const int right = c.x + PICTURE_W * c.scale - 1, bottom = c.y + PICTURE_H * c.scale - 1;
        EXPECT_EQ(getpixel(screen, c.x, c.y), 1);
        EXPECT_EQ(getpixel(screen, c.x + c.scale - 1, c.y + c.scale - 1), 1);
        EXPECT_EQ(getpixel(screen, c.x + c.scale, c.y), 5);
        EXPECT_EQ(getpixel(screen, right, bottom), 2);
        EXPECT_EQ(getpixel(screen, right - c.scale + 1, bottom - c.scale + 1), 2);
        EXPECT_EQ(getpixel(screen, right - c.scale, bottom), 5);
        if (c.x > 0) {
            EXPECT_EQ(getpixel(screen, c.x - 1, c.y), 0);
            EXPECT_EQ(getpixel(screen, right + 1, bottom), 0);
        }
        destroy_bitmap(screen);
    }
    destroy_bitmap(back_buffer);
    screen = saved_screen;
    back_buffer = saved_back_buffer;
    mode_scale = picture_scale = 1;
    picture_x = picture_y = 0;
}

// A palette whose entries walk every 6-bit level of each component, in different orders.
static void set_walking_palette(int shift)
{
    PALETTE palette;
    for (int c = 0; c < 256; c++)
        palette[c] = RGB{(unsigned char)((c + shift) % 64), (unsigned char)((c * 5 + shift) % 64),
                         (unsigned char)((c * 11 + 3 * shift) % 64), 0};
    set_palette(palette);
}

// A patterned picture in back_buffer and a screen of `depth` for it at `scale` (of `screen_depth` when
// given: an 8-bit picture on a deeper screen), the picture's corner at (ox, oy); rows_wrong counts the
// screen's rows that differ from the whole picture widened afresh (and converted by the library).
struct ScaledScreen {
    BITMAP *reference;
    int depth, shown_depth;
    ScaledScreen(int picture_depth, int scale, int ox, int oy, int screen_depth = 0)
        : depth(picture_depth), shown_depth(screen_depth ? screen_depth : picture_depth)
    {
        back_buffer = create_bitmap_ex(depth, PICTURE_W, PICTURE_H);
        screen = create_bitmap_ex(shown_depth, PICTURE_W * scale + 2 * ox, PICTURE_H * scale + 2 * oy);
        reference = create_bitmap_ex(depth, screen->w, screen->h);
        picture_scale = scale;
        picture_x = ox;
        picture_y = oy;
        clear_screen();
        clear_to_color(reference, 0);
        for (int y = 0; y < PICTURE_H; y++)
            for (int x = 0; x < PICTURE_W; x++)
                putpixel(back_buffer, x, y, pattern_value(depth, x, y));
    }
    int rows_wrong()
    {
        scale_picture(back_buffer, reference, picture_scale, picture_x, picture_y);
        BITMAP *want = shown_depth != depth ? converted_by_library(reference, shown_depth) : reference;
        int wrong = 0;
        for (int y = 0; y < screen->h; y++)
            wrong += memcmp(screen->line[y], want->line[y], screen->w * ((shown_depth + 7) / 8)) != 0;
        if (want != reference)
            destroy_bitmap(want);
        return wrong;
    }
    ~ScaledScreen()
    {
        destroy_bitmap(reference);
        destroy_bitmap(screen);
        destroy_bitmap(back_buffer);
        screen = nullptr;   // the next screen may come at this one's address: nothing is on it yet
        forget_shown_picture();
    }
};

// Frames presented one after another: an unchanged one sends nothing, a changed one sends one update, and
// after each the screen holds exactly the whole picture widened afresh (what a plain full present shows).
TEST(PresentFrame, OnlyAChangedPictureIsSentAndTheScreenAlwaysShowsTheWholePicture)
{
    BITMAP *saved_screen = screen, *saved_back_buffer = back_buffer;
    for (int depth : {8, 32})
        for (int scale = 1; scale <= 3; scale++) {
            ScaledScreen shown(depth, scale, 5, 3);
            // Each step changes the picture (or not), then presents it: how many updates it must send.
            struct Step { const char *what; int x, y, w, h, colour, updates; };
            const Step steps[] = {
                {"the first picture", 0, 0, 0, 0, 0, 1},
                {"the same picture again", 0, 0, 0, 0, 0, 0},
                {"two small changes far apart", 3, 2, 2, 1, 77, 1},
                {"", 600, 470, 1, 3, 78, 0},   // (the second change of the same frame)
                {"a change to the last pixel", 639, 479, 1, 1, 79, 1},
                {"the whole picture changed", 0, 0, PICTURE_W, PICTURE_H, 80, 1},
                {"unchanged again", 0, 0, 0, 0, 0, 0},
            };
            for (const Step &step : steps) {
                if (step.w)
                    rectfill(back_buffer, step.x, step.y, step.x + step.w - 1, step.y + step.h - 1, step.colour);
                if (!*step.what)
                    continue;
                const int before = pictures_presented;
                present_frame();
                EXPECT_EQ(pictures_presented - before, step.updates) << step.what << ", " << depth << "-bit x" << scale;
                EXPECT_EQ(shown.rows_wrong(), 0) << "rows differ after " << step.what << ", " << depth << "-bit x" << scale;
            }
        }
    screen = saved_screen;
    back_buffer = saved_back_buffer;
    picture_scale = 1;
    picture_x = picture_y = 0;
}

// A frame that says where it may have changed: the changed pixels reach the screen as one run-length
// sprite (runs cut at the library's 127 pixels, skips at 128), or as the widened rectangle where they fill
// most of it, and the screen shows the whole picture after each, at every depth and scale.
TEST(PresentFrame, MarkedChangesReachTheScreenAsRunsAtEveryDepthAndScale)
{
    BITMAP *saved_screen = screen, *saved_back_buffer = back_buffer;
    for (int depth : {8, 15, 16, 24, 32})
        for (int scale = 1; scale <= MAX_SCALE; scale++) {
            SCOPED_TRACE(testing::Message() << depth << "-bit x" << scale);
            ScaledScreen shown(depth, scale, 7, 2);
            present_frame();

            struct Change { int x, y, w, h; };
            struct Step { const char *what; std::vector<Change> changes; bool changed, runs; };
            std::vector<Change> dots;
            for (int i = 0; i < 40; i++)
                dots.push_back({(i * 97) % 630, (i * 53) % 470, 1 + i % 3, 1 + i % 2});
            const Step steps[] = {
                {"scattered dots", dots, true, true},
                {"a long line and two dots far apart on one row", {{100, 300, 90, 1}, {3, 301, 1, 1}, {630, 301, 1, 1}}, true, true},
                {"the first and the last pixel", {{0, 0, 1, 1}, {639, 479, 1, 1}}, true, true},
                {"a block filling its rectangle", {{200, 100, 120, 90}}, true, false},
                {"marks over much of the picture", {{100, 100, 400, 150}, {20, 400, 3, 3}}, true, false},
            };
            int colour = 3;   // every change a colour of its own, so that each one changes its pixels
            for (const Step &step : steps) {
                DamageMask mask;
                clear_damage(&mask);
                for (const Change &c : step.changes) {
                    rectfill(back_buffer, c.x, c.y, c.x + c.w - 1, c.y + c.h - 1, pattern_value(depth, colour++, 7));
                    mark_damage(&mask, c.x, c.y, c.w, c.h);
                }
                mark_damage(&mask, 500, 20, 40, 40);   // marked, not changed: looked at for nothing
                const int before = pictures_presented, runs_before = presented_as_runs;
                present_frame_within(&mask);
                EXPECT_EQ(pictures_presented - before, 1) << step.what;
                EXPECT_EQ(presented_as_runs - runs_before, step.runs ? 1 : 0) << step.what;
                EXPECT_EQ(shown.rows_wrong(), 0) << "rows differ after " << step.what;
            }
            DamageMask all;
            clear_damage(&all);
            mark_damage(&all, 0, 0, PICTURE_W, PICTURE_H);
            const int before = pictures_presented;
            present_frame_within(&all);
            EXPECT_EQ(pictures_presented - before, 0) << "an unchanged picture sends nothing";
        }
    screen = saved_screen;
    back_buffer = saved_back_buffer;
    picture_scale = 1;
    picture_x = picture_y = 0;
}

// An 8-bit picture on a deeper screen: whole, by marked runs, by runs of an unmarked screen and as a
// rectangle, the screen shows what the library's conversion of the widened picture shows, at every depth
// the desktop may have and every scale.
TEST(PresentFrame, ThroughThePaletteTheScreenShowsTheLibrarysConversionAtEveryDepthAndScale)
{
    BITMAP *saved_screen = screen, *saved_back_buffer = back_buffer;
    set_walking_palette(0);
    for (int depth : {15, 16, 24, 32})
        for (int scale = 1; scale <= MAX_SCALE; scale++) {
            SCOPED_TRACE(testing::Message() << depth << "-bit screen x" << scale);
            ScaledScreen shown(8, scale, 5, 3, depth);
            present_frame();
            EXPECT_EQ(shown.rows_wrong(), 0) << "rows differ after the first picture";
            struct Step { const char *what; bool marked; int x, y, w, h, count; bool runs; };
            const Step steps[] = {
                {"marked dots", true, 3, 2, 2, 1, 40, true},
                {"dots on a screen that marks nothing", false, 1, 5, 1, 2, 60, true},
                {"a block filling its rectangle", false, 200, 100, 120, 90, 1, false},
                {"the last pixel, marked: a rectangle of one", true, 639, 479, 1, 1, 1, false},
            };
            int colour = 3;
            for (const Step &step : steps) {
                DamageMask mask;
                clear_damage(&mask);
                for (int i = 0; i < step.count; i++) {
                    const int x = (step.x + i * 97) % (PICTURE_W - step.w + 1), y = (step.y + i * 53) % (PICTURE_H - step.h + 1);
                    rectfill(back_buffer, x, y, x + step.w - 1, y + step.h - 1, colour++);
                    mark_damage(&mask, x, y, step.w, step.h);
                }
                const int before = pictures_presented, runs_before = presented_as_runs;
                if (step.marked)
                    present_frame_within(&mask);
                else
                    present_frame();
                EXPECT_EQ(pictures_presented - before, 1) << step.what;
                EXPECT_EQ(presented_as_runs - runs_before, step.runs ? 1 : 0) << step.what;
                EXPECT_EQ(shown.rows_wrong(), 0) << "rows differ after " << step.what;
            }
        }
    screen = saved_screen;
    back_buffer = saved_back_buffer;
    picture_scale = 1;
    picture_x = picture_y = 0;
}

// A new palette (the intro's, the game's after it, the one set again after Alt+Enter) changes every pixel
// of a deeper screen though the picture is the same: the whole picture is sent through the new colours.
TEST(PresentFrame, APaletteChangeSendsTheWholePictureAgain)
{
    BITMAP *saved_screen = screen, *saved_back_buffer = back_buffer;
    for (int scale : {1, 2}) {
        set_walking_palette(0);
        ScaledScreen shown(8, scale, 0, 0, 32);   // no border: black there is no entry of this palette
        present_frame();
        DamageMask nothing;
        clear_damage(&nothing);
        int before = pictures_presented;
        present_frame_within(&nothing);
        EXPECT_EQ(pictures_presented - before, 0) << "the same picture and palette send nothing";

        set_walking_palette(7);
        before = pictures_presented;
        present_frame_within(&nothing);
        EXPECT_EQ(pictures_presented - before, 1) << "a new palette, marks or none, sends the picture";
        EXPECT_EQ(shown.rows_wrong(), 0) << "every row in the new palette's colours at " << scale << "x";

        set_walking_palette(7);   // set again, unchanged
        before = pictures_presented;
        present_frame();
        EXPECT_EQ(pictures_presented - before, 0) << "the same palette set again sends nothing";
    }
    set_walking_palette(0);
    screen = saved_screen;
    back_buffer = saved_back_buffer;
    picture_scale = 1;
    picture_x = picture_y = 0;
}

// The marks: every block a rectangle touches, clipped to the picture, and the runs of a band.
TEST(DamageMask, ARectangleMarksTheBlocksItTouchesAndRunsReadThemBack)
{
    DamageMask mask;
    clear_damage(&mask);
    mark_damage(&mask, 7, 8, 2, 1);          // columns 0 and 1 of band 1
    mark_damage(&mask, 500, 15, 30, 2);      // columns 62..66 (across the first word's end), bands 1 and 2
    mark_damage(&mask, -20, 470, 1000, 50);  // clipped: every column of band 58 and 59
    mark_damage(&mask, 640, 0, 5, 5);        // wholly outside
    EXPECT_EQ(damaged_blocks(&mask), 2 + 5 + 5 + 2 * DAMAGE_COLUMNS);
    BlockRun runs[DAMAGE_COLUMNS];
    ASSERT_EQ(damaged_runs(&mask, 1, runs), 2);
    EXPECT_EQ(runs[0].from, 0);
    EXPECT_EQ(runs[0].to, 2);
    EXPECT_EQ(runs[1].from, 62);
    EXPECT_EQ(runs[1].to, 67);
    ASSERT_EQ(damaged_runs(&mask, 59, runs), 1);
    EXPECT_EQ(runs[0].from, 0);
    EXPECT_EQ(runs[0].to, DAMAGE_COLUMNS);
    EXPECT_EQ(damaged_runs(&mask, 0, runs), 0);
}
