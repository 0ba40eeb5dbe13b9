// high_scores.cpp -- the records hub: a table of the caves flown, a marker over one, a flight of it alone
// or its best run watched.
#include "ui/high_scores.h"

#include <allegro.h>
#include <cstdio>

#include "fx/music.h"
#include "fx/sounds.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/records.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/display.h"
#include "ui/editor.h"

int hub_marked_level = 0;

static const int TEXT_COLOUR = 15;        // raw colour values: palette entries in the 8-bit mode
static const int MARKED_COLOUR = 16;      // the highlighted text of the menus
static const int MEDAL_COLOURS[] = {0, 18, 14, 16};   // by Medal: none, amber, pale grey, yellow
enum { MEDAL_RADIUS = 4 };

// Columns of the table, as shares of the screen's width: name, best time, fewest crashes, medal.
static int name_x(int w) { return w / 10; }
static int time_x(int w) { return w * 13 / 32; }
static int crashes_x(int w) { return w * 9 / 16; }
static int medal_x(int w) { return w * 27 / 32; }

static bool has_record(int level)
{
    const LevelRecord &record = level_records[level];
    return record.best_ms != NO_RECORD || record.fewest_crashes != NO_RECORD;
}

// The next cave with a record from `level` in direction `step`; `level` itself when there is none.
static int next_cave_with_record(int level, int step)
{
    for (int other = level + step; other >= 1 && other <= RECORD_LEVELS; other += step)
        if (has_record(other))
            return other;
    return level;
}

static void draw_row(FONT *row_font, int y, const char *name, const char *time, const char *crashes,
                     const char *medal, int colour)
{
    const int w = back_buffer->w;
    textout_ex(back_buffer, row_font, name, name_x(w), y, colour, -1);
    textout_ex(back_buffer, row_font, time, time_x(w), y, colour, -1);
    textout_ex(back_buffer, row_font, crashes, crashes_x(w), y, colour, -1);
    textout_ex(back_buffer, row_font, medal, medal_x(w), y, colour, -1);
}

// One cave's row; a medal is shown as a coloured disc before its name.
static void draw_cave_row(FONT *row_font, int y, int level, bool marked)
{
    const LevelRecord &record = level_records[level];
    char time[24] = "-", crashes[16] = "-";
    if (record.best_ms != NO_RECORD)
        format_time(time, sizeof time, record.best_ms);
    if (record.fewest_crashes != NO_RECORD)
        snprintf(crashes, sizeof crashes, "%d", record.fewest_crashes);
    const int medal = medal_for(cave_pars[level], record.best_ms);
    const int colour = marked ? MARKED_COLOUR : TEXT_COLOUR;
    draw_row(row_font, y, level_name(level), time, crashes, medal == NO_MEDAL ? "-" : medal_name(medal), colour);
    if (medal != NO_MEDAL)
        circlefill(back_buffer, medal_x(back_buffer->w) - 3 * MEDAL_RADIUS, y + text_height(row_font) / 2,
                   MEDAL_RADIUS, MEDAL_COLOURS[medal]);
    if (marked) {
        BITMAP *marker = (BITMAP *)GameData[DATA_MARKER].dat;
        draw_sprite(back_buffer, marker, name_x(back_buffer->w) - marker->w - 8,
                    y + text_height(row_font) / 2 - marker->h / 2);
    }
}

// Rows of the caves with a record, from the top; when they outgrow the room, the rows scroll so the
// marked one shows. Returns the y under the table.
static int draw_record_table(FONT *title_font, FONT *row_font, bool show_marker)
{
    const int w = back_buffer->w, h = back_buffer->h;
    const int row_height = text_height(row_font) + 4;
    const int last_row_y = h - 20 - 3 * row_height - 8;   // room for the campaign line and the key line
    int y = 5 + text_height(title_font) + 20;
    draw_row(row_font, y, "Level", "Best time", "Fewest crashes", "Medal", TEXT_COLOUR);
    y += row_height + 6;

    const int rows = (last_row_y - y) / row_height + 1;
    int marked_row = 0, count = 0;
    for (int level = 1; level <= RECORD_LEVELS; level++)
        if (has_record(level)) {
            if (level == hub_marked_level)
                marked_row = count;
            count++;
        }
    const int first = marked_row >= rows ? marked_row - rows + 1 : 0;
    for (int level = 1, row = 0; level <= RECORD_LEVELS && row < first + rows; level++) {
        if (!has_record(level))
            continue;
        if (row++ < first)
            continue;
        draw_cave_row(row_font, y, level, show_marker && level == hub_marked_level);
        y += row_height;
    }
    if (count == 0) {
        textout_centre_ex(back_buffer, row_font, "No cave flown yet", w / 2, y, TEXT_COLOUR, -1);
        y += row_height;
    }
    return y;
}

