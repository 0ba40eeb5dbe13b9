// callouts.cpp -- warnings and pad names over the ship on a shadow, and the lamp legend's words, in colour.
#include "render/callouts.h"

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

void draw_ship_callouts(BITMAP *bmp)
{
    if (ship_state != flying)
        return;
    const int x = (int)(ship_x - camera_x) + SHIP_CENTRE_X;
    int y = (int)(ship_y - camera_y) - CALLOUT_GAP - CALLOUT_LINE;
    // Stacked upward from the ship; a warning keeps its line while it blinks, so nothing jumps.
    for (const ShipWarning &warning : ship_warnings) {
        const float on_for = *warning.on_for;
        if (on_for == WARNING_OFF)
            continue;
        if ((int)(on_for / CALLOUT_BLINK_EVERY) % 2 == 0)
            shadowed_text(bmp, warning.word, x, y, warning.colour, true);
        y -= CALLOUT_LINE;
    }
    if (named_pad)
        shadowed_text(bmp, pad_name(named_pad), x, y, pad_colour(named_pad), true);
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

void draw_lamp_legend_words(BITMAP *bmp)
{
    if (!active_level || !active_level->background)
        return;
    const unsigned char *cells = active_level->background->cells;
    const void *first = memchr(cells, LEGEND_FIRST_SLOT, LEVEL_SIZE * LEVEL_SIZE);
    if (!first)
        return;
    const int cell = (int)((const unsigned char *)first - cells);
    const int x = TILE_SIZE * (cell % LEVEL_SIZE + LEGEND_TILES) + LEGEND_WORDS_GAP - (int)camera_x;
    const int y = TILE_SIZE * (cell / LEVEL_SIZE) - LEGEND_WORDS_RISE - (int)camera_y;
    draw_piece_sprite(bmp, lamp_legend_sprite(), x, y);
}
