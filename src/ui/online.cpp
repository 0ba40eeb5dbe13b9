// online.cpp -- the Online screen: rows like the options screen's, over the same backdrop.
#include "ui/online.h"

#include <allegro.h>
#include <string>

#include "fx/sounds.h"
#include "online/http.h"
#include "online/online.h"
#include "render/screenshot.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "ui/options.h"

// Shows and edits the online settings, and reports how the last change went. While no key waits,
// online_screen polls for the answer to a name request and redraws; a key then moves the selection
// and goes to handle_online_key, which looks up its action in the row table. The helpers that take
// a server, a name or an answer share screen_note, which the frame shows in preference to the
// connection's state. A name is settled in two steps: it is asked for first, and the answer is
// picked up by a later poll.
static constexpr int TEXT_COLOUR = 15;   // raw colour value: a palette entry in the 8-bit mode

enum OnlineAction { STAY, TYPE_SERVER, TYPE_NAME, TOGGLE_SENDING, CLOSE };
struct OnlineRow { const char *label; OnlineAction on_enter, on_right, on_left; };
// The order is tied to draw_online_frame, which draws the values at rows 0, 1 and 2 by number;
// moving a row here means moving its value there.
static const OnlineRow online_rows[ONLINE_ROWS] = {
    {"Server",            TYPE_SERVER,    STAY,           STAY},
    {"Name",              TYPE_NAME,      STAY,           STAY},
    {"Send best runs",    TOGGLE_SENDING, TOGGLE_SENDING, TOGGLE_SENDING},
    {"Return to options", CLOSE,          STAY,           STAY},
};

static const char *const online_notes[] = {
    "With no server the game never goes online. Best runs are sent to the server,",
    "which flies each one again before it counts on the world board.",
};

static const LineBox ONLINE_LINE_BOX = {60, TEXT_COLOUR, TEXT_COLOUR, 16};

static std::string screen_note;   // the last thing the screen has to say: a refused name, a bad address

static const char *online_label(int row)
{
    return online_rows[row].label;
}

static void take_server(const std::string &server)
{
    // An empty address passes on purpose, being the way to go offline. A refused one returns
    // before anything changes, so the old server stays in force.
    if (!server.empty() && !valid_server_address(server)) {
        screen_note = "An address is http://HOST:PORT or https://HOST:PORT.";
        return;
    }
    // Set before the two calls below, since neither is handed the address.
    online_server = server;
    store_online_settings();
    restart_online();
    screen_note = server.empty() ? "No server: the game stays offline." : "";
}

static void take_name(const std::string &name)
{
    if (!online_enabled()) {
        screen_note = "Set a server first.";
    } else if (!valid_board_name(name)) {
        screen_note = "A name is 1 to 16 letters, digits, spaces, - _ or .";
    } else {
        // The name is set before any answer comes; the frame marks it "(not taken)" for as long as
        // online_key is empty.
        online_name = name;
        ask_for_name(name);
        screen_note = "Asking the server for the name...";
    }
}

int handle_online_key(int row, int scancode, Backdrop backdrop, const char *typed)
{
    // Tested before the row's range, so Escape closes whatever row is passed.
    if (scancode == KEY_ESC)
        return 1;
    if (row < 0 || row >= ONLINE_ROWS)
        return -1;
    const OnlineRow &online = online_rows[row];
    // The key picks a column of the row: Right on row 2 toggles sending, on row 0 it does nothing.
    // Up and Down also end in STAY, as the caller has already moved the selection.
    const OnlineAction action = scancode == KEY_ENTER ? online.on_enter
                              : scancode == KEY_RIGHT ? online.on_right
                              : scancode == KEY_LEFT  ? online.on_left
                              : STAY;
    std::string text;
    switch (action) {
    case STAY:
        break;
    case TYPE_SERVER:
        // A given text skips type_line, and with it the length limit and character filter, leaving
        // only take_server's check. Even an empty one counts as given, because only null opens the
        // box.
        text = typed ? typed : online_server;
        if (typed || type_line("The board server (empty: none), e.g. http://127.0.0.1:8620:", &text, 120, backdrop, ONLINE_LINE_BOX))
            take_server(text);
        break;
    case TYPE_NAME:
        text = typed ? typed : online_name;
        if (typed || type_line("Your name on the board (1 to 16 letters, digits, space, - _ .):", &text, 16, backdrop, ONLINE_LINE_BOX))
            take_name(text);
        break;
    case TOGGLE_SENDING:
        online_send_runs = !online_send_runs;
        store_online_settings();
        restart_online();
        break;
    case CLOSE:
        return 1;
    }
    return -1;
}

