// hud.cpp -- the heads-up display along the bottom and right edges, and the level-complete screen.
#include "render/hud.h"

#include <allegro.h>
#include <cstdio>

#include "shell/datafile.h"
#include "shell/program.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "game/records.h"
#include "fx/stars.h"
#include "level/level.h"

// The landing limits of a touchdown, in pixels per 10 ms.
static const float SAFE_SINK_SPEED = 0.17f;
static const float SAFE_DRIFT_SPEED = 0.09f;
static const float NEEDLE_SCALE = 100.0f;   // needle pixels per unit of speed

// Allegro's textprintf allocates on every call; formatting here keeps the frame free of allocation.
static char text_line[80];

static const char *const destruction_lines[CAUSE_COUNT] = {
    "Touched down too fast",    // CAUSE_TOO_FAST
    "Drifting on touchdown",    // CAUSE_DRIFTING
    "Not on both feet",         // CAUSE_NOT_ON_BOTH_FEET
    "Hit the rock",             // CAUSE_HIT_ROCK
    "Engine overheated",        // CAUSE_OVERHEATED
    "Self-destructed",          // CAUSE_SELF_DESTRUCTED
};

const char *destruction_line(int cause)
{
    return cause >= 0 && cause < CAUSE_COUNT ? destruction_lines[cause] : "";
}

// Warning words sit right of the longest bar text ("Heat: 100.00%"), on the bar's text row.
static const int WARNING_X = 128;
static const float WARNING_BLINK_EVERY = 25;   // 10 ms units shown, then as many hidden

struct WarningWord { float *on_for; const char *word; int text_row_from_bottom; };
static const WarningWord warning_words[] = {
    {&heat_warning_for, "OVERHEAT", 28},
    {&fuel_warning_for, "LOW FUEL", 12},
};

static void draw_warnings(BITMAP *bmp)
{
    for (const WarningWord &warning : warning_words) {
        float on_for = *warning.on_for;
        if (on_for != WARNING_OFF && (int)(on_for / WARNING_BLINK_EVERY) % 2 == 0)
            textout_ex(bmp, font, warning.word, WARNING_X, bmp->h - warning.text_row_from_bottom, HUD_TEXT, -1);
    }
}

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

    if (ship_state == flying)
        draw_warnings(bmp);

    if (ship_state == destroyed) {
        FONT *prompt_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
        const int prompt_y = h - text_height(prompt_font) - 48;
        textout_centre_ex(bmp, prompt_font, "Press any key to continue.", w / 2, prompt_y, PROMPT_TEXT, -1);
        textout_centre_ex(bmp, prompt_font, destruction_line(destruction_cause), w / 2,
                          prompt_y - text_height(prompt_font) - 6, PROMPT_TEXT, -1);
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
    BITMAP *title = (BITMAP *)GameData[DATA_TITLE].dat;
    draw_sprite(bmp, title, bmp->w / 2 - title->w / 2, bmp->h / 2 - title->h / 2);
    snprintf(text_line, sizeof text_line, "Now Approaching Level %d", current_level + 1);
    textout_centre_ex(bmp, (FONT *)GameData[DATA_TITLE_FONT].dat, text_line, bmp->w / 2, 25, PROMPT_TEXT, -1);
    textout_centre_ex(bmp, (FONT *)GameData[DATA_ITEM_FONT].dat, "Press any key to continue...", bmp->w / 2,
                      bmp->h - 20, PROMPT_TEXT, -1);
    draw_level_result();
}

static char time_text[24];

// One result line: its label and value, and the mark when it is a new record.
static void draw_result_line(FONT *line_font, int y, const char *label, const char *value, bool record)
{
    snprintf(text_line, sizeof text_line, record ? "%s %s   New record!" : "%s %s", label, value);
    textout_centre_ex(back_buffer, line_font, text_line, back_buffer->w / 2, y, PROMPT_TEXT, -1);
}

void draw_level_result()
{
    if (last_result.level == 0 || last_result.level != current_level)
        return;
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    FONT *line_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int line_height = text_height(line_font) + 6;
    int y = 25 + text_height(title_font) + 14;

    format_time(time_text, sizeof time_text, last_result.time_ms);
    draw_result_line(line_font, y, "Time:", time_text, last_result.new_time);
    char crashes[12];
    snprintf(crashes, sizeof crashes, "%d", last_result.crashes);
    draw_result_line(line_font, y + line_height, "Crashes:", crashes, last_result.new_crashes);
    if (last_result.campaign_done) {
        format_time(time_text, sizeof time_text, last_result.campaign_ms);
        draw_result_line(line_font, y + 2 * line_height, "Campaign:", time_text, last_result.new_campaign);
    }
}
