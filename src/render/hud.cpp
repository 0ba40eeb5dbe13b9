// hud.cpp -- the heads-up display along the bottom and right edges, the level-complete screen and the
// screen of an empty cave.
#include "render/hud.h"

#include <allegro.h>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "shell/datafile.h"
#include "shell/program.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/motion.h"
#include "game/records.h"
#include "fx/stars.h"
#include "level/campaign.h"
#include "level/level.h"
#include "render/fills.h"
#include "render/scene.h"
#include "render/text_sprite.h"
#include "ui/title.h"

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

// The HUD's lines change nearly every frame (the clock above all) but are made of a few glyphs: each
// printable glyph of the font is kept as a sprite in the HUD's colour, and a line is drawn from them.
enum { FIRST_GLYPH = 32, GLYPH_COUNT = 95 };
static PieceSprite *hud_glyphs[GLYPH_COUNT];
static int hud_glyph_advance[GLYPH_COUNT];
static FONT *hud_glyph_font = nullptr;
bool keep_hud_glyphs = true;

static bool hud_glyphs_ready(BITMAP *bmp)
{
    if (!keep_hud_glyphs || !is_memory_bitmap(bmp) || bitmap_color_depth(bmp) != 8)
        return false;
    if (hud_glyph_font == font)
        return true;
    for (int g = 0; g < GLYPH_COUNT; g++) {
        destroy_piece_sprite(hud_glyphs[g]);
        const char text[2] = {(char)(FIRST_GLYPH + g), 0};
        hud_glyphs[g] = make_text_sprite(font, text, HUD_TEXT);
        hud_glyph_advance[g] = text_length(font, text);
    }
    hud_glyph_font = font;
    return true;
}

// Where textout_ex draws the line; a line with a character outside the kept glyphs goes to textout.
static void draw_hud_text(BITMAP *bmp, const char *text, int x, int y)
{
    bool kept = hud_glyphs_ready(bmp);
    for (const char *c = text; kept && *c; c++)
        kept = (unsigned char)*c >= FIRST_GLYPH && (unsigned char)*c < FIRST_GLYPH + GLYPH_COUNT;
    if (!kept) {
        textout_ex(bmp, font, text, x, y, HUD_TEXT, -1);
        return;
    }
    for (const char *c = text; *c; c++) {
        const int g = (unsigned char)*c - FIRST_GLYPH;
        draw_text_sprite(bmp, hud_glyphs[g], x, y);
        x += hud_glyph_advance[g];
    }
}

static void draw_hud_text_right(BITMAP *bmp, const char *text, int x, int y)
{
    draw_hud_text(bmp, text, x - text_length(font, text), y);
}

// The level-complete screen's lines stand still for as long as it shows: each keeps its drawn sprite.
enum { SLOT_HEADLINE, SLOT_CAVE_NAME, SLOT_PROMPT, SLOT_TIME, SLOT_CRASHES, SLOT_CAMPAIGN, SLOT_MEDAL, SLOT_RUN_PROBLEM,
       SLOT_WRECK_PROMPT, SLOT_WRECK_CAUSE };   // the wreck's two lines stand still for as long as it burns

static bool warning_shown(const WarningWord &warning)
{
    const float on_for = *warning.on_for;
    return on_for != WARNING_OFF && (int)(on_for / WARNING_BLINK_EVERY) % 2 == 0;
}

// The HUD in three parts, each a band of its own rows: the two gauges (the right strip and the strip
// above the bars), the heat bar's row and the fuel bar's row. What each part shows is its key; a part
// whose key did not change since the frame before need not be drawn again.
struct HudKeys {
    const FONT *font;
    int w, h;
    int vertical_box, horizontal_box, needle_y, needle_x;   // the gauges
    int heat_split, overheat_shown;                          // the heat row
    char heat_text[32], clock_text[64];
    int fuel_split, low_fuel_shown;                          // the fuel row
    char fuel_text[32];
};
static HudKeys hud_keys, drawn_hud_keys;

