// high_scores.cpp -- the game keeps no scores: one still frame, one key.
#include "ui/high_scores.h"

#include <allegro.h>

#include "shell/datafile.h"
#include "shell/program.h"

void show_high_scores()
{
    trace("doScores\n");
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, (FONT *)GameData[DATA_TITLE_FONT].dat, "High Scores", SCREEN_W / 2, 5, 15, -1);
    textout_centre_ex(back_buffer, (FONT *)GameData[DATA_ITEM_FONT].dat, "Press any key to return to menu",
                      SCREEN_W / 2, SCREEN_H - 20, 15, -1);
    blit(back_buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    clear_keybuf();
    readkey();
    clear_keybuf();
    clear_bitmap(screen);
}
