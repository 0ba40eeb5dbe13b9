// Ship motion: gravity and thrust, heat and fuel limits, touchdown or crash, pads, the wreck.
#include "game/play_fixture.h"

#include <cmath>

#include "render/hud.h"
#include "render/scene.h"

using MotionTest = PlayTest;

// Above the floor by a hair: one frame at fd 1 sinking faster than 0.05 brings the feet onto it.
const float ABOVE_FLOOR_Y = 292.95f;
// The first whole-pixel row at which the legs overlap the floor's top row.
const float CONTACT_Y = 293.0f;

enum Outcome { FALLING, LANDED, CRASHED };

static Outcome outcome()
{
    if (ship_state == destroyed)
        return CRASHED;
    return landed ? LANDED : FALLING;
}

struct ContactCase {
    const char *name;
    float y, vx, vy, fd;
    Outcome expected;
};

static const ContactCase contact_cases[] = {
    {"sinking at 0.16", ABOVE_FLOOR_Y, 0, -0.16f, 1, LANDED},
    {"sinking at 0.17", ABOVE_FLOOR_Y, 0, -0.17f, 1, CRASHED},
    {"drifting right at 0.089", ABOVE_FLOOR_Y, 0.089f, -0.1f, 1, LANDED},
    {"drifting right at 0.09", ABOVE_FLOOR_Y, 0.09f, -0.1f, 1, CRASHED},
    {"drifting left at 0.089", ABOVE_FLOOR_Y, -0.089f, -0.1f, 1, LANDED},
    {"drifting left at 0.09", ABOVE_FLOOR_Y, -0.09f, -0.1f, 1, CRASHED},
    {"sinking too little to reach it", ABOVE_FLOOR_Y, 0, 0.0f, 1, FALLING},
    // frame_delta 0 holds the velocities, so the limits are met exactly.
    {"in contact at -0.17", 293.5f, 0, -0.17f, 0, CRASHED},
    {"in contact at -0.16999", 293.5f, 0, -0.16999f, 0, LANDED},
    {"in contact at rest", 293.5f, 0, 0.0f, 0, LANDED},
    {"in contact drifting 0.09", 293.5f, 0.09f, 0.0f, 0, CRASHED},
    {"in contact drifting -0.0899", 293.5f, -0.0899f, 0.0f, 0, LANDED},
    {"in contact rising", 293.5f, 0, 0.001f, 0, CRASHED},
};

TEST_F(MotionTest, TouchdownOrCrashOnAFlatFloor)
{
    lay_floor();
    for (const ContactCase &c : contact_cases) {
        reset_ship();
        ship_y = c.y;
        ship_vx = c.vx;
        ship_vy = c.vy;
        frame_delta = c.fd;
        update_ship();
        EXPECT_EQ(outcome(), c.expected) << c.name;
        EXPECT_EQ(crash_count, c.expected == CRASHED ? 1 : 0) << c.name;
        if (c.expected == LANDED) {
            EXPECT_EQ(ship_vx, 0.0f) << c.name;
            EXPECT_EQ(ship_vy, 0.0f) << c.name;
            EXPECT_EQ(ship_y, CONTACT_Y) << c.name;
        }
    }
}

TEST_F(MotionTest, TouchdownStopsTheShipOnWholePixels)
{
    lay_floor();
    ship_x = 100.7f;
    ship_y = 293.9f;
    ship_vx = 0.05f;
    ship_vy = -0.1f;
    accel_x = 0.02f;
    accel_y = 0.01f;
    frame_delta = 0;
    update_ship();
    ASSERT_EQ(landed, -1);
    EXPECT_EQ(ship_x, 100.0f);
    EXPECT_EQ(ship_y, 293.0f);
    EXPECT_EQ(ship_vx, 0.0f);
    EXPECT_EQ(ship_vy, 0.0f);
    EXPECT_EQ(accel_x, 0.0f);
    EXPECT_EQ(accel_y, 0.0f);
    EXPECT_EQ(start_x, 0);   // no pad check in the frame of the touchdown

    // Resting: gravity does not pull it, frame after frame.
    frame_delta = 1;
    for (int i = 0; i < 100; i++)
        update_ship();
    EXPECT_EQ(ship_y, 293.0f);
    EXPECT_EQ(ship_state, (int)flying);
}

