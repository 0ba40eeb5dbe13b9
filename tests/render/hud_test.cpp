// The HUD's strips, target boxes, needles, bars and texts, and the level-complete screen, read back from
// a memory back_buffer.
#include "render/scene_fixture.h"

#include "game/motion.h"
#include "game/medals.h"
#include "game/records.h"
#include "game/play_fixture.h"
#include "level/campaign.h"

#include <algorithm>
#include <cstdio>

using HudTest = SceneTest;

TEST_F(HudTest, AtRestBothBoxesAreSafeAndTheNeedlesSitOnTheirMarks)
{
    draw_hud();
    EXPECT_EQ(pixel(630, 100), GAUGE_STRIP);
    EXPECT_EQ(pixel(623, 100), 0) << "the vertical strip is 16 columns wide";
    EXPECT_EQ(pixel(630, 191), GAUGE_STRIP);
    EXPECT_EQ(pixel(630, 193), GAUGE_SAFE);
    EXPECT_EQ(pixel(630, 208), GAUGE_SAFE);
    EXPECT_EQ(pixel(630, 209), GAUGE_STRIP);
    EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 624, 192, 639, 192), 16) << "vertical needle on row 192";

    EXPECT_EQ(pixel(100, 431), 0);
    EXPECT_EQ(pixel(100, 432), GAUGE_STRIP);
    EXPECT_EQ(pixel(100, 447), GAUGE_STRIP);
    EXPECT_EQ(pixel(303, 440), GAUGE_STRIP);
    EXPECT_EQ(pixel(304, 440), GAUGE_SAFE);
    EXPECT_EQ(pixel(320, 440), GAUGE_SAFE);
    EXPECT_EQ(pixel(321, 440), GAUGE_STRIP);
    EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 312, 432, 312, 447), 16) << "horizontal needle on column 312";
    EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 0, 0, 639, 447), 32) << "nothing else in needle colour";

    // No heat: the whole bar shows the remaining colour; full tank: the whole fuel bar is filled.
    EXPECT_EQ(pixel(0, 449), HEAT_EMPTY);
    EXPECT_EQ(pixel(639, 463), HEAT_EMPTY);
    EXPECT_EQ(pixel(0, 465), FUEL_FILLED);
    EXPECT_EQ(pixel(639, 479), FUEL_FILLED);
    EXPECT_EQ(count_colour(back_buffer, FUEL_EMPTY), 0);
    EXPECT_EQ(count_colour(back_buffer, HEAT_FILLED), 0);
}

TEST_F(HudTest, TargetBoxesTurnUnsafeAtTheLandingLimits)
{
    struct Case { float vy, vx; int vertical, horizontal; };
    const Case cases[] = {
        {0.01f, 0, GAUGE_UNSAFE, GAUGE_SAFE},      // rising
        {-0.17f, 0, GAUGE_UNSAFE, GAUGE_SAFE},     // sinking too fast
        {-0.169f, 0, GAUGE_SAFE, GAUGE_SAFE},
        {0, 0.09f, GAUGE_SAFE, GAUGE_UNSAFE},
        {0, -0.09f, GAUGE_SAFE, GAUGE_UNSAFE},
        {0, 0.089f, GAUGE_SAFE, GAUGE_SAFE},
        {0, -0.089f, GAUGE_SAFE, GAUGE_SAFE},
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        ship_vy = c.vy;
        ship_vx = c.vx;
        draw_hud();
        EXPECT_EQ(pixel(635, 207), c.vertical) << "vy " << c.vy;
        EXPECT_EQ(pixel(305, 440), c.horizontal) << "vx " << c.vx;
    }
}

