// The menu's selection rules and its packed item texts.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/menu.h"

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
