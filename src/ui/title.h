// title.h -- the intro that zooms in the intro picture, and the title backdrop behind the menus.
#pragma once

#include <allegro.h>

#define MAKER_LINE "(c) 2026 The Vorlake Team"

void play_intro();
void draw_title_backdrop();
void draw_title_picture(BITMAP *target);   // centred, as draw_sprite would draw it
void release_title_sprite();   // before the title picture it was made from goes away
