// callouts.cpp -- warnings and pad names over the ship on a shadow, and the lamp legend's words, in colour.
#include "render/callouts.h"

#include <algorithm>
#include <cstring>

#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "level/level.h"
#include "render/piece_sprite.h"
#include "render/scene.h"

static const char *const pad_names[] = {"Slow refuel", "Medium refuel", "Fast refuel", "Instant refuel"};
static const int pad_colours[] = {LAMP_RED, LAMP_AMBER, LAMP_GREEN, LAMP_CYAN};

static bool is_refuelling_pad(int pad)
{
    return pad >= PAD_SLOW && pad <= PAD_INSTANT;
}

const char *pad_name(int pad)
{
    return is_refuelling_pad(pad) ? pad_names[pad - PAD_SLOW] : "";
}

int pad_colour(int pad)
{
    return is_refuelling_pad(pad) ? pad_colours[pad - PAD_SLOW] : CALLOUT_WHITE;
}

// A dark copy one pixel down and right keeps a word readable over bright rock as over dark cave.
static void shadowed_text(BITMAP *bmp, const char *text, int x, int y, int colour, bool centred)
{
    if (centred)
        x -= text_length(font, text) / 2;
    textout_ex(bmp, font, text, x + 1, y + 1, CALLOUT_SHADOW, -1);
    textout_ex(bmp, font, text, x, y, colour, -1);
    mark_drawn(x, y, text_length(font, text) + 1, text_height(font) + 1);
}

// Same rhythm as the HUD's own warning words.
static const float CALLOUT_BLINK_EVERY = 25;
static const int CALLOUT_LINE = 10;     // the default font is 8 pixels high
static const int CALLOUT_GAP = 6;       // between the ship's top and the lowest line
static const int SHIP_CENTRE_X = 16;

struct ShipWarning { float *on_for; const char *word; int colour; };
static const ShipWarning ship_warnings[] = {
    {&heat_warning_for, "OVERHEAT", LAMP_RED},
    {&fuel_warning_for, "LOW FUEL", LAMP_AMBER},
};

// A block of words in level pixels, [x1, x2) by [y1, y2).
struct WordsBlock { int x1, y1, x2, y2; };