static void draw_online_frame(int selection, Backdrop backdrop)
{
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int w = back_buffer->w;
    draw_settings_frame("Online", online_label, ONLINE_ROWS, selection, backdrop);
    const std::string server = online_server.empty() ? "none" : shown_text(online_server, 40);
    // The choice of font and the 6 pixel drop go by the full address, not the shortened text: 16
    // characters still use the row font, 17 do not.
    textout_ex(back_buffer, online_server.size() > 16 ? font : row_font, server.c_str(), w / 2 - 40,
               settings_row_y(0) + (online_server.size() > 16 ? 6 : 0), TEXT_COLOUR, -1);
    std::string name = online_name.empty() ? "none" : online_name;
    if (!online_name.empty() && online_key.empty())
        name += " (not taken)";
    textout_ex(back_buffer, row_font, name.c_str(), w / 2 - 40, settings_row_y(1), TEXT_COLOUR, -1);
    textout_ex(back_buffer, row_font, online_send_runs ? "On" : "Off", w / 2 - 40, settings_row_y(2), TEXT_COLOUR, -1);

    // Starts 8 pixels below where a fifth row would stand, so the notes follow the table if rows
    // are added.
    int note_y = settings_row_y(ONLINE_ROWS) + 8;
    for (const char *note : online_notes) {
        textout_centre_ex(back_buffer, font, note, w / 2, note_y, TEXT_COLOUR, -1);
        note_y += text_height(font) + 4;
    }
    const std::string state = online_state_words();
    // The screen's own note hides the server's state until it is emptied; with both empty nothing
    // is drawn.
    const std::string said = !screen_note.empty() ? screen_note : state.empty() ? "" : "Server: " + state;
    if (!said.empty())
        textout_centre_ex(back_buffer, font, shown_text(said, 90).c_str(), w / 2, note_y + 8, 16, -1);
    present_frame();
}

// The name's answer, when one came: the key is stored then, and the screen says how it went.
static void take_name_answer()
{
    std::string words;
    // Other results leave the note alone, so "Asking the server..." stays up until the answer
    // comes.
    const int state = poll_name_answer(&words);
    if (state == NAME_TAKEN)
        screen_note = "The name is yours; best runs are sent.";
    else if (state == NAME_REFUSED)
        screen_note = "The name was not taken: " + words;
}

void online_screen(Backdrop backdrop)
{
    int selection = 0;
    // The note is static and would otherwise still show from the last visit.
    screen_note.clear();
    for (;;) {
        clear_keybuf();   // one key per pass; anything typed ahead is dropped
        while (!keypressed()) {
            wait_for_frame();
            // Polled before drawing, so an answer shows in the same frame. No poll happens while
            // type_line holds the screen.
            take_name_answer();
            draw_online_frame(selection, backdrop);
        }
        const int scancode = readkey() >> 8;
        if (scancode == KEY_F12)
            save_screenshot("VORL");
        const int moved_to = move_selection(selection, scancode, ONLINE_ROWS);
        if (moved_to != selection)
            play_effect(DATA_MENU_MOVE);
        else if (scancode == KEY_ENTER)
            play_effect(DATA_MENU_CHOICE);
        selection = moved_to;
        if (handle_online_key(selection, scancode, backdrop) > 0)
            return;
    }
}
