// The records hub: its table of the caves flown with their medals, the marker that moves only over caves
// with a record, Escape as the one way out, keys typed before it dropped and the screen left cleared.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/play_fixture.h"

#include "game/medals.h"
#include "game/records.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/cave_fixture.h"
#include "level/level.h"
#include "render/screenshot.h"
#include "shell/datafile.h"
#include "ui/editor.h"
#include "ui/high_scores.h"
#include "ui/screen_fixture.h"

// The keyboard buffer; an empty one is a wait, at which the test looks at the screen and types the next
// keys of its script.
static std::deque<int> typed;
static std::function<void(int wait)> at_wait;
static int waits = 0;

static int quiet_asks = 0;

// The hub empties the buffer before it waits: a wait is the fourth ask in a row that finds it empty.
static int hub_keypressed()
{
    if (typed.empty() && ++quiet_asks > 3) {
        quiet_asks = 0;
        if (at_wait)
            at_wait(waits);
        waits++;
        if (typed.empty() || waits > 50)
            typed = {KEY_ESC << 8 | 27};   // a script that ends leaves the hub
    }
    return typed.empty() ? 0 : -1;
}

static int hub_readkey()
{
    if (typed.empty())
        return 0;
    int key = typed.front();
    typed.pop_front();
    return key;
}

static const int MARKED = 16, PLAIN = 15;

class HighScores : public MenuScreenTest {
protected:
    char saved_directory[4096] = "";
    const char *saved_run_folder = run_folder;

    void SetUp() override
    {
        MenuScreenTest::SetUp();
        // In the game folder, where the level files are that the records were set in; no kept runs.
        ASSERT_NE(getcwd(saved_directory, sizeof saved_directory), nullptr);
        ASSERT_EQ(chdir(GAME_DIR), 0);
        run_folder = "/nonexistent";
        install_keyboard_hooks(hub_keypressed, hub_readkey);
        typed.clear();
        at_wait = nullptr;
        waits = quiet_asks = 0;
        clear_records();
    }
    void TearDown() override
    {
        typed.clear();
        at_wait = nullptr;
        clear_records();
        hub_marked_level = 0;
        hub_marked_assisted = 0;
        hub_marked_own = -1;
        run_folder = saved_run_folder;
        if (saved_directory[0]) {
            EXPECT_EQ(chdir(saved_directory), 0);
        }
        MenuScreenTest::TearDown();
    }
    static void clear_records()
    {
        for (LevelRecord &record : level_records)
            record = LevelRecord{NO_RECORD, NO_RECORD, 0};
        for (LevelRecord &record : assisted_records)
            record = LevelRecord{NO_RECORD, NO_RECORD, 0};
        for (ParTimes &par : cave_pars)
            par = ParTimes{NO_RECORD, NO_RECORD, NO_RECORD};
        campaign_best_ms = NO_RECORD;
    }
};

TEST_F(HighScores, OnlyEscapeLeavesAndTheKeysAroundItAreDropped)
{
    clear_to_color(back_buffer, 3);   // whatever the last screen left
    typed = {KEY_ESC << 8 | 27, KEY_F12 << 8};   // typed before the hub opened
    bool title_shown = false, prompt_shown = false;
    at_wait = [&](int wait) {
        if (wait == 0) {
            title_shown = shows_text(screen, font, "High Scores", 320 - 44, 5, PLAIN);
            prompt_shown = shows_text(screen, font, "Escape: back", 320 - 48, 460, PLAIN);
            typed = {KEY_ENTER << 8 | 13, KEY_X << 8 | 'x', KEY_DOWN << 8};   // nothing to do
        } else if (wait == 1) {
            typed = {KEY_ESC << 8 | 27, KEY_DOWN << 8};   // out, and a key typed right after
        }
    };
    show_high_scores(HUB_FROM_MENU);

    EXPECT_EQ(waits, 2) << "the keys typed before were dropped, and only Escape left";
    EXPECT_TRUE(title_shown);
    EXPECT_TRUE(prompt_shown) << "with no cave flown, Escape is the one key offered";
    EXPECT_TRUE(typed.empty()) << "a key typed after the closing one is dropped too";
    int lit = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            lit += getpixel(screen, x, y) != 0;
    EXPECT_EQ(lit, 0) << "the screen is left in colour 0";
}

