// medals.h -- each cave's par times and the medal a time earns against them.
#pragma once

#include "game/records.h"

enum Medal { NO_MEDAL, BRONZE_MEDAL, SILVER_MEDAL, GOLD_MEDAL };

// A time at most gold_ms earns gold, at most silver_ms silver, at most bronze_ms bronze. All three are
// NO_RECORD for a cave without par times.
struct ParTimes { int gold_ms, silver_ms, bronze_ms; };

extern ParTimes cave_pars[RECORD_LEVELS + 1];   // indexed by level number, 1..RECORD_LEVELS

// Every levelNN.par in the working folder (the level maker writes them beside the level files). A missing
// or damaged file leaves that cave without par times, and so without medals.
void read_par_times();
// The text of a .par file, "par GOLD SILVER BRONZE" in milliseconds; false for anything else.
bool parse_par_times(const char *text, ParTimes *par);
int medal_for(const ParTimes &par, int time_ms);
// How much faster than time_ms the next better medal is; 0 with gold or without par times.
int ms_to_next_medal(const ParTimes &par, int time_ms);
const char *medal_name(int medal);   // "Gold", "Silver", "Bronze"; "" for none
