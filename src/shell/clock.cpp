// clock.cpp -- the frame clock.
#include "shell/clock.h"
#include "shell/program.h"

#include <allegro.h>

volatile int tick_count = 0;
volatile int tile_anim_due = 0;
int last_tick = 0;
float frame_delta = 1.0f;
int frame_ms = 0;
int frame_timers_running = 0;

// Timer context: one plain integer update each, nothing else.
void tick_callback()
{
    tick_count = tick_count + 1;
}
END_OF_FUNCTION(tick_callback)

void tile_anim_callback()
{
    tile_anim_due = -1;
}
END_OF_FUNCTION(tile_anim_callback)

void install_frame_timers()
{
    LOCK_VARIABLE(tick_count);
    LOCK_VARIABLE(tile_anim_due);
    LOCK_FUNCTION(tick_callback);
    LOCK_FUNCTION(tile_anim_callback);
    install_int_ex(tick_callback, MSEC_TO_TIMER(1));
    install_int_ex(tile_anim_callback, MSEC_TO_TIMER(100));
    frame_timers_running = -1;
}

void update_frame_clock()
{
    int elapsed;
    do {
        elapsed = tick_count - last_tick;
        frame_ms = elapsed;
        frame_delta = elapsed * 0.1f;
        last_tick = tick_count;
    } while (elapsed >= 200);   // a stall: measure again, so nothing jumps
}

void wait_for_frame(int carried_ms)
{
    quit_if_signalled();   // every loop passes here once a frame
    if (!frame_timers_running)
        return;
    // One rest for the whole wait where possible: each wake-up costs more than the wait itself.
    for (int left = STEP_MS - carried_ms - (tick_count - last_tick); left > 0;
         left = STEP_MS - carried_ms - (tick_count - last_tick))
        rest(left);
}
