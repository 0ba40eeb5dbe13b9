// The pad: its mapping in the settings, what a reading holds in flight, and the keys it stands for in menus.
#include "shell/pad_fixture.h"

#include <vector>

static void expect_mapping(const PadMapping &expected, const char *what)
{
    const int got[] = {pad_mapping.stick, pad_mapping.horizontal_axis, pad_mapping.vertical_axis,
                       pad_mapping.dead_zone, pad_mapping.medium_band, pad_mapping.maximum_band,
                       pad_mapping.burn_button, pad_mapping.pause_button, pad_mapping.start_button,
                       pad_mapping.take_button, pad_mapping.back_button};
    const int want[] = {expected.stick, expected.horizontal_axis, expected.vertical_axis,
                        expected.dead_zone, expected.medium_band, expected.maximum_band,
                        expected.burn_button, expected.pause_button, expected.start_button,
                        expected.take_button, expected.back_button};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(got[i], want[i]) << what << ": value " << i;
}

static const PadMapping DEFAULTS = {0, 0, 1, 32, 72, 112, 0, 7, 9, 0, 1};

TEST_F(PadTest, MappingIsReadAndAbsurdValuesFallBackToTheDefaults)
{
    struct Case { const char *what, *settings; PadMapping expected; };
    const Case cases[] = {
        {"no settings", "", DEFAULTS},
        {"every value its own", "[joystick]\nstick = 4\nhorizontal_axis = 2\nvertical_axis = 0\ndead_zone = 0\n"
         "medium_band = 50\nmaximum_band = 127\nburn_button = 31\npause_button = -1\nstart_button = 11\n"
         "take_button = 2\nback_button = 3\n",
         {4, 2, 0, 0, 50, 127, 31, -1, 11, 2, 3}},
        {"values past the library's limits", "[joystick]\nstick = 5\nhorizontal_axis = -1\nvertical_axis = 3\n"
         "burn_button = 32\npause_button = -2\nstart_button = 99999\ntake_button = -7\nback_button = 40\n",
         DEFAULTS},
        {"one axis for both directions", "[joystick]\nhorizontal_axis = 2\nvertical_axis = 2\nburn_button = 5\n",
         {0, 0, 1, 32, 72, 112, 5, 7, 9, 0, 1}},
        {"a band beyond the stick's travel", "[joystick]\ndead_zone = 10\nmedium_band = 20\nmaximum_band = 128\n",
         {0, 0, 1, 10, 20, 112, 0, 7, 9, 0, 1}},
        {"a band beyond the stick's travel, out of order then", "[joystick]\ndead_zone = 10\nmedium_band = 120\n"
         "maximum_band = 128\n", DEFAULTS},
        {"bands out of order", "[joystick]\ndead_zone = 80\nmedium_band = 40\nmaximum_band = 100\nstick = 1\n",
         {1, 0, 1, 32, 72, 112, 0, 7, 9, 0, 1}},
        {"two bands equal", "[joystick]\ndead_zone = 40\nmedium_band = 40\nmaximum_band = 100\n", DEFAULTS},
        {"a negative dead zone", "[joystick]\ndead_zone = -20\nmedium_band = 40\nmaximum_band = 100\n",
         {0, 0, 1, 32, 40, 100, 0, 7, 9, 0, 1}},
    };
    for (const Case &c : cases) {
        use_settings_text(c.settings, (long)strlen(c.settings));
        read_pad_mapping();
        expect_mapping(c.expected, c.what);
    }
}

// The mapping in use goes back to the file with the quit's settings: a value that fell back is stored
// as its default.
TEST_F(PadTest, QuitWritesTheMappingInUse)
{
    const char *settings = "[joystick]\ndead_zone = 900\nburn_button = 4\n";
    use_settings_text(settings, (long)strlen(settings));
    read_pad_mapping();
    write_quit_settings();
    const char *names[] = {"stick", "horizontal_axis", "vertical_axis", "dead_zone", "medium_band",
                           "maximum_band", "burn_button", "pause_button", "start_button", "take_button",
                           "back_button"};
    const int stored[] = {0, 0, 1, 32, 72, 112, 4, 7, 9, 0, 1};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(get_config_int("joystick", names[i], -99), stored[i]) << names[i];
}

// Held flags of one reading, in the order max, medium, minimum, left, right, total.
static std::vector<int> held_flags()
{
    return {pad_held.max_accel, pad_held.med_accel, pad_held.min_accel,
            pad_held.left_accel, pad_held.right_accel, pad_held.max_lr_accel};
}