// Each way of losing the ship names its own cause, and the wreck's line says it.
TEST_F(MotionTest, EachDestructionNamesItsCause)
{
    struct CauseCase {
        const char *name;
        int floor_last_col;                 // the floor reaches this column (20: under the whole ship)
        float x, y, vx, vy, heat;
        int expected;
        const char *line;
    };
    const CauseCase cases[] = {
        {"sinking at 0.3 onto the floor", 20, 100, ABOVE_FLOOR_Y, 0, -0.3f, 0, CAUSE_TOO_FAST,
         "Touched down too fast"},
        {"sliding onto the floor", 20, 100, ABOVE_FLOOR_Y, 0.2f, -0.1f, 0, CAUSE_DRIFTING,
         "Drifting on touchdown"},
        {"one foot over the drop", 3, 100, ABOVE_FLOOR_Y, 0, -0.1f, 0, CAUSE_NOT_ON_BOTH_FEET, "Not on both feet"},
        {"rising into the roof", 20, 100, 94.03f, 0, 0.05f, 0, CAUSE_HIT_ROCK, "Hit the rock"},
        {"sideways into the wall", 20, 127.5f, 200, 0.5f, 0, 0, CAUSE_HIT_ROCK, "Hit the rock"},
        {"heat over its limit", 20, 100, 100, 0, 0, 100.5f, CAUSE_OVERHEATED, "Engine overheated"},
    };
    for (const CauseCase &c : cases) {
        SCOPED_TRACE(c.name);
        clear_level(active_level);
        lay_floor(TEST_ROCK, 0, c.floor_last_col);
        for (int col = 0; col <= 20; col++)
            set_cell(2, col, TEST_ROCK);    // the roof, y 64..95
        for (int row = 3; row < FLOOR_ROW; row++)
            set_cell(row, 5, TEST_ROCK);    // a wall, x 160..191
        reset_ship();
        ship_x = c.x;
        ship_y = c.y;
        ship_vx = c.vx;
        ship_vy = c.vy;
        heat = c.heat;
        destruction_cause = -1;
        update_ship();
        ASSERT_EQ(ship_state, (int)destroyed);
        EXPECT_EQ(destruction_cause, c.expected);
        EXPECT_STREQ(destruction_line(destruction_cause), c.line);
    }
    // The pause menu's "Get Blowed Up" names itself.
    destroy_ship(CAUSE_SELF_DESTRUCTED);
    EXPECT_STREQ(destruction_line(destruction_cause), "Self-destructed");
}

// Heat above 75 % of its limit and fuel below 20 % of the tank: each warning starts past its threshold
// and stops as soon as the value is back within it.
TEST_F(MotionTest, WarningsStartAndStopAtTheirThresholds)
{
    heat_warning_for = fuel_warning_for = WARNING_OFF;
    heat = 75.25f;   // cools by 0.1 a step: 75.15, then 75.05, then 74.95
    update_ship();
    EXPECT_EQ(heat_warning_for, 0.0f) << "started at 75.15";
    update_ship();
    EXPECT_EQ(heat_warning_for, 1.0f) << "on at 75.05, one step old";
    update_ship();
    EXPECT_EQ(heat_warning_for, WARNING_OFF) << "off at 74.95";

    heat_limit = 200;   // the threshold follows the limit
    heat = 150.05f;
    update_ship();
    EXPECT_EQ(heat_warning_for, WARNING_OFF) << "149.95 of 200";

    struct FuelCase { float fuel, capacity; bool warns; };
    const FuelCase fuel_cases[] = {{20, 100, false}, {19.99f, 100, true}, {0, 100, true}, {100, 100, false},
                                   {39.9f, 200, true}, {40, 200, false}};
    for (const FuelCase &c : fuel_cases) {
        fuel = c.fuel;
        fuel_capacity = c.capacity;
        update_ship();
        EXPECT_EQ(fuel_warning_for != WARNING_OFF, c.warns) << c.fuel << " of " << c.capacity;
    }
    // Counted in game time: a warning 60 steps old has passed its first repeat beep.
    fuel = 5;
    for (int i = 0; i < 60; i++)
        update_ship();
    EXPECT_EQ(fuel_warning_for, 59.0f);
}

