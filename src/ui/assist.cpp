// assist.cpp -- the Assist screen: rows like the options screen's, over the same backdrop.
#include "ui/assist.h"

#include <allegro.h>
#include <cstdio>

#include "fx/sounds.h"
#include "game/assists.h"
#include "render/screenshot.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "ui/options.h"

// Runs the Assist screen, whose rows change chosen_assists, with each change stored in the
// settings at once. A table gives every row its label and an action for Enter, Right and Left, so
// the key handling needs no code per row. assist_screen draws until a key waits, lets
// move_selection move the marker, then passes the same key to handle_assist_key, whose positive
// answer ends the loop. The value texts are placed by row number, so the table's order and
// draw_assist_frame must change together.
static constexpr int TEXT_COLOUR = 15;   // raw colour value: a palette entry in the 8-bit mode

enum AssistAction { STAY, FASTER, SLOWER, SLOWER_OR_FULL, TOGGLE_FUEL, TOGGLE_HEAT, CLOSE };

struct AssistRow { const char *label; AssistAction on_enter, on_right, on_left; };
static const AssistRow assist_rows[ASSIST_ROWS] = {
    {"Speed",             SLOWER_OR_FULL, FASTER,      SLOWER},
    {"Endless fuel",      TOGGLE_FUEL,    TOGGLE_FUEL, TOGGLE_FUEL},
    {"Cool engine",       TOGGLE_HEAT,    TOGGLE_HEAT, TOGGLE_HEAT},
    {"Return to options", CLOSE,          STAY,        STAY},
};

// What the rows mean for the records, and when a change reaches a flight.
static const char *const assist_notes[] = {
    "A flight with any assist keeps records of its own, apart from the others:",
    "no medal, no campaign time. Assists count from the start of a cave.",
};

int handle_assist_key(int row, int scancode)
{
    // Escape is tested before the row, so it closes the screen even when the row is out of range.
    if (scancode == KEY_ESC)
        return 1;
    if (row < 0 || row >= ASSIST_ROWS)
        return -1;
    const AssistRow &assist = assist_rows[row];
    const AssistAction action = scancode == KEY_ENTER ? assist.on_enter
                              : scancode == KEY_RIGHT ? assist.on_right
                              : scancode == KEY_LEFT  ? assist.on_left
                              : STAY;
    // A reference into chosen_assists: the cases below change the setting itself, which
    // store_assists then saves.
    int &speed = chosen_assists.speed;
    switch (action) {
    case STAY:           return -1;
    case FASTER:         speed = speed < FULL_SPEED ? speed + SPEED_STEP : FULL_SPEED; break;
    case SLOWER:         speed = speed > SLOWEST_SPEED ? speed - SPEED_STEP : SLOWEST_SPEED; break;
    // Enter is the one key that wraps. With steps of 10 it goes 60, 50, then 100, while Left stays
    // at 50 and Right stays at 100.
    case SLOWER_OR_FULL: speed = speed > SLOWEST_SPEED ? speed - SPEED_STEP : FULL_SPEED; break;
    case TOGGLE_FUEL:    chosen_assists.endless_fuel = !chosen_assists.endless_fuel; break;
    case TOGGLE_HEAT:    chosen_assists.cool_engine = !chosen_assists.cool_engine; break;
    case CLOSE:          return 1;
    }
    // STAY and CLOSE have returned by now, so a key without effect writes no settings.
    store_assists();
    return -1;
}

static const char *assist_label(int row)
{
    return assist_rows[row].label;
}

static char speed_text[16];   // formatted here: the screen redraws without pause

static void draw_assist_frame(int selection, Backdrop backdrop)
{
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int w = back_buffer->w;
    draw_settings_frame("Assist", assist_label, ASSIST_ROWS, selection, backdrop);
    snprintf(speed_text, sizeof speed_text, "%d%%", chosen_assists.speed);
    textout_ex(back_buffer, row_font, speed_text, w / 2, settings_row_y(0), TEXT_COLOUR, -1);
    textout_ex(back_buffer, row_font, chosen_assists.endless_fuel ? "On" : "Off", w / 2, settings_row_y(1), TEXT_COLOUR, -1);
    textout_ex(back_buffer, row_font, chosen_assists.cool_engine ? "On" : "Off", w / 2, settings_row_y(2), TEXT_COLOUR, -1);

    int note_y = settings_row_y(ASSIST_ROWS) + 8;
    for (const char *note : assist_notes) {
        textout_centre_ex(back_buffer, font, note, w / 2, note_y, TEXT_COLOUR, -1);
        note_y += text_height(font) + 4;
    }
    present_frame();
}

void assist_screen(Backdrop backdrop)
{
    int selection = 0;
    for (;;) {
        clear_keybuf();   // one key per pass; anything typed ahead is dropped
        while (!keypressed()) {
            wait_for_frame();
            draw_assist_frame(selection, backdrop);
        }
        const int scancode = readkey() >> 8;
        if (scancode == KEY_F12)
            save_screenshot("VORL");
        const int moved_to = move_selection(selection, scancode, ASSIST_ROWS);
        if (moved_to != selection)
            play_effect(DATA_MENU_MOVE);
        else if (scancode == KEY_ENTER)
            play_effect(DATA_MENU_CHOICE);
        selection = moved_to;
        // The key is judged on the row selected after the move. Up and Down map to STAY there, so
        // moving the marker changes no setting.
        if (handle_assist_key(selection, scancode) > 0)
            return;
    }
}