static void make_hud_keys(HudKeys *keys, BITMAP *bmp)
{
    memset(keys, 0, sizeof *keys);   // texts are compared whole
    keys->font = font;
    keys->w = bmp->w;
    keys->h = bmp->h;
    // A box shows the safe colour only while a touchdown at this speed would hold: sinking, slowly.
    keys->vertical_box = ship_vy > -SAFE_SINK_SPEED && ship_vy <= 0 ? GAUGE_SAFE : GAUGE_UNSAFE;
    keys->horizontal_box = ship_vx > -SAFE_DRIFT_SPEED && ship_vx < SAFE_DRIFT_SPEED ? GAUGE_SAFE : GAUGE_UNSAFE;
    keys->needle_y = (int)((bmp->h / 2 - 48) - NEEDLE_SCALE * ship_vy);
    keys->needle_x = (int)(bmp->w / 2 + NEEDLE_SCALE * ship_vx - 8);
    // The split column itself belongs to the remaining part.
    keys->heat_split = (int)(bmp->w / heat_limit * heat);
    keys->fuel_split = (int)(bmp->w / fuel_capacity * fuel);
    snprintf(keys->heat_text, sizeof keys->heat_text, "Heat: %0.2f%%", heat * 100 / heat_limit);
    snprintf(keys->fuel_text, sizeof keys->fuel_text, "Fuel: %0.2f%%", fuel * 100 / fuel_capacity);
    // The cave's clock and its crashes so far, at the right end of the heat bar: what a best run races.
    char time_text[24];
    format_time(time_text, sizeof time_text, (int)(level_time * 10));
    snprintf(keys->clock_text, sizeof keys->clock_text, "Time: %s  Crashes: %d", time_text,
             crash_count - crashes_at_level_start);
    keys->overheat_shown = ship_state == flying && warning_shown(warning_words[0]);
    keys->low_fuel_shown = ship_state == flying && warning_shown(warning_words[1]);
}

static void draw_gauges(BITMAP *bmp, const HudKeys &k)
{
    const int w = k.w, h = k.h;
    fill_rect(bmp, w - 16, 0, w, h - 32, GAUGE_STRIP);
    fill_rect(bmp, w - 16, h / 2 - 48, w, h / 2 - 32, k.vertical_box);
    fill_rect(bmp, 0, h - 48, w, h - 33, GAUGE_STRIP);
    fill_rect(bmp, w / 2 - 16, h - 48, w / 2, h - 33, k.horizontal_box);
    line(bmp, w - 16, k.needle_y, w, k.needle_y, HUD_TEXT);
    line(bmp, k.needle_x, h - 48, k.needle_x, h - 33, HUD_TEXT);
}

static void draw_heat_row(BITMAP *bmp, const HudKeys &k)
{
    fill_rect(bmp, 0, k.h - 32, k.heat_split, k.h - 17, HEAT_FILLED);
    fill_rect(bmp, k.heat_split, k.h - 32, k.w, k.h - 17, HEAT_EMPTY);
}

static void draw_fuel_row(BITMAP *bmp, const HudKeys &k)
{
    fill_rect(bmp, 0, k.h - 16, k.fuel_split, k.h, FUEL_FILLED);
    fill_rect(bmp, k.fuel_split, k.h - 16, k.w, k.h, FUEL_EMPTY);
}

static void draw_heat_texts(BITMAP *bmp, const HudKeys &k)
{
    draw_hud_text(bmp, k.heat_text, 0, k.h - 28);
    draw_hud_text_right(bmp, k.clock_text, k.w - 4, k.h - 28);
    if (k.overheat_shown)
        draw_hud_text(bmp, warning_words[0].word, WARNING_X, k.h - warning_words[0].text_row_from_bottom);
}

static void draw_fuel_texts(BITMAP *bmp, const HudKeys &k)
{
    draw_hud_text(bmp, k.fuel_text, 0, k.h - 12);
    if (k.low_fuel_shown)
        draw_hud_text(bmp, warning_words[1].word, WARNING_X, k.h - warning_words[1].text_row_from_bottom);
}