TEST_F(MotionTest, CeilingDestroysARisingShipAtAnySpeed)
{
    for (int col = 0; col <= 20; col++)
        set_cell(2, col, TEST_ROCK);   // rock at y 64..95
    ship_y = 94.03f;                   // the body's top row is 2 pixels under the rock
    ship_vy = 0.05f;
    update_ship();
    EXPECT_EQ(ship_state, (int)destroyed);
    EXPECT_EQ(crash_count, 1);
}

TEST_F(MotionTest, OneFootOnTheLedgeIsACrash)
{
    lay_floor(TEST_ROCK, 0, 3);   // the ledge ends at x 127; the right foot at x 132 is over the drop
    ship_y = ABOVE_FLOOR_Y;
    ship_vy = -0.1f;
    update_ship();
    EXPECT_EQ(ship_state, (int)destroyed);
}

// The ground under both corners of the box is not a touch until the ship's own pixels meet it.
TEST_F(MotionTest, SolidCornersWithoutContactKeepFalling)
{
    BITMAP *ship = create_bitmap(33, 27);
    clear_bitmap(ship);
    fill(ship, 0, 0, 32, 22);   // nothing in the bottom four rows
    build_mask(ship, MASK_SHIP);
    destroy_bitmap(ship);
    lay_floor();

    ship_y = 294.5f;            // the floor fills rows 25 and 26 of the box
    ship_vy = -0.1f;
    update_ship();
    EXPECT_EQ(outcome(), FALLING);
    EXPECT_NE(getpixel(ship_area_bitmap, 0, 26), 0);
    EXPECT_NE(getpixel(ship_area_bitmap, 32, 26), 0);

    for (int i = 0; i < 100 && outcome() == FALLING; i++)
        update_ship();
    EXPECT_EQ(outcome(), LANDED);
    EXPECT_EQ(ship_y, 297.0f);   // the body's bottom row 22 on the floor's top row 320
}

// The picture holds the walking-layer pixels at their place relative to the box, nothing else.
TEST_F(MotionTest, ShipAreaPictureFollowsTheShip)
{
    set_cell(3, 3, TEST_ROCK);                    // x 96..127, y 96..127
    set_cell(3, 4, PAD_GOAL);                     // plate at x 128..159, y 96..101
    active_level->background->rows[3][2] = TEST_ROCK;   // never collides
    ship_x = 100.5f;
    ship_y = 80.25f;
    frame_delta = 0;
    update_ship();
    // The rock begins at x 96 - 100.5 truncated, -4, and y 96 - 80.25 truncated, 15.
    EXPECT_NE(getpixel(ship_area_bitmap, 0, 15), 0);
    EXPECT_EQ(getpixel(ship_area_bitmap, 0, 14), 0);
    EXPECT_NE(getpixel(ship_area_bitmap, 27, 26), 0);
    EXPECT_NE(getpixel(ship_area_bitmap, 28, 15), 0);   // the plate starts at x 128 - 100.5 -> 27 + 1
    EXPECT_NE(getpixel(ship_area_bitmap, 32, 20), 0);
    EXPECT_EQ(getpixel(ship_area_bitmap, 32, 21), 0);
    EXPECT_EQ(ship_state, (int)destroyed);   // the body overlaps the rock
}

// Nothing beyond the 128 x 128 grid is read, and nothing there collides.
TEST_F(MotionTest, OffTheGridIsEmpty)
{
    set_cell(127, 127, TEST_ROCK);
    for (float position : {-60.0f, 4100.0f, 5000.0f}) {
        reset_ship();
        ship_x = ship_y = position;
        frame_delta = 0;
        update_ship();
        EXPECT_EQ(ship_state, (int)flying) << position;
    }
    reset_ship();
    ship_x = ship_y = 4080;
    frame_delta = 0;
    update_ship();
    EXPECT_EQ(ship_state, (int)destroyed);

    // A ship resting on the bottom row has its pad row off the grid.
    set_cell(127, 0, PAD_INSTANT);
    reset_ship();
    ship_x = 0;
    ship_y = 4075;
    landed = -1;
    fuel = 50;
    update_ship();
    EXPECT_EQ(fuel, 50.0f);
}

