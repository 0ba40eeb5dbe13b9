// The title backdrop (clock, stars, centred picture, two text lines) and the intro's zoom, hold and wipe.
#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "fx/stars.h"
#include "game/play_fixture.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "ui/screen_fixture.h"
#include "ui/title.h"

class Title : public ScreenTest {
protected:
    DATAFILE data[DATA_ENTRY_COUNT + 1] = {};
    DATAFILE *saved_data = nullptr;
    TransitionStar *saved_stars = nullptr;
    std::vector<TransitionStar> stars = std::vector<TransitionStar>(TRANSITION_STAR_COUNT);   // all still, colour 0
    BITMAP *title_picture = nullptr, *intro_picture = nullptr;
    PALETTE intro_palette, saved_palette;

    static constexpr int TITLE_COLOUR = 77, INTRO_COLOUR = 5, INTRO_TOP_COLOUR = 6;

    void SetUp() override
    {
        ScreenTest::SetUp();
        // Odd sizes: 640 / 2 - 101 / 2 = 270 and 480 / 2 - 51 / 2 = 215. Its middle pixel is see-through.
        title_picture = create_bitmap(101, 51);
        clear_to_color(title_picture, TITLE_COLOUR);
        putpixel(title_picture, 50, 25, 0);
        // The intro picture's top row differs from the rest, so the wipe's slide can be followed.
        intro_picture = create_bitmap(640, 480);
        clear_to_color(intro_picture, INTRO_COLOUR);
        hline(intro_picture, 0, 0, 639, INTRO_TOP_COLOUR);
        for (int c = 0; c < PAL_SIZE; c++)
            intro_palette[c] = RGB{(unsigned char)(c % 64), 0, (unsigned char)(63 - c % 64), 0};
        data[DATA_TITLE].dat = title_picture;
        data[DATA_INTRO].dat = intro_picture;
        data[DATA_INTRO_PALETTE].dat = intro_palette;
        data[DATA_ENTRY_COUNT].type = DAT_END;
        saved_data = GameData;
        GameData = data;
        saved_stars = transition_stars;
        transition_stars = stars.data();
        get_palette(saved_palette);
    }
    void TearDown() override
    {
        set_palette(saved_palette);
        transition_stars = saved_stars;
        GameData = saved_data;
        release_title_sprite();
        destroy_bitmap(title_picture);
        destroy_bitmap(intro_picture);
        tick_count = last_tick = 0;
        frame_delta = 1;
        ScreenTest::TearDown();
    }
};

TEST_F(Title, BackdropMovesTheStarsByTheMeasuredFrameThenDrawsPictureAndTexts)
{
    stars[0] = TransitionStar{322, 242, 2, 9, 0};   // ends on the picture's see-through pixel (320, 240)
    stars[1] = TransitionStar{300, 230, 0, 9, 0};   // under the picture
    frame_delta = 0;
    last_tick = 990;
    tick_count = 1000;
    draw_title_backdrop();

    EXPECT_FLOAT_EQ(frame_delta, 1.0f) << "the clock is advanced first";
    EXPECT_EQ(getpixel(back_buffer, 320, 240), 9) << "the star moved by the new frame_delta, seen through the mask";
    EXPECT_EQ(getpixel(back_buffer, 300, 230), TITLE_COLOUR) << "the picture covers the stars";
    // The picture's corners, and nothing of it one pixel further out.
    EXPECT_EQ(getpixel(back_buffer, 270, 215), TITLE_COLOUR);
    EXPECT_EQ(getpixel(back_buffer, 370, 265), TITLE_COLOUR);
    EXPECT_NE(getpixel(back_buffer, 269, 215), TITLE_COLOUR);
    EXPECT_NE(getpixel(back_buffer, 270, 214), TITLE_COLOUR);
    EXPECT_NE(getpixel(back_buffer, 371, 265), TITLE_COLOUR);
    EXPECT_NE(getpixel(back_buffer, 370, 266), TITLE_COLOUR);

    EXPECT_TRUE(shows_text(back_buffer, font, "BETA VERSION", 3, 470, 15));
    EXPECT_TRUE(shows_text(back_buffer, font, MAKER_LINE, 640 - text_length(font, MAKER_LINE), 470, 15))
        << "the maker's line ends at the right edge";
    EXPECT_EQ(getpixel(screen, 320, 240), 0) << "the backdrop does not show its frame";
}

// The intro under simulated time: every keypressed() poll is one pass of a loop and lets 10 ms pass, so
// frame_delta is 1. A key arrives once the clock reaches key_at.
static int key_at = -1, key_waiting = 0, keys_read = 0;

static int intro_keypressed()
{
    tick_count = tick_count + 10;
    if (key_at >= 0 && tick_count >= key_at) {
        key_waiting = -1;
        key_at = -1;
    }
    return key_waiting;
}

static int intro_readkey()
{
    keys_read++;
    key_waiting = 0;
    return KEY_X << 8 | 'x';
}

class Intro : public Title {
protected:
    void SetUp() override
    {
        Title::SetUp();
        install_keyboard_hooks(intro_keypressed, intro_readkey);
        key_at = -1;
        key_waiting = keys_read = 0;
        tick_count = last_tick = 0;
        clear_to_color(screen, 99);   // the intro clears it first
    }
    void TearDown() override
    {
        key_at = -1;
        key_waiting = 0;
        Title::TearDown();
    }
    static int rows_of(int colour, int x)
    {
        int rows = 0;
        for (int y = 0; y < 480; y++)
            rows += getpixel(screen, x, y) == colour;
        return rows;
    }
};

