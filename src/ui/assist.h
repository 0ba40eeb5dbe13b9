// assist.h -- the Assist screen under Options: the game's speed, endless fuel and a cool engine.
#pragma once

#include "ui/menu.h"

enum { ASSIST_ROWS = 4 };   // "Speed", "Endless fuel", "Cool engine", "Return to options"

void assist_screen(Backdrop backdrop);
// One key on the selected row: Left and Right step the speed by 10 (Enter steps it down, from 50 back to
// 100) and switch the other two; Enter on the last row or Escape returns 1, anything else -1. A change is
// stored in the settings at once.
int handle_assist_key(int row, int scancode);
