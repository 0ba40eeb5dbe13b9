// Words in the cave: the warnings and the pad name over the ship, in their colours and only while due,
// and the lamp legend's words beside the legend where it is drawn, on open cave in the first level.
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
    named_pad = 0;   // a pad named by an earlier flight would add its own words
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

// Where the words over the ship would cover a sign of the background (drawn at "Wimp") or the lamp
// legend's words, they stand beside the ship instead: right, else left, else under it; at the other
// difficulties the signs are not drawn and the words stay over the ship.
TEST_F(CalloutTest, ShipWordsMoveOffTheSignsAndTheLegendWords)
{
    named_pad = PAD_SLOW;
    heat_warning_for = fuel_warning_for = WARNING_OFF;
    ship_state = flying;
    ship_x = ship_y = 100;   // the words over the ship cover cells (2..4, 2)
    camera_x = camera_y = 0;
    const int name_w = text_length(font, "Slow refuel");
    auto words_at = [&](int x, int y) {
        BITMAP *part = create_sub_bitmap(back_buffer, x, y, name_w + 2, 9);
        const bool matched = text_matches(part, LAMP_RED, font, "Slow refuel", 0, 0, false);
        destroy_bitmap(part);
        return matched;
    };
    const int above_x = CENTRE_X - name_w / 2, right_x = 100 + 33 + 6, left_x = 100 - 6 - name_w;
    const int beside_y = 100 + (27 - 8) / 2, below_y = 100 + 27 + 6;
    struct Case { int difficulty; int sign_col, sign_row, sign_tile; int x, y; const char *where; };
    const Case cases[] = {
        {WIMP, 0, 0, 0, above_x, FIRST_LINE_Y, "no sign near: over the ship"},
        {WIMP, 3, 2, SIGN_FIRST_SLOT + 5, right_x, beside_y, "a fuel sign over the ship: right of it"},
        {AVERAGE, 3, 2, SIGN_FIRST_SLOT + 5, above_x, FIRST_LINE_Y, "signs not drawn: over the ship"},
    };
    for (const Case &c : cases) {
        difficulty = c.difficulty;
        clear_level(active_level);
        if (c.sign_tile)
            active_level->background->rows[c.sign_row][c.sign_col] = c.sign_tile;
        clear_bitmap(back_buffer);
        draw_ship_callouts(back_buffer);
        EXPECT_TRUE(words_at(c.x, c.y)) << c.where;
    }
    // Signs over and right of the ship: left of it; signs on every side but under it: under it.
    difficulty = WIMP;
    clear_level(active_level);
    active_level->background->rows[2][3] = SIGN_FIRST_SLOT;
    active_level->background->rows[3][5] = SIGN_FIRST_SLOT + 1;
    clear_bitmap(back_buffer);
    draw_ship_callouts(back_buffer);
    EXPECT_TRUE(words_at(left_x, beside_y)) << "left of the ship";
    active_level->background->rows[3][1] = SIGN_FIRST_SLOT + 2;
    clear_bitmap(back_buffer);
    draw_ship_callouts(back_buffer);
    EXPECT_TRUE(words_at(above_x, below_y)) << "under the ship";
    // The legend's words count where they are drawn. With the legend's first tile at cell (0, 3) they
    // stand from (168, 72) to (368, 132): over, right and left of a ship at (200, 100), not under it.
    // Without the background ("Masochist") there are no legend or words to keep clear of.
    difficulty = WIMP;
    clear_level(active_level);
    ship_x = 200;
    clear_bitmap(back_buffer);
    draw_ship_callouts(back_buffer);
    EXPECT_TRUE(words_at(200 + 16 - name_w / 2, FIRST_LINE_Y)) << "no legend: over the ship";
    active_level->background->rows[3][0] = LEGEND_FIRST_SLOT;
    clear_bitmap(back_buffer);
    draw_ship_callouts(back_buffer);
    EXPECT_TRUE(words_at(200 + 16 - name_w / 2, below_y)) << "the legend's words around: under the ship";
    difficulty = MASOCHIST;
    clear_bitmap(back_buffer);
    draw_ship_callouts(back_buffer);
    EXPECT_TRUE(words_at(200 + 16 - name_w / 2, FIRST_LINE_Y)) << "legend not drawn: over the ship";
    named_pad = 0;
    difficulty = AVERAGE;
}

