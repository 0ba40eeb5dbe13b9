// The menu widget on the pad: the stick moves the selection, one button takes, another answers the last item.
#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "shell/pad_fixture.h"
#include "ui/menu.h"
#include "ui/screen_fixture.h"

class MenuPadTest : public MenuScreenTest {
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        begin_pad_test();
    }
    void TearDown() override
    {
        end_pad_test();
        MenuScreenTest::TearDown();
    }
};

TEST_F(MenuPadTest, StickMovesTakeChoosesBackAnswersTheLastItem)
{
    // pad[f]: the stick's y and the take and back buttons as left by frame f, read before frame f + 1.
    struct PadState { int y, take, back; };
    struct Case { const char *what; std::vector<PadState> pad; int result; };
    const Case cases[] = {
        {"take at once", {{0, 1, 0}}, 0},
        {"a push held on moves one row", {{128, 0, 0}, {128, 0, 0}, {0, 1, 0}}, 1},
        {"two pushes move two rows", {{128, 0, 0}, {0, 0, 0}, {128, 0, 0}, {0, 1, 0}}, 2},
        {"down stops at the last item", {{128, 0, 0}, {0, 0, 0}, {128, 0, 0}, {0, 0, 0}, {128, 0, 0}, {0, 1, 0}}, 2},
        {"up and down", {{128, 0, 0}, {-128, 0, 0}, {-128, 0, 0}, {0, 0, 0}, {-128, 0, 0}, {0, 1, 0}}, 0},
        {"a push within the dead zone does nothing", {{32, 0, 0}, {0, 1, 0}}, 0},
        {"back from the first item", {{0, 0, 1}}, 2},
    };
    for (const Case &c : cases) {
        frames_drawn = 0;
        set_stick(0, 0);
        set_button(0, 0);
        set_button(1, 0);
        poll_pad_menu();
        frame_script = [&c](int frame) {
            if (frame < (int)c.pad.size()) {
                set_stick(0, c.pad[frame].y);
                set_button(0, c.pad[frame].take);
                set_button(1, c.pad[frame].back);
            }
        };
        EXPECT_EQ(run_menu(scripted_backdrop, font, "Pick one", 3, font, "Yes\0No\0Maybe not"), c.result) << c.what;
        EXPECT_EQ(frames_drawn, (int)c.pad.size()) << c.what;
    }
}

// The press that chose an item in one menu is still down when the next menu opens: it must be let go
// and pressed again before it takes there. A key still works alongside.
TEST_F(MenuPadTest, APressHeldIntoTheNextMenuDoesNotTakeThere)
{
    set_button(0, 1);
    EXPECT_EQ(poll_pad_menu(), KEY_ENTER);
    frame_script = [](int frame) {
        if (frame == 1)
            set_button(0, 0);
        if (frame == 2)
            set_button(0, 1);
    };
    EXPECT_EQ(run_menu(scripted_backdrop, font, "Pick one", 2, font, "Yes\0No"), 0);
    EXPECT_EQ(frames_drawn, 3);

    frames_drawn = 0;
    frame_script = [](int frame) {
        if (frame == 0)
            feed_key(KEY_DOWN);
        set_button(0, frame == 2);   // down from the last menu until frame 0, pressed again in frame 2
    };
    EXPECT_EQ(run_menu(scripted_backdrop, font, "Pick one", 3, font, "Yes\0No\0Maybe not"), 1);
    EXPECT_EQ(frames_drawn, 3);
}