static void draw_destroyed_prompts(BITMAP *bmp)
{
    if (ship_state != destroyed)
        return;
    const int w = bmp->w, h = bmp->h;
    FONT *prompt_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int prompt_y = h - text_height(prompt_font) - 48;
    draw_text_slot_centre(SLOT_WRECK_PROMPT, bmp, prompt_font, "Press any key to continue.", w / 2, prompt_y, PROMPT_TEXT);
    draw_text_slot_centre(SLOT_WRECK_CAUSE, bmp, prompt_font, destruction_line(destruction_cause), w / 2,
                          prompt_y - text_height(prompt_font) - 6, PROMPT_TEXT);
    // Over the scene, not the strips: both lines, whatever their width.
    mark_drawn(0, prompt_y - text_height(prompt_font) - 6, w, 2 * text_height(prompt_font) + 6);
}

void draw_hud()
{
    BITMAP *bmp = back_buffer;
    make_hud_keys(&hud_keys, bmp);
    draw_gauges(bmp, hud_keys);
    draw_heat_row(bmp, hud_keys);
    draw_fuel_row(bmp, hud_keys);
    draw_heat_texts(bmp, hud_keys);
    draw_fuel_texts(bmp, hud_keys);
    draw_destroyed_prompts(bmp);
    drawn_hud_keys = hud_keys;
}

// What a part drawn again changed: a bar's split that moved changes the columns between the two, a text
// the width of the longer one, a needle its old and its new line, a box that changed colour its box.
static void mark_split(int before, int now, int y)
{
    const int from = before < now ? before : now, to = before < now ? now : before;
    if (from != to)
        mark_drawn(from, y, to - from + 1, 16);
}

static void mark_text(const char *before, const char *now, int x, int y, bool right_aligned)
{
    if (strcmp(before, now) == 0)
        return;
    const int a = text_length(font, before), b = text_length(font, now), width = a > b ? a : b;
    mark_drawn(right_aligned ? x - width : x, y, width, text_height(font));
}

static void mark_gauge_changes(const HudKeys &before, const HudKeys &now)
{
    const int w = now.w, h = now.h;
    if (before.needle_y != now.needle_y) {
        mark_drawn(w - 16, before.needle_y, 17, 1);
        mark_drawn(w - 16, now.needle_y, 17, 1);
    }
    if (before.vertical_box != now.vertical_box)
        mark_drawn(w - 16, h / 2 - 48, 17, 17);
    if (before.needle_x != now.needle_x) {
        mark_drawn(before.needle_x, h - 48, 1, 16);
        mark_drawn(now.needle_x, h - 48, 1, 16);
    }
    if (before.horizontal_box != now.horizontal_box)
        mark_drawn(w / 2 - 16, h - 48, 17, 16);
}

static void mark_warning(int before, int now, const WarningWord &warning, int h)
{
    if (before != now)
        mark_drawn(WARNING_X, h - warning.text_row_from_bottom, text_length(font, warning.word), text_height(font));
}

