// Game flow: level start, the respawn wait, and the advance to the next level file.
#include "game/play_fixture.h"

#include <deque>

#include "game/medals.h"
#include "game/records.h"
#include "pilot/route_pilot.h"
#include "render/scene.h"

using FlowTest = GameFolderTest;

static int walking_cells_in_use()
{
    int used = 0;
    for (int row = 0; row < LEVEL_SIZE; row++)
        for (int col = 0; col < LEVEL_SIZE; col++)
            used += active_level->walking->rows[row][col] != 0;
    return used;
}

TEST_F(FlowTest, StartLevelResetsTheShipAtTheLevelStart)
{
    current_level = 1;
    ship_state = destroyed;
    ship_vx = 1;
    ship_vy = -2;
    heat = 50;
    heat_limit = fuel_capacity = 70;
    fuel = 3;
    landed = -1;
    camera_x = camera_y = 999;
    named_pad = PAD_SLOW;   // named on a pad of the game before
    start_level();

    EXPECT_EQ(ship_state, (int)flying);
    EXPECT_EQ(ship_vx, 0.0f);
    EXPECT_EQ(ship_vy, 0.0f);
    EXPECT_EQ(heat, 0.0f);
    EXPECT_EQ(heat_limit, 100.0f);
    EXPECT_EQ(fuel_capacity, 100.0f);
    EXPECT_EQ(fuel, 100.0f);
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(camera_x, 0.0f);
    EXPECT_EQ(camera_y, 0.0f);
    EXPECT_EQ(named_pad, 0);
    ASSERT_NE(active_level, nullptr);
    EXPECT_GT(walking_cells_in_use(), 0);
    EXPECT_GT(level_start_x, 0);
    EXPECT_EQ(start_x, level_start_x);
    EXPECT_EQ(start_y, level_start_y);
    EXPECT_EQ(ship_x, (float)level_start_x);
    EXPECT_EQ(ship_y, (float)level_start_y);
}

struct WaitCase { const char *name; int now; bool key_waiting; bool goes_on; };

// Both waits take a key only after more than one second.
static const WaitCase wait_cases[] = {
    {"a key at 1000 ms", 1000, true, false},
    {"no key at 1001 ms", 1001, false, false},
    {"a key at 1001 ms", 1001, true, true},
    {"a key much later", 60000, true, true},
};

TEST_F(FlowTest, RespawnWaitsForAKeyAfterOneSecond)
{
    current_level = 1;
    start_level();
    for (const WaitCase &c : wait_cases) {
        reset_flying_ship();
        start_x = 640;
        start_y = 300;
        tick_count = 0;
        ship_x = 900;
        ship_y = 800;
        ship_vx = -0.5f;
        ship_vy = 0.25f;
        accel_x = accel_y = 0.1f;
        heat = 100;
        fuel_capacity = 90;
        destroy_ship(CAUSE_SELF_DESTRUCTED);   // empties the key buffer
        tick_count = 500;
        if (c.key_waiting)
            simulate_keypress(KEY_SPACE << 8);   // during the first second: it still counts
        tick_count = c.now;
        update_flight();

        ASSERT_EQ(ship_state, c.goes_on ? (int)flying : (int)destroyed) << c.name;
        if (!c.goes_on)
            continue;
        EXPECT_EQ(ship_x, 640.0f) << c.name;
        EXPECT_EQ(ship_y, 300.0f) << c.name;
        EXPECT_EQ(ship_vx, 0.0f) << c.name;
        EXPECT_EQ(ship_vy, 0.0f) << c.name;
        EXPECT_EQ(accel_x, 0.0f) << c.name;
        EXPECT_EQ(accel_y, 0.0f) << c.name;
        EXPECT_EQ(heat, 0.0f) << c.name;
        EXPECT_EQ(fuel, 90.0f) << c.name;
        EXPECT_EQ(landed, 0) << c.name;
        EXPECT_TRUE(keypressed()) << c.name << ": the key is only looked at";
    }
}

TEST_F(FlowTest, LevelAdvanceWaitsForAKeyAfterOneSecond)
{
    for (const WaitCase &c : wait_cases) {
        current_level = 1;
        start_level();
        ship_state = level_complete;
        level_done_at = 2000;
        tick_count = 2000 + c.now;
        clear_keybuf();
        if (c.key_waiting)
            simulate_keypress(KEY_SPACE << 8);
        update_flight();
        EXPECT_EQ(ship_state, c.goes_on ? (int)flying : (int)level_complete) << c.name;
        EXPECT_EQ(current_level, c.goes_on ? 2 : 1) << c.name;
    }
    // F12 takes a screenshot of the screen (while held, as in flight); its presses are no key to go on.
    static std::deque<int> typed;
    install_keyboard_hooks([] { return typed.empty() ? 0 : -1; }, [] {
        const int key = typed.empty() ? 0 : typed.front();
        if (!typed.empty())
            typed.pop_front();
        return key;
    });
    current_level = 1;
    start_level();
    ship_state = level_complete;
    level_done_at = 2000;
    tick_count = 4000;
    typed = {KEY_F12 << 8, KEY_F12 << 8};
    update_flight();
    EXPECT_EQ(ship_state, (int)level_complete) << "F12 alone";
    typed = {KEY_F12 << 8, KEY_SPACE << 8 | ' '};
    update_flight();
    EXPECT_EQ(ship_state, (int)flying) << "a key after F12";
    EXPECT_EQ(current_level, 2);
    install_keyboard_hooks(nullptr, nullptr);   // later tests use the real key buffer
}

