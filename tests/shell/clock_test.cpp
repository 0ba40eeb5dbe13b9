// The frame clock: frame_delta is the previous frame in 10 ms units, stalls of 200 ms or more count 0.
#include <gtest/gtest.h>

#include "shell/clock.h"

TEST(FrameClock, MeasuresTheFrameAndThrowsAwayStalls)
{
    struct Case { int elapsed_ms; float expected_delta; };
    const Case cases[] = {
        {0, 0.0f},      // nothing moves after a frame of no time
        {10, 1.0f},
        {16, 1.6f},
        {199, 19.9f},   // the longest frame that still counts
        {200, 0.0f},    // a stall: measured again, and no time has passed since
        {5000, 0.0f},
    };
    for (const Case &c : cases) {
        last_tick = 1000;
        tick_count = 1000 + c.elapsed_ms;
        update_frame_clock();
        EXPECT_FLOAT_EQ(frame_delta, c.expected_delta) << c.elapsed_ms << " ms";
        EXPECT_EQ(last_tick, tick_count) << c.elapsed_ms << " ms";
    }
}

TEST(FrameClock, FirstFrameAfterAGameLoopRestartMovesNothing)
{
    tick_count = 0;
    last_tick = 0;
    frame_delta = 0;
    update_frame_clock();
    EXPECT_EQ(frame_delta, 0.0f);
    tick_count = 17;
    update_frame_clock();
    EXPECT_FLOAT_EQ(frame_delta, 1.7f);
}

TEST(FrameClock, CallbacksCountMillisecondsAndRaiseTheTileFlag)
{
    tick_count = 41;
    tile_anim_due = 0;
    tick_callback();
    tile_anim_callback();
    EXPECT_EQ(tick_count, 42);
    EXPECT_EQ(tile_anim_due, -1);
}
