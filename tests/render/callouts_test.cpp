// Words in the cave: the warnings and the pad name over the ship, in their colours and only while due,
// and the lamp legend's words beside the legend at every difficulty, on open cave in the first level.
#include "render/scene_fixture.h"

#include "game/motion.h"
#include "game/play_fixture.h"
#include "render/callouts.h"

using CalloutTest = SceneTest;

// The ship at (100, 100): its centre column is x 116; the lowest callout line starts at y 84, the next
// ones 10 pixels higher each.
static const int CENTRE_X = 116, FIRST_LINE_Y = 84, SECOND_LINE_Y = 74, THIRD_LINE_Y = 64;

static int lit_pixels(BITMAP *bmp, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            n += getpixel(bmp, x, y) != 0;
    return n;
}

TEST_F(CalloutTest, WarningsOverTheShipBlinkInTheirColoursOnlyWhileDue)
{
    struct Case { float heat_for, fuel_for; bool heat_shown, fuel_shown; int fuel_line_y; };
    const Case cases[] = {
        {WARNING_OFF, WARNING_OFF, false, false, 0},
        {0, WARNING_OFF, true, false, 0},
        {WARNING_OFF, 10, false, true, FIRST_LINE_Y},   // alone, the fuel warning takes the lowest line
        {24, 10, true, true, SECOND_LINE_Y},
        {25, 60, false, true, SECOND_LINE_Y},           // heat in its dark half keeps its line
        {49, 75, false, false, 0},
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        heat_warning_for = c.heat_for;
        fuel_warning_for = c.fuel_for;
        draw_ship_callouts(back_buffer);
        EXPECT_EQ(c.heat_shown, (bool)text_matches(back_buffer, LAMP_RED, font, "OVERHEAT", CENTRE_X, FIRST_LINE_Y,
                                                   true)) << c.heat_for;
        if (c.fuel_shown)
            EXPECT_TRUE(text_matches(back_buffer, LAMP_AMBER, font, "LOW FUEL", CENTRE_X, c.fuel_line_y, true))
                << c.fuel_for;
        else
            EXPECT_EQ(count_colour(back_buffer, LAMP_AMBER), 0) << c.fuel_for;
        // The shadow sits under the words and nowhere else.
        EXPECT_EQ(lit_pixels(back_buffer, 0, 0, 639, 479) > 0, c.heat_shown || c.fuel_shown) << c.heat_for;
    }

    // The wreck and the level-complete screen carry no callouts.
    for (int state : {(int)destroyed, (int)level_complete}) {
        clear_bitmap(back_buffer);
        ship_state = state;
        heat_warning_for = fuel_warning_for = 0;
        named_pad = PAD_FAST;
        draw_ship_callouts(back_buffer);
        EXPECT_EQ(lit_pixels(back_buffer, 0, 0, 639, 479), 0) << "state " << state;
    }
    heat_warning_for = fuel_warning_for = WARNING_OFF;
    named_pad = 0;
}

TEST_F(CalloutTest, ThePadNameShowsInItsLampColourAboveAnyWarningAndGoesWithIt)
{
    struct Case { int pad; const char *name; int colour; };
    static const Case cases[] = {
        {PAD_SLOW, "Slow refuel", LAMP_RED}, {PAD_MEDIUM, "Medium refuel", LAMP_AMBER},
        {PAD_FAST, "Fast refuel", LAMP_GREEN}, {PAD_INSTANT, "Instant refuel", LAMP_CYAN},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(pad_name(c.pad), c.name);
        clear_bitmap(back_buffer);
        named_pad = c.pad;
        draw_ship_callouts(back_buffer);
        EXPECT_TRUE(text_matches(back_buffer, c.colour, font, c.name, CENTRE_X, FIRST_LINE_Y, true)) << c.name;
    }
    EXPECT_STREQ(pad_name(PAD_GOAL), "");

    // Both warnings below it: the name moves up to the third line.
    clear_bitmap(back_buffer);
    named_pad = PAD_FAST;
    heat_warning_for = fuel_warning_for = 0;
    draw_ship_callouts(back_buffer);
    EXPECT_TRUE(text_matches(back_buffer, LAMP_GREEN, font, "Fast refuel", CENTRE_X, THIRD_LINE_Y, true));

    clear_bitmap(back_buffer);
    named_pad = 0;
    heat_warning_for = fuel_warning_for = WARNING_OFF;
    draw_ship_callouts(back_buffer);
    EXPECT_EQ(lit_pixels(back_buffer, 0, 0, 639, 479), 0);
}