// Each part keeps to its rows only while the texts are no taller than the default font's 8 pixels
// (those of a row stand 4 pixels inside it); the gauges are cut at the bars, which cover what falls
// below. Over a frame that holds the last HUD, the same pixels as draw_hud.
void draw_hud_changes(bool over_last_hud)
{
    BITMAP *bmp = back_buffer;
    const int w = bmp->w, h = bmp->h;
    if (!over_last_hud || text_height(font) > 8 || drawn_hud_keys.font != font || drawn_hud_keys.w != w ||
        drawn_hud_keys.h != h) {
        draw_hud();
        mark_drawn(w - HUD_RIGHT_STRIP, 0, HUD_RIGHT_STRIP, h);
        mark_drawn(0, h - HUD_BOTTOM_STRIP, w, HUD_BOTTOM_STRIP);
        return;
    }
    make_hud_keys(&hud_keys, bmp);
    const HudKeys &now = hud_keys, &before = drawn_hud_keys;
    if (memcmp(&now, &before, offsetof(HudKeys, heat_split)) != 0) {
        int left, top, right, bottom;
        get_clip_rect(bmp, &left, &top, &right, &bottom);
        set_clip_rect(bmp, left, top, right, bottom < h - 33 ? bottom : h - 33);
        draw_gauges(bmp, now);
        set_clip_rect(bmp, left, top, right, bottom);
        mark_gauge_changes(before, now);
    }
    if (now.heat_split != before.heat_split || now.overheat_shown != before.overheat_shown ||
        strcmp(now.heat_text, before.heat_text) != 0 || strcmp(now.clock_text, before.clock_text) != 0) {
        draw_heat_row(bmp, now);
        draw_heat_texts(bmp, now);
        mark_split(before.heat_split, now.heat_split, h - 32);
        mark_text(before.heat_text, now.heat_text, 0, h - 28, false);
        mark_text(before.clock_text, now.clock_text, w - 4, h - 28, true);
        mark_warning(before.overheat_shown, now.overheat_shown, warning_words[0], h);
    }
    if (now.fuel_split != before.fuel_split || now.low_fuel_shown != before.low_fuel_shown ||
        strcmp(now.fuel_text, before.fuel_text) != 0) {
        draw_fuel_row(bmp, now);
        draw_fuel_texts(bmp, now);
        mark_split(before.fuel_split, now.fuel_split, h - 16);
        mark_text(before.fuel_text, now.fuel_text, 0, h - 12, false);
        mark_warning(before.low_fuel_shown, now.low_fuel_shown, warning_words[1], h);
    }
    draw_destroyed_prompts(bmp);
    drawn_hud_keys = now;
}

// On a dark strip of its own, so it reads over any rock or sky.
void draw_replay_banner(BITMAP *bmp)
{
    static const char BANNER[] = "Replay -- any key stops";
    const int width = text_length(font, BANNER), height = text_height(font);
    fill_rect(bmp, 0, 0, width + 8, height + 6, 0);
    textout_ex(bmp, font, BANNER, 4, 3, PROMPT_TEXT, -1);
    mark_drawn(0, 0, width + 9, height + 7);
}

static FONT *data_font(int entry)
{
    return (FONT *)GameData[entry].dat;
}


// After the last level file the announcement names no level that does not exist; the line under it
// names the cave to come, or the one just flown.
void draw_level_complete_screen()
{
    BITMAP *bmp = back_buffer;
    FONT *title_font = data_font(DATA_TITLE_FONT), *item_font = data_font(DATA_ITEM_FONT);
    animate_transition_stars(transition_stars);
    draw_title_picture(bmp);
    const int name_y = 25 + text_height(title_font) + 4;
    if (practice_flight != NO_PRACTICE) {   // a cave flown alone from the records: the key leads back there
        draw_text_slot_centre(SLOT_HEADLINE, bmp, title_font, "Practice Flight Complete!", bmp->w / 2, 25, PROMPT_TEXT);
        draw_text_slot_centre(SLOT_CAVE_NAME, bmp, item_font, level_name(current_level), bmp->w / 2, name_y,
                              PROMPT_TEXT);
    } else if (current_level >= last_level) {
        draw_text_slot_centre(SLOT_HEADLINE, bmp, title_font, "Campaign Complete!", bmp->w / 2, 25, PROMPT_TEXT);
        snprintf(text_line, sizeof text_line, "%s was the last cave.", level_name(current_level));
        draw_text_slot_centre(SLOT_CAVE_NAME, bmp, item_font, text_line, bmp->w / 2, name_y, PROMPT_TEXT);
    } else {
        snprintf(text_line, sizeof text_line, "Now Approaching Level %d", current_level + 1);
        draw_text_slot_centre(SLOT_HEADLINE, bmp, title_font, text_line, bmp->w / 2, 25, PROMPT_TEXT);
        draw_text_slot_centre(SLOT_CAVE_NAME, bmp, item_font, level_name(current_level + 1), bmp->w / 2, name_y,
                              PROMPT_TEXT);
    }
    draw_text_slot_centre(SLOT_PROMPT, bmp, item_font, "Press any key to continue...", bmp->w / 2, bmp->h - 20,
                          PROMPT_TEXT);
    draw_level_result();
}