static bool blocks_meet(const WordsBlock &a, const WordsBlock &b)
{
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

static bool is_sign_or_legend(int tile)
{
    return (tile >= SIGN_FIRST_SLOT && tile < SIGN_FIRST_SLOT + SIGN_SLOTS) ||
           (tile >= LEGEND_FIRST_SLOT && tile < LEGEND_FIRST_SLOT + LEGEND_TILES);
}

static bool find_legend_words(WordsBlock &block);

// Words over a sign the player reads (the background's signs and lamp legend, where that layer is drawn)
// or over the lamp legend's words would hide what they are there to tell.
static bool covers_something_to_read(const WordsBlock &block)
{
    WordsBlock legend;
    if (find_legend_words(legend) && blocks_meet(block, legend))
        return true;
    if (difficulty != WIMP || !active_level || !active_level->background)
        return false;
    for (int row = std::max(block.y1 / TILE_SIZE, 0); row <= std::min((block.y2 - 1) / TILE_SIZE, LEVEL_SIZE - 1); row++)
        for (int col = std::max(block.x1 / TILE_SIZE, 0); col <= std::min((block.x2 - 1) / TILE_SIZE, LEVEL_SIZE - 1);
             col++)
            if (is_sign_or_legend(active_level->background->rows[row][col]))
                return true;
    return false;
}

// The place of the ship's words: above it, else beside it on the right or the left, else under it; the
// first that leaves every sign and the legend's words readable (above, when none does).
enum CalloutPlace { ABOVE, RIGHT, LEFT, BELOW, CALLOUT_PLACES };
static const int SHIP_W = 33, SHIP_H = 27;

static WordsBlock words_block(CalloutPlace place, int ship_left, int ship_top, int width, int lines)
{
    const int height = lines * CALLOUT_LINE - (CALLOUT_LINE - 8);
    switch (place) {
    case RIGHT: {
        const int top = ship_top + (SHIP_H - height) / 2;
        return {ship_left + SHIP_W + CALLOUT_GAP, top, ship_left + SHIP_W + CALLOUT_GAP + width, top + height};
    }
    case LEFT: {
        const int top = ship_top + (SHIP_H - height) / 2;
        return {ship_left - CALLOUT_GAP - width, top, ship_left - CALLOUT_GAP, top + height};
    }
    case BELOW: {
        const int top = ship_top + SHIP_H + CALLOUT_GAP;
        return {ship_left + SHIP_CENTRE_X - width / 2, top, ship_left + SHIP_CENTRE_X - width / 2 + width, top + height};
    }
    default: {
        const int bottom = ship_top - CALLOUT_GAP - (CALLOUT_LINE - 8);
        return {ship_left + SHIP_CENTRE_X - width / 2, bottom - height, ship_left + SHIP_CENTRE_X - width / 2 + width,
                bottom};
    }
    }
}

void draw_ship_callouts(BITMAP *bmp)
{
    if (ship_state != flying)
        return;
    // The lines, lowest first; a warning keeps its line while it blinks, so nothing jumps.
    struct Line { const char *word; int colour; bool shown; };
    Line lines[3];
    int count = 0, width = 0;
    for (const ShipWarning &warning : ship_warnings) {
        const float on_for = *warning.on_for;
        if (on_for != WARNING_OFF)
            lines[count++] = {warning.word, warning.colour, (int)(on_for / CALLOUT_BLINK_EVERY) % 2 == 0};
    }
    if (named_pad)
        lines[count++] = {pad_name(named_pad), pad_colour(named_pad), true};
    if (!count)
        return;
    for (int i = 0; i < count; i++)
        width = std::max(width, text_length(font, lines[i].word));

    const int ship_left = (int)ship_x, ship_top = (int)ship_y;
    CalloutPlace place = ABOVE;
    for (int candidate = ABOVE; candidate < CALLOUT_PLACES; candidate++)
        if (!covers_something_to_read(words_block((CalloutPlace)candidate, ship_left, ship_top, width, count))) {
            place = (CalloutPlace)candidate;
            break;
        }
    const WordsBlock block = words_block(place, ship_left, ship_top, width, count);
    const int dx = (int)(ship_x - camera_x) - ship_left, dy = (int)(ship_y - camera_y) - ship_top;
    // Stacked upward from the block's lowest line: centred over or under the ship, aligned toward it beside it.
    int y = block.y2 - 8 + dy;
    for (int i = 0; i < count; i++, y -= CALLOUT_LINE) {
        if (!lines[i].shown)
            continue;
        const int line_width = text_length(font, lines[i].word);
        int x = place == LEFT ? block.x2 - line_width : place == RIGHT ? block.x1 : (block.x1 + block.x2) / 2;
        shadowed_text(bmp, lines[i].word, x + dx, y, lines[i].colour, place == ABOVE || place == BELOW);
    }
}

// The words' block starts this far right of the legend's last tile and this far above its top.
static const int LEGEND_WORDS_GAP = 8, LEGEND_WORDS_RISE = 24, LEGEND_NAME_COLUMN = 88;

struct LegendLine { const char *lamps; int pad; };
static const LegendLine legend_lines[] = {
    {"1 red", PAD_SLOW}, {"2 amber", PAD_MEDIUM}, {"3 green", PAD_FAST}, {"4 cyan", PAD_INSTANT},
    {"Chequered", PAD_GOAL},
};
enum { LEGEND_LINES = 1 + sizeof legend_lines / sizeof legend_lines[0] };

// The block never changes: drawn once into a sprite (kept for the program's life), as the title's lines
// are. It stands on open cave, so it needs no shadow.
static FONT *legend_font = nullptr;
static PieceSprite *legend_sprite = nullptr;

static const PieceSprite *lamp_legend_sprite()
{
    if (legend_font == font)
        return legend_sprite;
    destroy_piece_sprite(legend_sprite);
    BITMAP *block = create_bitmap_ex(8, LEGEND_NAME_COLUMN + text_length(font, pad_name(PAD_INSTANT)),
                                     LEGEND_LINES * CALLOUT_LINE);
    clear_bitmap(block);
    textout_ex(block, font, "Pad lamps:", 0, 0, CALLOUT_WHITE, -1);
    int y = 0;
    for (const LegendLine &line : legend_lines) {
        y += CALLOUT_LINE;
        const int colour = pad_colour(line.pad);
        textout_ex(block, font, line.lamps, 0, y, colour, -1);
        textout_ex(block, font, line.pad == PAD_GOAL ? "Goal" : pad_name(line.pad), LEGEND_NAME_COLUMN, y, colour, -1);
    }
    legend_sprite = make_piece_sprite(block);
    destroy_bitmap(block);
    legend_font = font;
    return legend_sprite;
}

// Where the legend's words stand in the level, when the cave has a legend and its lamps are drawn: the
// legend is a tile of the background, which only "Wimp" shows; words beside empty cave explain nothing.
static bool find_legend_words(WordsBlock &block)
{
    if (difficulty != WIMP || !active_level || !active_level->background)
        return false;
    const unsigned char *cells = active_level->background->cells;
    const void *first = memchr(cells, LEGEND_FIRST_SLOT, LEVEL_SIZE * LEVEL_SIZE);
    if (!first)
        return false;
    const int cell = (int)((const unsigned char *)first - cells);
    block.x1 = TILE_SIZE * (cell % LEVEL_SIZE + LEGEND_TILES) + LEGEND_WORDS_GAP;
    block.y1 = TILE_SIZE * (cell / LEVEL_SIZE) - LEGEND_WORDS_RISE;
    block.x2 = block.x1 + LEGEND_NAME_COLUMN + text_length(font, pad_name(PAD_INSTANT));
    block.y2 = block.y1 + LEGEND_LINES * CALLOUT_LINE;
    return true;
}

void draw_lamp_legend_words(BITMAP *bmp)
{
    WordsBlock block;
    if (!find_legend_words(block))
        return;
    const PieceSprite *words = lamp_legend_sprite();
    draw_piece_sprite(bmp, words, block.x1 - (int)camera_x, block.y1 - (int)camera_y);
    mark_drawn(block.x1 - (int)camera_x, block.y1 - (int)camera_y, words->w, words->h);
}
