// clock.h -- the frame clock: a 1 kHz tick, a 10 Hz tile tick, and the measured frame_delta.
#pragma once

extern volatile int tick_count;      // milliseconds, from tick_callback
extern volatile int tile_anim_due;   // raised every 100 ms, cleared by animate_tiles
extern int last_tick;                // tick_count at the previous measurement
extern float frame_delta;            // previous frame's duration in 10 ms units

void tick_callback();
void tile_anim_callback();
void install_frame_timers();   // both callbacks, 1 ms and 100 ms
// Called once per drawn frame. A stall of 200 ms or more is thrown away and re-measured.
void update_frame_clock();