struct PadCase { int pad; float seconds; };

TEST_F(MotionTest, PadsRefuelAtTheirRates)
{
    static const PadCase cases[] = {{PAD_SLOW, 25}, {PAD_MEDIUM, 10}, {PAD_FAST, 5}};
    for (const PadCase &c : cases) {
        reset_ship();
        lay_floor(c.pad);
        ship_y = CONTACT_Y;
        landed = -1;
        fuel = 50;
        int frames = (int)(c.seconds * 100);   // 10 ms each
        int i = 0;
        for (; i < frames * 99 / 100; i++)
            update_ship();
        EXPECT_LT(fuel, 100.0f) << "pad " << c.pad;
        EXPECT_GT(fuel, 99.0f) << "pad " << c.pad;
        for (; i < frames * 101 / 100; i++) {
            update_ship();
            ASSERT_LE(fuel, fuel_capacity) << "pad " << c.pad;
        }
        EXPECT_EQ(fuel, 100.0f) << "pad " << c.pad;
        EXPECT_EQ(start_x, 100) << "pad " << c.pad;
        EXPECT_EQ(start_y, 293) << "pad " << c.pad;
        EXPECT_EQ(ship_state, (int)flying) << "pad " << c.pad;
    }
}

TEST_F(MotionTest, InstantPadFillsInOneFrame)
{
    lay_floor(PAD_INSTANT);
    ship_y = CONTACT_Y;
    landed = -1;
    fuel = 3;
    update_ship();
    EXPECT_EQ(fuel, 100.0f);
}

struct EdgeCase { const char *name; int left, right; bool moves_respawn; };

TEST_F(MotionTest, BothEdgesMustStandOnPads)
{
    static const EdgeCase cases[] = {
        {"two different pads", PAD_MEDIUM, PAD_FAST, true},
        {"refuel pad and goal", PAD_INSTANT, PAD_GOAL, true},
        {"pad and rock", PAD_MEDIUM, TEST_ROCK, false},
        {"rock and pad", TEST_ROCK, PAD_FAST, false},
        {"pad and empty cell", PAD_INSTANT, 0, false},
    };
    for (const EdgeCase &c : cases) {
        reset_ship();
        set_cell(FLOOR_ROW, 0, c.left);
        set_cell(FLOOR_ROW, 1, c.right);
        ship_x = 20.0f;   // left edge in column 0, right edge (x 52) in column 1
        ship_y = CONTACT_Y;
        landed = -1;
        fuel = 50;
        update_ship();
        EXPECT_EQ(fuel, 50.0f) << c.name;
        EXPECT_EQ(ship_state, (int)flying) << c.name;
        EXPECT_EQ(start_x, c.moves_respawn ? 20 : 0) << c.name;
        EXPECT_EQ(start_y, c.moves_respawn ? 293 : 0) << c.name;
    }
}

TEST_F(MotionTest, GoalPadCompletesTheLevelTheFrameAfterTouchdown)
{
    lay_floor(PAD_GOAL);
    ship_y = ABOVE_FLOOR_Y;
    ship_vy = -0.1f;
    tick_count = 4321;
    update_ship();
    ASSERT_EQ(landed, -1);
    EXPECT_EQ(ship_state, (int)flying);
    update_ship();
    EXPECT_EQ(ship_state, (int)level_complete);
    EXPECT_EQ(level_done_at, 4321);
    EXPECT_EQ(start_x, 100);
    EXPECT_EQ(start_y, 293);

    // From now on the key buffer is emptied every frame, and the ship no longer moves.
    simulate_keypress(KEY_SPACE << 8);
    update_ship();
    EXPECT_FALSE(keypressed());
    EXPECT_EQ(ship_y, 293.0f);
}

struct HeatCase { float heat, fd, expected; bool destroys; };

