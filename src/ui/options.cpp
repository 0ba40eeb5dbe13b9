// options.cpp -- the options screen over the caller's backdrop.
#include "ui/options.h"

#include <allegro.h>
#include <cstdio>

#include "render/screenshot.h"
#include "fx/sounds.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/assist.h"
#include "ui/keys.h"
#include "ui/online.h"
#include "shell/display.h"

static constexpr int TEXT_COLOUR = 15;          // raw colour value: a palette entry in the 8-bit mode
static constexpr int ROW_SPACING = 48;
static constexpr float VOLUME_TO_PERCENT = 0.39215687f;   // 100 / 255

enum OptionAction { STAY, TOGGLE_SOUND, TOGGLE_MUSIC, RAISE_SOUND, LOWER_SOUND, RAISE_MUSIC, LOWER_MUSIC,
                    CUSTOMIZE_KEYS, OPEN_ASSISTS, OPEN_ONLINE, CLOSE };

struct OptionRow { const char *label; OptionAction on_enter, on_right, on_left; };
static const OptionRow option_rows[OPTION_ROWS] = {
    {"Sound",          TOGGLE_SOUND,   TOGGLE_SOUND, TOGGLE_SOUND},
    {"Sound Volume",   RAISE_SOUND,    RAISE_SOUND,  LOWER_SOUND},
    {"Music",          TOGGLE_MUSIC,   TOGGLE_MUSIC, TOGGLE_MUSIC},
    {"Music Volume",   RAISE_MUSIC,    RAISE_MUSIC,  LOWER_MUSIC},
    {"Customize keys", CUSTOMIZE_KEYS, STAY,         STAY},
    {"Assist",         OPEN_ASSISTS,   STAY,         STAY},
    {"Online",         OPEN_ONLINE,    STAY,         STAY},
    {"Return to menu", CLOSE,          STAY,         STAY},
};

// A switch read from the file may hold any value; the screen only ever stores -1 or 0. The mixer
// hears the new switch at once, not at the next volume change.
static void toggle(int *flag)
{
    *flag = *flag == -1 ? 0 : -1;
    apply_volume(sound_vol, music_vol);
}

int handle_option_key(int row, int scancode, Backdrop backdrop)
{
    if (scancode == KEY_ESC)
        return 1;
    if (row < 0 || row >= OPTION_ROWS)
        return -1;
    const OptionRow &option = option_rows[row];
    OptionAction action = scancode == KEY_ENTER ? option.on_enter
                        : scancode == KEY_RIGHT ? option.on_right
                        : scancode == KEY_LEFT  ? option.on_left
                        : STAY;
    // change_volume scales its rates by frame_delta again: one press moves a volume by fd x fd.
    const float step = frame_delta;
    switch (action) {
    case STAY:           break;
    case TOGGLE_SOUND:   toggle(&sound_on); break;
    case TOGGLE_MUSIC:   toggle(&music_on); break;
    case RAISE_SOUND:    change_volume(step, 0); break;
    case LOWER_SOUND:    change_volume(-step, 0); break;
    case RAISE_MUSIC:    change_volume(0, step); break;
    case LOWER_MUSIC:    change_volume(0, -step); break;
    case CUSTOMIZE_KEYS: customize_keys(key_bindings, backdrop); break;
    case OPEN_ASSISTS:   assist_screen(backdrop); break;
    case OPEN_ONLINE:    online_screen(backdrop); break;
    case CLOSE:          return 1;
    }
    return -1;
}

// Row text sits 25 pixels under the title's height, one row every 48 pixels; the marker 8 above it.
int settings_row_y(int row)
{
    return text_height((FONT *)GameData[DATA_TITLE_FONT].dat) + 25 + ROW_SPACING * row;
}

void draw_settings_frame(const char *title, const char *(*label)(int row), int rows, int selection, Backdrop backdrop)
{
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int w = back_buffer->w;
    clear_bitmap(back_buffer);
    backdrop();
    textout_centre_ex(back_buffer, title_font, title, w / 2, 10, TEXT_COLOUR, -1);
    for (int row = 0; row < rows; row++)
        textout_ex(back_buffer, row_font, label(row), w / 10, settings_row_y(row), TEXT_COLOUR, -1);
    draw_sprite(back_buffer, (BITMAP *)GameData[DATA_MARKER].dat, 0, settings_row_y(selection) - 8);
}

static const char *option_label(int row)
{
    return option_rows[row].label;
}

// Formatted here: textprintf_ex allocates on every call, and the screen redraws without pause.
static char volume_text[16];

static void draw_volume(FONT *row_font, int x, int y, float volume)
{
    snprintf(volume_text, sizeof volume_text, "%0.0f%%", volume * VOLUME_TO_PERCENT);
    textout_ex(back_buffer, row_font, volume_text, x, y, TEXT_COLOUR, -1);
}

static void draw_options_frame(int selection, Backdrop backdrop)
{
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int w = back_buffer->w;
    draw_settings_frame("Options", option_label, OPTION_ROWS, selection, backdrop);
    textout_ex(back_buffer, row_font, sound_on ? "On" : "Off", w / 2, settings_row_y(0), TEXT_COLOUR, -1);
    draw_volume(row_font, w / 2, settings_row_y(1), sound_vol);
    textout_ex(back_buffer, row_font, music_on ? "On" : "Off", w / 2, settings_row_y(2), TEXT_COLOUR, -1);
    draw_volume(row_font, w / 2, settings_row_y(3), music_vol);

    present_frame();
}

void options_screen(Backdrop backdrop)
{
    int selection = 0;
    for (;;) {
        clear_keybuf();   // one key per pass; anything typed ahead is dropped
        while (!keypressed()) {
            wait_for_frame();
            draw_options_frame(selection, backdrop);
        }
        int scancode = readkey() >> 8;
        if (scancode == KEY_F12)
            save_screenshot("VORL");
        int moved_to = move_selection(selection, scancode, OPTION_ROWS);
        if (moved_to != selection)
            play_effect(DATA_MENU_MOVE);
        else if (scancode == KEY_ENTER)
            play_effect(DATA_MENU_CHOICE);
        selection = moved_to;
        if (handle_option_key(selection, scancode, backdrop) > 0)
            return;
    }
}
