// keys.h -- rebinding the six control keys, and the names every key code is shown by.
#pragma once

#include "shell/settings.h"
#include "ui/menu.h"

extern const char *const action_names[6];

const char *key_name(int code);   // a readable text for any code, never an out-of-range read
void customize_keys(KeyBindings *bindings, Backdrop backdrop);