TEST_F(MotionTest, HeatLimitAndCooling)
{
    static const HeatCase cases[] = {
        {100.0f, 1, 99.9f, false},        // at the limit: not yet
        {100.001f, 1, 100.0f, true},      // above it: destroyed, held at the limit
        {150.0f, 0, 100.0f, true},
        {5.0f, 1, 4.9f, false},
        {5.0f, 2.5f, 4.75f, false},
        {5.0f, 0, 5.0f, false},
        {0.05f, 1, 0.0001f, false},       // cooling stops at the floor
        {0.1f, 1, 0.0001f, false},
        {0.0001f, 1, 0.0001f, false},
        {0.0f, 1, 0.0f, false},           // a cold engine stays at 0
    };
    for (const HeatCase &c : cases) {
        for (int resting : {0, -1}) {
            reset_ship();
            landed = resting;
            heat = c.heat;
            frame_delta = c.fd;
            update_ship();
            EXPECT_FLOAT_EQ(heat, c.expected) << c.heat << " at fd " << c.fd << " resting " << resting;
            EXPECT_EQ(ship_state, c.destroys ? (int)destroyed : (int)flying) << c.heat;
        }
    }
}

// Overheated inside rock: one destruction, not two.
TEST_F(MotionTest, OneDestructionPerFrame)
{
    lay_floor();
    ship_y = 300;
    heat = 101;
    update_ship();
    EXPECT_EQ(crash_count, 1);
    EXPECT_EQ(saved_crash_count, 1);
}

struct MotionCase {
    const char *name;
    float fd, accel_x, accel_y;
    float vx, vy, next_accel_x, next_accel_y;
};

// From rest at (100, 100) in open space.
static const MotionCase motion_cases[] = {
    {"max thrust", 1, 0, 0.125f, 0, 0.125f / 30 - 0.0015f, 0, 0.0125f},
    {"sideways push", 1, -0.1f, 0, -0.1f / 30, -0.0015f, -0.01f, 0},
    {"two frames long", 2, 0.1f, 0.125f, 0.2f / 30, 0.25f / 30 - 0.003f, 0.02f, 0.025f},
    {"tiny accelerations are left alone", 1, 0.000001f, -0.000001f, 0.000001f / 30, -0.0015f - 0.000001f / 30,
     0.000001f, -0.000001f},
    {"frame_delta 0", 0, 0.1f, 0.125f, 0, 0, 0, 0},
    {"frame_delta 0, tiny", 0, 0.000001f, 0.000001f, 0, 0, 0.000001f, 0.000001f},
};

TEST_F(MotionTest, GravityThrustAndAccelerationDecay)
{
    for (const MotionCase &c : motion_cases) {
        reset_ship();
        frame_delta = c.fd;
        accel_x = c.accel_x;
        accel_y = c.accel_y;
        heat = 5;
        update_ship();
        EXPECT_NEAR(ship_vx, c.vx, 1e-7) << c.name;
        EXPECT_NEAR(ship_vy, c.vy, 1e-7) << c.name;
        EXPECT_FLOAT_EQ(accel_x, c.next_accel_x) << c.name;
        EXPECT_FLOAT_EQ(accel_y, c.next_accel_y) << c.name;
        // The new velocities move the ship in the same frame; y grows downward.
        EXPECT_NEAR(ship_x, 100 + c.vx * c.fd, 1e-5) << c.name;
        EXPECT_NEAR(ship_y, 100 - c.vy * c.fd, 1e-5) << c.name;
        if (c.fd == 0) {
            EXPECT_EQ(heat, 5.0f) << c.name;
        }
    }
}

TEST_F(MotionTest, OverdrawnTankIsRaisedToEmpty)
{
    fuel = -0.07f;
    update_ship();
    EXPECT_EQ(fuel, 0.0f);
}

TEST_F(MotionTest, NothingMovesOutsideFlight)
{
    for (int state : {(int)destroyed, (int)level_complete}) {
        reset_ship();
        ship_state = state;
        ship_vy = -1;
        heat = 500;
        update_ship();
        EXPECT_EQ(ship_y, 100.0f);
        EXPECT_EQ(heat, 500.0f);
        EXPECT_EQ(crash_count, 0);
    }
}

