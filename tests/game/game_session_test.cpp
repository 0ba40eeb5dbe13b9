// A whole game driven without a display: keys fed through the keyboard hooks into the real menus,
// the game loop left at once through a held Escape, and the pause menu's way back to the main menu.
#include "game/play_fixture.h"

#include <cstdlib>

#include "fx/music.h"
#include "fx/stars.h"
#include "game/records.h"
#include "game/flow.h"
#include "game/motion.h"
#include "level/campaign.h"
#include "shell/display.h"
#include "shell/settings.h"
#include "ui/high_scores.h"

// The screens empty the key buffer before each key they wait for, so the fed keys arrive one at a
// time, each after the screen has asked a few times in vain (that is, drawn a few frames).
static int fed[64];
static int fed_head, fed_tail, fed_quiet_asks;
static bool fed_key_arrived;
static int fed_keypressed()
{
    if (!fed_key_arrived && fed_head != fed_tail && ++fed_quiet_asks > 3) {
        fed_key_arrived = true;
        fed_quiet_asks = 0;
    }
    return fed_key_arrived ? -1 : 0;
}
static int fed_readkey()
{
    if (!fed_key_arrived)
        return 0;
    fed_key_arrived = false;
    return fed[fed_head++ % 64];
}
static void feed(int scancode) { fed[fed_tail++ % 64] = scancode << 8; }

class GameSessionTest : public GameFolderTest {
protected:
    BITMAP *saved_back_buffer = nullptr, *saved_screen = nullptr;
    TransitionStar *saved_stars = nullptr;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        install_keyboard_hooks(fed_keypressed, fed_readkey);
        fed_head = fed_tail = fed_quiet_asks = 0;
        fed_key_arrived = false;
        saved_back_buffer = back_buffer;
        saved_screen = screen;
        saved_stars = transition_stars;
        back_buffer = create_bitmap(640, 480);
        screen = create_bitmap(640, 480);
        forget_shown_picture();   // a fresh screen at an old one's address shows nothing yet
        transition_stars = (TransitionStar *)calloc(TRANSITION_STAR_COUNT, sizeof(TransitionStar));
    }

    void TearDown() override
    {
        install_keyboard_hooks(nullptr, nullptr);   // later tests use the real key buffer
        key[KEY_ESC] = 0;
        free(transition_stars);
        transition_stars = saved_stars;
        destroy_bitmap(back_buffer);
        destroy_bitmap(screen);
        back_buffer = saved_back_buffer;
        screen = saved_screen;
        fed_head = fed_tail = 0;
        GameFolderTest::TearDown();
    }
};

TEST_F(GameSessionTest, EndingAGameStopsTheEngineSoundAndMarksTheSlot)
{
    saved_level = 5;
    saved_crash_count = 4;
    thrust_playing = -1;        // the engine was burning when Escape opened the pause menu
    key[KEY_ESC] = 1;           // held: the game loop hands over to the pause menu at once
    feed(KEY_DOWN);             // "Average"
    feed(KEY_ENTER);
    feed(KEY_DOWN);             // "End Game"
    feed(KEY_DOWN);
    feed(KEY_DOWN);
    feed(KEY_ENTER);
    feed(KEY_ENTER);            // "Yes"
    run_game(NEW_GAME);

    EXPECT_EQ(fed_head, fed_tail) << "every fed key was read";
    EXPECT_EQ(thrust_playing, 0);
    EXPECT_EQ(difficulty, AVERAGE);
    EXPECT_EQ(saved_difficulty, AVERAGE);
    EXPECT_EQ(get_config_int("etc", "c", 0), -1);
    EXPECT_EQ(current_level, 1);
    EXPECT_EQ(saved_level, 5);          // a new game keeps the slot's level and crashes
    EXPECT_EQ(saved_crash_count, 4);
    EXPECT_EQ(ship_state, flying);
}

