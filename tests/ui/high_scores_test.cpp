// The high-score screen: one frame shown, keys typed before it dropped, one key waited for, the screen left
// cleared and nothing typed meanwhile left for the menu.
#include <allegro.h>
#include <gtest/gtest.h>

#include <deque>

#include "game/records.h"
#include "shell/datafile.h"
#include "ui/high_scores.h"
#include "ui/screen_fixture.h"

// The keyboard buffer; readkey() on an empty buffer is the wait, which ends with the player's Escape and a
// Down typed right after it.
static std::deque<int> typed;
static int waits = 0;
static bool frame_shown_while_waiting = false;

static int scores_keypressed() { return typed.empty() ? 0 : -1; }

static int scores_readkey()
{
    if (typed.empty()) {
        waits++;
        frame_shown_while_waiting =
            shows_text(screen, font, "High Scores", 320 - 44, 5, 15) &&
            shows_text(screen, font, "Press any key to return to menu", 320 - 124, 460, 15);
        typed = {KEY_ESC << 8 | 27, KEY_DOWN << 8};
    }
    int key = typed.front();
    typed.pop_front();
    return key;
}

class HighScores : public ScreenTest {
protected:
    DATAFILE data[DATA_ENTRY_COUNT + 1] = {};
    DATAFILE *saved_data = nullptr;

    void SetUp() override
    {
        ScreenTest::SetUp();
        data[DATA_TITLE_FONT].dat = font;
        data[DATA_ITEM_FONT].dat = font;
        data[DATA_ENTRY_COUNT].type = DAT_END;
        saved_data = GameData;
        GameData = data;
        install_keyboard_hooks(scores_keypressed, scores_readkey);
        typed.clear();
        waits = 0;
        frame_shown_while_waiting = false;
    }
    void TearDown() override
    {
        typed.clear();
        GameData = saved_data;
        ScreenTest::TearDown();
    }
};

TEST_F(HighScores, ShowsItsFrameWaitsForOneFreshKeyAndLeavesNothingBehind)
{
    clear_to_color(back_buffer, 3);   // whatever the last screen left
    typed = {KEY_ENTER << 8 | 13, KEY_F12 << 8};
    show_high_scores();

    EXPECT_EQ(waits, 1) << "the keys typed before were dropped, so the screen waited";
    EXPECT_TRUE(frame_shown_while_waiting);
    EXPECT_TRUE(typed.empty()) << "a key typed after the closing one is dropped too";
    int lit = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            lit += getpixel(screen, x, y) != 0;
    EXPECT_EQ(lit, 0) << "the screen is left in colour 0";
    EXPECT_EQ(getpixel(back_buffer, 0, 0), 0) << "drawn on a cleared back_buffer";
}

// Between the title and the prompt: a row for every level flown, in level order, and the campaign best.
TEST_F(HighScores, ShowsEveryLevelFlownAndTheCampaignBest)
{
    for (LevelRecord &record : level_records)
        record = LevelRecord{NO_RECORD, NO_RECORD};
    level_records[1] = LevelRecord{42310, 2};
    level_records[5] = LevelRecord{61009, 0};
    level_records[7] = LevelRecord{NO_RECORD, 3};   // its time was damaged in the file
    campaign_best_ms = 754320;
    typed = {};
    bool checked = false;
    install_keyboard_hooks(scores_keypressed, [] {
        return 0;
    });
    // The frame is on screen while the screen waits: read it there.
    static bool *checked_at = nullptr;
    checked_at = &checked;
    install_keyboard_hooks(scores_keypressed, [] {
        // Fonts are 8 pixels: title at y 5, the header at 33, rows 12 apart from 51; columns 64, 320, 480.
        struct Row { int y; const char *name, *time, *crashes; };
        const Row rows[] = {{33, "Level", "Best time", "Fewest crashes"}, {51, "First Hop", "0:42.31", "2"},
                            {63, "Fuel Stop", "1:01.00", "0"}, {75, "Switchback", "-", "3"}};
        bool all = true;
        for (const Row &row : rows) {
            all &= shows_text(screen, font, row.name, 64, row.y, 15);
            all &= shows_text(screen, font, row.time, 320, row.y, 15);
            all &= shows_text(screen, font, row.crashes, 480, row.y, 15);
        }
        all &= shows_text(screen, font, "Campaign best: 12:34.32", 320 - 92, 95, 15);
        all &= shows_text(screen, font, "High Scores", 320 - 44, 5, 15);
        all &= shows_text(screen, font, "Press any key to return to menu", 320 - 124, 460, 15);
        *checked_at = all;
        return KEY_ESC << 8 | 27;
    });
    show_high_scores();
    EXPECT_TRUE(checked);
    for (LevelRecord &record : level_records)
        record = LevelRecord{NO_RECORD, NO_RECORD};
    campaign_best_ms = NO_RECORD;
}