TEST_F(HudTest, NeedlesMoveOnePixelPerHundredthAndClipOffScale)
{
    struct Case { float vy, vx; int needle_row, needle_column; };
    const Case cases[] = {
        {-0.1f, 0.05f, 202, 317},    // sinking moves the needle down, drifting right moves it right
        {0.5f, -0.5f, 142, 262},
        {3.0f, 4.0f, -108, 712},     // both far off the gauges: clipped away
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        ship_vy = c.vy;
        ship_vx = c.vx;
        draw_hud();
        const bool row_visible = c.needle_row >= 0, column_visible = c.needle_column < 640;
        EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 624, 0, 639, 447), row_visible ? 16 : 0) << c.vy;
        if (row_visible) {
            EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 624, c.needle_row, 639, c.needle_row), 16) << c.vy;
        }
        EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 0, 432, 623, 447), column_visible ? 16 : 0) << c.vx;
        if (column_visible) {
            EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, c.needle_column, 432, c.needle_column, 447), 16)
                << c.vx;
        }
    }
}

TEST_F(HudTest, BarsSplitWhereTheValueEndsAndTheTextsShowPercentages)
{
    struct Case { float heat, heat_limit, fuel, fuel_capacity; int heat_split, fuel_split; const char *heat_text, *fuel_text; };
    const Case cases[] = {
        {50, 100, 25, 100, 320, 160, "Heat: 50.00%", "Fuel: 25.00%"},
        {12.5f, 100, 100, 100, 80, 640, "Heat: 12.50%", "Fuel: 100.00%"},
        {100, 100, 0.0001f, 100, 640, 0, "Heat: 100.00%", "Fuel: 0.00%"},
        {10, 30, 30, 60, 213, 320, "Heat: 33.33%", "Fuel: 50.00%"},
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        heat = c.heat;
        heat_limit = c.heat_limit;
        fuel = c.fuel;
        fuel_capacity = c.fuel_capacity;
        draw_hud();
        // Rows 449 and 477 hold no text; the split column belongs to the remaining part.
        if (c.heat_split > 0) {
            EXPECT_EQ(pixel(c.heat_split - 1, 449), HEAT_FILLED) << c.heat_text;
        }
        if (c.heat_split < 640) {
            EXPECT_EQ(pixel(c.heat_split, 449), HEAT_EMPTY) << c.heat_text;
        }
        if (c.fuel_split > 0) {
            EXPECT_EQ(pixel(c.fuel_split - 1, 477), FUEL_FILLED) << c.fuel_text;
        }
        if (c.fuel_split < 640) {
            EXPECT_EQ(pixel(c.fuel_split, 477), FUEL_EMPTY) << c.fuel_text;
        }

        BITMAP *heat_bar = create_sub_bitmap(back_buffer, 0, 448, 320, 16);   // the cave's clock is right of it
        BITMAP *fuel_bar = create_sub_bitmap(back_buffer, 0, 464, 640, 16);
        EXPECT_TRUE(text_matches(heat_bar, HUD_TEXT, font, c.heat_text, 0, 4, false));
        EXPECT_TRUE(text_matches(fuel_bar, HUD_TEXT, font, c.fuel_text, 0, 4, false));
        destroy_bitmap(heat_bar);
        destroy_bitmap(fuel_bar);
    }
}

TEST_F(HudTest, OnlyADestroyedShipGetsThePrompt)
{
    draw_hud();
    EXPECT_EQ(count_colour(back_buffer, PROMPT_TEXT), 0);

    clear_bitmap(back_buffer);
    ship_state = destroyed;
    destruction_cause = CAUSE_HIT_ROCK;
    draw_hud();
    BITMAP *prompt = create_sub_bitmap(back_buffer, 0, 480 - 8 - 48, 640, 8);
    EXPECT_TRUE(text_matches(prompt, PROMPT_TEXT, font, "Press any key to continue.", 320, 0, true));
    destroy_bitmap(prompt);
    EXPECT_EQ(pixel(630, 100), GAUGE_STRIP) << "the rest of the HUD as in flight";
}

