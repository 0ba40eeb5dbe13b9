// screen_fixture.h -- running the modal screens without a display: keys fed through Allegro's keyboard
// hooks, a scripted backdrop called once per frame, memory bitmaps standing in for back_buffer and screen.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "shell/display.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/settings.h"

// The fed keys: readkey() values (scancode << 8 | character), read in order.
inline int fed_keys[256];
inline int fed_head = 0, fed_tail = 0;

inline int fed_keypressed() { return fed_head != fed_tail ? -1 : 0; }
inline int fed_readkey() { return fed_head != fed_tail ? fed_keys[fed_head++ % 256] : 0; }
inline void feed_key(int scancode, int character = 0) { fed_keys[fed_tail++ % 256] = scancode << 8 | character; }

// The backdrop of the screen under test: runs the test's script with the number of the frame.
inline std::function<void(int frame)> frame_script;
inline int frames_drawn = 0;
inline constexpr int FRAME_LIMIT = 100000;   // a screen that never returns fails instead of hanging

inline void scripted_backdrop()
{
    if (frames_drawn >= FRAME_LIMIT)
        throw std::runtime_error("the screen did not return");
    int frame = frames_drawn++;
    if (frame_script)
        frame_script(frame);
}

// Whether text drawn in font at (x, y) shows on bitmap in colour: every pixel of the text has the colour
// and no other pixel of the text's box has it.
inline bool shows_text(BITMAP *bitmap, FONT *text_font, const char *text, int x, int y, int colour)
{
    BITMAP *expected = create_bitmap(bitmap->w, bitmap->h);
    clear_to_color(expected, 0);
    textout_ex(expected, text_font, text, x, y, 1, -1);
    bool same = text[0] != '\0';
    for (int py = y; py < y + text_height(text_font) && same; py++)
        for (int px = x; px < x + text_length(text_font, text) && same; px++)
            same = (getpixel(expected, px, py) == 1) == (getpixel(bitmap, px, py) == colour);
    destroy_bitmap(expected);
    return same;
}

class ScreenTest : public testing::Test {
protected:
    BITMAP *saved_back_buffer = nullptr, *saved_screen = nullptr;

    void SetUp() override
    {
        install_keyboard_hooks(fed_keypressed, fed_readkey);
        fed_head = fed_tail = 0;
        frames_drawn = 0;
        frame_script = nullptr;
        saved_back_buffer = back_buffer;
        saved_screen = screen;
        back_buffer = create_bitmap(640, 480);
        screen = create_bitmap(640, 480);
        forget_shown_picture();   // a fresh screen at an old one's address shows nothing yet
        clear_bitmap(back_buffer);
        clear_bitmap(screen);
        push_config_state();
        use_settings_text("", 0);   // settings written by the screens stay in memory
    }

    void TearDown() override
    {
        install_keyboard_hooks(nullptr, nullptr);   // later tests use the real key buffer
        pop_config_state();
        destroy_bitmap(back_buffer);
        destroy_bitmap(screen);
        back_buffer = saved_back_buffer;
        screen = saved_screen;
        frame_script = nullptr;
        fed_head = fed_tail = 0;
        clear_keybuf();
    }
};

// A screen test with the data entries the menus read: a 32 x 16 selection marker in MARKER_COLOUR (a
// test may repaint it) and the library's 8-pixel font as both the title and the item font.
class MenuScreenTest : public ScreenTest {
protected:
    static constexpr int MARKER_COLOUR = 40;
    DATAFILE data[DATA_ENTRY_COUNT + 1] = {};
    DATAFILE *saved_data = nullptr;
    BITMAP *marker = nullptr;

    void SetUp() override
    {
        ScreenTest::SetUp();
        marker = create_bitmap(32, 16);
        clear_to_color(marker, MARKER_COLOUR);
        data[DATA_MARKER].dat = marker;
        data[DATA_TITLE_FONT].dat = font;
        data[DATA_ITEM_FONT].dat = font;
        data[DATA_ENTRY_COUNT].type = DAT_END;
        saved_data = GameData;
        GameData = data;
    }

    void TearDown() override
    {
        GameData = saved_data;
        destroy_bitmap(marker);
        ScreenTest::TearDown();
    }
};
