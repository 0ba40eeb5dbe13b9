// Flight controls: the thrust rows and their priority, the side thrusters, an empty tank, volume keys.
#include "game/play_fixture.h"

#include <cmath>
#include <unistd.h>
#include <vector>

using FlightTest = PlayTest;

struct Jet { int dx, dy, direction, count; };

// Which slots the last update filled, grouped by nozzle: x and y lie within -5..+4 of the nozzle
// position and the angle within -15..+14 of its direction.
static std::vector<Jet> emitted_jets(const std::vector<Jet> &expected)
{
    std::vector<Jet> found = expected;
    for (Jet &jet : found)
        jet.count = 0;
    int count = ship_particles->columns * ship_particles->rows;
    for (int i = 0; i < count; i++) {
        const Particle &p = ship_particles->particles[i];
        if (p.angle == UNUSED_ANGLE)
            continue;
        bool matched = false;
        for (Jet &jet : found) {
            int nx = (int)(ship_x + jet.dx), ny = (int)(ship_y + jet.dy);
            if (p.x >= nx - 5 && p.x <= nx + 4 && p.y >= ny - 5 && p.y <= ny + 4 &&
                p.angle >= jet.direction - 15 && p.angle <= jet.direction + 14) {
                jet.count++;
                matched = true;
                break;
            }
        }
        EXPECT_TRUE(matched) << "a particle at " << p.x << ", " << p.y << " angle " << p.angle;
    }
    return found;
}

// Each expected jet started particles, no more than its amount allows; nothing came from elsewhere.
// (A particle born with less than one unit of life frees its slot at once, so a later jet of the
// same frame may take it over: a jet can show fewer slots than it started.)
static void expect_jets(const std::vector<Jet> &expected, const char *what)
{
    std::vector<Jet> found = emitted_jets(expected);
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_GE(found[i].count, 1) << what << ": jet at (" << expected[i].dx << ", " << expected[i].dy << ")";
        EXPECT_LE(found[i].count, expected[i].count)
            << what << ": jet at (" << expected[i].dx << ", " << expected[i].dy << ")";
    }
}

struct ThrustCase {
    const char *name;
    std::vector<int> held;
    float accel, heat, fuel;
    int freq;
    std::vector<Jet> jets;   // most particles at frame_delta 1: the smallest whole number >= 1.5 x amount
};

static const ThrustCase thrust_cases[] = {
    {"max", {KEY_Q}, 0.125f, 0.2f, 0.05f, 800, {{16, 31, 64, 8}}},
    {"medium", {KEY_A}, 0.075f, 0.12f, 0.03f, 646, {{16, 30, 64, 5}}},
    {"minimum", {KEY_Z}, 0.025f, 0.04f, 0.01f, 575, {{16, 28, 64, 3}}},
    {"total", {KEY_W}, 0.195f, 0.52f, 0.13f, 1350, {{16, 27, 64, 8}, {36, 20, 27, 6}, {-2, 20, 101, 6}}},
    {"max wins over total", {KEY_W, KEY_Q}, 0.125f, 0.2f, 0.05f, 800, {{16, 31, 64, 8}}},
    {"max wins over medium", {KEY_A, KEY_Q}, 0.125f, 0.2f, 0.05f, 800, {{16, 31, 64, 8}}},
    {"medium wins over minimum", {KEY_Z, KEY_A}, 0.075f, 0.12f, 0.03f, 646, {{16, 30, 64, 5}}},
    {"minimum wins over total", {KEY_W, KEY_Z}, 0.025f, 0.04f, 0.01f, 575, {{16, 28, 64, 3}}},
};

