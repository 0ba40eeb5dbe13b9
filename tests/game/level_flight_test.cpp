// A whole hop of level 1 without a display: held keys at a fixed frame_delta take the ship from the
// start pad over the ridge onto the goal pad. The same flight with one key changed ends in the wall.
#include "game/play_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

using LevelFlightTest = GameFolderTest;

// Held keys by letter: Q, A, Z the upward thrusts, L and R the side thrusters. "" holds nothing.
struct Step { std::string held; int frames; };

static void add_hover(std::vector<Step> &script, int cycles)
{
    // Medium and minimum thrust in turn just about cancel gravity: a near-level glide.
    for (int i = 0; i < cycles; i++) {
        script.push_back({"A", 2});
        script.push_back({"Z", 3});
    }
}

static std::vector<Step> hop_script(const std::string &brake)
{
    std::vector<Step> script = {
        {"", 1},       // settle on the start pad
        {"Q", 120},    // lift off
        {"R", 120},    // drift right, the side thruster's lift about holding the height
        {"", 180},     // coast up over the ridge
    };
    add_hover(script, 134);                 // glide to above the goal pad
    script.push_back({brake, 120});         // stop the drift
    script.push_back({"", 45});             // start sinking
    add_hover(script, 176);                 // sink at about 0.1 pixels per 10 ms
    script.push_back({"", 200});            // touch down, then wait for the goal pad to act
    return script;
}

static void hold(const std::string &held)
{
    release_all_keys();
    for (char letter : held) {
        switch (letter) {
        case 'Q': key[key_bindings->max_accel] = 1; break;
        case 'A': key[key_bindings->med_accel] = 1; break;
        case 'Z': key[key_bindings->min_accel] = 1; break;
        case 'L': key[key_bindings->left_accel] = 1; break;
        case 'R': key[key_bindings->right_accel] = 1; break;
        }
    }
}

struct FlightLog { float highest_y; int frames; };

// Runs the script frame by frame until it ends or the ship leaves the flying state.
static FlightLog fly(const std::vector<Step> &script)
{
    FlightLog log = {ship_y, 0};
    frame_delta = 1;
    for (const Step &step : script) {
        hold(step.held);
        for (int i = 0; i < step.frames; i++) {
            update_flight();
            update_ship();
            log.frames++;
            if (ship_y < log.highest_y)
                log.highest_y = ship_y;
            if (ship_state != flying)
                return log;
        }
    }
    return log;
}

// A ship resting with its feet overlapping the pad could never rise: its first upward move would
// still touch the pad and count as a crash. So every level starts the box just clear of its pad.
TEST_F(LevelFlightTest, EveryLevelLetsTheShipLiftOffItsStartPad)
{
    char name[32];
    int levels = 0;
    for (current_level = 1; snprintf(name, sizeof name, "level%02d.vk", current_level), exists(name);
         current_level++, levels++) {
        start_level();
        frame_delta = 0;
        update_ship();
        EXPECT_FALSE(masks_overlap(MASK_SHIP, 0, 0, MASK_AREA, 0, 0))
            << name << ": the ship's box at the start overlaps the walking layer";
        frame_delta = 1;
        update_ship();
        EXPECT_EQ(landed, -1) << name << ": the ship does not settle on a pad at the start";
        EXPECT_EQ(ship_y, (float)level_start_y) << name;
        hold("Q");
        for (int i = 0; i < 20; i++) {
            update_flight();
            update_ship();
        }
        EXPECT_EQ(ship_state, (int)flying) << name << ": lifting off the start pad crashed";
        EXPECT_LT(ship_y, level_start_y - 0.5f) << name;
        release_all_keys();
    }
    EXPECT_GE(levels, 1);
}

TEST_F(LevelFlightTest, HopFromTheStartPadToTheGoalPad)
{
    current_level = 1;
    start_level();
    float start = ship_y;
    tick_count = 5000;
    FlightLog log = fly(hop_script("L"));

    EXPECT_LT(log.highest_y, start - 60) << "the ship never lifted off";
    ASSERT_EQ(ship_state, (int)level_complete)
        << "after " << log.frames << " frames at (" << ship_x << ", " << ship_y << ")";
    EXPECT_EQ(crash_count, 0);
    EXPECT_EQ(level_done_at, 5000);
    EXPECT_EQ(landed, -1);
    // The goal pad is the respawn point now, well to the right of the start.
    EXPECT_GT(start_x, level_start_x + 300);
    EXPECT_EQ(start_x, (int)ship_x);
}

TEST_F(LevelFlightTest, WithoutTheBrakeTheShipHitsTheWall)
{
    current_level = 1;
    start_level();
    FlightLog log = fly(hop_script("R"));
    EXPECT_EQ(ship_state, (int)destroyed) << "after " << log.frames << " frames";
    EXPECT_EQ(crash_count, 1);
    EXPECT_GT(ship_x, level_start_x + 450);
}