// Between the title and the key line: a row for every cave flown, in level order, its medal beside it,
// and the campaign best under the table. The first row is marked.
TEST_F(HighScores, ListsEveryCaveFlownWithItsMedalAndTheCampaignBest)
{
    level_records[1] = LevelRecord{42310, 2, level_file_checksum(1)};
    level_records[5] = LevelRecord{61009, 0, level_file_checksum(5)};
    level_records[7] = LevelRecord{NO_RECORD, 3, level_file_checksum(7)};   // its time was damaged in the file
    level_records[9] = LevelRecord{99000, 1, level_file_checksum(9)};
    cave_pars[1] = ParTimes{40000, 50000, 60000};     // silver
    cave_pars[5] = ParTimes{61009, 70000, 80000};     // gold, just
    cave_pars[9] = ParTimes{30000, 40000, 50000};     // too slow for any
    campaign_best_ms = 754320;
    bool all = false;
    at_wait = [&](int) {
        // Fonts are 8 pixels: title at y 5, the header at 33, rows 12 apart from 51; columns 64, 260, 360, 540.
        struct Row { int y; const char *name, *time, *crashes, *medal; int colour; };
        const Row rows[] = {{33, "Level", "Best time", "Fewest crashes", "Medal", PLAIN},
                            {51, "First Hop", "0:42.31", "2", "Silver", MARKED},
                            {63, "Fuel Stop", "1:01.00", "0", "Gold", PLAIN},
                            {75, "Switchback", "-", "3", "-", PLAIN},
                            {87, "Mine Works", "1:39.00", "1", "-", PLAIN}};
        all = true;
        for (const Row &row : rows) {
            all &= shows_text(screen, font, row.name, 64, row.y, row.colour);
            all &= shows_text(screen, font, row.time, 260, row.y, row.colour);
            all &= shows_text(screen, font, row.crashes, 360, row.y, row.colour);
            all &= shows_text(screen, font, row.medal, 540, row.y, row.colour);
        }
        all &= getpixel(screen, 540 - 12, 51 + 4) == 14 && getpixel(screen, 540 - 12, 63 + 4) == 16;   // the discs
        all &= getpixel(screen, 540 - 12, 87 + 4) == 0;
        all &= getpixel(screen, 64 - 8 - 16, 51 + 4) == MARKER_COLOUR;   // the marker left of the marked row
        all &= shows_text(screen, font, "Campaign best: 12:34.32", 320 - 92, 107, PLAIN);
        all &= shows_text(screen, font, "High Scores", 320 - 44, 5, PLAIN);
    };
    show_high_scores(HUB_FROM_MENU);
    EXPECT_TRUE(all);
}

// Up and Down pass over the caves without a record and stop at the ends; the marker is where it was
// left when the hub opens again.
TEST_F(HighScores, TheMarkerMovesOverTheCavesWithARecordOnly)
{
    level_records[2] = LevelRecord{30000, 1};
    level_records[6] = LevelRecord{NO_RECORD, 0};
    level_records[11] = LevelRecord{90000, 4};
    const int moves[] = {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_UP, KEY_DOWN};
    const int expected[] = {2, 6, 11, 11, 6, 2, 2, 6};
    std::vector<int> marked;
    at_wait = [&](int wait) {
        marked.push_back(hub_marked_level);
        if (wait < (int)(sizeof moves / sizeof moves[0]))
            typed = {moves[wait] << 8};
    };
    show_high_scores(HUB_FROM_MENU);
    EXPECT_EQ(marked, std::vector<int>(std::begin(expected), std::end(expected)));

    marked.clear();
    at_wait = [&](int) { marked.push_back(hub_marked_level); };
    waits = quiet_asks = 0;
    show_high_scores(HUB_FROM_GAME);
    EXPECT_EQ(marked, std::vector<int>{6}) << "the marker stays where it was left";
}