// The announcement names the next level and its cave; after the last level file it announces the end
// of the campaign instead of a level that does not exist.
TEST_F(HudTest, LevelCompleteScreenAnnouncesTheNextLevelOverTheStarsAndTitle)
{
    // The names come from the campaign's table, whatever they are.
    struct Case { int level, last; const char *announcement; std::string cave; };
    const Case cases[] = {
        {7, 12, "Now Approaching Level 8", level_name(8)},
        {11, 12, "Now Approaching Level 12", level_name(12)},
        {12, 12, "Campaign Complete!", std::string(level_name(12)) + " was the last cave."},
        {3, 3, "Campaign Complete!", std::string(level_name(3)) + " was the last cave."},
        {14, 14, "Campaign Complete!", "Cave 14 was the last cave."},   // a cave the table does not name
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        current_level = c.level;
        last_level = c.last;
        own_stars[0] = TransitionStar{10.5f, 300, 1, 9, 0};
        next_frame_takes(10);
        update_frame_clock();
        draw_level_complete_screen();

        EXPECT_EQ(pixel(9, 299), 9) << "the stars moved and were drawn";
        EXPECT_EQ(pixel(270, 215), TITLE_COLOUR);
        EXPECT_EQ(pixel(369, 264), TITLE_COLOUR);
        EXPECT_EQ(count_colour(back_buffer, TITLE_COLOUR), TITLE_W * TITLE_H) << "title centred, whole";

        // The stand-in fonts are 8 pixels high: the cave's name stands 4 rows under the announcement.
        BITMAP *top = create_sub_bitmap(back_buffer, 0, 0, 640, 35);
        EXPECT_TRUE(text_matches(top, PROMPT_TEXT, font, c.announcement, 320, 25, true)) << c.level;
        destroy_bitmap(top);
        BITMAP *name = create_sub_bitmap(back_buffer, 0, 35, 640, 65);
        EXPECT_TRUE(text_matches(name, PROMPT_TEXT, font, c.cave.c_str(), 320, 2, true)) << c.level;
        destroy_bitmap(name);
        BITMAP *bottom = create_sub_bitmap(back_buffer, 0, 400, 640, 80);
        EXPECT_TRUE(text_matches(bottom, PROMPT_TEXT, font, "Press any key to continue...", 320, 60, true));
        destroy_bitmap(bottom);
    }
}