TEST_F(FlowTest, LevelAdvanceLoadsTheNextLevelAndSavesIt)
{
    current_level = 1;
    start_level();
    int first_start_x = level_start_x, first_start_y = level_start_y;
    crash_count = 4;
    difficulty = MASOCHIST;
    saved_level = 1;
    ship_state = level_complete;
    level_done_at = 0;
    fuel_capacity = 80;
    heat_limit = 120;
    fuel = 10;
    heat = 30;
    ship_vx = ship_vy = accel_x = accel_y = 0.5f;
    camera_x = camera_y = 300;
    landed = -1;
    named_pad = PAD_FAST;
    tick_count = 1500;
    simulate_keypress(KEY_SPACE << 8);
    update_flight();

    EXPECT_EQ(ship_state, (int)flying);
    EXPECT_EQ(current_level, 2);
    EXPECT_EQ(saved_level, 2);
    EXPECT_EQ(get_config_int("etc", "l", 0), 2);
    EXPECT_EQ(get_config_int("etc", "x", 0), 4);
    EXPECT_EQ(get_config_int("etc", "d", 0), (int)MASOCHIST);
    EXPECT_TRUE(level_start_x != first_start_x || level_start_y != first_start_y) << "level 2 was not read";
    EXPECT_EQ(ship_x, (float)level_start_x);
    EXPECT_EQ(ship_y, (float)level_start_y);
    // The respawn point is the new level's start until a pad moves it.
    EXPECT_EQ(start_x, level_start_x);
    EXPECT_EQ(start_y, level_start_y);
    EXPECT_EQ(fuel, 80.0f);
    EXPECT_EQ(fuel_capacity, 80.0f);
    EXPECT_EQ(heat_limit, 120.0f);
    EXPECT_EQ(heat, 0.0f);
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(named_pad, 0);
    for (float value : {ship_vx, ship_vy, accel_x, accel_y, camera_x, camera_y})
        EXPECT_EQ(value, 0.0f);
}

// There is no last level: beyond the highest level file the game goes on in an empty level.
TEST_F(FlowTest, AdvancePastTheLastLevelGivesAnEmptyLevel)
{
    current_level = 1;
    start_level();
    current_level = 99;
    ship_state = level_complete;
    level_done_at = 0;
    tick_count = 1001;
    simulate_keypress(KEY_SPACE << 8);
    update_flight();
    EXPECT_EQ(current_level, 100);
    EXPECT_EQ(ship_state, (int)flying);
    EXPECT_EQ(walking_cells_in_use(), 0);
    EXPECT_EQ(get_config_int("etc", "l", 0), 100);
}

// A cave flown alone from the records: its time, crashes and medal count, but the saved game that
// "Resume Last Game" continues, its settings and the campaign's clock stay as they were, and the key after
// the goal ends the flight instead of loading the next cave.
TEST_F(FlowTest, APracticeFlightKeepsItsRecordsAndLeavesTheSavedGameAlone)
{
    read_records();
    read_par_times();
    saved_level = 7;
    saved_crash_count = 4;
    saved_difficulty = MASOCHIST;
    set_config_int("etc", "l", 7);
    set_config_int("etc", "x", 4);
    set_config_int("etc", "d", MASOCHIST);
    set_config_int("records", "run", 123456);
    campaign_run_ms = 99000;   // the clock of a campaign game flown earlier in this run
    crash_count = 4;

    start_practice(1);
    EXPECT_EQ(difficulty, MASOCHIST);
    EXPECT_EQ(crash_count, 0);
    destroy_ship(CAUSE_SELF_DESTRUCTED);   // one crash on the way
    tick_count = 1500;
    simulate_keypress(KEY_SPACE << 8);
    update_flight();
    ASSERT_EQ(ship_state, (int)flying);
    RouteResult flown = fly_route({fly(14, 4), fly(19, 6.5f, 0.6f), land(19.5f, 8)});
    ASSERT_TRUE(flown.complete);
    EXPECT_EQ(level_records[1].fewest_crashes, 1);
    EXPECT_EQ(level_records[1].best_ms, last_result.time_ms);
    EXPECT_TRUE(last_result.has_par);
    EXPECT_EQ(last_result.medal, medal_for(cave_pars[1], last_result.time_ms));
    EXPECT_FALSE(last_result.campaign_done);

    tick_count = tick_count + 1500;
    simulate_keypress(KEY_SPACE << 8);
    update_flight();
    EXPECT_EQ(practice_flight, (int)PRACTICE_OVER) << "the game loop ends here";
    EXPECT_EQ(current_level, 1) << "no next cave";
    EXPECT_EQ(ship_state, (int)level_complete);
    EXPECT_EQ(saved_level, 7);
    EXPECT_EQ(saved_crash_count, 4);
    EXPECT_EQ(saved_difficulty, MASOCHIST);
    EXPECT_EQ(get_config_int("etc", "l", 0), 7);
    EXPECT_EQ(get_config_int("etc", "x", 0), 4);
    EXPECT_EQ(get_config_int("etc", "d", 0), MASOCHIST);
    EXPECT_EQ(get_config_int("records", "run", 0), 123456);
    EXPECT_EQ(get_config_int("records", "campaign", NO_RECORD), NO_RECORD);
    practice_flight = NO_PRACTICE;
    clear_keybuf();
}
