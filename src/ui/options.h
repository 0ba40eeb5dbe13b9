// options.h -- the options screen: sound and music switches and volumes, the key customization, the assists,
// playing online.
#pragma once

#include "ui/menu.h"

enum { OPTION_ROWS = 8 };

void options_screen(Backdrop backdrop);
// One key on the selected row (Enter, Left, Right, Escape; others do nothing here); returns -1 to stay,
// or 1 when the screen should close. Enter on "Customize keys" or "Assist" opens it over backdrop.
int handle_option_key(int row, int scancode, Backdrop backdrop);

// What every settings screen (Options, Assist) draws first: the backdrop, the title, the rows' labels
// down the left and the marker on the selected row. settings_row_y is where a row's text stands, for
// the values beside the labels.
void draw_settings_frame(const char *title, const char *(*label)(int row), int rows, int selection, Backdrop backdrop);
int settings_row_y(int row);