static char time_text[24];

// One result line: its label and value, and the mark when it is a new record.
static void draw_result_line(int slot, FONT *line_font, int y, const char *label, const char *value, bool record)
{
    snprintf(text_line, sizeof text_line, record ? "%s %s   New record!" : "%s %s", label, value);
    draw_text_slot_centre(slot, back_buffer, line_font, text_line, back_buffer->w / 2, y, PROMPT_TEXT);
}

static int below_pause_menu(const BITMAP *bmp);

// The medal the time earned, or how much faster the next one is.
static void draw_medal_line(FONT *line_font, int y)
{
    static const char *const earned[] = {"No", "Bronze", "Silver", "Gold"};   // by Medal
    static const char *const next[] = {"bronze", "silver", "gold"};
    const int medal = last_result.medal;
    if (medal == GOLD_MEDAL) {
        snprintf(text_line, sizeof text_line, "Gold medal!");
    } else if (medal >= NO_MEDAL && medal < GOLD_MEDAL) {
        const int hundredths = last_result.ms_to_next_medal / 10;
        snprintf(text_line, sizeof text_line, "%s medal -- %s is %d.%02d s faster", earned[medal], next[medal],
                 hundredths / 100, hundredths % 100);
    } else {
        return;
    }
    draw_text_slot_centre(SLOT_MEDAL, back_buffer, line_font, text_line, back_buffer->w / 2, y, PROMPT_TEXT);
}

void draw_level_result()
{
    if (last_result.level == 0 || last_result.level != current_level)
        return;
    FONT *line_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    const int line_height = text_height(line_font) + 6;
    // Under the pause menu's items, which Escape may open over this screen, left of the title's ship.
    const int y = below_pause_menu(back_buffer);

    format_time(time_text, sizeof time_text, last_result.time_ms);
    draw_result_line(SLOT_TIME, line_font, y, "Time:", time_text, last_result.new_time);
    char crashes[12];
    snprintf(crashes, sizeof crashes, "%d", last_result.crashes);
    draw_result_line(SLOT_CRASHES, line_font, y + line_height, "Crashes:", crashes, last_result.new_crashes);
    if (last_result.campaign_done) {
        format_time(time_text, sizeof time_text, last_result.campaign_ms);
        draw_result_line(SLOT_CAMPAIGN, line_font, y + 2 * line_height, "Campaign:", time_text, last_result.new_campaign);
    }
    // Over the time, in the few rows the pause menu's last marker leaves free, so in the small font: below
    // the result lines the title picture's ship and land leave no room for a fourth line.
    const int medal_y = y - text_height(font) - 3;
    if (last_result.assisted)
        draw_text_slot_centre(SLOT_MEDAL, back_buffer, font, "Flown with assists: its own records, no medal",
                              back_buffer->w / 2, medal_y, PROMPT_TEXT);
    else if (last_result.has_par)
        draw_medal_line(font, medal_y);
    // Under the result lines, in the small font, clear of the pause menu and left of the title's ship.
    if (last_result.run_problem) {
        const int lines = last_result.campaign_done ? 3 : 2;
        draw_text_slot_centre(SLOT_RUN_PROBLEM, back_buffer, font, last_result.run_problem, back_buffer->w / 2,
                              y + lines * line_height, PROMPT_TEXT);
    }
}

// The pause menu stands from its title at a tenth of the height down to its eighth item, above two
// thirds of the height; the empty cave's texts keep to the strips above and below it.
enum {
    HEADLINE_Y = 8,           // the headline ends above the menu's title
    CAVE_ROWS = 4,            // the list of caves flown: columns of four names
    CAVE_COLUMNS = 3,
    CAVE_LIST_X = 40,         // left of the title picture's ship
    CAVE_COLUMN_WIDTH = 144,
    CAVE_LINE_HEIGHT = 10
};

