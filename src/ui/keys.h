// keys.h -- rebinding the six control keys, and the names every key code is shown by.
#pragma once

#include "shell/settings.h"
#include "ui/menu.h"

enum { ACTION_COUNT = 6 };   // the bindings of KeyBindings, in its order

extern const char *const action_names[ACTION_COUNT];

const char *key_name(int code);   // a readable text for any code, never an out-of-range read
// Asks the six keys until the player answers Y, then stores them in bindings and section "keys";
// Escape at any question leaves with the old keys.
void customize_keys(KeyBindings *bindings, Backdrop backdrop);