TEST_F(Intro, RunsZoomHoldAndWipeInAboutFourPointSevenSecondsAndSkipsAKeyTypedBefore)
{
    key_waiting = -1;   // typed before the intro: dropped by its clear_keybuf
    play_intro();
    EXPECT_EQ(keys_read, 1);
    // 1.8 s of zoom, 0.5 s of hold and 2.4 s of wipe (and the two polls of the clear_keybuf).
    EXPECT_NEAR(tick_count, 4720, 30);
    PALETTE now;
    get_palette(now);
    EXPECT_EQ(now[40].r, intro_palette[40].r);
    EXPECT_EQ(now[40].b, intro_palette[40].b);
    // The last wipe step leaves the picture's top row at the bottom edge; everything above is colour 0.
    EXPECT_EQ(rows_of(0, 320), 478);
    EXPECT_EQ(getpixel(screen, 320, 478), INTRO_TOP_COLOUR);
}

TEST_F(Intro, AKeyEndsItAtOnceInEachPhaseAndStaysInTheBuffer)
{
    struct Case { int key_at; const char *phase; };
    const Case cases[] = {{900, "zoom"}, {2000, "hold"}, {3500, "wipe"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        key_at = c.key_at;
        key_waiting = keys_read = 0;
        tick_count = last_tick = 0;
        play_intro();
        EXPECT_LE(tick_count, c.key_at + 10) << "returns at the first poll that finds the key";
        EXPECT_EQ(keys_read, 0) << "the key is left for the caller";
        EXPECT_EQ(key_waiting, -1);
        key_waiting = 0;
    }
}

TEST_F(Intro, ZoomGrowsFromTheCentreAndNeverFillsTheScreenThenTheWipeSlidesThePictureDown)
{
    // Half-way through the zoom: a centred picture about half the screen's size.
    key_at = 900;
    play_intro();
    EXPECT_EQ(getpixel(screen, 320, 240), INTRO_COLOUR);
    EXPECT_EQ(getpixel(screen, 320 - 140, 240 - 100), INTRO_COLOUR);
    EXPECT_EQ(getpixel(screen, 320 + 140, 240 + 100), INTRO_COLOUR);
    EXPECT_EQ(getpixel(screen, 320 - 180, 240), 0);
    EXPECT_EQ(getpixel(screen, 320, 240 + 130), 0);

    // In the hold: the last zoomed picture is a little smaller than the screen, short of its far edges.
    key_waiting = 0;
    key_at = 2000;
    tick_count = last_tick = 0;
    play_intro();
    EXPECT_EQ(getpixel(screen, 639, 240), 0);
    EXPECT_EQ(getpixel(screen, 320, 479), 0);
    const int corner = getpixel(screen, 3, 3);
    EXPECT_TRUE(corner == INTRO_TOP_COLOUR || corner == INTRO_COLOUR) << corner;
    EXPECT_EQ(getpixel(screen, 320, 240), INTRO_COLOUR);

    // Half-way through the wipe (about 1.2 s, 2 pixels per 10 ms): colour 0 above, the picture below,
    // its top row just under the band.
    key_waiting = 0;
    key_at = 2310 + 1200;
    tick_count = last_tick = 0;
    play_intro();
    const int band = rows_of(0, 320);
    EXPECT_NEAR(band, 240, 6);
    EXPECT_EQ(getpixel(screen, 320, band - 1), 0);
    EXPECT_EQ(getpixel(screen, 320, band), INTRO_TOP_COLOUR);
    EXPECT_EQ(rows_of(INTRO_COLOUR, 320), 480 - band - 1);
}

// The backdrop draws its picture as a prepared piece sprite: the same pixels as draw_sprite, for
// the shipped title picture, the small one above and a mostly see-through noise picture, each drawn
// after another so the prepared form must follow the picture.
TEST_F(Title, BackdropPictureIsPixelForPixelTheSpriteOfThePlainCall)
{
    BITMAP *noise = create_bitmap(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            putpixel(noise, x, y, (x * 31 + y * 17) % 9 == 0 ? 1 + (x + y) % 255 : 0);
    DATAFILE *shipped = built_game_data();
    ASSERT_NE(shipped, nullptr);
    BITMAP *pictures[] = {(BITMAP *)shipped[DATA_TITLE].dat, title_picture, noise,
                          (BITMAP *)shipped[DATA_TITLE].dat};

    BITMAP *expected = create_bitmap(640, 480);
    for (BITMAP *picture : pictures) {
        for (BITMAP *target : {back_buffer, expected})
            for (int y = 0; y < 480; y++)
                for (int x = 0; x < 640; x++)
                    putpixel(target, x, y, (x * 7 + y * 13) % 256);
        data[DATA_TITLE].dat = picture;
        last_tick = 0;
        tick_count = 0;
        draw_title_backdrop();

        circlefill(expected, 0, 0, 0, 0);   // the still stars, all in the corner
        draw_sprite(expected, picture, 320 - picture->w / 2, 240 - picture->h / 2);
        textout_ex(expected, font, VERSION_TEXT, 3, 470, 15, -1);
        textout_right_ex(expected, font, MAKER_LINE, 640, 470, 15, -1);
        int differing = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                differing += getpixel(back_buffer, x, y) != getpixel(expected, x, y);
        EXPECT_EQ(differing, 0) << picture->w << " x " << picture->h;
    }
    destroy_bitmap(expected);
    release_title_sprite();
    destroy_bitmap(noise);
}
