// menu.h -- the one modal menu: a title, a list of items, Up/Down to move, Enter to choose.
#pragma once

#include <allegro.h>
#include <string>

// Draws the picture behind a modal screen into back_buffer and advances the frame clock.
typedef void (*Backdrop)();

// packed_items: the item texts separated by single NUL bytes. Escape answers item_count - 1.
int run_menu(Backdrop backdrop, FONT *title_font, const char *title, int item_count,
             FONT *item_font, const char *packed_items);

// The selection rule of the menus: Up and Down move one row and stop at the ends.
int move_selection(int selection, int scancode, int count);
// Splits packed texts into a table of count pointers (the caller owns the table, not the texts).
const char **unpack_texts(const char *packed, int count);

// A line typed in over a backdrop, in a box `margin` pixels in from either side: Enter takes it into *text,
// Escape leaves *text as it was. Printable ASCII only (the game's fonts), at most `longest` characters.
struct LineBox { int margin, frame_colour, text_colour, typed_colour; };
bool type_line(const char *prompt, std::string *text, size_t longest, Backdrop backdrop, const LineBox &box);