TEST_F(PadTest, StickAndButtonsUnderAnotherMapping)
{
    // Vertical on axis 0 of the second stick, horizontal on its axis 1; narrow bands; the burn on button 3.
    const char *settings = "[joystick]\nstick = 1\nhorizontal_axis = 1\nvertical_axis = 0\n"
                           "dead_zone = 10\nmedium_band = 20\nmaximum_band = 30\nburn_button = 3\n";
    use_settings_text(settings, (long)strlen(settings));
    read_pad_mapping();
    joy[0].num_sticks = 2;
    joy[0].stick[1].num_axis = 2;

    struct Case { int up_down, left_right, button; std::vector<int> held; };
    const Case cases[] = {
        {-10, 10, -1, {0, 0, 0, 0, 0, 0}},     // both on the dead zone's edge
        {-11, -11, -1, {0, 0, -1, -1, 0, 0}},
        {-21, 11, -1, {0, -1, 0, 0, -1, 0}},
        {-31, 0, 3, {-1, 0, 0, 0, 0, -1}},
        {0, 0, 0, {0, 0, 0, 0, 0, 0}},         // the default burn button no longer burns
    };
    for (const Case &c : cases) {
        joy[0].stick[1].axis[0].pos = c.up_down;
        joy[0].stick[1].axis[1].pos = c.left_right;
        set_stick(-128, -128);   // the first stick does nothing now
        if (c.button >= 0)
            set_button(c.button, 1);
        poll_pad();
        EXPECT_EQ(held_flags(), c.held) << "stick at " << c.up_down << ", " << c.left_right;
        if (c.button >= 0)
            set_button(c.button, 0);
    }
}

TEST_F(PadTest, NoPadHoldsNothing)
{
    set_stick(-128, -128);
    set_button(0, 1);
    set_button(7, 1);
    poll_pad();
    ASSERT_EQ(pad_held.max_accel, -1);
    ASSERT_EQ(pad_pause_held, -1);

    // Unplugged, what the library last left in joy[] is no longer read.
    num_joysticks = 0;
    poll_pad();
    EXPECT_EQ(held_flags(), std::vector<int>(6, 0));
    EXPECT_EQ(pad_pause_held, 0);
    EXPECT_EQ(poll_pad_menu(), 0);

    // Neither is a stick or an axis the pad does not have.
    num_joysticks = 1;
    joy[0].stick[0].num_axis = 0;
    set_button(0, 0);
    set_button(7, 0);
    poll_pad();
    EXPECT_EQ(held_flags(), std::vector<int>(6, 0));
}

TEST_F(PadTest, PauseAndStartButtonsBothPause)
{
    for (int button : {7, 9}) {
        set_button(button, 1);
        poll_pad();
        EXPECT_EQ(pad_pause_held, -1) << "button " << button;
        set_button(button, 0);
        poll_pad();
        EXPECT_EQ(pad_pause_held, 0) << "button " << button;
    }
    set_button(1, 1);
    poll_pad();
    EXPECT_EQ(pad_pause_held, 0) << "the back button";
}

// The button that takes "Resume Game" is the burn button too, and the pause button may still be down
// when the game goes on: neither acts in flight until it has been let go and pressed again.
TEST_F(PadTest, ButtonsDownInAMenuWaitForAFreshPressInFlight)
{
    set_button(0, 1);
    set_button(7, 1);
    EXPECT_EQ(poll_pad_menu(), KEY_ENTER);
    poll_pad();
    EXPECT_EQ(pad_held.max_lr_accel, 0);
    EXPECT_EQ(pad_pause_held, 0);

    set_button(7, 0);   // the burn button stays down, the pause button comes up and goes down again
    poll_pad();
    set_button(7, 1);
    poll_pad();
    EXPECT_EQ(pad_held.max_lr_accel, 0);
    EXPECT_EQ(pad_pause_held, -1);

    set_button(0, 0);
    poll_pad();
    set_button(0, 1);
    poll_pad();
    EXPECT_EQ(pad_held.max_lr_accel, -1);

    // The stick is not held back: a push kept up through the menu thrusts at once.
    set_stick(0, -128);
    poll_pad_menu();
    poll_pad();
    EXPECT_EQ(pad_held.max_accel, -1);
}

TEST_F(PadTest, MenuKeysComeOncePerPushOrPress)
{
    // Each step: the pad as the reading finds it, and the key that reading stands for.
    struct Step { int y, take, back; int key; };
    const Step steps[] = {
        {128, 0, 0, KEY_DOWN},
        {128, 0, 0, 0},        // held on: no second row
        {33, 0, 0, 0},         // still past the dead zone
        {32, 0, 0, 0},         // back within it
        {40, 0, 0, KEY_DOWN},
        {-40, 0, 0, KEY_UP},   // straight through to the other side
        {0, 1, 0, KEY_ENTER},
        {0, 1, 0, 0},
        {0, 0, 1, KEY_ESC},
        {0, 1, 1, KEY_ENTER},  // take went down again with back still held
        {0, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        set_stick(0, steps[i].y);
        set_button(0, steps[i].take);
        set_button(1, steps[i].back);
        EXPECT_EQ(poll_pad_menu(), steps[i].key) << "step " << i;
        EXPECT_EQ(held_flags(), std::vector<int>(6, 0)) << "nothing flies in a menu, step " << i;
    }

    // A push and a press already down in flight do not act in the menu that opens.
    set_stick(0, -128);
    set_button(0, 1);
    poll_pad();
    EXPECT_EQ(poll_pad_menu(), 0);
}