// The empty cave with the game's own fonts: the ending or the missing file, each text where it belongs,
// and nothing in the band where the pause menu's title, items and markers stand.
TEST_F(HudTest, EmptyCaveScreenSaysWhyAndKeepsClearOfThePauseMenu)
{
    DATAFILE *built = built_game_data();
    ASSERT_NE(built, nullptr);
    FONT *title_font = (FONT *)built[DATA_TITLE_FONT].dat, *item_font = (FONT *)built[DATA_ITEM_FONT].dat;
    data[DATA_TITLE_FONT].dat = title_font;
    data[DATA_ITEM_FONT].dat = item_font;
    const int title_h = text_height(title_font), item_h = text_height(item_font);

    // The pause menu as run_menu lays it out: its title at h / 10, eight items from h / 6 under the title
    // height, the marker sprites reaching 8 rows above an item.
    const int marker_h = ((BITMAP *)built[DATA_MARKER].dat)->h;
    const int last_item_y = 480 / 6 + title_h + 7 * (item_h + 5);
    const int menu_top = 480 / 10, menu_bottom = std::max(last_item_y + item_h, last_item_y - 8 + marker_h) - 1;

    const int band = 320;   // the first text row under the menu
    struct Case {
        int state, level, last, crashes;
        const char *file, *headline, *first_line, *second_line;
        std::string first_cave, last_cave;
        int first_level = 1;   // where the campaign began
    };
    const std::string first = std::string(" 1 ") + level_name(1);
    const Case cases[] = {
        {LEVEL_PAST_LAST, 13, 12, 37, "level13.vk", "Every Cave Is Flown!", "12 caves flown, 37 crashes", nullptr,
         first, std::string("12 ") + level_name(12)},
        {LEVEL_PAST_LAST, 2, 1, 1, "level02.vk", "Every Cave Is Flown!", "1 cave flown, 1 crash", nullptr,
         first, first},
        {LEVEL_PAST_LAST, 15, 14, 0, "level15.vk", "Every Cave Is Flown!", "14 caves flown, 0 crashes", nullptr,
         first, "   and 3 more"},
        {LEVEL_MISSING, 2, 3, 5, "level02.vk", "A Cave Is Missing", "level02.vk is missing from the game folder.",
         "The caves after it cannot be reached without it.", "", ""},
        {LEVEL_MISSING, 1, 0, 0, "level01.vk", "A Cave Is Missing", "level01.vk is missing from the game folder.",
         "The game folder holds no level file at all.", "", ""},
        {LEVEL_UNREADABLE, 3, 3, 0, "level03.vk", "A Cave Cannot Be Read", "level03.vk is damaged and cannot be read.",
         nullptr, "", ""},
        {LEVEL_BLOCKED_START, 3, 3, 0, "level03.vk", "A Cave Cannot Be Read",
         "level03.vk is damaged and cannot be read.", "Its start puts the ship inside rock.", "", ""},
        // A game begun at the last cave (no run behind it) has flown that one cave.
        {LEVEL_PAST_LAST, 13, 12, 2, "level13.vk", "Every Cave Is Flown!", "1 cave flown, 2 crashes", nullptr,
         std::string("12 ") + level_name(12), std::string("12 ") + level_name(12), 12},
        {LEVEL_PAST_LAST, 13, 12, 0, "level13.vk", "Every Cave Is Flown!", "5 caves flown, 0 crashes", nullptr,
         std::string(" 8 ") + level_name(8), std::string("12 ") + level_name(12), 8},
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        level_file_state = c.state;
        current_level = c.level;
        last_level = c.last;
        crash_count = c.crashes;
        campaign_first_level = c.first_level;
        snprintf(level_file_name, sizeof level_file_name, "%s", c.file);
        draw_empty_cave_screen();
        level_file_state = LEVEL_READ;
        campaign_first_level = 1;

        EXPECT_EQ(count_colour(back_buffer, PROMPT_TEXT, 0, menu_top, 639, menu_bottom), 0)
            << c.headline << ": text under the pause menu's rows " << menu_top << ".." << menu_bottom;
        const bool ending = c.state == LEVEL_PAST_LAST;
        EXPECT_EQ(count_colour(back_buffer, TITLE_COLOUR), ending ? TITLE_W * TITLE_H : 0)
            << c.headline << ": the game's name in the title picture, at the ending only";

        struct Line { FONT *font; const char *text; int y, height; };
        const int list_y = band + item_h + 6;
        const Line lines[] = {
            {title_font, c.headline, 8, title_h},
            {item_font, c.first_line, band, item_h},
            {item_font, c.second_line, band + item_h + 5, item_h},
            {item_font, "Press Escape and choose End Game.", 460, item_h},
        };
        for (const Line &line : lines) {
            BITMAP *row = create_sub_bitmap(back_buffer, 0, line.y, 640, line.height);
            if (line.text) {
                EXPECT_TRUE(text_matches(row, PROMPT_TEXT, line.font, line.text, 320, 0, true)) << c.headline;
            } else if (!ending) {
                EXPECT_EQ(count_colour(row, PROMPT_TEXT), 0) << c.headline << ": no second line";
            }
            destroy_bitmap(row);
        }
        if (ending) {
            // Columns of four caves, 144 pixels apart, from x 40.
            const int last = std::min(c.last - c.first_level + 1, 12) - 1;
            BITMAP *top_left = create_sub_bitmap(back_buffer, 40, list_y, 144, 8);
            BITMAP *final = create_sub_bitmap(back_buffer, 40 + last / 4 * 144, list_y + last % 4 * 10, 144, 8);
            EXPECT_TRUE(text_matches(top_left, PROMPT_TEXT, font, c.first_cave.c_str(), 0, 0, false)) << c.first_line;
            EXPECT_TRUE(text_matches(final, PROMPT_TEXT, font, c.last_cave.c_str(), 0, 0, false)) << c.first_line;
            destroy_bitmap(top_left);
            destroy_bitmap(final);
            EXPECT_LT(list_y + 40, 395) << "the list ends above the title picture's logo";
        }
    }
}

