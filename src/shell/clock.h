// clock.h -- the frame clock: a 1 kHz tick, a 10 Hz tile tick, the measured frame_delta, the frame cap.
#pragma once

enum { STEP_MS = 10 };   // one logic step of the game, and the shortest frame of every loop

extern volatile int tick_count;      // milliseconds, from tick_callback
extern volatile int tile_anim_due;   // raised every 100 ms, cleared by animate_tiles
extern int last_tick;                // tick_count at the previous measurement
extern float frame_delta;            // previous frame's duration in 10 ms units
extern int frame_ms;                 // the same in whole milliseconds; 0 after a thrown-away stall
extern int frame_timers_running;     // -1 once install_frame_timers has run

void tick_callback();
void tile_anim_callback();
void install_frame_timers();   // both callbacks, 1 ms and 100 ms
// Called once per drawn frame. A stall of 200 ms or more is thrown away and re-measured.
void update_frame_clock();
// The frame cap: rests until STEP_MS less carried_ms have passed since the last measurement, so no
// loop draws a frame in which nothing is due. Without the timers (tests) the count stands still and
// nothing waits.
void wait_for_frame(int carried_ms = 0);
