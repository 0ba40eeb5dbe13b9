// The menu: its selection rules, its packed item texts, and the widget driven by fed keys.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "shell/datafile.h"
#include "ui/menu.h"
#include "ui/screen_fixture.h"

TEST(Menu, SelectionMovesOneRowAndNeverWraps)
{
    struct Case { int selection, scancode, count, expected; };
    const Case cases[] = {
        {0, KEY_UP, 6, 0},          // stays on the first item
        {5, KEY_DOWN, 6, 5},        // stays on the last item
        {2, KEY_UP, 6, 1},
        {2, KEY_DOWN, 6, 3},
        {0, KEY_DOWN, 1, 0},        // a one-item menu never moves
        {3, KEY_ENTER_PAD, 8, 3},   // keys without a rule change nothing
        {3, KEY_SPACE, 8, 3},
        {3, KEY_HOME, 8, 3},
        {3, KEY_END, 8, 3},
        {3, KEY_F12, 8, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(move_selection(c.selection, c.scancode, c.count), c.expected)
            << "from " << c.selection << " key " << c.scancode;
}

TEST(Menu, PackedTextsSplitAtEachNul)
{
    static const char packed[] = "Resume Game\0Get Blowed Up\0\0Quit";
    const char **texts = unpack_texts(packed, 4);
    EXPECT_STREQ(texts[0], "Resume Game");
    EXPECT_STREQ(texts[1], "Get Blowed Up");
    EXPECT_STREQ(texts[2], "");
    EXPECT_STREQ(texts[3], "Quit");
    EXPECT_EQ(texts[0], packed);   // the texts are the caller's, not copies
    free(texts);
}

// The widget itself, driven by fed keys over a scripted backdrop; both fonts are the library's 8-pixel one,
// so on a 640 x 480 screen the title lies at y = 48 and item i at y = 480 / 6 + 8 + 13 i = 88 + 13 i.
class MenuWidget : public MenuScreenTest {
protected:
    // The marker's left half and right half differ, so a mirrored marker can be told from a plain one.
    static constexpr int MARKER_LEFT = 40, MARKER_RIGHT = 41;
    static constexpr const char *ITEMS = "Yes\0No\0Maybe not";   // 24, 16 and 72 pixels wide
    static constexpr int LENGTHS[3] = {24, 16, 72};

    void SetUp() override
    {
        MenuScreenTest::SetUp();
        rectfill(marker, 0, 0, 15, 15, MARKER_LEFT);
        rectfill(marker, 16, 0, 31, 15, MARKER_RIGHT);
    }

    int run() { return run_menu(scripted_backdrop, font, "Pick one", 3, font, ITEMS); }

    // The frame on screen: the title, every item, and the two markers beside the selected item only.
    static void expect_frame(int selection)
    {
        SCOPED_TRACE(testing::Message() << "selection " << selection);
        const int white = makecol(255, 255, 255);
        EXPECT_TRUE(shows_text(screen, font, "Pick one", 320 - 32, 48, white));
        const char *texts[3] = {"Yes", "No", "Maybe not"};
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(shows_text(screen, font, texts[i], 320 - LENGTHS[i] / 2, 88 + 13 * i, white)) << texts[i];
        const int y = 88 + 13 * selection - 8;
        const int left = 320 - LENGTHS[selection] / 2 - 64, right = 320 + LENGTHS[selection] / 2 + 32;
        EXPECT_EQ(getpixel(screen, left, y), MARKER_LEFT);
        EXPECT_EQ(getpixel(screen, left + 31, y + 15), MARKER_RIGHT);
        EXPECT_EQ(getpixel(screen, right, y + 15), MARKER_RIGHT) << "mirrored";
        EXPECT_EQ(getpixel(screen, right + 31, y), MARKER_LEFT) << "mirrored";
        int marker_pixels = 0;
        for (int py = 0; py < 480; py++)
            for (int px = 0; px < 640; px++) {
                const int c = getpixel(screen, px, py);
                marker_pixels += c == MARKER_LEFT || c == MARKER_RIGHT;
            }
        EXPECT_EQ(marker_pixels, 2 * 32 * 16) << "no marker elsewhere";
    }
};

TEST_F(MenuWidget, DrawsTitleItemsAndMarkersHuggingTheSelectedItem)
{
    ASSERT_NE(makecol(255, 255, 255), 0);
    // A backdrop finds back_buffer cleared and the previous frame on screen. A key fed in frame f changes
    // frame f + 1, found by the backdrop of frame f + 2: the checks and keys go on every other frame.
    frame_script = [](int frame) {
        int lit = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                lit += getpixel(back_buffer, x, y) != 0;
        EXPECT_EQ(lit, 0) << "back_buffer not cleared before frame " << frame;
        if (frame % 2 == 0)
            return;
        expect_frame(frame / 2);
        feed_key(frame < 5 ? KEY_DOWN : KEY_ENTER);
    };
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(frames_drawn, 6);
}

TEST_F(MenuWidget, EnterChoosesEscapeAnswersTheLastItemAndTypedAheadKeysAreDropped)
{
    // keys[f]: the keys that arrive while frame f is drawn; all of a frame's keys but the first are dropped.
    struct Case { const char *what; std::vector<std::vector<int>> keys; int result; };
    const Case cases[] = {
        {"Enter at once", {{KEY_ENTER}}, 0},
        {"two rows down", {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}}, 2},
        {"Down stops at the last item", {{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}}, 2},
        {"Up stops at the first item", {{KEY_DOWN}, {KEY_UP}, {KEY_UP}, {KEY_ENTER}}, 0},
        {"Escape from the first item", {{KEY_ESC}}, 2},
        {"Escape from the second item", {{KEY_DOWN}, {KEY_ESC}}, 2},
        {"other keys do nothing", {{KEY_DOWN}, {KEY_ENTER_PAD}, {KEY_SPACE}, {KEY_HOME}, {KEY_END}, {KEY_ENTER}}, 1},
        {"two Downs at once move one row", {{KEY_DOWN, KEY_DOWN}, {KEY_ENTER}}, 1},
        {"a key typed ahead of Enter is dropped", {{KEY_DOWN, KEY_ENTER}, {KEY_ENTER}}, 1},
        {"Enter after Escape is not read", {{KEY_ESC, KEY_ENTER}}, 2},
    };
    for (const Case &c : cases) {
        frames_drawn = 0;
        fed_head = fed_tail = 0;
        frame_script = [&c](int frame) {
            if (frame < (int)c.keys.size())
                for (int k : c.keys[frame])
                    feed_key(k);
        };
        EXPECT_EQ(run(), c.result) << c.what;
        EXPECT_EQ(frames_drawn, (int)c.keys.size()) << c.what;
    }

    // Keys waiting when the menu opens are dropped, and every opening starts on the first item.
    frames_drawn = 0;
    feed_key(KEY_DOWN);
    feed_key(KEY_ESC);
    frame_script = [](int) { feed_key(KEY_ENTER); };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(frames_drawn, 1);
}
