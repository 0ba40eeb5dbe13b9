// keys.cpp -- the key customization screen and the name of every key code.
#include "ui/keys.h"

#include <allegro.h>
#include <array>
#include <cstdio>

#include "shell/clock.h"
#include "shell/program.h"
#include "shell/display.h"

// Raw colour values: palette entries in the 8-bit mode.
static constexpr int TEXT_COLOUR = 15, ASKED_COLOUR = 16;

const char *const action_names[ACTION_COUNT] = {
    "Maximum Upward Acceleration",
    "Medium Upward Acceleration",
    "Minimum Upward Acceleration",
    "Leftward Acceleration",
    "Rightward Acceleration",
    "Maximum Total Acceleration",
};

// The bindings in the order they are asked, with their keys in section "keys".
struct BindingSlot { int KeyBindings::*field; const char *setting; };
static const BindingSlot binding_slots[ACTION_COUNT] = {
    {&KeyBindings::max_accel,    "max_accel"},
    {&KeyBindings::med_accel,    "med_accel"},
    {&KeyBindings::min_accel,    "min_accel"},
    {&KeyBindings::left_accel,   "left_accel"},
    {&KeyBindings::right_accel,  "right_accel"},
    {&KeyBindings::max_lr_accel, "max_lr_accel"},
};