// In an empty cave the scene shows that screen instead of the level, the ship and the HUD.
TEST_F(HudTest, SceneShowsTheEmptyCaveScreenInsteadOfTheLevel)
{
    level_file_state = LEVEL_PAST_LAST;
    last_level = 3;
    draw_scene();
    level_file_state = LEVEL_READ;
    EXPECT_EQ(count_colour(back_buffer, GAUGE_STRIP), 0) << "no HUD";
    EXPECT_EQ(count_colour(back_buffer, SHIP_LOWER_COLOUR) + count_colour(back_buffer, SHIP_UPPER_COLOUR), 0);
    EXPECT_EQ(count_colour(back_buffer, TITLE_COLOUR), TITLE_W * TITLE_H);
    EXPECT_GT(count_colour(back_buffer, PROMPT_TEXT), 0);
}

// The wreck's line stands centred just above the prompt, one per cause.
TEST_F(HudTest, TheWreckSaysWhyTheShipWasLost)
{
    ship_state = destroyed;
    for (int cause = 0; cause < CAUSE_COUNT; cause++) {
        clear_bitmap(back_buffer);
        destruction_cause = cause;
        draw_hud();
        BITMAP *above_prompt = create_sub_bitmap(back_buffer, 0, 400, 640, 24);
        // Prompt at y 424 (8-pixel font); the line 6 pixels over it.
        EXPECT_TRUE(text_matches(above_prompt, PROMPT_TEXT, font, destruction_line(cause), 320, 10, true))
            << "cause " << cause;
        destroy_bitmap(above_prompt);
    }
}

// A warning word blinks beside its bar text while flying: shown for 250 ms, hidden for 250 ms.
TEST_F(HudTest, WarningWordsBlinkBesideTheirBars)
{
    struct Case { float heat_for, fuel_for; bool heat_shown, fuel_shown; };
    const Case cases[] = {
        {WARNING_OFF, WARNING_OFF, false, false},
        {0, WARNING_OFF, true, false},
        {24, 10, true, true},
        {25, 60, false, true},
        {49, 75, false, false},
        {50, 99, true, false},
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        heat_warning_for = c.heat_for;
        fuel_warning_for = c.fuel_for;
        draw_hud();
        BITMAP *heat_row = create_sub_bitmap(back_buffer, 128, 452, 200, 8);
        BITMAP *fuel_row = create_sub_bitmap(back_buffer, 128, 468, 200, 8);
        EXPECT_EQ(c.heat_shown, (bool)text_matches(heat_row, HUD_TEXT, font, "OVERHEAT", 0, 0, false)) << c.heat_for;
        EXPECT_EQ(c.fuel_shown, (bool)text_matches(fuel_row, HUD_TEXT, font, "LOW FUEL", 0, 0, false)) << c.fuel_for;
        EXPECT_EQ(count_colour(heat_row, HUD_TEXT) > 0, c.heat_shown);
        destroy_bitmap(heat_row);
        destroy_bitmap(fuel_row);
    }
    // The wreck shows no warnings.
    clear_bitmap(back_buffer);
    ship_state = destroyed;
    heat_warning_for = fuel_warning_for = 0;
    draw_hud();
    EXPECT_EQ(count_colour(back_buffer, HUD_TEXT, 128, 448, 400, 479), 0);
    heat_warning_for = fuel_warning_for = WARNING_OFF;
}