TEST_F(FlightTest, ThrustRowsAndKeyPriority)
{
    for (const ThrustCase &c : thrust_cases) {
        reset_ship();
        ship_x = 200.5f;
        ship_y = 300.25f;
        fuel = 50;
        heat = 10;
        landed = -1;
        accel_x = 0.3f;
        accel_y = 0.9f;   // assigned over, not added to
        for (int k : c.held)
            key[k] = 1;
        update_flight();
        EXPECT_FLOAT_EQ(accel_y, c.accel) << c.name;
        EXPECT_FLOAT_EQ(heat, 10 + c.heat) << c.name;
        EXPECT_FLOAT_EQ(fuel, 50 - c.fuel) << c.name;
        EXPECT_EQ(thrust_freq, c.freq) << c.name;
        EXPECT_EQ(thrust_sound_on, -1) << c.name;
        EXPECT_EQ(landed, 0) << c.name;
        EXPECT_FLOAT_EQ(accel_x, 0.3f) << c.name;   // main thrust never touches the sideways push
        expect_jets(c.jets, c.name);
    }
}

TEST_F(FlightTest, RatesScaleWithFrameDelta)
{
    key[KEY_A] = 1;
    fuel = 50;
    frame_delta = 2.5f;
    update_flight();
    EXPECT_FLOAT_EQ(heat, 0.12f * 2.5f);
    EXPECT_FLOAT_EQ(fuel, 50 - 0.03f * 2.5f);
    EXPECT_FLOAT_EQ(accel_y, 0.075f);
}

TEST_F(FlightTest, NoKeyHeldStopsTheMainThrustOnly)
{
    accel_x = -0.2f;
    accel_y = 0.125f;
    thrust_sound_on = -1;
    update_flight();
    EXPECT_EQ(accel_y, 0.0f);
    EXPECT_FLOAT_EQ(accel_x, -0.2f);
    EXPECT_EQ(thrust_sound_on, 0);
    EXPECT_EQ(thrust_freq, 500);
    EXPECT_EQ(heat, 0.0f);
    EXPECT_EQ(fuel, 100.0f);
    expect_jets({}, "no key");
}

struct SideCase {
    const char *name;
    std::vector<int> held;
    int landed_before;
    float accel_x, accel_y, heat, fuel;
    int freq;
    std::vector<Jet> jets;
};

// Start: accel_x 0.3, accel_y 0.9, heat 10, fuel 50.
static const SideCase side_cases[] = {
    {"left, airborne", {KEY_LEFT}, 0, 0.2f, 0.035f, 10.16f, 49.96f, 775, {{36, 20, 27, 6}}},
    {"right, airborne", {KEY_RIGHT}, 0, 0.4f, 0.035f, 10.16f, 49.96f, 775, {{-2, 20, 101, 6}}},
    {"both, airborne", {KEY_LEFT, KEY_RIGHT}, 0, 0.3f, 0.07f, 10.32f, 49.92f, 1050,
     {{36, 20, 27, 6}, {-2, 20, 101, 6}}},
    {"both with medium thrust", {KEY_LEFT, KEY_RIGHT, KEY_A}, 0, 0.3f, 0.145f, 10.44f, 49.89f, 1196,
     {{16, 30, 64, 5}, {36, 20, 27, 6}, {-2, 20, 101, 6}}},
    // Resting: the left thruster only lifts the ship; its push starts next frame.
    {"left, resting", {KEY_LEFT}, -1, 0.3f, 0.0f, 10.16f, 49.96f, 775, {{36, 20, 27, 6}}},
    {"right, resting", {KEY_RIGHT}, -1, 0.4f, 0.035f, 10.16f, 49.96f, 775, {{-2, 20, 101, 6}}},
    {"both, resting", {KEY_LEFT, KEY_RIGHT}, -1, 0.4f, 0.035f, 10.32f, 49.92f, 1050,
     {{36, 20, 27, 6}, {-2, 20, 101, 6}}},
    // A main burn lifts the ship first, so the left thruster pushes in the same frame.
    {"left with minimum thrust, resting", {KEY_LEFT, KEY_Z}, -1, 0.2f, 0.06f, 10.2f, 49.95f, 850,
     {{16, 28, 64, 3}, {36, 20, 27, 6}}},
};