static void draw_campaign_line(FONT *row_font, int y)
{
    char time[24], line[64];
    if (campaign_best_ms == NO_RECORD) {
        snprintf(line, sizeof line, "Campaign best: not yet flown through");
    } else {
        format_time(time, sizeof time, campaign_best_ms);
        snprintf(line, sizeof line, "Campaign best: %s", time);
    }
    textout_centre_ex(back_buffer, row_font, line, back_buffer->w / 2, y + 8, TEXT_COLOUR, -1);
}

// The caves of the player's own are one key away, on a screen of their own.
static void draw_own_caves_line(FONT *row_font)
{
    textout_centre_ex(back_buffer, row_font, "Your caves: C", back_buffer->w / 2, back_buffer->h - 20 - text_height(row_font) - 6,
                      TEXT_COLOUR, -1);
}

// The keys that do something now, at the foot of the screen.
static void draw_key_line(FONT *row_font, int caller, bool watchable)
{
    const bool any = has_record(hub_marked_level);
    const char *line = "Escape: back";
    if (watchable)
        line = "Up/Down: cave   Enter: fly it   R: watch best run   Escape: back";
    else if (any && caller == HUB_FROM_MENU)
        line = "Up/Down: choose a cave   Enter: fly it   Escape: back";
    else if (any)
        line = "Up/Down: choose a cave   Escape: back";
    textout_centre_ex(back_buffer, row_font, line, back_buffer->w / 2, back_buffer->h - 20, TEXT_COLOUR, -1);
    draw_own_caves_line(row_font);
}

static void show_hub_frame(int caller, bool watchable)
{
    const int w = back_buffer->w;
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, title_font, "High Scores", w / 2, 5, TEXT_COLOUR, -1);
    const int below_table = draw_record_table(title_font, row_font, has_record(hub_marked_level));
    draw_campaign_line(row_font, below_table);
    draw_key_line(row_font, caller, watchable);
    present_frame();
}

// The marker stays on the cave it was on; without a record there, it starts on the first cave with one.
static void place_marker()
{
    if (hub_marked_level < 1 || hub_marked_level > RECORD_LEVELS || !has_record(hub_marked_level))
        hub_marked_level = next_cave_with_record(0, 1);
}

// Nothing moves here: the picture is drawn once per key, and the wait rests between looks (without the
// timers, in the tests, it does not rest).
static int wait_for_key()
{
    while (!keypressed())
        if (frame_timers_running)
            rest(STEP_MS);
    return readkey() >> 8;
}

void show_high_scores(int caller)
{
    trace("doScores\n");
    clear_keybuf();
    for (;;) {
        place_marker();
        const bool any = has_record(hub_marked_level);
        // Flights start from the main menu's hub only: the game in progress keeps its cave and its recording.
        const bool flights = any && caller == HUB_FROM_MENU;
        const bool watchable = flights && has_best_run(hub_marked_level);
        show_hub_frame(caller, watchable);
        const int scancode = wait_for_key();
        if (scancode == KEY_ESC)
            break;
        if ((scancode == KEY_UP || scancode == KEY_DOWN) && any) {
            const int moved_to = next_cave_with_record(hub_marked_level, scancode == KEY_UP ? -1 : 1);
            if (moved_to != hub_marked_level)
                play_effect(DATA_MENU_MOVE);
            hub_marked_level = moved_to;
        } else if ((scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) && flights) {
            play_effect(DATA_MENU_CHOICE);
            fly_practice(hub_marked_level);
            play_music(MUSIC_TITLE);   // back from the cave's music to the menus'
            clear_keybuf();
        } else if (scancode == KEY_C) {
            show_own_caves(caller == HUB_FROM_MENU);
        } else if (scancode == KEY_R && watchable) {
            watch_best_run(hub_marked_level);
            play_music(MUSIC_TITLE);
            clear_keybuf();
        }
    }
    clear_keybuf();
    clear_bitmap(screen);
}