TEST_F(GameSessionTest, CancellingTheDifficultyReturnsWithoutStartingAGame)
{
    Level *before = active_level;
    feed(KEY_ESC);
    run_game(NEW_GAME);
    EXPECT_EQ(fed_head, fed_tail);
    EXPECT_EQ(active_level, before);
    EXPECT_EQ(get_config_int("etc", "c", 0), 0);
}

// Which piece the game starts: a frame of flight asks for its cave's theme, the level-complete screen for
// the fanfare, the empty cave after the last level for the ending. No MIDI driver is needed: the music
// module records the piece it was asked for.
TEST_F(GameSessionTest, GameFramesSwitchTheMusicFromTheTitleToTheCaveThePhraseAndTheEnding)
{
    static const int by_theme[] = {MUSIC_CALM, MUSIC_TENSE, MUSIC_DEEP};
    playing_piece = MUSIC_TITLE;   // as the main menu leaves it
    for (int level : {1, 3}) {     // a calm cave and a tense one, both shipped
        current_level = level;
        start_level();
        run_game_frame();
        EXPECT_EQ(playing_piece, by_theme[level_theme(level)]) << "level " << level;
    }

    ship_state = level_complete;
    level_done_at = tick_count;
    run_game_frame();
    EXPECT_EQ(playing_piece, MUSIC_LEVEL_DONE);

    current_level = 99;   // no such file: the empty cave after the last level
    start_level();
    run_game_frame();
    EXPECT_EQ(playing_piece, MUSIC_ENDING);
    playing_piece = NO_MUSIC;
    ship_state = flying;
}

// From the main menu's hub, Enter flies the marked cave alone, and End Game in its pause menu comes back to
// the hub; the saved game is as it was. From the pause menu's hub Enter flies nothing.
TEST_F(GameSessionTest, TheHubFliesTheMarkedCaveAloneAndComesBack)
{
    for (LevelRecord &record : level_records)
        record = LevelRecord{NO_RECORD, NO_RECORD, 0};
    for (LevelRecord &record : assisted_records)
        record = LevelRecord{NO_RECORD, NO_RECORD, 0};
    level_records[2] = LevelRecord{50000, 1};
    level_records[5] = LevelRecord{99000, 0};
    hub_marked_level = 0;
    saved_level = 9;
    saved_crash_count = 3;
    saved_difficulty = WIMP;
    difficulty = MASOCHIST;
    key[KEY_ESC] = 1;   // held: the practice's game loop hands over to the pause menu at once
    feed(KEY_DOWN);     // the marker from cave 2 to cave 5
    feed(KEY_ENTER);    // fly it
    feed(KEY_DOWN);     // "End Game"
    feed(KEY_DOWN);
    feed(KEY_DOWN);
    feed(KEY_ENTER);
    feed(KEY_ENTER);    // "Yes": back in the hub
    feed(KEY_ESC);      // and out of it
    show_high_scores(HUB_FROM_MENU);

    EXPECT_EQ(fed_head, fed_tail) << "every fed key was read";
    EXPECT_STREQ(level_file_name, "level05.vk") << "the marked cave was flown";
    EXPECT_EQ(difficulty, WIMP) << "at the saved game's difficulty";
    EXPECT_EQ(practice_flight, (int)NO_PRACTICE);
    EXPECT_EQ(saved_level, 9);
    EXPECT_EQ(saved_crash_count, 3);
    EXPECT_EQ(saved_difficulty, WIMP);
    EXPECT_EQ(get_config_int("etc", "c", 0), 0) << "no new game was begun";
    EXPECT_EQ(hub_marked_level, 5);

    Level *before = active_level;
    feed(KEY_ENTER);
    feed(KEY_ESC);
    show_high_scores(HUB_FROM_GAME);
    EXPECT_EQ(fed_head, fed_tail);
    EXPECT_EQ(active_level, before) << "the game in progress keeps its cave";
    for (LevelRecord &record : level_records)
        record = LevelRecord{NO_RECORD, NO_RECORD};
    hub_marked_level = 0;
}
