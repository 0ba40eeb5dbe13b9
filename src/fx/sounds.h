// sounds.h -- the short sound effects of data.dat: touchdown, refuel, goal, warning beep, menu move and choice.
#pragma once

enum { CENTRE_PAN = 128 };

// Plays data entry `entry` once, when sound is on and the loaded data file holds a sample there.
void play_effect(int entry, int pan = CENTRE_PAN);
// The sample at `entry`, or null when the data file ends before it or holds something else there.
struct SAMPLE *effect_sample(int entry);