// F12 writes the hub as shown into the first free screenshot file, and the hub stays open.
TEST_F(HighScores, F12WritesTheHubAsAScreenshot)
{
    char folder[] = "/tmp/vorlake-hub-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(folder), 0);
    level_records[3] = LevelRecord{52000, 1};
    at_wait = [&](int wait) {
        if (wait == 0)
            typed = {KEY_F12 << 8};
        else if (wait == 1)
            write_pcx("expected.pcx", screen, nullptr);   // the same picture, drawn again for the next key
    };
    show_high_scores(HUB_FROM_MENU);
    EXPECT_EQ(waits, 2) << "F12 does not close the hub";
    const auto bytes = [](const char *path) {
        std::string text;
        if (FILE *file = fopen(path, "rb")) {
            for (int c; (c = fgetc(file)) != EOF;)
                text += (char)c;
            fclose(file);
        }
        return text;
    };
    EXPECT_GT(bytes("VORL0000.pcx").size(), 128u + 769u);
    EXPECT_EQ(bytes("VORL0000.pcx"), bytes("expected.pcx"));
    EXPECT_EQ(access("VORL0001.pcx", F_OK), -1) << "one press, one file";
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(std::system((std::string("rm -rf ") + folder).c_str()), 0);
}

// A cave's records with assists stand on a row of their own under its other records, marked and with no
// medal; records set in another version of a cave's level file (or before records named one) are kept and
// marked, with no medal. The marker passes over every row.
TEST_F(HighScores, AssistedAndChangedCaveRecordsStandApartMarked)
{
    level_records[1] = LevelRecord{42310, 2, level_file_checksum(1)};
    assisted_records[1] = LevelRecord{30000, 0, level_file_checksum(1)};
    level_records[2] = LevelRecord{50000, 1, level_file_checksum(2) ^ 1};   // set in another cave 2
    assisted_records[3] = LevelRecord{45000, 4, level_file_checksum(3)};   // only ever flown with assists
    level_records[4] = LevelRecord{90000, 0, 0};                           // kept before records named the file
    for (int level = 1; level <= 4; level++)
        cave_pars[level] = ParTimes{100000, 200000, 300000};               // every time above earns gold
    bool all = false;
    std::vector<std::pair<int, int>> marked;
    at_wait = [&](int wait) {
        marked.push_back({hub_marked_level, hub_marked_assisted});
        if (wait == 0) {
            struct Row { int y; const char *name, *time, *crashes, *medal; };
            const Row rows[] = {{51, "First Hop", "0:42.31", "2", "Gold"},
                                {63, "First Hop", "0:30.00", "0", "Assisted"},
                                {75, level_name(2), "0:50.00", "1", "Cave changed"},
                                {87, level_name(3), "0:45.00", "4", "Assisted"},
                                {99, level_name(4), "1:30.00", "0", "Cave changed"}};
            all = true;
            for (const Row &row : rows) {
                const int colour = row.y == 51 ? MARKED : PLAIN;
                all &= shows_text(screen, font, row.name, 64, row.y, colour);
                all &= shows_text(screen, font, row.time, 260, row.y, colour);
                all &= shows_text(screen, font, row.crashes, 360, row.y, colour);
                all &= shows_text(screen, font, row.medal, 540, row.y, colour);
                all &= getpixel(screen, 540 - 12, row.y + 4) == (row.y == 51 ? 16 : 0);   // one gold disc
            }
        }
        if (wait < 5)
            typed = {KEY_DOWN << 8};
    };
    show_high_scores(HUB_FROM_MENU);
    EXPECT_TRUE(all);
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {4, 0}};
    EXPECT_EQ(marked, expected);
}