// Each name sits by the library's own constant: the key codes are not the same in every Allegro 4
// release (4.4 put four keys after KEY_KANJI and moved the modifiers up), so no position is assumed.
struct KeyName { int code; const char *name; };
static constexpr KeyName named_keys[] = {
    {0, "(NULL)"},
    {KEY_A, "'A'"}, {KEY_B, "'B'"}, {KEY_C, "'C'"}, {KEY_D, "'D'"}, {KEY_E, "'E'"}, {KEY_F, "'F'"},
    {KEY_G, "'G'"}, {KEY_H, "'H'"}, {KEY_I, "'I'"}, {KEY_J, "'J'"}, {KEY_K, "'K'"}, {KEY_L, "'L'"},
    {KEY_M, "'M'"}, {KEY_N, "'N'"}, {KEY_O, "'O'"}, {KEY_P, "'P'"}, {KEY_Q, "'Q'"}, {KEY_R, "'R'"},
    {KEY_S, "'S'"}, {KEY_T, "'T'"}, {KEY_U, "'U'"}, {KEY_V, "'V'"}, {KEY_W, "'W'"}, {KEY_X, "'X'"},
    {KEY_Y, "'Y'"}, {KEY_Z, "'Z'"},
    {KEY_0, "'0'"}, {KEY_1, "'1'"}, {KEY_2, "'2'"}, {KEY_3, "'3'"}, {KEY_4, "'4'"},
    {KEY_5, "'5'"}, {KEY_6, "'6'"}, {KEY_7, "'7'"}, {KEY_8, "'8'"}, {KEY_9, "'9'"},
    {KEY_0_PAD, "Keypad '0'"}, {KEY_1_PAD, "Keypad '1'"}, {KEY_2_PAD, "Keypad '2'"},
    {KEY_3_PAD, "Keypad '3'"}, {KEY_4_PAD, "Keypad '4'"}, {KEY_5_PAD, "Keypad '5'"},
    {KEY_6_PAD, "Keypad '6'"}, {KEY_7_PAD, "Keypad '7'"}, {KEY_8_PAD, "Keypad '8'"},
    {KEY_9_PAD, "Keypad '9'"},
    {KEY_F1, "'F1'"}, {KEY_F2, "'F2'"}, {KEY_F3, "'F3'"}, {KEY_F4, "'F4'"}, {KEY_F5, "'F5'"},
    {KEY_F6, "'F6'"}, {KEY_F7, "'F7'"}, {KEY_F8, "'F8'"}, {KEY_F9, "'F9'"}, {KEY_F10, "'F10'"},
    {KEY_F11, "'F11'"}, {KEY_F12, "'F12'"},
    {KEY_ESC, "Escape"},
    {KEY_TILDE, "Tilde '~'"},
    {KEY_MINUS, "Minus '-'"},
    {KEY_EQUALS, "Equals '='"},
    {KEY_BACKSPACE, "Backspace"},
    {KEY_TAB, "Tab"},
    {KEY_OPENBRACE, "Open Brace '{'"},
    {KEY_CLOSEBRACE, "Close Brace '}'"},
    {KEY_ENTER, "Enter"},
    {KEY_COLON, "Colon ':'"},
    {KEY_QUOTE, "Quote '\"'"},
    {KEY_BACKSLASH, "Backslash '\\'"},
    {KEY_BACKSLASH2, "Backslash2 '\\'"},
    {KEY_COMMA, "Comma ','"},
    {KEY_STOP, "Period '.'"},
    {KEY_SLASH, "Slash '/'"},
    {KEY_SPACE, "Spacebar"},
    {KEY_INSERT, "Insert"},
    {KEY_DEL, "Delete"},
    {KEY_HOME, "Home"},
    {KEY_END, "End"},
    {KEY_PGUP, "Page Up"},
    {KEY_PGDN, "Page Down"},
    {KEY_LEFT, "Left Arrow"},
    {KEY_RIGHT, "Right Arrow"},
    {KEY_UP, "Up Arrow"},
    {KEY_DOWN, "Down Arrow"},
    {KEY_SLASH_PAD, "Keypad Slash '/'"},
    {KEY_ASTERISK, "Asterix '*'"},
    {KEY_MINUS_PAD, "Keypad Minus '-'"},
    {KEY_PLUS_PAD, "Keypad Plus '+'"},
    {KEY_DEL_PAD, "Keypad Delete"},
    {KEY_ENTER_PAD, "Keypad Enter"},
    {KEY_PRTSCR, "Print Screen"},
    {KEY_PAUSE, "Pause"},
    {KEY_ABNT_C1, "ABNT_C1"},
    {KEY_YEN, "Yen"},
    {KEY_KANA, "Kana"},
    {KEY_CONVERT, "Convert"},
    {KEY_NOCONVERT, "No Convert"},
    {KEY_AT, "At"},
    {KEY_CIRCUMFLEX, "Circumflex"},
    {KEY_COLON2, "Colon 2"},
    {KEY_KANJI, "Kanji"},
    {KEY_EQUALS_PAD, "Keypad Equals '='"},
    {KEY_BACKQUOTE, "Backquote '`'"},
    {KEY_SEMICOLON, "Semicolon ';'"},
    {KEY_COMMAND, "Command"},
    {KEY_UNKNOWN1, "Unknown 1"}, {KEY_UNKNOWN2, "Unknown 2"}, {KEY_UNKNOWN3, "Unknown 3"},
    {KEY_UNKNOWN4, "Unknown 4"}, {KEY_UNKNOWN5, "Unknown 5"}, {KEY_UNKNOWN6, "Unknown 6"},
    {KEY_UNKNOWN7, "Unknown 7"}, {KEY_UNKNOWN8, "Unknown 8"},
    {KEY_LSHIFT, "Left Shift"},
    {KEY_RSHIFT, "Right Shift"},
    {KEY_LCONTROL, "Left Control"},
    {KEY_RCONTROL, "Right Control"},
    {KEY_ALT, "Alt"},
    {KEY_ALTGR, "Alt (grey)"},
    {KEY_LWIN, "Left Windows Key"},
    {KEY_RWIN, "Right Windows Key"},
    {KEY_MENU, "Menu"},
    {KEY_SCRLOCK, "Scroll Lock"},
    {KEY_NUMLOCK, "Num Lock"},
    {KEY_CAPSLOCK, "Caps Lock"},
};