TEST_F(FlightTest, SideThrusters)
{
    for (const SideCase &c : side_cases) {
        reset_ship();
        accel_x = 0.3f;
        accel_y = 0.9f;
        heat = 10;
        fuel = 50;
        landed = c.landed_before;
        for (int k : c.held)
            key[k] = 1;
        update_flight();
        EXPECT_FLOAT_EQ(accel_x, c.accel_x) << c.name;
        EXPECT_FLOAT_EQ(accel_y, c.accel_y) << c.name;
        EXPECT_FLOAT_EQ(heat, c.heat) << c.name;
        EXPECT_FLOAT_EQ(fuel, c.fuel) << c.name;
        EXPECT_EQ(thrust_freq, c.freq) << c.name;
        EXPECT_EQ(thrust_sound_on, -1) << c.name;
        EXPECT_EQ(landed, 0) << c.name;
        expect_jets(c.jets, c.name);
    }
}

// The tank is tested once, before any burn: the last burn may overdraw it, after which nothing fires.
TEST_F(FlightTest, EmptyTankFiresNothing)
{
    for (float empty : {0.0f, -0.02f}) {
        fuel = empty;
        accel_x = 0.05f;
        accel_y = 0.01f;   // left to die away in the motion step
        thrust_freq = 777;
        landed = -1;
        thrust_sound_on = -1;
        for (int k : {KEY_Q, KEY_W, KEY_LEFT, KEY_RIGHT})
            key[k] = 1;
        update_flight();
        EXPECT_EQ(fuel, empty);
        EXPECT_EQ(heat, 0.0f);
        EXPECT_EQ(accel_x, 0.05f);
        EXPECT_EQ(accel_y, 0.01f);
        EXPECT_EQ(thrust_sound_on, 0);
        EXPECT_EQ(thrust_freq, 777);
        EXPECT_EQ(landed, -1);
        expect_jets({}, "empty tank");
    }

    fuel = 0.01f;
    release_all_keys();
    key[KEY_W] = 1;
    update_flight();
    EXPECT_LT(fuel, 0.0f);
    EXPECT_FLOAT_EQ(accel_y, 0.195f);
}

TEST_F(FlightTest, BindingsDecideWhichKeysFly)
{
    bindings = {KEY_K, KEY_J, KEY_H, KEY_O, KEY_P, KEY_L};
    key[KEY_Q] = 1;
    key[KEY_LEFT] = 1;
    update_flight();
    EXPECT_EQ(thrust_sound_on, 0);
    key[KEY_J] = 1;
    key[KEY_P] = 1;
    update_flight();
    EXPECT_FLOAT_EQ(accel_y, 0.075f + 0.035f);
    EXPECT_FLOAT_EQ(accel_x, 0.1f);
}

// The ship's thrusters are idle outside flight; the wait for a key takes their place.
TEST_F(FlightTest, NoThrustWhileDestroyedOrComplete)
{
    for (int state : {(int)destroyed, (int)level_complete}) {
        ship_state = state;
        destroyed_at = level_done_at = 0;
        tick_count = 500;
        thrust_sound_on = -1;
        key[KEY_Q] = 1;
        key[KEY_RIGHT] = 1;
        update_flight();
        EXPECT_EQ(ship_state, state);
        EXPECT_EQ(accel_y, 0.0f);
        EXPECT_EQ(accel_x, 0.0f);
        EXPECT_EQ(fuel, 100.0f);
        EXPECT_EQ(thrust_sound_on, -1);
    }
}

struct VolumeCase { int key; float sound, music; };

