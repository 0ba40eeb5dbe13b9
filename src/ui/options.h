// options.h -- the options screen: sound and music switches and volumes, and the key customization.
#pragma once

#include "ui/menu.h"

enum { OPTION_ROWS = 6 };

void options_screen(Backdrop backdrop);
// One key on one row; returns -1 to stay, or 1 when the screen should close.
int handle_option_key(int row, int scancode);
