// hud.cpp -- the heads-up display along the bottom and right edges, and the level-complete screen.
#include "render/hud.h"

#include <allegro.h>
#include <cstdio>

#include "shell/datafile.h"
#include "shell/program.h"
#include "game/flight.h"
#include "game/flow.h"
#include "fx/stars.h"
#include "level/level.h"
#include "ui/title.h"

// The landing limits of a touchdown, in pixels per 10 ms.
static const float SAFE_SINK_SPEED = 0.17f;
static const float SAFE_DRIFT_SPEED = 0.09f;
static const float NEEDLE_SCALE = 100.0f;   // needle pixels per unit of speed

// Allegro's textprintf allocates on every call; formatting here keeps the frame free of allocation.
static char text_line[80];

void draw_hud()
{
    BITMAP *bmp = back_buffer;
    const int w = bmp->w, h = bmp->h;

    // A box shows the safe colour only while a touchdown at this speed would hold: sinking, slowly.
    const int vertical_box = ship_vy > -SAFE_SINK_SPEED && ship_vy <= 0 ? GAUGE_SAFE : GAUGE_UNSAFE;
    const int horizontal_box = ship_vx > -SAFE_DRIFT_SPEED && ship_vx < SAFE_DRIFT_SPEED ? GAUGE_SAFE : GAUGE_UNSAFE;

    rectfill(bmp, w - 16, 0, w, h - 32, GAUGE_STRIP);
    rectfill(bmp, w - 16, h / 2 - 48, w, h / 2 - 32, vertical_box);
    rectfill(bmp, 0, h - 48, w, h - 33, GAUGE_STRIP);
    rectfill(bmp, w / 2 - 16, h - 48, w / 2, h - 33, horizontal_box);

    const int needle_y = (int)((h / 2 - 48) - NEEDLE_SCALE * ship_vy);
    line(bmp, w - 16, needle_y, w, needle_y, HUD_TEXT);
    const int needle_x = (int)(w / 2 + NEEDLE_SCALE * ship_vx - 8);
    line(bmp, needle_x, h - 48, needle_x, h - 33, HUD_TEXT);

    // The split column itself belongs to the remaining part.
    const int heat_split = (int)(w / heat_limit * heat);
    rectfill(bmp, 0, h - 32, heat_split, h - 17, HEAT_FILLED);
    rectfill(bmp, heat_split, h - 32, w, h - 17, HEAT_EMPTY);
    const int fuel_split = (int)(w / fuel_capacity * fuel);
    rectfill(bmp, 0, h - 16, fuel_split, h, FUEL_FILLED);
    rectfill(bmp, fuel_split, h - 16, w, h, FUEL_EMPTY);

    snprintf(text_line, sizeof text_line, "Heat: %0.2f%%", heat * 100 / heat_limit);
    textout_ex(bmp, font, text_line, 0, h - 28, HUD_TEXT, -1);
    snprintf(text_line, sizeof text_line, "Fuel: %0.2f%%", fuel * 100 / fuel_capacity);
    textout_ex(bmp, font, text_line, 0, h - 12, HUD_TEXT, -1);

    if (ship_state == destroyed) {
        FONT *prompt_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
        textout_centre_ex(bmp, prompt_font, "Press any key to continue.", w / 2, h - text_height(prompt_font) - 48,
                          PROMPT_TEXT, -1);
    }

    // Past the last level file the cave is empty: say so rather than leave the ship falling in silence.
    if (past_last_level) {
        FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
        textout_centre_ex(bmp, title_font, "Every cave is flown!", w / 2, h / 3, PROMPT_TEXT, -1);
        textout_centre_ex(bmp, (FONT *)GameData[DATA_ITEM_FONT].dat, "Press Escape and choose End Game.", w / 2,
                          h / 3 + text_height(title_font) + 10, PROMPT_TEXT, -1);
    }
}

void draw_level_complete_screen()
{
    BITMAP *bmp = back_buffer;
    animate_transition_stars(transition_stars);
    draw_title_picture(bmp);
    snprintf(text_line, sizeof text_line, "Now Approaching Level %d", current_level + 1);
    textout_centre_ex(bmp, (FONT *)GameData[DATA_TITLE_FONT].dat, text_line, bmp->w / 2, 25, PROMPT_TEXT, -1);
    textout_centre_ex(bmp, (FONT *)GameData[DATA_ITEM_FONT].dat, "Press any key to continue...", bmp->w / 2,
                      bmp->h - 20, PROMPT_TEXT, -1);
}