TEST_F(FlightTest, VolumeKeysWorkInEveryState)
{
    static const VolumeCase cases[] = {
        {KEY_F3, 99.0f, 100.0f}, {KEY_F4, 101.0f, 100.0f}, {KEY_F7, 100.0f, 99.0f}, {KEY_F8, 100.0f, 101.0f},
    };
    for (int state : {(int)flying, (int)destroyed, (int)level_complete}) {
        for (const VolumeCase &c : cases) {
            release_all_keys();
            ship_state = state;
            destroyed_at = level_done_at = 0;
            tick_count = 0;
            sound_vol = music_vol = 100;
            frame_delta = 2;
            key[c.key] = 1;
            update_flight();
            update_frame_keys();
            EXPECT_FLOAT_EQ(sound_vol, c.sound) << "state " << state << " key " << c.key;
            EXPECT_FLOAT_EQ(music_vol, c.music) << "state " << state << " key " << c.key;
        }
    }
    release_all_keys();
    for (int k : {KEY_F3, KEY_F4, KEY_F7})
        key[k] = 1;
    sound_vol = music_vol = 100;
    update_frame_keys();
    EXPECT_FLOAT_EQ(sound_vol, 100.0f);
    EXPECT_FLOAT_EQ(music_vol, 99.0f);
}

// With neither mode to be had (no display at all here), Alt+Enter ends the program with the message
// for the mode it was after, rather than drawing on a screen that is gone. AltGr serves as Alt.
TEST_F(FlightTest, DisplaySwitchWithNoModeLeftIsFatal)
{
    struct Case { int alt, state, fullscreen_before; const char *message; };
    static const Case cases[] = {
        {KEY_ALT, flying, -1, "funky bug setting a windowed mode :\\\\"},
        {KEY_ALTGR, destroyed, -1, "funky bug setting a windowed mode :\\\\"},
        {KEY_ALT, level_complete, 0, "funky bug setting a fullscreen mode :\\\\"},
    };
    for (const Case &c : cases) {
        release_all_keys();
        key[c.alt] = 1;
        key[KEY_ENTER] = 1;
        ship_state = c.state;
        fullscreen = c.fullscreen_before;
        // The display-less message box writes to stdout, which the death test does not read.
        EXPECT_EXIT({ fflush(stdout); dup2(2, 1); update_frame_keys(); }, testing::ExitedWithCode(1), c.message)
            << "state " << c.state;
    }
}

// Endless fuel: a burn takes no fuel; a cool engine: it adds no heat; the thrust itself is the same. A long
// full burn with both never empties the tank nor overheats the engine.
TEST_F(FlightTest, EndlessFuelAndACoolEngineTakeNothingFromTheBurn)
{
    struct Case { Assists assists; float fuel_after, heat_after; };
    const Case cases[] = {
        {{100, 0, 0}, 100 - 0.13f - 0.04f, 0.52f + 0.16f},
        {{100, 1, 0}, 100, 0.52f + 0.16f},
        {{100, 0, 1}, 100 - 0.13f - 0.04f, 0},
        {{60, 1, 1}, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "fuel " << c.assists.endless_fuel << " heat " << c.assists.cool_engine);
        reset_ship();
        flight_assists = c.assists;
        key[KEY_W] = 1;       // the full burn
        key[KEY_RIGHT] = 1;   // and a side thruster
        update_flight();
        EXPECT_FLOAT_EQ(fuel, c.fuel_after);
        EXPECT_FLOAT_EQ(heat, c.heat_after);
        EXPECT_FLOAT_EQ(accel_y, 0.195f + 0.035f);
        EXPECT_FLOAT_EQ(accel_x, 0.1f);
    }
    reset_ship();
    flight_assists = {100, 1, 1};
    key[KEY_W] = 1;
    for (int s = 0; s < 2000 && ship_state == flying; s++) {   // 240 steps would overheat it, 770 empty it
        update_flight();
        update_ship();
    }
    EXPECT_EQ(ship_state, (int)flying);
    EXPECT_FLOAT_EQ(fuel, 100);
    EXPECT_LE(heat, 0.0001f);
    flight_assists = {FULL_SPEED, 0, 0};
}