// The flag follows the thrusters; an overheat stops it in the same frame.
// Minimum thrust cannot lift the ship: each step it clears the landing and gravity sets the ship down
// again. That is one landing, heard once, not a sound restarted a hundred times a second.
TEST_F(MotionTest, LandingSoundsOncePerLanding)
{
    lay_floor(PAD_SLOW);
    auto steps = [](int count) {
        for (int i = 0; i < count; i++) {
            update_flight();
            update_ship();
        }
    };
    ship_y = ABOVE_FLOOR_Y;
    ship_vy = -0.1f;
    int before = touchdown_sounds;
    steps(1);
    ASSERT_EQ(landed, -1);
    EXPECT_EQ(touchdown_sounds, before + 1);

    key[KEY_Z] = 1;   // minimum thrust, two seconds
    steps(200);
    key[KEY_Z] = 0;
    steps(10);
    EXPECT_EQ(landed, -1);
    EXPECT_NEAR(ship_y, CONTACT_Y, 1);
    EXPECT_EQ(touchdown_sounds, before + 1) << "the same landing restarted its sound";

    key[KEY_Q] = 1;   // full thrust: the ship rises a few pixels off the pad
    steps(50);
    key[KEY_Q] = 0;
    EXPECT_LT(ship_y, CONTACT_Y - 2);
    for (int i = 0; i < 300 && !landed; i++)
        steps(1);
    ASSERT_EQ(landed, -1) << "the ship came down again";
    EXPECT_EQ(ship_state, (int)flying);
    EXPECT_EQ(touchdown_sounds, before + 2) << "a new landing sounds";

    // A crash, then the ship reappears on the pad it last rested on: that touchdown is heard.
    destroy_ship(CAUSE_SELF_DESTRUCTED);
    update_ship();
    ASSERT_EQ(start_y, (int)CONTACT_Y);
    ship_state = flying;
    ship_x = (float)start_x;
    ship_y = (float)start_y;
    landed = 0;
    steps(1);
    ASSERT_EQ(landed, -1);
    EXPECT_EQ(touchdown_sounds, before + 3);
}

TEST_F(MotionTest, ThrustSoundFollowsTheThrusters)
{
    thrust_sound_on = -1;
    update_ship();
    EXPECT_EQ(thrust_playing, -1);
    update_ship();
    EXPECT_EQ(thrust_playing, -1);
    thrust_sound_on = 0;
    update_ship();
    EXPECT_EQ(thrust_playing, 0);

    thrust_sound_on = -1;
    update_ship();
    heat = 120;
    update_ship();
    EXPECT_EQ(thrust_sound_on, 0);
    EXPECT_EQ(thrust_playing, 0);
}

TEST(ShipPan, ScreenPositionOfTheShipCentre)
{
    // Across the 640-pixel picture, whatever the mode; far off it, still within range.
    ship_x = 300;
    camera_x = 0;
    int pan = ship_pan();
    EXPECT_GE(pan, 0);
    EXPECT_LE(pan, 255);
    ship_x = -500;
    EXPECT_EQ(ship_pan(), 0);
}

static int filled_particle_slots()
{
    int filled = 0, count = ship_particles->columns * ship_particles->rows;
    for (int i = 0; i < count; i++)
        filled += ship_particles->particles[i].angle != UNUSED_ANGLE;
    return filled;
}

TEST_F(MotionTest, DestroyShipLeavesAWreck)
{
    ship_x = 321.75f;
    ship_y = 654.5f;
    crash_count = 6;
    tick_count = 777;
    thrust_sound_on = -1;
    simulate_keypress(KEY_SPACE << 8);
    destroy_ship(CAUSE_SELF_DESTRUCTED);

    EXPECT_EQ(ship_state, (int)destroyed);
    EXPECT_EQ(crash_count, 7);
    EXPECT_EQ(saved_crash_count, 7);
    EXPECT_EQ(destroyed_at, 777);
    EXPECT_EQ(thrust_sound_on, 0);
    EXPECT_FALSE(keypressed());
    for (const DebrisPiece &piece : debris) {
        EXPECT_EQ(piece.x, 321.75f);
        EXPECT_EQ(piece.y, 654.5f);
        EXPECT_TRUE(piece.direction >= 0 && piece.direction <= 255 && piece.direction == std::floor(piece.direction));
        EXPECT_TRUE(piece.angle >= 0 && piece.angle <= 255 && piece.angle == std::floor(piece.angle));
        float k = (piece.spin + 4) * 32;   // spin is k / 32 - 4 for a whole k in 0..255
        EXPECT_TRUE(k >= 0 && k <= 255 && k == std::floor(k)) << piece.spin;
    }
    // 128 bursts of 15 particles around the box's centre; slots of the short-lived ones are reused.
    int filled = filled_particle_slots();
    EXPECT_GT(filled, 15);
    EXPECT_LE(filled, 128 * 15);
    int count = ship_particles->columns * ship_particles->rows;
    for (int i = 0; i < count; i++) {
        const Particle &p = ship_particles->particles[i];
        if (p.angle == UNUSED_ANGLE)
            continue;
        ASSERT_TRUE(p.x >= 337 - 5 && p.x <= 337 + 4 && p.y >= 667 - 5 && p.y <= 667 + 4) << i;
    }
}

