// Flying on the pad: the stick's bands and sides and the burn button as the six controls, on top of the keys.
#include "game/play_fixture.h"
#include "shell/pad_fixture.h"

class FlightPadTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        begin_pad_test();
    }
    void TearDown() override
    {
        end_pad_test();
        PlayTest::TearDown();
    }

    // One game frame's controls: a pad reading, then the flight step.
    void fly(int x, int y, int burn = 0)
    {
        set_stick(x, y);
        set_button(0, burn);
        poll_pad();
        update_flight();
    }
};

TEST_F(FlightPadTest, EachBandOfTheStickGivesItsThrust)
{
    struct Case { int y; float accel, heat; };
    const Case cases[] = {
        {0, 0, 0},
        {-32, 0, 0},              // the dead zone's edge
        {100, 0, 0},              // pulled down: no thrust downward
        {-33, 0.025f, 0.04f},     // minimum
        {-72, 0.025f, 0.04f},
        {-73, 0.075f, 0.12f},     // medium
        {-112, 0.075f, 0.12f},
        {-113, 0.125f, 0.2f},     // maximum
        {-128, 0.125f, 0.2f},
    };
    for (const Case &c : cases) {
        reset_ship();
        fly(0, c.y);
        EXPECT_FLOAT_EQ(accel_y, c.accel) << "stick at " << c.y;
        EXPECT_FLOAT_EQ(heat, c.heat) << "stick at " << c.y;
        EXPECT_EQ(thrust_sound_on, c.accel > 0 ? -1 : 0) << "stick at " << c.y;
    }

    reset_ship();
    fly(0, 0, 1);
    EXPECT_FLOAT_EQ(accel_y, 0.195f) << "the burn button";
    EXPECT_FLOAT_EQ(heat, 0.52f) << "the burn button";
}

TEST_F(FlightPadTest, StickSidesFireTheSideThrusters)
{
    struct Case { int x; float accel_x, heat; };
    const Case cases[] = {{-32, 0, 0}, {32, 0, 0}, {-33, -0.1f, 0.16f}, {128, 0.1f, 0.16f}};
    for (const Case &c : cases) {
        reset_ship();
        fly(c.x, 0);
        EXPECT_FLOAT_EQ(accel_x, c.accel_x) << "stick at " << c.x;
        EXPECT_FLOAT_EQ(heat, c.heat) << "stick at " << c.x;
    }
}

TEST_F(FlightPadTest, AKeyAndThePadTogetherActOnce)
{
    struct Case { const char *what; int key; int x, y, burn; float accel_x, accel_y, heat, fuel; };
    const Case cases[] = {
        {"maximum", KEY_Q, 0, -128, 0, 0, 0.125f, 0.2f, 0.05f},
        {"total", KEY_W, 0, 0, 1, 0, 0.195f, 0.52f, 0.13f},
        {"left", KEY_LEFT, -128, 0, 0, -0.1f, 0.035f, 0.16f, 0.04f},
        {"right", KEY_RIGHT, 128, 0, 0, 0.1f, 0.035f, 0.16f, 0.04f},
        // Across sources the first held control of the order still decides: the key's minimum beats
        // the button's total, as with two keys.
        {"minimum key, total button", KEY_Z, 0, 0, 1, 0, 0.025f, 0.04f, 0.01f},
    };
    for (const Case &c : cases) {
        reset_ship();
        key[c.key] = 1;
        fly(c.x, c.y, c.burn);
        EXPECT_FLOAT_EQ(accel_x, c.accel_x) << c.what;
        EXPECT_FLOAT_EQ(accel_y, c.accel_y) << c.what;
        EXPECT_FLOAT_EQ(heat, c.heat) << c.what;
        EXPECT_FLOAT_EQ(fuel, 100 - c.fuel) << c.what;
        key[c.key] = 0;
    }
}

// After a crash a pad player continues with a button, as a keyboard player does with a key.
TEST_F(FlightPadTest, AFreshButtonPressEndsTheRespawnWait)
{
    ship_state = destroyed;
    destroyed_at = 0;
    tick_count = 1500;
    set_button(3, 1);
    fly(0, 0);   // this reading finds the press
    EXPECT_EQ(ship_state, flying);

    ship_state = destroyed;
    fly(0, 0);   // button 3 still held: nothing new
    EXPECT_EQ(ship_state, destroyed);
    set_button(3, 0);
    fly(0, 0);
    EXPECT_EQ(ship_state, destroyed);
    tick_count = 900;   // within the second's wait a press does nothing
    set_button(3, 1);
    fly(0, 0);
    EXPECT_EQ(ship_state, destroyed);
    ship_state = flying;
}