// The words start 8 pixels right of the legend's fifth tile and 24 above its top; each lamp line has
// its words in the lamp's colour and the pad's name in a column 88 pixels further on.
// Only "Wimp" draws the background with the legend's lamps: the other difficulties show no words.
TEST_F(CalloutTest, LampLegendWordsStandBesideTheLegendWhereItIsDrawn)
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
        if (chosen != WIMP) {
            int red = 0;
            for (int py = y; py < y + 60; py++)
                for (int px = x; px < x + 200; px++)
                    red += getpixel(back_buffer, px, py) == LAMP_RED;
            EXPECT_EQ(red, 0) << chosen << ": no lamps drawn, no words";
            continue;
        }
        EXPECT_TRUE(shows(CALLOUT_WHITE, "Pad lamps:", x, y, 120)) << chosen;
        EXPECT_TRUE(shows(LAMP_RED, "1 red", x, y + 10, 88)) << chosen;
        EXPECT_TRUE(shows(LAMP_RED, "Slow refuel", x + 88, y + 10, 120)) << chosen;
        EXPECT_TRUE(shows(LAMP_AMBER, "2 amber", x, y + 20, 88)) << chosen;
        EXPECT_TRUE(shows(LAMP_GREEN, "Fast refuel", x + 88, y + 30, 120)) << chosen;
        EXPECT_TRUE(shows(LAMP_CYAN, "Instant refuel", x + 88, y + 40, 120)) << chosen;
        EXPECT_TRUE(shows(CALLOUT_WHITE, "Goal", x + 88, y + 50, 120)) << chosen;
    }

    // Under a menu (the scene drawn as its backdrop) the words are left out: the menu's title and items
    // would garble them; the game's own frame has them again.
    difficulty = WIMP;
    for (bool under_menu : {true, false}) {
        clear_bitmap(back_buffer);
        if (under_menu)
            draw_scene();
        else
            draw_scene_picture();
        const int x = 64 + 5 * 32 + 8 - (int)camera_x, y = 128 - 24 - (int)camera_y;
        int red = 0;   // the "1 red" and "Slow refuel" line; nothing else in the scene is drawn in it
        for (int py = y; py < y + 60; py++)
            for (int px = x; px < x + 200; px++)
                red += getpixel(back_buffer, px, py) == LAMP_RED;
        EXPECT_EQ(red > 20, !under_menu) << (under_menu ? "under a menu" : "in flight");
    }

    // A cave without the legend gets no words.
    active_level->background->rows[4][2] = 0;
    clear_bitmap(back_buffer);
    draw_lamp_legend_words(back_buffer);
    EXPECT_EQ(lit_pixels(back_buffer, 0, 0, 639, 479), 0);
}

using FirstCaveTest = GameFolderTest;

// The first cave's words lie on open cave, clear of the rock and of the moss hanging in front at
// "Masochist", so nothing of them hides in either.
TEST_F(FirstCaveTest, LampLegendWordsLieOnOpenCave)
{
    active_level = new_level();
    load_level(1);
    const int chosen_before = difficulty;
    difficulty = WIMP;   // the background with the legend, and so its words, is drawn
    BITMAP *bmp = create_bitmap(LEVEL_SIZE * TILE_SIZE / 4, LEVEL_SIZE * TILE_SIZE / 4);
    clear_bitmap(bmp);
    camera_x = camera_y = 0;
    draw_lamp_legend_words(bmp);
    int lit = 0, on_rock = 0, under_foreground = 0;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (getpixel(bmp, x, y)) {
                lit++;
                on_rock += active_level->walking->rows[y / TILE_SIZE][x / TILE_SIZE] != 0;
                under_foreground += active_level->foreground->rows[y / TILE_SIZE][x / TILE_SIZE] != 0;
            }
    EXPECT_GT(lit, 500) << "the first cave has a lamp legend with its words";
    EXPECT_EQ(on_rock, 0);
    EXPECT_EQ(under_foreground, 0);
    destroy_bitmap(bmp);
    difficulty = chosen_before;
}

// A sign the gauges cover cannot be read: in the view at every shipped cave's start (where the camera
// rests until the ship moves), no sign or legend tile of the background lies partly under the gauge
// strips on the right and at the bottom; one wholly beyond the picture is seen once the view moves.
TEST_F(FirstCaveTest, NoSignStartsUnderTheGaugeStrips)
{
    BITMAP *saved_back_buffer = back_buffer;
    back_buffer = create_bitmap(640, 480);
    const int scene_right = back_buffer->w - HUD_RIGHT_STRIP, scene_bottom = back_buffer->h - HUD_BOTTOM_STRIP;
    int levels = 0, signs = 0;
    for (int number = 1; number <= 99; number++) {
        char name[32];
        snprintf(name, sizeof name, "level%02d.vk", number);
        if (!exists(name))
            break;
        levels++;
        free_level(active_level);
        active_level = new_level();
        current_level = number;
        start_level();
        camera_x = camera_y = 0;
        update_camera();
        for (int row = 0; row < LEVEL_SIZE; row++)
            for (int col = 0; col < LEVEL_SIZE; col++) {
                const int tile = active_level->background->rows[row][col];
                if (!((tile >= SIGN_FIRST_SLOT && tile < SIGN_FIRST_SLOT + SIGN_SLOTS) ||
                      (tile >= LEGEND_FIRST_SLOT && tile < LEGEND_FIRST_SLOT + LEGEND_TILES)))
                    continue;
                signs++;
                const int x = col * TILE_SIZE - (int)camera_x, y = row * TILE_SIZE - (int)camera_y;
                const bool on_picture = x < back_buffer->w && y < back_buffer->h && x + TILE_SIZE > 0 && y + TILE_SIZE > 0;
                EXPECT_FALSE(on_picture && (x + TILE_SIZE > scene_right || y + TILE_SIZE > scene_bottom))
                    << "cave " << number << ": the sign at cell " << col << "," << row << " lies under a gauge strip";
            }
    }
    EXPECT_GE(levels, 12);
    EXPECT_GT(signs, 20);
    destroy_bitmap(back_buffer);
    back_buffer = saved_back_buffer;
}
