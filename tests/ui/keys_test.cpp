// Key names for every code of the library, and the key customization screen driven by fed keys.
#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/screen_fixture.h"

TEST(KeyNames, EveryCodeOfTheLibraryHasItsOwnName)
{
    std::set<std::string> seen;
    for (int code = 0; code < KEY_MAX; code++) {
        const char *name = key_name(code);
        ASSERT_NE(name, nullptr) << "code " << code;
        EXPECT_NE(name[0], '\0') << "code " << code;
        EXPECT_TRUE(seen.insert(name).second) << "code " << code << " repeats the name " << name;
    }
}

TEST(KeyNames, NamesStandAtTheLibrarysConstants)
{
    struct Case { int code; const char *name; };
    const Case cases[] = {
        {0, "(NULL)"}, {KEY_A, "'A'"}, {KEY_Q, "'Q'"}, {KEY_Z, "'Z'"}, {KEY_0, "'0'"}, {KEY_9, "'9'"},
        {KEY_0_PAD, "Keypad '0'"}, {KEY_9_PAD, "Keypad '9'"}, {KEY_F1, "'F1'"}, {KEY_F12, "'F12'"},
        {KEY_ESC, "Escape"}, {KEY_TILDE, "Tilde '~'"}, {KEY_EQUALS, "Equals '='"}, {KEY_ENTER, "Enter"},
        {KEY_QUOTE, "Quote '\"'"}, {KEY_BACKSLASH, "Backslash '\\'"}, {KEY_BACKSLASH2, "Backslash2 '\\'"},
        {KEY_STOP, "Period '.'"}, {KEY_SPACE, "Spacebar"}, {KEY_PGDN, "Page Down"},
        {KEY_LEFT, "Left Arrow"}, {KEY_RIGHT, "Right Arrow"}, {KEY_UP, "Up Arrow"}, {KEY_DOWN, "Down Arrow"},
        {KEY_ASTERISK, "Asterix '*'"}, {KEY_ENTER_PAD, "Keypad Enter"}, {KEY_PAUSE, "Pause"},
        {KEY_ABNT_C1, "ABNT_C1"}, {KEY_KANJI, "Kanji"},
        // The keys this library version added after Kanji.
        {KEY_EQUALS_PAD, "Keypad Equals '='"}, {KEY_BACKQUOTE, "Backquote '`'"},
        {KEY_SEMICOLON, "Semicolon ';'"}, {KEY_COMMAND, "Command"},
        // The modifiers, which this library version numbers from 115 on.
        {KEY_LSHIFT, "Left Shift"}, {KEY_RSHIFT, "Right Shift"}, {KEY_LCONTROL, "Left Control"},
        {KEY_RCONTROL, "Right Control"}, {KEY_ALT, "Alt"}, {KEY_ALTGR, "Alt (grey)"},
        {KEY_LWIN, "Left Windows Key"}, {KEY_RWIN, "Right Windows Key"}, {KEY_MENU, "Menu"},
        {KEY_SCRLOCK, "Scroll Lock"}, {KEY_NUMLOCK, "Num Lock"}, {KEY_CAPSLOCK, "Caps Lock"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(key_name(c.code), c.name) << "code " << c.code;
}

TEST(KeyNames, CodesOutsideTheLibraryGetAReadableFallback)
{
    for (int code : {-1, (int)KEY_MAX, 200, INT_MAX, INT_MIN}) {
        const char *name = key_name(code);
        ASSERT_NE(name, nullptr) << "code " << code;
        EXPECT_NE(name[0], '\0') << "code " << code;
    }
}

// The screen's layout on 640 x 480: rows from y = 96, prompts at x = 128, names at x = 512.
static int row_y(int row) { return 96 + 10 * row; }
static const int PROMPT_X = 128, NAME_X = 512;

static int count_lit(BITMAP *bitmap, int x1, int y1, int x2, int y2)
{
    int lit = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            lit += getpixel(bitmap, x, y) == 15;
    return lit;
}

static std::string prompt(int row) { return std::string("Press the key for: ") + action_names[row]; }

class CustomizeKeys : public ScreenTest {
protected:
    KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};

    // Feeds the next answer on each frame: the six keys, then the reply to "Are keys okay?".
    void answer_with(std::vector<int> answers)
    {
        frame_script = [answers, next = size_t(0)](int) mutable {
            if (next < answers.size())
                feed_key(answers[next++]);
        };
    }

    static void expect_bindings(const KeyBindings &b, const int (&codes)[ACTION_COUNT])
    {
        const int actual[] = {b.max_accel, b.med_accel, b.min_accel, b.left_accel, b.right_accel,
                              b.max_lr_accel};
        for (int i = 0; i < ACTION_COUNT; i++)
            EXPECT_EQ(actual[i], codes[i]) << action_names[i];
    }
};

TEST_F(CustomizeKeys, AnyKeyButEscapeIsAnAnswerAndYStoresThemInTheBindingsAndSettings)
{
    // Tab, Enter, F12 and Y are answers like any other; Left, an old binding of a later action, is free.
    answer_with({KEY_TAB, KEY_ENTER, KEY_F12, KEY_Y, KEY_1_PAD, KEY_LEFT, KEY_Y});
    customize_keys(&bindings, scripted_backdrop);

    const int expected[ACTION_COUNT] = {KEY_TAB, KEY_ENTER, KEY_F12, KEY_Y, KEY_1_PAD, KEY_LEFT};
    expect_bindings(bindings, expected);
    const char *settings[] = {"max_accel", "med_accel", "min_accel", "left_accel", "right_accel", "max_lr_accel"};
    for (int i = 0; i < ACTION_COUNT; i++)
        EXPECT_EQ(get_config_int("keys", settings[i], -99), expected[i]) << settings[i];
}

TEST_F(CustomizeKeys, ACapitalYConfirmsToo)
{
    for (int code : {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G})
        feed_key(code);   // typed before the screen opens: dropped
    frame_script = [next = 0](int) mutable {
        const int answers[] = {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G};
        if (next < 6)
            feed_key(answers[next++]);
        else if (next++ == 6)
            feed_key(KEY_Y, 'Y');   // with Shift held
    };
    customize_keys(&bindings, scripted_backdrop);
    expect_bindings(bindings, {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G});
}

TEST_F(CustomizeKeys, AnythingButYAsksAgainFromTheKeysJustEntered)
{
    const int first[ACTION_COUNT] = {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G};
    const int second[ACTION_COUNT] = {KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M};
    bool second_round_checked = false;
    frame_script = [&, step = 0](int) mutable {
        if (step < 6) {
            feed_key(first[step]);
        } else if (step == 6) {
            feed_key(KEY_N);
        } else if (step == 7) {
            // The second round's first frame: nothing is stored yet, the rows show the first round.
            second_round_checked = true;
            expect_bindings(bindings, {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W});
            EXPECT_EQ(get_config_int("keys", "max_accel", -99), -99);
        } else if (step == 8) {
            // screen now holds that frame.
            for (int row = 0; row < ACTION_COUNT; row++)
                EXPECT_TRUE(shows_text(screen, font, key_name(first[row]), NAME_X, row_y(row), 15)) << row;
            EXPECT_TRUE(shows_text(screen, font, prompt(0).c_str(), PROMPT_X, row_y(0), 16));
            feed_key(second[0]);
        } else if (step < 14) {
            feed_key(second[step - 8]);
        } else if (step == 14) {
            feed_key(KEY_SPACE);   // not Y either: a third round
        } else if (step < 21) {
            feed_key(second[step - 15]);
        } else {
            feed_key(KEY_Y);
        }
        step++;
    };
    customize_keys(&bindings, scripted_backdrop);
    EXPECT_TRUE(second_round_checked);
    expect_bindings(bindings, {KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M});
}

TEST_F(CustomizeKeys, OnePressAnswersOneQuestion)
{
    // Two keys arrive together for each question: the second is dropped.
    frame_script = [step = 0](int) mutable {
        const int answers[] = {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G};
        if (step < 6) {
            feed_key(answers[step]);
            feed_key(KEY_X);
        } else {
            feed_key(KEY_Y);
        }
        step++;
    };
    customize_keys(&bindings, scripted_backdrop);
    expect_bindings(bindings, {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G});
}

TEST_F(CustomizeKeys, TheAskedRowIsHighlightedAndTheChosenNameShowsAtOnce)
{
    int checks = 0;
    frame_script = [&](int frame) {
        // Each frame's backdrop finds the previous frame on screen.
        if (frame == 1) {
            EXPECT_TRUE(shows_text(screen, font, prompt(0).c_str(), PROMPT_X, row_y(0), 16));
            EXPECT_TRUE(shows_text(screen, font, prompt(1).c_str(), PROMPT_X, row_y(1), 15));
            EXPECT_TRUE(shows_text(screen, font, "'Q'", NAME_X, row_y(0), 15));
            EXPECT_TRUE(shows_text(screen, font, "Left Arrow", NAME_X, row_y(3), 15));
            checks++;
            feed_key(KEY_F5);
        } else if (frame == 2) {
            // Row 0's frame, still on show, got the new name drawn over the old one.
            BITMAP *expected = create_bitmap(640, 480);
            clear_bitmap(expected);
            textout_ex(expected, font, "'Q'", NAME_X, row_y(0), 15, -1);
            textout_ex(expected, font, "'F5'", NAME_X, row_y(0), 15, -1);
            int differing = 0;
            for (int y = row_y(0); y < row_y(0) + 8; y++)
                for (int x = NAME_X; x < 640; x++)
                    differing += getpixel(expected, x, y) != getpixel(screen, x, y);
            destroy_bitmap(expected);
            EXPECT_EQ(differing, 0);
            EXPECT_TRUE(shows_text(screen, font, prompt(0).c_str(), PROMPT_X, row_y(0), 16));
            checks++;
        } else if (frame == 3) {
            EXPECT_TRUE(shows_text(screen, font, "'F5'", NAME_X, row_y(0), 15));
            EXPECT_TRUE(shows_text(screen, font, prompt(0).c_str(), PROMPT_X, row_y(0), 15));
            EXPECT_TRUE(shows_text(screen, font, prompt(1).c_str(), PROMPT_X, row_y(1), 16));
            checks++;
            feed_key(KEY_A);
        } else if (frame >= 4 && frame < 8) {
            const int rest[] = {KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
            feed_key(rest[frame - 4]);
        } else if (frame == 9) {
            // Centred: 21 characters of 8 pixels around x = 320, a fifth above the bottom.
            EXPECT_TRUE(shows_text(screen, font, "Are keys okay?  (Y/N)", 320 - 84, 384, 16));
            for (int row = 0; row < ACTION_COUNT; row++)
                EXPECT_TRUE(shows_text(screen, font, prompt(row).c_str(), PROMPT_X, row_y(row), 15)) << row;
            checks++;
            feed_key(KEY_Y);
        }
    };
    customize_keys(&bindings, scripted_backdrop);
    EXPECT_EQ(checks, 4);
    expect_bindings(bindings, {KEY_F5, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W});
}

// Escape is the pause key: at any question, or at "Are keys okay?", it leaves with the old keys and
// stores nothing, whatever was typed before it.
TEST_F(CustomizeKeys, EscapeLeavesAndKeepsTheOldKeys)
{
    for (int answered = 0; answered <= ACTION_COUNT; answered++) {
        SCOPED_TRACE(testing::Message() << answered << " keys typed before Escape");
        use_settings_text("", 0);
        std::vector<int> answers;
        for (int i = 0; i < answered; i++)
            answers.push_back(KEY_B + i);
        answers.push_back(KEY_ESC);
        answers.push_back(KEY_Y);   // never read: the screen has gone
        answer_with(answers);
        frames_drawn = 0;
        customize_keys(&bindings, scripted_backdrop);
        expect_bindings(bindings, {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W});
        EXPECT_EQ(get_config_int("keys", "max_accel", -99), -99);
        EXPECT_EQ(frames_drawn, answered + 1);
    }
}

// The longest names end inside the screen; short ones keep their place a fifth from the right edge.
TEST_F(CustomizeKeys, ALongKeyNameFitsOnTheScreen)
{
    frame_script = [step = 0](int) mutable {
        const int answers[] = {KEY_RWIN, KEY_EQUALS_PAD, KEY_A, KEY_B, KEY_C, KEY_D};
        if (step == 7) {
            // Every pixel of each long name is on the screen, right of the prompts.
            for (int row = 0; row < 2; row++) {
                const char *name = key_name(answers[row]);
                BITMAP *alone = create_bitmap(400, 8);
                clear_bitmap(alone);
                textout_ex(alone, font, name, 0, 0, 15, -1);
                EXPECT_GT(text_length(font, name), 640 - NAME_X) << name << " is long";
                EXPECT_EQ(count_lit(screen, 500, row_y(row), 639, row_y(row) + 7), count_lit(alone, 0, 0, 399, 7))
                    << name;
                destroy_bitmap(alone);
            }
            EXPECT_TRUE(shows_text(screen, font, "'A'", NAME_X, row_y(2), 15));
            feed_key(KEY_Y);
        } else if (step < 6) {
            feed_key(answers[step]);
        }
        step++;
    };
    customize_keys(&bindings, scripted_backdrop);
    EXPECT_EQ(bindings.max_accel, KEY_RWIN);
}

// A key already given to an earlier action is refused: the same question again, and a line saying which
// action has that key, gone once a free key is taken.
TEST_F(CustomizeKeys, AKeyAlreadyBoundToAnotherActionIsRefusedSayingWhich)
{
    const char *refusal = "'B' is already bound to Medium Upward Acceleration.";
    const int refusal_x = 320 - text_length(font, refusal) / 2;
    int checks = 0;
    frame_script = [&, step = 0](int) mutable {
        const int before[] = {KEY_A, KEY_B, KEY_C, KEY_B};   // the second B is for the fourth action
        if (step < 4) {
            feed_key(before[step]);
        } else if (step == 5) {
            EXPECT_TRUE(shows_text(screen, font, refusal, refusal_x, 384, 16));
            EXPECT_TRUE(shows_text(screen, font, prompt(3).c_str(), PROMPT_X, row_y(3), 16)) << "asked again";
            checks++;
            feed_key(KEY_A);   // refused too: the first action's
        } else if (step == 7) {
            EXPECT_TRUE(shows_text(screen, font, "'A' is already bound to Maximum Upward Acceleration.",
                                   320 - text_length(font, "'A' is already bound to Maximum Upward Acceleration.") / 2,
                                   384, 16));
            checks++;
            feed_key(KEY_D);
        } else if (step == 9) {
            EXPECT_FALSE(shows_text(screen, font, refusal, refusal_x, 384, 16)) << "the line goes with a free key";
            checks++;
            feed_key(KEY_E);
        } else if (step == 10) {
            feed_key(KEY_F);
        } else if (step == 12) {
            feed_key(KEY_Y);
        }
        step++;
    };
    customize_keys(&bindings, scripted_backdrop);
    EXPECT_EQ(checks, 3);
    expect_bindings(bindings, {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F});
}
