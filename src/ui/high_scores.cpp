// high_scores.cpp -- one still frame: the records of every level flown and of the campaign, one key.
#include "ui/high_scores.h"

#include <allegro.h>
#include <cstdio>

#include "game/records.h"
#include "level/campaign.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/display.h"

static const int TEXT_COLOUR = 15;   // raw colour value: a palette entry in the 8-bit mode

// Columns of the table, as shares of the screen's width: name, best time, fewest crashes.
static int name_x(int w) { return w / 10; }
static int time_x(int w) { return w / 2; }
static int crashes_x(int w) { return w * 3 / 4; }

static void draw_row(FONT *row_font, int y, const char *name, const char *time, const char *crashes)
{
    const int w = back_buffer->w;
    textout_ex(back_buffer, row_font, name, name_x(w), y, TEXT_COLOUR, -1);
    textout_ex(back_buffer, row_font, time, time_x(w), y, TEXT_COLOUR, -1);
    textout_ex(back_buffer, row_font, crashes, crashes_x(w), y, TEXT_COLOUR, -1);
}

// Rows of every level with a record, from the top; levels past the screen's room are left out.
static void draw_record_table(FONT *title_font, FONT *row_font)
{
    const int w = back_buffer->w, h = back_buffer->h;
    const int row_height = text_height(row_font) + 4;
    const int last_row_y = h - 20 - 2 * row_height - 8;   // room for the campaign line over the prompt
    int y = 5 + text_height(title_font) + 20;
    draw_row(row_font, y, "Level", "Best time", "Fewest crashes");
    y += row_height + 6;

    char time[24], crashes[16], line[64];
    bool any = false;
    for (int level = 1; level <= RECORD_LEVELS && y <= last_row_y; level++) {
        const LevelRecord &record = level_records[level];
        if (record.best_ms == NO_RECORD && record.fewest_crashes == NO_RECORD)
            continue;
        any = true;
        if (record.best_ms == NO_RECORD)
            snprintf(time, sizeof time, "-");
        else
            format_time(time, sizeof time, record.best_ms);
        if (record.fewest_crashes == NO_RECORD)
            snprintf(crashes, sizeof crashes, "-");
        else
            snprintf(crashes, sizeof crashes, "%d", record.fewest_crashes);
        draw_row(row_font, y, level_name(level), time, crashes);
        y += row_height;
    }
    if (!any) {
        textout_centre_ex(back_buffer, row_font, "No cave flown yet", w / 2, y, TEXT_COLOUR, -1);
        y += row_height;
    }

    if (campaign_best_ms == NO_RECORD) {
        snprintf(line, sizeof line, "Campaign best: not yet flown through");
    } else {
        format_time(time, sizeof time, campaign_best_ms);
        snprintf(line, sizeof line, "Campaign best: %s", time);
    }
    textout_centre_ex(back_buffer, row_font, line, w / 2, y + 8, TEXT_COLOUR, -1);
}

void show_high_scores()
{
    const int w = back_buffer->w, h = back_buffer->h;   // the screen's size
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    trace("doScores\n");
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, title_font, "High Scores", w / 2, 5, TEXT_COLOUR, -1);
    draw_record_table(title_font, row_font);
    textout_centre_ex(back_buffer, row_font, "Press any key to return to menu", w / 2, h - 20, TEXT_COLOUR, -1);
    present_frame();
    clear_keybuf();
    readkey();
    clear_keybuf();
    clear_bitmap(screen);
}