// A destruction asked for from the pause menu happens at frame_delta 0: no explosion particles.
TEST_F(MotionTest, DestroyAtFrameDeltaZeroStartsNoParticles)
{
    frame_delta = 0;
    destroy_ship(CAUSE_SELF_DESTRUCTED);
    EXPECT_EQ(filled_particle_slots(), 0);
    EXPECT_EQ(crash_count, 1);
}

// The wreck takes the first random numbers, three per piece in the order direction, angle, spin;
// then one for the explosion's pitch and one per burst: 8 x 3 + 1 + 128 in all (at frame_delta 0 the
// bursts start no particles, so they draw nothing else).
TEST_F(MotionTest, DestroyShipDrawsItsRandomNumbersInOrder)
{
    enum { DRAWS = DEBRIS_COUNT * 3 + 1 + 128 };
    int draws[DRAWS + 1];
    srand(4242);
    for (int &d : draws)
        d = rand();
    srand(4242);
    frame_delta = 0;
    destroy_ship(CAUSE_SELF_DESTRUCTED);
    for (int i = 0; i < DEBRIS_COUNT; i++) {
        EXPECT_EQ(debris[i].direction, (float)(draws[3 * i] % 256)) << "piece " << i;
        EXPECT_EQ(debris[i].angle, (float)(draws[3 * i + 1] % 256)) << "piece " << i;
        EXPECT_EQ(debris[i].spin, (draws[3 * i + 2] % 256) * 0.03125f - 4) << "piece " << i;
    }
    EXPECT_EQ(rand(), draws[DRAWS]);
}

// A touchdown with one refuelling pad under both feet names it for PAD_NAME_SHOWN of game time; the
// goal, two different pads and plain rock name nothing.
TEST_F(MotionTest, ATouchdownNamesItsRefuellingPadForAMoment)
{
    struct Case { int left, right, named; };
    static const Case cases[] = {
        {PAD_SLOW, PAD_SLOW, PAD_SLOW}, {PAD_MEDIUM, PAD_MEDIUM, PAD_MEDIUM}, {PAD_FAST, PAD_FAST, PAD_FAST},
        {PAD_INSTANT, PAD_INSTANT, PAD_INSTANT}, {PAD_GOAL, PAD_GOAL, 0}, {PAD_MEDIUM, PAD_FAST, 0},
        {TEST_ROCK, TEST_ROCK, 0},
    };
    for (const Case &c : cases) {
        reset_ship();
        named_pad = 0;
        set_cell(FLOOR_ROW, 0, c.left);
        set_cell(FLOOR_ROW, 1, c.right);
        ship_x = 20.0f;   // left edge in column 0, right edge in column 1
        ship_y = ABOVE_FLOOR_Y;
        ship_vy = -0.1f;
        update_ship();
        ASSERT_EQ(landed, -1) << c.left << "/" << c.right;
        EXPECT_EQ(named_pad, c.named) << c.left << "/" << c.right;
    }

    // Named on the step of the touchdown; gone once PAD_NAME_SHOWN steps of 10 ms have passed since.
    reset_ship();
    named_pad = 0;
    lay_floor(PAD_FAST);
    ship_y = ABOVE_FLOOR_Y;
    ship_vy = -0.1f;
    update_ship();
    ASSERT_EQ(named_pad, (int)PAD_FAST);
    const int steps = (int)PAD_NAME_SHOWN;
    for (int i = 1; i < steps; i++)
        update_ship();
    EXPECT_EQ(named_pad, (int)PAD_FAST) << "still shown one step before its time is up";
    update_ship();
    EXPECT_EQ(named_pad, 0);
}
