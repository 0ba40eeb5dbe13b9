// The HUD's strips, target boxes, needles, bars and texts, and the level-complete screen, read back from
// a memory back_buffer.
#include "render/scene_fixture.h"

#include "game/motion.h"
#include "game/records.h"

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

        BITMAP *heat_bar = create_sub_bitmap(back_buffer, 0, 448, 640, 16);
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

TEST_F(HudTest, PastTheLastLevelTheHudSaysEveryCaveIsFlown)
{
    past_last_level = 0;
    draw_hud();
    EXPECT_EQ(count_colour(back_buffer, PROMPT_TEXT), 0);

    past_last_level = -1;
    draw_hud();
    past_last_level = 0;
    BITMAP *expected = create_bitmap(640, 480);
    clear_bitmap(expected);
    textout_centre_ex(expected, font, "Every cave is flown!", 320, 160, PROMPT_TEXT, -1);
    textout_centre_ex(expected, font, "Press Escape and choose End Game.", 320, 160 + 8 + 10, PROMPT_TEXT, -1);
    int lit = 0, wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const bool want = getpixel(expected, x, y) == PROMPT_TEXT;
            lit += want;
            wrong += want != (pixel(x, y) == PROMPT_TEXT);
        }
    destroy_bitmap(expected);
    EXPECT_GT(lit, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(HudTest, LevelCompleteScreenAnnouncesTheNextLevelOverTheStarsAndTitle)
{
    current_level = 7;
    own_stars[0] = TransitionStar{10.5f, 300, 1, 9, 0};
    next_frame_takes(10);
    update_frame_clock();
    draw_level_complete_screen();

    EXPECT_EQ(pixel(9, 299), 9) << "the stars moved and were drawn";
    EXPECT_EQ(pixel(270, 215), TITLE_COLOUR);
    EXPECT_EQ(pixel(369, 264), TITLE_COLOUR);
    EXPECT_EQ(count_colour(back_buffer, TITLE_COLOUR), TITLE_W * TITLE_H) << "title centred, whole";

    BITMAP *top = create_sub_bitmap(back_buffer, 0, 0, 640, 100);
    EXPECT_TRUE(text_matches(top, PROMPT_TEXT, font, "Now Approaching Level 8", 320, 25, true));
    destroy_bitmap(top);
    BITMAP *bottom = create_sub_bitmap(back_buffer, 0, 400, 640, 80);
    EXPECT_TRUE(text_matches(bottom, PROMPT_TEXT, font, "Press any key to continue...", 320, 60, true));
    destroy_bitmap(bottom);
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
    EXPECT_EQ(count_colour(back_buffer, PROMPT_TEXT, 0, 40, 639, 120), 0) << "no result before a level is finished";

    last_result = LevelResult{3, 42310, 2, true, false, false, false, 0};
    clear_bitmap(back_buffer);
    draw_level_complete_screen();
    // Under the announcement (y 25, 8 pixels): the lines from y 47, 14 pixels apart.
    BITMAP *lines = create_sub_bitmap(back_buffer, 0, 40, 640, 15);
    EXPECT_TRUE(text_matches(lines, PROMPT_TEXT, font, "Time: 0:42.31   New record!", 320, 7, true));
    destroy_bitmap(lines);
    lines = create_sub_bitmap(back_buffer, 0, 61, 640, 12);
    EXPECT_TRUE(text_matches(lines, PROMPT_TEXT, font, "Crashes: 2", 320, 0, true));
    destroy_bitmap(lines);

    last_result = LevelResult{3, 42310, 0, false, true, true, true, 123450};
    clear_bitmap(back_buffer);
    draw_level_complete_screen();
    lines = create_sub_bitmap(back_buffer, 0, 40, 640, 60);
    BITMAP *expected = create_bitmap(640, 60);
    clear_bitmap(expected);
    textout_centre_ex(expected, font, "Time: 0:42.31", 320, 7, PROMPT_TEXT, -1);
    textout_centre_ex(expected, font, "Crashes: 0   New record!", 320, 21, PROMPT_TEXT, -1);
    textout_centre_ex(expected, font, "Campaign: 2:03.45   New record!", 320, 35, PROMPT_TEXT, -1);
    int wrong = 0;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 640; x++)
            wrong += (getpixel(expected, x, y) == PROMPT_TEXT) != (getpixel(lines, x, y) == PROMPT_TEXT);
    EXPECT_EQ(wrong, 0);
    destroy_bitmap(expected);
    destroy_bitmap(lines);
    last_result = LevelResult{};
}