static int below_pause_menu(const BITMAP *bmp)
{
    return 2 * bmp->h / 3;
}

// The caves of this campaign, from the level it began at to the last.
static int caves_flown()
{
    const int flown = last_level - campaign_first_level + 1;
    return flown > 0 ? flown : 0;
}

// Every cave of the campaign by number and name, in columns; a list too long for them ends in a count.
static void draw_caves_flown(BITMAP *bmp, int top)
{
    const int flown = caves_flown();
    const int shown = flown < CAVE_ROWS * CAVE_COLUMNS ? flown : CAVE_ROWS * CAVE_COLUMNS;
    for (int i = 0; i < shown; i++) {
        const int number = campaign_first_level + i;
        if (i + 1 == shown && shown < flown)
            snprintf(text_line, sizeof text_line, "   and %d more", flown - shown + 1);
        else
            snprintf(text_line, sizeof text_line, "%2d %s", number, level_name(number));
        textout_ex(bmp, font, text_line, CAVE_LIST_X + i / CAVE_ROWS * CAVE_COLUMN_WIDTH,
                   top + i % CAVE_ROWS * CAVE_LINE_HEIGHT, PROMPT_TEXT, -1);
    }
}

static void draw_campaign_complete(BITMAP *bmp)
{
    FONT *item_font = data_font(DATA_ITEM_FONT);
    draw_title_picture(bmp);
    textout_centre_ex(bmp, data_font(DATA_TITLE_FONT), "Every Cave Is Flown!", bmp->w / 2, HEADLINE_Y,
                      PROMPT_TEXT, -1);
    const int top = below_pause_menu(bmp);
    snprintf(text_line, sizeof text_line, "%d %s flown, %d %s", caves_flown(), caves_flown() == 1 ? "cave" : "caves",
             crash_count, crash_count == 1 ? "crash" : "crashes");
    textout_centre_ex(bmp, item_font, text_line, bmp->w / 2, top, PROMPT_TEXT, -1);
    draw_caves_flown(bmp, top + text_height(item_font) + 6);
}

// A gap in the numbering, or a damaged file, is no ending: say which file the game could not read.
static void draw_level_file_problem(BITMAP *bmp)
{
    FONT *item_font = data_font(DATA_ITEM_FONT);
    const bool blocked = level_file_state == LEVEL_BLOCKED_START;
    const bool damaged = level_file_state == LEVEL_UNREADABLE || blocked;
    textout_centre_ex(bmp, data_font(DATA_TITLE_FONT), damaged ? "A Cave Cannot Be Read" : "A Cave Is Missing",
                      bmp->w / 2, HEADLINE_Y, PROMPT_TEXT, -1);
    int top = below_pause_menu(bmp);
    const int line = text_height(item_font) + 5;
    snprintf(text_line, sizeof text_line, damaged ? "%s is damaged and cannot be read." :
                                                    "%s is missing from the game folder.", level_file_name);
    textout_centre_ex(bmp, item_font, text_line, bmp->w / 2, top, PROMPT_TEXT, -1);
    if (blocked) {
        top += line;
        textout_centre_ex(bmp, item_font, "Its start puts the ship inside rock.", bmp->w / 2, top, PROMPT_TEXT, -1);
    }
    const char *consequence = nullptr;
    if (last_level == 0)
        consequence = "The game folder holds no level file at all.";
    else if (current_level < last_level)
        consequence = "The caves after it cannot be reached without it.";
    if (consequence)
        textout_centre_ex(bmp, item_font, consequence, bmp->w / 2, top + line, PROMPT_TEXT, -1);
}

void draw_empty_cave_screen()
{
    BITMAP *bmp = back_buffer;
    animate_transition_stars(transition_stars);
    if (level_file_state == LEVEL_PAST_LAST)
        draw_campaign_complete(bmp);
    else
        draw_level_file_problem(bmp);
    textout_centre_ex(bmp, data_font(DATA_ITEM_FONT), "Press Escape and choose End Game.", bmp->w / 2, bmp->h - 20,
                      PROMPT_TEXT, -1);
}
