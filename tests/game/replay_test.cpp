// The game loop turns measured time into whole 10 ms steps: a recording of held keys per step, played
// through the real loop at any frame length, flies the same path as the plain step-by-step run.
#include "game/play_fixture.h"

#include <cstdlib>
#include <vector>

#include "fx/stars.h"
#include "render/scene.h"

// The level-1 hop as runs of held keys: lift off, a side-thrust drift right, a glide, a side-thrust
// brake to the left, a slow sink onto the goal pad.
struct Run { unsigned char held; int steps; };
static const unsigned char HOVER_HIGH = REPLAY_MEDIUM, HOVER_LOW = REPLAY_MIN;

static std::vector<unsigned char> hop_recording()
{
    std::vector<Run> runs = {{0, 1}, {REPLAY_MAX, 120}, {REPLAY_RIGHT, 120}, {0, 180}};
    for (int i = 0; i < 134; i++)
        runs.insert(runs.end(), {{HOVER_HIGH, 2}, {HOVER_LOW, 3}});
    runs.insert(runs.end(), {{REPLAY_LEFT, 120}, {0, 45}});
    for (int i = 0; i < 176; i++)
        runs.insert(runs.end(), {{HOVER_HIGH, 2}, {HOVER_LOW, 3}});
    runs.push_back({0, 200});

    std::vector<unsigned char> steps;
    for (const Run &run : runs)
        steps.insert(steps.end(), run.steps, run.held);
    return steps;
}

struct ShipPoint {
    float x, y, vx, vy, accel_x, accel_y, fuel, heat;
    int state;
    bool operator==(const ShipPoint &) const = default;   // floats compared bit for bit in effect
};

static ShipPoint ship_point()
{
    return {ship_x, ship_y, ship_vx, ship_vy, accel_x, accel_y, fuel, heat, ship_state};
}

class ReplayTest : public GameFolderTest {
protected:
    BITMAP *saved_back_buffer = nullptr, *saved_screen = nullptr;
    TransitionStar *saved_stars = nullptr;
    std::vector<TransitionStar> stars = std::vector<TransitionStar>(TRANSITION_STAR_COUNT);
    std::vector<unsigned char> recording = hop_recording();
    Replay playback = {};

    void SetUp() override
    {
        GameFolderTest::SetUp();
        saved_back_buffer = back_buffer;
        saved_screen = screen;
        back_buffer = create_bitmap(640, 480);
        screen = create_bitmap(640, 480);
        saved_stars = transition_stars;
        transition_stars = stars.data();   // the level-complete screen's backdrop
        difficulty = WIMP;
    }

    void TearDown() override
    {
        replay = nullptr;
        transition_stars = saved_stars;
        destroy_bitmap(back_buffer);
        destroy_bitmap(screen);
        back_buffer = saved_back_buffer;
        screen = saved_screen;
        GameFolderTest::TearDown();
    }

    void start_hop()
    {
        current_level = 1;
        crash_count = 0;
        start_level();
        reset_particles();
        release_all_keys();
        restart_game_loop();
        playback = {recording.data(), (int)recording.size(), 0};
    }

    // The sequence a route proof uses: the step's keys, then one step of each rule.
    std::vector<ShipPoint> plain_steps()
    {
        start_hop();
        replay = nullptr;
        std::vector<ShipPoint> path = {ship_point()};
        // Past its end a recording holds nothing; a last long frame may run a few such steps.
        std::vector<unsigned char> steps = recording;
        steps.insert(steps.end(), 10, 0);
        for (unsigned char held : steps) {
            key[key_bindings->max_accel] = held & REPLAY_MAX ? 1 : 0;
            key[key_bindings->med_accel] = held & REPLAY_MEDIUM ? 1 : 0;
            key[key_bindings->min_accel] = held & REPLAY_MIN ? 1 : 0;
            key[key_bindings->left_accel] = held & REPLAY_LEFT ? 1 : 0;
            key[key_bindings->right_accel] = held & REPLAY_RIGHT ? 1 : 0;
            key[key_bindings->max_lr_accel] = held & REPLAY_ALL ? 1 : 0;
            frame_delta = 1.0f;
            update_flight();
            update_ship();
            path.push_back(ship_point());
        }
        return path;
    }
};

TEST_F(ReplayTest, TheRecordedHopFliesTheSamePathAtEveryFrameLength)
{
    const std::vector<ShipPoint> path = plain_steps();
    ASSERT_EQ(path.back().state, (int)level_complete) << "the recording lands on the goal pad";
    ASSERT_EQ(crash_count, 0);

    // Long frames also go through the drawing, whose wreck, particles and stars use the measured time.
    struct Case { int frame_ms; bool drawn; };
    const Case cases[] = {{1, false}, {3, false}, {7, false}, {10, true}, {16, true},
                          {33, true}, {50, true}, {100, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame_ms << " ms frames");
        start_hop();
        replay = &playback;
        int checked = 0;
        while (playback.next_step < playback.step_count) {
            tick_count = tick_count + c.frame_ms;
            if (c.drawn)
                run_game_frame();
            else
                run_logic_steps();
            // Every whole 10 ms has run as a step; the rest waits in the next frame.
            ASSERT_EQ(playback.next_step, tick_count / STEP_MS);
            ASSERT_TRUE(ship_point() == path[playback.next_step])
                << "step " << playback.next_step << ": (" << ship_x << ", " << ship_y << ") against ("
                << path[playback.next_step].x << ", " << path[playback.next_step].y << ")";
            checked++;
        }
        EXPECT_EQ(crash_count, 0);
        EXPECT_GT(checked, (int)recording.size() * 10 / c.frame_ms - 2);
        EXPECT_FLOAT_EQ(frame_delta, c.frame_ms * 0.1f) << "the picture moves by the measured time";
    }
}

// A frame of 200 ms or more is a stall: it runs no step and keeps the carried remainder. 199 ms is no
// stall: with 5 ms carried it runs 20 steps and carries 4.
TEST_F(ReplayTest, AStallRunsNoStepAndTheRemainderCarries)
{
    start_hop();
    replay = &playback;
    struct Frame { int ms, steps; };
    const Frame frames[] = {{5, 0}, {199, 20}, {4, 0}, {250, 0}, {2, 1}, {0, 0}, {9, 0}, {1, 1}};
    for (const Frame &f : frames) {
        const int before = playback.next_step;
        tick_count = tick_count + f.ms;
        EXPECT_EQ(run_logic_steps(), f.steps) << f.ms << " ms";
        EXPECT_EQ(playback.next_step - before, f.steps) << f.ms << " ms";
    }
    EXPECT_EQ(playback.next_step, 22);
}

// In live play the keys of a frame hold for all of its steps.
TEST_F(ReplayTest, WithoutARecordingEveryStepOfAFrameUsesTheHeldKeys)
{
    start_hop();
    tick_count = tick_count + 30;
    run_logic_steps();   // three steps at rest on the start pad
    const float rested_fuel = fuel;
    key[key_bindings->max_accel] = 1;
    tick_count = tick_count + 40;
    EXPECT_EQ(run_logic_steps(), 4);
    EXPECT_FLOAT_EQ(fuel, rested_fuel - 4 * 0.05f) << "four steps of full thrust";
}
