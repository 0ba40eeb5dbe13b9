// joystick.cpp -- the first pad read once a frame: stick bands and buttons become held controls or menu keys.
#include "shell/joystick.h"

#include <allegro.h>

PadMapping pad_mapping;
KeyBindings pad_held;
int pad_pause_held;
int pad_button_pressed;

struct PadSetting { const char *name; int PadMapping::*field; int default_value, lowest, highest; };
static const PadSetting pad_settings[] = {
    {"stick",           &PadMapping::stick,           0,   0,  MAX_JOYSTICK_STICKS - 1},
    {"horizontal_axis", &PadMapping::horizontal_axis, 0,   0,  MAX_JOYSTICK_AXIS - 1},
    {"vertical_axis",   &PadMapping::vertical_axis,   1,   0,  MAX_JOYSTICK_AXIS - 1},
    {"dead_zone",       &PadMapping::dead_zone,       32,  0,  127},
    {"medium_band",     &PadMapping::medium_band,     72,  0,  127},
    {"maximum_band",    &PadMapping::maximum_band,    112, 0,  127},
    {"burn_button",     &PadMapping::burn_button,     0,   -1, MAX_JOYSTICK_BUTTONS - 1},
    {"pause_button",    &PadMapping::pause_button,    7,   -1, MAX_JOYSTICK_BUTTONS - 1},
    {"start_button",    &PadMapping::start_button,    9,   -1, MAX_JOYSTICK_BUTTONS - 1},
    {"take_button",     &PadMapping::take_button,     0,   -1, MAX_JOYSTICK_BUTTONS - 1},
    {"back_button",     &PadMapping::back_button,     1,   -1, MAX_JOYSTICK_BUTTONS - 1},
};

// Upward push beyond a band's edge gives that band's thrust; the highest band reached decides.
struct ThrustBand { int PadMapping::*edge; int KeyBindings::*control; };
static const ThrustBand thrust_bands[] = {
    {&PadMapping::maximum_band, &KeyBindings::max_accel},
    {&PadMapping::medium_band,  &KeyBindings::med_accel},
    {&PadMapping::dead_zone,    &KeyBindings::min_accel},
};

static unsigned buttons_down, buttons_before, buttons_latched;   // bit n: button n
static int push_up, push_right;     // the stick's position, up and right positive
static int direction_before;        // the menu direction at the previous reading

static void restore_defaults(int PadMapping::*field)
{
    for (const PadSetting &setting : pad_settings)
        if (setting.field == field)
            pad_mapping.*field = setting.default_value;
}

void read_pad_mapping()
{
    for (const PadSetting &setting : pad_settings) {
        int value = read_setting_int("joystick", setting.name, setting.default_value);
        if (value < setting.lowest || value > setting.highest)
            value = setting.default_value;
        pad_mapping.*setting.field = value;
    }
    // One axis cannot be both directions, and the bands only make sense in rising order.
    if (pad_mapping.horizontal_axis == pad_mapping.vertical_axis) {
        restore_defaults(&PadMapping::horizontal_axis);
        restore_defaults(&PadMapping::vertical_axis);
    }
    if (!(pad_mapping.dead_zone < pad_mapping.medium_band && pad_mapping.medium_band < pad_mapping.maximum_band)) {
        restore_defaults(&PadMapping::dead_zone);
        restore_defaults(&PadMapping::medium_band);
        restore_defaults(&PadMapping::maximum_band);
    }
}

void write_pad_mapping()
{
    for (const PadSetting &setting : pad_settings)
        store_setting("joystick", setting.name, pad_mapping.*setting.field);
}

static bool is_down(unsigned buttons, int button)
{
    return button >= 0 && (buttons >> button & 1);
}

// With no pad (none installed, none plugged in) nothing is pushed or down.
static void read_pad()
{
    poll_joystick();
    buttons_before = buttons_down;
    buttons_down = 0;
    push_up = push_right = 0;
    if (num_joysticks > 0) {
        const JOYSTICK_INFO &pad = joy[0];
        for (int b = 0; b < pad.num_buttons && b < MAX_JOYSTICK_BUTTONS; b++)
            if (pad.button[b].b)
                buttons_down |= 1u << b;
        if (pad_mapping.stick < pad.num_sticks) {
            const JOYSTICK_STICK_INFO &stick = pad.stick[pad_mapping.stick];
            if (pad_mapping.vertical_axis < stick.num_axis)
                push_up = -stick.axis[pad_mapping.vertical_axis].pos;
            if (pad_mapping.horizontal_axis < stick.num_axis)
                push_right = stick.axis[pad_mapping.horizontal_axis].pos;
        }
    }
    pad_button_pressed = (buttons_down & ~buttons_before) ? -1 : 0;
}

// -1 up, 1 down, 0 within the dead zone: the way a menu's selection moves.
static int menu_direction()
{
    if (push_up > pad_mapping.dead_zone)
        return -1;
    if (push_up < -pad_mapping.dead_zone)
        return 1;
    return 0;
}

void poll_pad()
{
    read_pad();
    direction_before = menu_direction();
    buttons_latched &= buttons_down;
    const unsigned usable = buttons_down & ~buttons_latched;

    pad_held = KeyBindings{};
    for (const ThrustBand &band : thrust_bands) {
        if (push_up > pad_mapping.*band.edge) {
            pad_held.*band.control = -1;
            break;
        }
    }
    pad_held.left_accel = push_right < -pad_mapping.dead_zone ? -1 : 0;
    pad_held.right_accel = push_right > pad_mapping.dead_zone ? -1 : 0;
    pad_held.max_lr_accel = is_down(usable, pad_mapping.burn_button) ? -1 : 0;
    pad_pause_held = is_down(usable, pad_mapping.pause_button) || is_down(usable, pad_mapping.start_button) ? -1 : 0;
}

int poll_pad_menu()
{
    read_pad();
    // Nothing is held for flight while a menu is open, and what is down now stays latched for it.
    pad_held = KeyBindings{};
    pad_pause_held = 0;
    buttons_latched = buttons_down;

    const unsigned pressed = buttons_down & ~buttons_before;
    const int direction = menu_direction();
    const int before = direction_before;
    direction_before = direction;
    if (is_down(pressed, pad_mapping.take_button))
        return KEY_ENTER;
    if (is_down(pressed, pad_mapping.back_button))
        return KEY_ESC;
    if (direction != 0 && direction != before)
        return direction < 0 ? KEY_UP : KEY_DOWN;
    return 0;
}