TEST_F(HudTest, LevelCompleteScreenShowsTheLevelsTimeAndCrashesAndMarksRecords)
{
    current_level = 3;
    last_result = LevelResult{};
    draw_level_complete_screen();
    EXPECT_EQ(count_colour(back_buffer, PROMPT_TEXT, 0, 300, 639, 440), 0) << "no result before a level is finished";

    last_result = LevelResult{3, 42310, 2, true, false, false, false, 0, false, NO_MEDAL, 0};
    clear_bitmap(back_buffer);
    draw_level_complete_screen();
    // Under the pause menu's items: the lines from two thirds of the height (y 320), 14 apart.
    BITMAP *lines = create_sub_bitmap(back_buffer, 0, 313, 640, 15);
    EXPECT_TRUE(text_matches(lines, PROMPT_TEXT, font, "Time: 0:42.31   New record!", 320, 7, true));
    destroy_bitmap(lines);
    lines = create_sub_bitmap(back_buffer, 0, 334, 640, 12);
    EXPECT_TRUE(text_matches(lines, PROMPT_TEXT, font, "Crashes: 2", 320, 0, true));
    destroy_bitmap(lines);

    EXPECT_EQ(count_colour(back_buffer, PROMPT_TEXT, 0, 300, 639, 312), 0) << "a cave without par shows no medal";

    // The medal line right over the time: the medal won, or how much faster the next one is.
    struct MedalCase { int medal, to_next_ms; const char *line; };
    const MedalCase medal_cases[] = {
        {NO_MEDAL, 75310, "No medal -- bronze is 75.31 s faster"},
        {BRONZE_MEDAL, 10, "Bronze medal -- silver is 0.01 s faster"},
        {SILVER_MEDAL, 2400, "Silver medal -- gold is 2.40 s faster"},
        {GOLD_MEDAL, 0, "Gold medal!"},
    };
    for (const MedalCase &c : medal_cases) {
        last_result = LevelResult{3, 42310, 2, false, false, false, false, 0, true, c.medal, c.to_next_ms};
        clear_bitmap(back_buffer);
        draw_level_complete_screen();
        lines = create_sub_bitmap(back_buffer, 0, 309, 640, 8);
        EXPECT_TRUE(text_matches(lines, PROMPT_TEXT, font, c.line, 320, 0, true)) << c.line;
        destroy_bitmap(lines);
    }

    last_result = LevelResult{3, 42310, 0, false, true, true, true, 123450, true, GOLD_MEDAL, 0};
    clear_bitmap(back_buffer);
    draw_level_complete_screen();
    lines = create_sub_bitmap(back_buffer, 0, 303, 640, 70);
    BITMAP *expected = create_bitmap(640, 70);
    clear_bitmap(expected);
    textout_centre_ex(expected, font, "Gold medal!", 320, 6, PROMPT_TEXT, -1);
    textout_centre_ex(expected, font, "Time: 0:42.31", 320, 17, PROMPT_TEXT, -1);
    textout_centre_ex(expected, font, "Crashes: 0   New record!", 320, 31, PROMPT_TEXT, -1);
    textout_centre_ex(expected, font, "Campaign: 2:03.45   New record!", 320, 45, PROMPT_TEXT, -1);
    int wrong = 0;
    for (int y = 0; y < 70; y++)
        for (int x = 0; x < 640; x++)
            wrong += (getpixel(expected, x, y) == PROMPT_TEXT) != (getpixel(lines, x, y) == PROMPT_TEXT);
    EXPECT_EQ(wrong, 0);
    destroy_bitmap(expected);
    destroy_bitmap(lines);
    last_result = LevelResult{};
}