// The player's caves and packs follow the campaign's under "Your caves": a cleared cave with its records,
// an uncleared one and a damaged file with why they are not flown, a pack with its caves; the marker passes
// from the campaign's rows onto them and the key line says what Enter does with each.
TEST_F(HighScores, TheCavesOfThePlayersOwnFollowTheCampaignsUnderYourCaves)
{
    // The tiles and the ship's collision picture: a cave is cleared by its run flown again.
    DATAFILE *game = built_game_data();
    ASSERT_NE(game, nullptr);
    data[DATA_TILESET_FIRST] = game[DATA_TILESET_FIRST];   // the new cave's rock; the fixture's file ends before the others
    if (!ship_area_bitmap)
        ship_area_bitmap = create_bitmap(33, 27);
    build_mask((BITMAP *)game[DATA_SHIP_MASK].dat, MASK_SHIP);
    use_settings_text("", 0);
    char folder[] = "/tmp/vorlake-hub-caves-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const char *saved_folder = cave_folder;
    cave_folder = folder;

    editor_new_cave("hop");
    start_just_over_goal(&edit_cave);   // the ship sinks onto the goal
    static const unsigned char still[300] = {};
    ASSERT_EQ(save_text(save_cave("hop", edit_cave, still, 300)), "");
    ASSERT_EQ(save_text(save_cave("draft", edit_cave, nullptr, 0)), "");   // never flown
    std::ofstream(cave_path("junk", "vk")) << "not a level at all";
    char time_key[32];   // a record of hop's, kept by its file's checksum
    snprintf(time_key, sizeof time_key, "time_%08x", cave_file_checksum(cave_path("hop", "vk")));
    store_setting("caves", time_key, 12340);
    level_records[1] = LevelRecord{42310, 2, level_file_checksum(1)};

    bool all = false;
    std::vector<int> marked_own;
    std::vector<bool> key_lines;
    const char *lines[] = {"Up/Down: choose a cave   Enter: fly it   Escape: back",
                           "Up/Down: choose a cave   Enter: edit it   Escape: back",
                           "Up/Down: choose a cave   Enter: fly it   Escape: back",
                           "Up/Down: choose a cave   Escape: back",
                           "Up/Down: choose a cave   Escape: back"};
    at_wait = [&](int wait) {
        marked_own.push_back(hub_marked_own);
        if (wait < 5) {
            const char *line = lines[wait];
            key_lines.push_back(shows_text(screen, font, line, 320 - (int)strlen(line) * 4, 460, PLAIN));
        }
        if (wait == 0) {
            all = shows_text(screen, font, "First Hop", 64, 51, MARKED);
            all &= shows_text(screen, font, "Your caves", 64, 63, 8);
            all &= shows_text(screen, font, "draft", 64, 75, PLAIN);
            all &= shows_text(screen, font, "not cleared: Enter opens it in the editor", 260, 75, 8);
            all &= shows_text(screen, font, "hop", 64, 87, PLAIN);
            all &= shows_text(screen, font, "0:12.34", 260, 87, PLAIN);
            all &= shows_text(screen, font, "-", 360, 87, PLAIN);
            all &= shows_text(screen, font, "junk", 64, 99, PLAIN);
            // Too long for the column: on two lines of the small font, centred on the row.
            all &= shows_text(screen, font, "damaged: it is no level file (not a packed", 260, 95, 8);
            all &= shows_text(screen, font, "file)", 260, 104, 8);
        }
        if (wait == 2)
            all &= getpixel(screen, 64 - 8 - 16, 87 + 4) == MARKER_COLOUR && shows_text(screen, font, "hop", 64, 87, MARKED);
        if (wait < 6)
            typed = {(wait < 4 ? KEY_DOWN : KEY_UP) << 8};
    };
    show_high_scores(HUB_FROM_MENU);
    EXPECT_TRUE(all);
    EXPECT_EQ(marked_own, (std::vector<int>{-1, 0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(key_lines, std::vector<bool>(5, true));

    cave_folder = saved_folder;
    EXPECT_EQ(std::system((std::string("rm -rf ") + folder).c_str()), 0);
}

// Many rows of one's own under "No cave flown yet": however far the marker goes down, the table scrolls so
// that its row is shown, the marker beside it.
TEST_F(HighScores, TheMarkerIsAlwaysOnAShownRow)
{
    use_settings_text("", 0);
    char folder[] = "/tmp/vorlake-hub-rows-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const char *saved_folder = cave_folder;
    cave_folder = folder;
    for (int i = 0; i < 40; i++)
        std::ofstream(cave_path("junk" + std::to_string(100 + i), "vk")) << "not a level at all";
    std::vector<bool> marker_shown;
    at_wait = [&](int wait) {
        bool shown = false;
        for (int y = 40; y < 440 && !shown; y++)
            shown = getpixel(screen, 64 - 8 - 16, y) == MARKER_COLOUR;
        marker_shown.push_back(shown);
        if (wait < 45)
            typed = {KEY_DOWN << 8};
    };
    show_high_scores(HUB_FROM_MENU);
    ASSERT_GE(marker_shown.size(), 40u);
    EXPECT_EQ(marker_shown, std::vector<bool>(marker_shown.size(), true));
    cave_folder = saved_folder;
    EXPECT_EQ(std::system((std::string("rm -rf ") + folder).c_str()), 0);
}
