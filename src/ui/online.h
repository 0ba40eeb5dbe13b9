// online.h -- the Online screen, opened from Options: the board server's address, the player's name on it
// (the key it gives is kept, never shown) and whether best runs are sent.
#pragma once

#include "ui/menu.h"

enum { ONLINE_ROWS = 4 };

void online_screen(Backdrop backdrop);
// One key on the selected row; -1 to stay, 1 to close. Enter on "Server" or "Name" types a line over
// backdrop; `typed` stands in for the typing in the tests (nullptr: the player types).
int handle_online_key(int row, int scancode, Backdrop backdrop, const char *typed = nullptr);