// Escape opens the pause menu over the level-complete screen: with the game's own fonts and title picture,
// the result lines keep clear of the menu's items and markers, and of the title picture.
TEST_F(HudTest, LevelResultKeepsClearOfThePauseMenuAndTheTitlePicture)
{
    DATAFILE *built = built_game_data();
    ASSERT_NE(built, nullptr);
    FONT *title_font = (FONT *)built[DATA_TITLE_FONT].dat, *item_font = (FONT *)built[DATA_ITEM_FONT].dat;
    data[DATA_TITLE_FONT].dat = title_font;
    data[DATA_ITEM_FONT].dat = item_font;
    release_title_sprite();   // the stand-in's sprite; the built picture gets its own
    data[DATA_TITLE].dat = built[DATA_TITLE].dat;
    const int title_h = text_height(title_font), item_h = text_height(item_font);
    const int marker_h = ((BITMAP *)built[DATA_MARKER].dat)->h;
    const int first_item_top = 480 / 6 + title_h - 8;   // the markers reach 8 rows above an item
    const int last_item_y = 480 / 6 + title_h + 7 * (item_h + 5);
    const int menu_bottom = std::max(last_item_y + item_h, last_item_y - 8 + marker_h) - 1;

    BITMAP *title_alone = create_bitmap(640, 480);
    clear_bitmap(title_alone);
    draw_title_picture(title_alone);
    current_level = last_level = 12;
    // The widest lines: two records and a campaign of an hour and more.
    const LevelResult results[] = {
        {12, 3599990, 123, true, true, true, true, 6599990, true, NO_MEDAL, 3599990 - 1000},
        {12, 1000, 0, false, false, false, false, 0, true, GOLD_MEDAL, 0},
    };
    for (const LevelResult &result : results) {
        last_result = LevelResult{};
        clear_bitmap(back_buffer);
        draw_level_complete_screen();
        BITMAP *without = create_bitmap(640, 480);
        blit(back_buffer, without, 0, 0, 0, 0, 640, 480);
        last_result = result;
        clear_bitmap(back_buffer);
        draw_level_complete_screen();

        int line_pixels = 0, under_menu = 0, on_title = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                if (getpixel(back_buffer, x, y) == getpixel(without, x, y))
                    continue;
                line_pixels++;
                under_menu += y >= first_item_top && y <= menu_bottom;
                on_title += getpixel(title_alone, x, y) != 0;
            }
        EXPECT_GT(line_pixels, 0) << result.time_ms;
        EXPECT_EQ(under_menu, 0) << "result pixels in the rows of the pause menu's items";
        EXPECT_EQ(on_title, 0) << "result pixels over the title picture";
        destroy_bitmap(without);
    }
    destroy_bitmap(title_alone);
    release_title_sprite();
    data[DATA_TITLE].dat = pictures[DATA_TITLE];
    last_result = LevelResult{};
}

// The cave's clock and its crashes (the game's crashes less those before the cave) end 4 pixels from
// the heat bar's right edge, in flight and under the wreck.
TEST_F(HudTest, TheCavesClockAndCrashesStandAtTheRightOfTheHeatBar)
{
    struct Case { int state; double steps; int crashes, before; const char *text; };
    const Case cases[] = {
        {flying, 0, 0, 0, "Time: 0:00.00  Crashes: 0"},
        {flying, 6543.2, 5, 3, "Time: 1:05.43  Crashes: 2"},
        {destroyed, 100 * 754.56, 12, 0, "Time: 12:34.56  Crashes: 12"},
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        ship_state = c.state;
        level_time = c.steps;
        crash_count = c.crashes;
        crashes_at_level_start = c.before;
        draw_hud();
        const int width = text_length(font, c.text);
        BITMAP *corner = create_sub_bitmap(back_buffer, 636 - width, 448, width, 16);
        EXPECT_TRUE(text_matches(corner, HUD_TEXT, font, c.text, 0, 4, false)) << c.text;
        destroy_bitmap(corner);
    }
    level_time = 0;
    crash_count = crashes_at_level_start = 0;
}

// The texts drawn from the kept glyphs are the very pixels textout draws: every line, the warning words,
// the clock right-aligned, over a background that is not clear.
TEST_F(HudTest, TextsFromKeptGlyphsDrawWhatTextoutDraws)
{
    struct Case { float heat, fuel, level_time; int crashes; float warning_for; ShipState state; };
    const Case cases[] = {
        {0, 100, 0, 0, WARNING_OFF, flying},
        {12.345f, 67.891f, 61.27f, 3, 0, flying},
        {99.99f, 0.01f, 3599.99f, 12, 10, flying},
        {150, -20, 7.5f, 0, 30, flying},
        {40, 20, 100, 1, 0, destroyed},
    };
    BITMAP *plain = create_bitmap(640, 480);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "heat " << c.heat << " fuel " << c.fuel << " time " << c.level_time);
        heat = c.heat;
        fuel = c.fuel;
        level_time = c.level_time;
        crash_count = crashes_at_level_start + c.crashes;
        heat_warning_for = fuel_warning_for = c.warning_for;
        ship_state = c.state;
        for (bool kept : {false, true}) {
            keep_hud_glyphs = kept;
            for (int y = 0; y < 480; y++)
                for (int x = 0; x < 640; x++)
                    back_buffer->line[y][x] = (unsigned char)(x * 7 + y * 13);
            draw_hud();
            if (!kept)
                blit(back_buffer, plain, 0, 0, 0, 0, 640, 480);
        }
        int wrong = 0;
        for (int y = 0; y < 480; y++)
            wrong += memcmp(back_buffer->line[y], plain->line[y], 640) != 0;
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(count_colour(back_buffer, HUD_TEXT, 0, 448, 639, 479), 100) << "the texts are there";
    }
    destroy_bitmap(plain);
    heat_warning_for = fuel_warning_for = WARNING_OFF;
    ship_state = flying;
}

