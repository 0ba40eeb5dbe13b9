// high_scores.cpp -- the game keeps no scores: one still frame, one key.
#include "ui/high_scores.h"

#include <allegro.h>

#include "shell/datafile.h"
#include "shell/program.h"

void show_high_scores()
{
    const int w = back_buffer->w, h = back_buffer->h;   // the screen's size
    trace("doScores\n");
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, (FONT *)GameData[DATA_TITLE_FONT].dat, "High Scores", w / 2, 5, 15, -1);
    textout_centre_ex(back_buffer, (FONT *)GameData[DATA_ITEM_FONT].dat, "Press any key to return to menu",
                      w / 2, h - 20, 15, -1);
    blit(back_buffer, screen, 0, 0, 0, 0, w, h);
    clear_keybuf();
    readkey();
    clear_keybuf();
    clear_bitmap(screen);
}