static constexpr std::array<const char *, KEY_MAX> key_names = [] {
    std::array<const char *, KEY_MAX> names{};
    for (const KeyName &entry : named_keys)
        names[entry.code] = entry.name;
    return names;
}();

static constexpr bool every_code_named()
{
    for (const char *name : key_names)
        if (!name)
            return false;
    return true;
}
static_assert(every_code_named(), "a key code of the library has no name");

const char *key_name(int code)
{
    if (code < 0 || code >= KEY_MAX)
        return "(Unknown Key)";
    return key_names[code];
}

// Row j: its prompt at a fifth of the width, the key's name a fifth before the right edge.
static int row_y(int row) { return back_buffer->h / 5 + 10 * row; }
// A name too long for the last fifth ends at the right edge instead of running past it.
static int name_x(const char *name)
{
    const int w = back_buffer->w;
    const int x = w - w / 5;
    const int room = w - 2 - x;
    const int length = text_length(font, name);
    return length > room ? w - 2 - length : x;
}

// Formatted here: textprintf_ex allocates on every call, and the screen redraws without pause.
static char prompt_text[64];

static void draw_prompt(int row, int colour)
{
    snprintf(prompt_text, sizeof prompt_text, "Press the key for: %s", action_names[row]);
    textout_ex(back_buffer, font, prompt_text, back_buffer->w / 5, row_y(row), colour, -1);
}

static void draw_key_rows(const int *working)
{
    for (int row = 0; row < ACTION_COUNT; row++) {
        draw_prompt(row, TEXT_COLOUR);
        const char *name = key_name(working[row]);
        textout_ex(back_buffer, font, name, name_x(name), row_y(row), TEXT_COLOUR, -1);
    }
}

// One frame: the six rows, then the asked row again in the highlight colour (text has no background,
// so it shows only in that colour), or the question once all six are answered (asked == ACTION_COUNT).
static void draw_keys_frame(const int *working, int asked, Backdrop backdrop)
{
    const int w = back_buffer->w, h = back_buffer->h;
    clear_bitmap(back_buffer);
    backdrop();
    draw_key_rows(working);
    if (asked < ACTION_COUNT)
        draw_prompt(asked, ASKED_COLOUR);
    else
        textout_centre_ex(back_buffer, font, "Are keys okay?  (Y/N)", w / 2, h - h / 5, ASKED_COLOUR, -1);
    present_frame();
}

// Escape, the pause key, is never bound: at any question it leaves and the old keys stay.
void customize_keys(KeyBindings *bindings, Backdrop backdrop)
{
    int working[ACTION_COUNT];
    for (int i = 0; i < ACTION_COUNT; i++)
        working[i] = bindings->*binding_slots[i].field;

    for (;;) {
        clear_keybuf();
        for (int asked = 0; asked < ACTION_COUNT; asked++) {
            while (!keypressed()) {
                wait_for_frame();
                draw_keys_frame(working, asked, backdrop);
            }
            int code = readkey() >> 8;
            if (code == KEY_ESC) {
                clear_keybuf();
                return;
            }
            working[asked] = code;
            // The name shows at once on the frame still on screen.
            const char *name = key_name(code);
            textout_ex(back_buffer, font, name, name_x(name), row_y(asked), TEXT_COLOUR, -1);
            present_frame();
            clear_keybuf();   // one press answers one question
        }
        while (!keypressed()) {
            wait_for_frame();
            draw_keys_frame(working, ACTION_COUNT, backdrop);
        }
        int answer = readkey() >> 8;
        if (answer == KEY_ESC) {
            clear_keybuf();
            return;
        }
        if (answer == KEY_Y)
            break;
    }

    trace("Setting new keys to handler...");
    for (int i = 0; i < ACTION_COUNT; i++) {
        bindings->*binding_slots[i].field = working[i];
        set_config_int("keys", binding_slots[i].setting, working[i]);
    }
    trace("good!\n");
}
