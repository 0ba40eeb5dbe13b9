// joystick.h -- the first gamepad or joystick: its mapping in vorlake.ini and what it holds or presses.
#pragma once

#include "shell/settings.h"

// Which stick, axes and buttons do what (section "joystick"). A button of -1 is no button.
struct PadMapping {
    int stick, horizontal_axis, vertical_axis;
    int dead_zone, medium_band, maximum_band;   // a push beyond each: minimum, medium, maximum thrust
    int burn_button, pause_button, start_button, take_button, back_button;
};

extern PadMapping pad_mapping;   // from read_pad_mapping at start-up

// The six flight controls as the pad holds them this frame, one flag per control (-1 held, 0 not),
// in the fields that name the control's key in key_bindings; update_flight ORs each with its key.
extern KeyBindings pad_held;
extern int pad_pause_held;       // the pause or the start button, held this frame
extern int pad_button_pressed;   // some button went down since the previous reading: ends a wreck's or
                                 // a finished level's wait, as a key does

// Section "joystick". A value out of range takes its default; bands out of order, or one axis for
// both directions, bring back the defaults of all three bands or both axes.
void read_pad_mapping();
void write_pad_mapping();        // at a confirmed quit, with the quit's other settings

// In flight, once per frame before update_flight. A button still down from the last menu does not
// count until it is let go: the button that took "Resume Game" must not burn or pause at once.
void poll_pad();
// In menus, once per frame: KEY_UP, KEY_DOWN, KEY_ENTER or KEY_ESC for a fresh push of the stick or
// press of a button, else 0. A push held on moves one row only.
int poll_pad_menu();
