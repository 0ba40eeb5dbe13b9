// The options screen: the per-row key rules, and the screen itself driven by fed keys.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "shell/clock.h"
#include "shell/datafile.h"
#include "fx/music.h"
#include "shell/settings.h"
#include "game/assists.h"
#include "ui/assist.h"
#include "ui/options.h"
#include "ui/screen_fixture.h"

class Options : public MenuScreenTest {
protected:
    KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
    KeyBindings *saved_bindings = nullptr;

    void SetUp() override
    {
        // Both fonts are the library's 8-pixel font: the rows then lie at y = 33 + 48 x row.
        MenuScreenTest::SetUp();
        saved_bindings = key_bindings;
        key_bindings = &bindings;
        sound_on = music_on = -1;
        sound_vol = music_vol = 100;
        frame_delta = 2;
    }

    void TearDown() override
    {
        key_bindings = saved_bindings;
        sound_on = music_on = -1;
        sound_vol = music_vol = 100;
        frame_delta = 1;
        MenuScreenTest::TearDown();
    }
};

static int row_y(int row) { return 33 + 48 * row; }

TEST_F(Options, EachRowAnswersItsKeys)
{
    struct Case {
        int row, scancode;
        int sound_on_before, music_on_before;
        float sound_vol_before, music_vol_before;
        int result, sound_on_after, music_on_after;
        float sound_vol_after, music_vol_after;
    };
    // frame_delta is 2: a volume key moves a volume by 2 x 2.
    const Case cases[] = {
        // The switches: Enter, Right and Left all toggle; -1 and 0 swap, any other "on" value becomes -1.
        {0, KEY_ENTER, -1, -1, 100, 100, -1, 0, -1, 100, 100},
        {0, KEY_RIGHT, 0, -1, 100, 100, -1, -1, -1, 100, 100},
        {0, KEY_LEFT, 1, 0, 100, 100, -1, -1, 0, 100, 100},
        {2, KEY_ENTER, -1, -1, 100, 100, -1, -1, 0, 100, 100},
        {2, KEY_RIGHT, -1, 7, 100, 100, -1, -1, -1, 100, 100},
        {2, KEY_LEFT, 0, 0, 100, 100, -1, 0, -1, 100, 100},
        // The volumes: Enter and Right raise, Left lowers, each within 0 .. 255.
        {1, KEY_ENTER, -1, -1, 100, 100, -1, -1, -1, 104, 100},
        {1, KEY_RIGHT, -1, -1, 100, 100, -1, -1, -1, 104, 100},
        {1, KEY_LEFT, -1, -1, 100, 100, -1, -1, -1, 96, 100},
        {1, KEY_RIGHT, -1, -1, 253, 100, -1, -1, -1, 255, 100},
        {1, KEY_LEFT, -1, -1, 2.5f, 100, -1, -1, -1, 0, 100},
        {1, KEY_LEFT, 0, 0, 100, 100, -1, 0, 0, 96, 100},   // a switched-off channel's volume still moves
        {3, KEY_ENTER, -1, -1, 100, 100, -1, -1, -1, 100, 104},
        {3, KEY_RIGHT, -1, -1, 100, 254, -1, -1, -1, 100, 255},
        {3, KEY_LEFT, -1, -1, 100, 100, -1, -1, -1, 100, 96},
        {3, KEY_LEFT, -1, -1, 100, 3, -1, -1, -1, 100, 0},
        // Left and Right do nothing on "Customize keys", "Assist", "Online" and "Return to menu"; Enter on the
        // last returns.
        {4, KEY_LEFT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {4, KEY_RIGHT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {5, KEY_LEFT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {5, KEY_RIGHT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {6, KEY_LEFT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {6, KEY_RIGHT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {7, KEY_LEFT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {7, KEY_RIGHT, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {7, KEY_ENTER, -1, -1, 100, 100, 1, -1, -1, 100, 100},
        // Escape returns from any row; keys without a rule do nothing.
        {0, KEY_ESC, -1, -1, 100, 100, 1, -1, -1, 100, 100},
        {3, KEY_ESC, -1, -1, 100, 100, 1, -1, -1, 100, 100},
        {4, KEY_ESC, -1, -1, 100, 100, 1, -1, -1, 100, 100},
        {0, KEY_SPACE, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {1, KEY_ENTER_PAD, -1, -1, 100, 100, -1, -1, -1, 100, 100},
        {2, KEY_UP, -1, -1, 100, 100, -1, -1, -1, 100, 100},
    };
    for (const Case &c : cases) {
        sound_on = c.sound_on_before;
        music_on = c.music_on_before;
        sound_vol = c.sound_vol_before;
        music_vol = c.music_vol_before;
        SCOPED_TRACE(testing::Message() << "row " << c.row << " key " << c.scancode);
        EXPECT_EQ(handle_option_key(c.row, c.scancode, scripted_backdrop), c.result);
        EXPECT_EQ(sound_on, c.sound_on_after);
        EXPECT_EQ(music_on, c.music_on_after);
        EXPECT_FLOAT_EQ(sound_vol, c.sound_vol_after);
        EXPECT_FLOAT_EQ(music_vol, c.music_vol_after);
    }
    EXPECT_EQ(frames_drawn, 0);   // none of these opened another screen
}

TEST_F(Options, EnterOnCustomizeKeysOpensItOverTheSameBackdrop)
{
    frame_script = [step = 0](int) mutable {
        const int answers[] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_Y};
        if (step < 7)
            feed_key(answers[step++]);
    };
    EXPECT_EQ(handle_option_key(4, KEY_ENTER, scripted_backdrop), -1);   // back to the options afterwards
    EXPECT_EQ(frames_drawn, 7);
    EXPECT_EQ(key_bindings, &bindings);
    EXPECT_EQ(bindings.max_accel, KEY_1);
    EXPECT_EQ(bindings.max_lr_accel, KEY_6);
}

TEST_F(Options, TheScreenShowsTheRowsValuesAndMarker)
{
    sound_on = 1;   // as read from a settings file: "On"
    sound_vol = 0;
    music_vol = 255;
    // A backdrop finds the previous frame on screen. A key fed in frame f is read after it, so frame f + 2
    // is the first to find the key's effect: the checks and keys go on every other frame.
    struct Step { int key; int marker_row; const char *sound, *sound_volume, *music, *music_volume; };
    const Step steps[] = {
        {KEY_UP,    0, "On",  "0%", "On",  "100%"},   // Up on the first row stays there
        {KEY_ENTER, 0, "On",  "0%", "On",  "100%"},   // 1 becomes -1, still "On"
        {KEY_LEFT,  0, "On",  "0%", "On",  "100%"},   // -1 becomes 0
        {KEY_DOWN,  0, "Off", "0%", "On",  "100%"},
        {KEY_LEFT,  1, "Off", "0%", "On",  "100%"},   // stays at 0%
        {KEY_RIGHT, 1, "Off", "0%", "On",  "100%"},   // 0 + 2 x 2 = 4, shown as 2%
        {KEY_DOWN,  1, "Off", "2%", "On",  "100%"},
        {KEY_RIGHT, 2, "Off", "2%", "On",  "100%"},
        {KEY_DOWN,  2, "Off", "2%", "Off", "100%"},
        {KEY_RIGHT, 3, "Off", "2%", "Off", "100%"},   // stays at 100%
        {KEY_LEFT,  3, "Off", "2%", "Off", "100%"},   // 251, shown as 98%
        {KEY_DOWN,  3, "Off", "2%", "Off", "98%"},
        {KEY_DOWN,  4, "Off", "2%", "Off", "98%"},
        {KEY_DOWN,  5, "Off", "2%", "Off", "98%"},
        {KEY_DOWN,  6, "Off", "2%", "Off", "98%"},
        {KEY_DOWN,  7, "Off", "2%", "Off", "98%"},    // Down on the last row stays there
        {KEY_ENTER, 7, "Off", "2%", "Off", "98%"},
    };
    const char *labels[] = {"Sound", "Sound Volume", "Music", "Music Volume", "Customize keys", "Assist",
                            "Online", "Return to menu"};
    int checked = 0;
    frame_script = [&](int frame) {
        if (frame % 2 == 0 || checked >= (int)(sizeof steps / sizeof steps[0]))
            return;
        const Step &step = steps[checked++];
        SCOPED_TRACE(testing::Message() << "step " << checked - 1);
        EXPECT_TRUE(shows_text(screen, font, "Options", 320 - 28, 10, 15));
        for (int row = 0; row < OPTION_ROWS; row++)
            EXPECT_TRUE(shows_text(screen, font, labels[row], 64, row_y(row), 15)) << labels[row];
        const char *values[] = {step.sound, step.sound_volume, step.music, step.music_volume};
        for (int row = 0; row < 4; row++)
            EXPECT_TRUE(shows_text(screen, font, values[row], 320, row_y(row), 15)) << values[row];
        for (int row = 0; row < OPTION_ROWS; row++)
            EXPECT_EQ(getpixel(screen, 0, row_y(row) - 8) == MARKER_COLOUR, row == step.marker_row) << row;
        feed_key(step.key);
    };
    options_screen(scripted_backdrop);
    EXPECT_EQ(checked, 17);
    EXPECT_EQ(sound_on, 0);
    EXPECT_EQ(music_on, 0);
    EXPECT_FLOAT_EQ(sound_vol, 4);
    EXPECT_FLOAT_EQ(music_vol, 251);
}

TEST_F(Options, EscapeLeavesFromAnyRowAndEachOpeningStartsAtTheTop)
{
    frame_script = [](int frame) {
        if (frame == 1) {
            feed_key(KEY_DOWN);
            feed_key(KEY_DOWN);   // typed ahead: dropped
        } else if (frame == 3) {
            EXPECT_EQ(getpixel(screen, 0, row_y(1) - 8), MARKER_COLOUR);
            feed_key(KEY_DOWN);
        } else if (frame == 5 || frame == 7) {
            feed_key(KEY_DOWN);
        } else if (frame == 9) {
            EXPECT_EQ(getpixel(screen, 0, row_y(4) - 8), MARKER_COLOUR);
            feed_key(KEY_ESC);   // on "Customize keys": leaves without opening it
        }
    };
    options_screen(scripted_backdrop);
    EXPECT_EQ(frames_drawn, 10);

    frames_drawn = 0;
    frame_script = [](int frame) {
        if (frame == 1) {
            EXPECT_EQ(getpixel(screen, 0, row_y(0) - 8), MARKER_COLOUR);
            EXPECT_NE(getpixel(screen, 0, row_y(4) - 8), MARKER_COLOUR);
            feed_key(KEY_ESC);
        }
    };
    options_screen(scripted_backdrop);
    EXPECT_EQ(frames_drawn, 2);
}

// A switch reaches the effects and the synthesizer at the moment it is toggled, not at the next volume
// change; each switch silences its own part only.
TEST_F(Options, SwitchingSoundOrMusicReachesTheMixerAtOnce)
{
    sound_vol = 120;
    music_vol = 80;
    lift_music_dip();
    apply_volume(sound_vol, music_vol);
    const int sound_level = effect_volume, music_level = music_midi_volume();
    EXPECT_GT(sound_level, 0);
    EXPECT_GT(music_level, 0);
    struct Step { int row; bool sound, music; };
    const Step steps[] = {{0, false, true}, {2, false, false}, {0, true, false}, {2, true, true}};
    for (const Step &step : steps) {
        handle_option_key(step.row, KEY_ENTER, scripted_backdrop);
        EXPECT_EQ(effect_volume, step.sound ? sound_level : 0) << "after toggling row " << step.row;
        EXPECT_EQ(music_midi_volume(), step.music ? music_level : 0) << "after toggling row " << step.row;
    }
}

// The Assist screen: each row's keys within the speed's 50 .. 100 in steps of 10 and the two switches,
// every change stored in the settings at once.
TEST_F(Options, TheAssistRowsAnswerTheirKeysAndStoreThem)
{
    struct Case { int row, scancode; Assists before; int result; Assists after; };
    const Assists plain = {100, 0, 0};
    const Case cases[] = {
        {0, KEY_LEFT, plain, -1, {90, 0, 0}},
        {0, KEY_LEFT, {50, 0, 0}, -1, {50, 0, 0}},       // 50 % is the slowest
        {0, KEY_RIGHT, {60, 1, 0}, -1, {70, 1, 0}},
        {0, KEY_RIGHT, plain, -1, plain},                 // and 100 % the fastest
        {0, KEY_ENTER, {60, 0, 1}, -1, {50, 0, 1}},       // Enter steps down, and from 50 back to 100
        {0, KEY_ENTER, {50, 0, 1}, -1, {100, 0, 1}},
        {1, KEY_ENTER, plain, -1, {100, 1, 0}},
        {1, KEY_LEFT, {80, 1, 1}, -1, {80, 0, 1}},
        {2, KEY_RIGHT, plain, -1, {100, 0, 1}},
        {3, KEY_LEFT, {70, 1, 1}, -1, {70, 1, 1}},
        {3, KEY_ENTER, {70, 1, 1}, 1, {70, 1, 1}},
        {1, KEY_ESC, plain, 1, plain},
        {0, KEY_SPACE, {90, 0, 0}, -1, {90, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " key " << c.scancode);
        use_settings_text("", 0);
        chosen_assists = c.before;
        EXPECT_EQ(handle_assist_key(c.row, c.scancode), c.result);
        EXPECT_EQ(chosen_assists.speed, c.after.speed);
        EXPECT_EQ(chosen_assists.endless_fuel, c.after.endless_fuel);
        EXPECT_EQ(chosen_assists.cool_engine, c.after.cool_engine);
        const bool changed = c.before.speed != c.after.speed || c.before.endless_fuel != c.after.endless_fuel ||
                             c.before.cool_engine != c.after.cool_engine;
        if (changed) {
            read_assists();   // what the settings now hold
            EXPECT_EQ(chosen_assists.speed, c.after.speed);
            EXPECT_EQ(chosen_assists.endless_fuel, c.after.endless_fuel);
            EXPECT_EQ(chosen_assists.cool_engine, c.after.cool_engine);
        }
    }
    chosen_assists = plain;
    use_settings_text("", 0);
}

// "Assist" on the options screen opens the Assist screen over the same backdrop: its rows with their
// values and the marker, a change shown at once, Escape back to the options with their marker on "Assist".
TEST_F(Options, EnterOnAssistOpensTheAssistScreenWithItsRows)
{
    const char settings[] = "[assist]\nspeed = 80\ncool_engine = 1\n";
    use_settings_text(settings, sizeof settings - 1);
    read_assists();
    struct Step { int key; int marker_row; const char *speed, *fuel, *heat; };
    const Step steps[] = {
        {KEY_LEFT,  0, "80%", "Off", "On"},
        {KEY_DOWN,  0, "70%", "Off", "On"},
        {KEY_RIGHT, 1, "70%", "Off", "On"},
        {KEY_DOWN,  1, "70%", "On",  "On"},
        {KEY_DOWN,  2, "70%", "On",  "On"},
        {KEY_DOWN,  3, "70%", "On",  "On"},
        {KEY_ESC,   3, "70%", "On",  "On"},
    };
    const char *labels[] = {"Speed", "Endless fuel", "Cool engine", "Return to options"};
    int checked = 0;
    bool back_on_options = false;
    frame_script = [&](int frame) {
        if (frame % 2 == 0)
            return;
        if (frame < 13) {   // the options screen: down to "Assist", Enter
            if (frame == 11)
                feed_key(KEY_ENTER);
            else
                feed_key(KEY_DOWN);
            return;
        }
        if (checked < (int)(sizeof steps / sizeof steps[0])) {
            const Step &step = steps[checked++];
            SCOPED_TRACE(testing::Message() << "step " << checked - 1);
            EXPECT_TRUE(shows_text(screen, font, "Assist", 320 - 24, 10, 15));
            for (int row = 0; row < ASSIST_ROWS; row++) {
                EXPECT_TRUE(shows_text(screen, font, labels[row], 64, row_y(row), 15)) << labels[row];
                EXPECT_EQ(getpixel(screen, 0, row_y(row) - 8) == MARKER_COLOUR, row == step.marker_row) << row;
            }
            const char *values[] = {step.speed, step.fuel, step.heat};
            for (int row = 0; row < 3; row++)
                EXPECT_TRUE(shows_text(screen, font, values[row], 320, row_y(row), 15)) << values[row];
            feed_key(step.key);
            return;
        }
        back_on_options = shows_text(screen, font, "Options", 320 - 28, 10, 15) &&
                          getpixel(screen, 0, row_y(5) - 8) == MARKER_COLOUR;
        feed_key(KEY_ESC);
    };
    options_screen(scripted_backdrop);
    EXPECT_EQ(checked, 7);
    EXPECT_TRUE(back_on_options);
    EXPECT_EQ(read_setting_int("assist", "speed", 0), 70);
    EXPECT_EQ(read_setting_int("assist", "endless_fuel", 0), 1);
    EXPECT_EQ(read_setting_int("assist", "cool_engine", 0), 1);
    chosen_assists = {100, 0, 0};
    use_settings_text("", 0);
}

// The [assist] section as read at start: a value out of range, off the speed's steps or not a whole decimal number takes
// that key's default, the others stand.
TEST(AssistSettings, AValueOutOfRangeTakesItsDefault)
{
    struct Case { const char *text; Assists read; };
    const Case cases[] = {
        {"", {100, 0, 0}},
        {"[assist]\nspeed = 60\nendless_fuel = 1\ncool_engine = 1\n", {60, 1, 1}},
        {"[assist]\nspeed = 40\nendless_fuel = 2\ncool_engine = 1\n", {100, 0, 1}},
        {"[assist]\nspeed = 75\nendless_fuel = -1\n", {100, 0, 0}},
        {"[assist]\nspeed = 110\ncool_engine = yes\n", {100, 0, 0}},
        {"[assist]\nspeed = 50\n", {50, 0, 0}},
        // Only whole decimal numbers: each of these would read as 50 or 1 in the library's reader.
        {"[assist]\nspeed = 50abc\nendless_fuel = 1x\ncool_engine = 1 1\n", {100, 0, 0}},
        {"[assist]\nspeed = 0x32\nendless_fuel = +1\ncool_engine = 01\n", {100, 0, 0}},
        {"[assist]\nspeed = 062\n", {100, 0, 0}},
        {"[assist]\nspeed = 4294967346\n", {100, 0, 0}},
    };
    for (const Case &c : cases) {
        use_settings_text(c.text, (long)strlen(c.text));
        read_assists();
        EXPECT_EQ(chosen_assists.speed, c.read.speed) << c.text;
        EXPECT_EQ(chosen_assists.endless_fuel, c.read.endless_fuel) << c.text;
        EXPECT_EQ(chosen_assists.cool_engine, c.read.cool_engine) << c.text;
    }
    use_settings_text("", 0);
    chosen_assists = {FULL_SPEED, 0, 0};
}