static bool block_marked(const DamageMask *mask, int column, int band)
{
    return (mask->bands[band][column / 64] >> (column % 64)) & 1;
}

// Over the HUD of the frame before, the parts whose values changed, drawn again, give the HUD drawn whole,
// and every pixel that changed lies in a block they marked: needles moving (one into the strip below),
// boxes changing colour, splits moving under the texts, texts growing and shrinking, the warnings
// blinking, the wreck's lines.
TEST_F(HudTest, ChangedPartsDrawTheWholeHudAndMarkEveryPixelThatChanged)
{
    struct State { float vx, vy, heat, fuel, heat_for, fuel_for; double time; int state; };
    const State states[] = {
        {0, 0, 0, 100, WARNING_OFF, WARNING_OFF, 0, flying},
        {0, 0, 0, 100, WARNING_OFF, WARNING_OFF, 0, flying},            // nothing changed
        {0.05f, -0.1f, 3, 99.5f, WARNING_OFF, WARNING_OFF, 1, flying},  // needles, splits, texts, clock
        {0.2f, 0.3f, 3, 99.5f, WARNING_OFF, WARNING_OFF, 1, flying},    // both boxes turn unsafe
        {-0.3f, -2.5f, 3, 99.5f, WARNING_OFF, WARNING_OFF, 1, flying},  // the needle below the right strip
        {0, 0, 85, 9.5f, 0, 0, 1000, flying},                           // long jumps, both warnings on
        {0, 0, 85, 9.5f, 25, 30, 1000, flying},                         // OVERHEAT off, LOW FUEL on
        {0, 0, 100, 0.01f, 50, 50, 60000, flying},                      // a longer clock, both on again
        {0, 0, 100, 0.01f, 50, 50, 60000, destroyed},                   // the wreck: its lines, no warnings
        {0, 0, 0, 100, WARNING_OFF, WARNING_OFF, 0, flying},
    };
    BITMAP *whole = create_bitmap(640, 480), *before = create_bitmap(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            putpixel(back_buffer, x, y, (x * 7 + y * 13) % 256);
    level_time = 0;
    draw_hud();
    for (size_t i = 1; i < sizeof states / sizeof states[0]; i++) {
        const State &s = states[i];
        ship_vx = s.vx;
        ship_vy = s.vy;
        heat = s.heat;
        fuel = s.fuel;
        heat_warning_for = s.heat_for;
        fuel_warning_for = s.fuel_for;
        level_time = s.time;
        ship_state = s.state;
        blit(back_buffer, before, 0, 0, 0, 0, 640, 480);
        blit(back_buffer, whole, 0, 0, 0, 0, 640, 480);
        clear_damage(&drawn_now);
        marking_drawn = true;
        draw_hud_changes(true);
        marking_drawn = false;
        BITMAP *parts = back_buffer;
        back_buffer = whole;
        draw_hud();
        back_buffer = parts;
        int differing = 0, unmarked = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                differing += getpixel(parts, x, y) != getpixel(whole, x, y);
                if (getpixel(parts, x, y) != getpixel(before, x, y))
                    unmarked += !block_marked(&drawn_now, x / DAMAGE_BLOCK, y / DAMAGE_BLOCK);
            }
        EXPECT_EQ(differing, 0) << "state " << i << ": pixels unlike the HUD drawn whole";
        EXPECT_EQ(unmarked, 0) << "state " << i << ": changed pixels outside the marks";
    }
    heat_warning_for = fuel_warning_for = WARNING_OFF;
    ship_state = flying;
    destroy_bitmap(whole);
    destroy_bitmap(before);
}