// The words start 8 pixels right of the legend's fifth tile and 24 above its top; each lamp line has
// its words in the lamp's colour and the pad's name in a column 88 pixels further on.
TEST_F(CalloutTest, LampLegendWordsStandBesideTheLegendAtEveryDifficulty)
{
    make_tile(LEGEND_FIRST_SLOT, 60);
    active_level->background->rows[4][2] = LEGEND_FIRST_SLOT;   // cell (2, 4): level pixels (64, 128)
    for (int chosen : {WIMP, AVERAGE, MASOCHIST}) {
        difficulty = chosen;
        clear_bitmap(back_buffer);
        draw_scene_picture();   // the camera follows the ship
        const int x = 64 + 5 * 32 + 8 - (int)camera_x, y = 128 - 24 - (int)camera_y;
        // One line of one column, read alone: a colour appears in both columns and on two lines.
        auto shows = [&](int colour, const char *text, int column_x, int line_y, int width) {
            BITMAP *part = create_sub_bitmap(back_buffer, column_x, line_y, width, 9);
            const bool matched = text_matches(part, colour, font, text, 0, 0, false);
            destroy_bitmap(part);
            return matched;
        };
        EXPECT_TRUE(shows(CALLOUT_WHITE, "Pad lamps:", x, y, 120)) << chosen;
        EXPECT_TRUE(shows(LAMP_RED, "1 red", x, y + 10, 88)) << chosen;
        EXPECT_TRUE(shows(LAMP_RED, "Slow refuel", x + 88, y + 10, 120)) << chosen;
        EXPECT_TRUE(shows(LAMP_AMBER, "2 amber", x, y + 20, 88)) << chosen;
        EXPECT_TRUE(shows(LAMP_GREEN, "Fast refuel", x + 88, y + 30, 120)) << chosen;
        EXPECT_TRUE(shows(LAMP_CYAN, "Instant refuel", x + 88, y + 40, 120)) << chosen;
        EXPECT_TRUE(shows(CALLOUT_WHITE, "Goal", x + 88, y + 50, 120)) << chosen;
    }

    // A cave without the legend gets no words.
    active_level->background->rows[4][2] = 0;
    clear_bitmap(back_buffer);
    draw_lamp_legend_words(back_buffer);
    EXPECT_EQ(lit_pixels(back_buffer, 0, 0, 639, 479), 0);
}

using FirstCaveTest = GameFolderTest;

// The first cave's words lie on open cave, clear of the rock, so nothing of them hides in it.
TEST_F(FirstCaveTest, LampLegendWordsLieOnOpenCave)
{
    active_level = new_level();
    load_level(1);
    BITMAP *bmp = create_bitmap(LEVEL_SIZE * TILE_SIZE / 4, LEVEL_SIZE * TILE_SIZE / 4);
    clear_bitmap(bmp);
    camera_x = camera_y = 0;
    draw_lamp_legend_words(bmp);
    int lit = 0, on_rock = 0;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (getpixel(bmp, x, y)) {
                lit++;
                on_rock += active_level->walking->rows[y / TILE_SIZE][x / TILE_SIZE] != 0;
            }
    EXPECT_GT(lit, 500) << "the first cave has a lamp legend with its words";
    EXPECT_EQ(on_rock, 0);
    destroy_bitmap(bmp);
}
