// Medals: which one a time earns at the par boundaries, how far the next one is, and which .par texts
// the game takes (only what the level maker writes).
#include <gtest/gtest.h>

#include "game/medals.h"

TEST(Medals, ATimeAtAParEarnsItAndOneHundredthMoreDoesNot)
{
    const ParTimes par = {60000, 80000, 100000};
    struct Case { int time_ms, medal, to_next_ms; };
    const Case cases[] = {
        {1, GOLD_MEDAL, 0},          {60000, GOLD_MEDAL, 0},
        {60010, SILVER_MEDAL, 10},   {80000, SILVER_MEDAL, 20000},
        {80010, BRONZE_MEDAL, 10},   {100000, BRONZE_MEDAL, 20000},
        {100010, NO_MEDAL, 10},      {360000, NO_MEDAL, 260000},
        {NO_RECORD, NO_MEDAL, 0},    // a cave with no time yet
    };
    for (const Case &c : cases) {
        EXPECT_EQ(medal_for(par, c.time_ms), c.medal) << c.time_ms;
        EXPECT_EQ(ms_to_next_medal(par, c.time_ms), c.to_next_ms) << c.time_ms;
    }
    const ParTimes none = {NO_RECORD, NO_RECORD, NO_RECORD};
    EXPECT_EQ(medal_for(none, 1), NO_MEDAL) << "a cave without par times gives none";
    EXPECT_EQ(ms_to_next_medal(none, 1), 0);
}

TEST(Medals, OnlyTheLevelMakersParTextIsTaken)
{
    struct Case { const char *text; bool taken; };
    const Case cases[] = {
        {"par 16000 21500 27000\n", true},
        {"par 16000 21500 27000", true},
        {"par 16000 21500 27000\r\n", true},
        {"par 16000 21500\n", false},                  // cut short
        {"par 16000 21500 27000 9\n", false},          // one too many
        {"par 21500 16000 27000\n", false},            // not rising
        {"par 16000 16000 27000\n", false},
        {"par 0 21500 27000\n", false},
        {"par -5 21500 27000\n", false},
        {"par 16000 21500 3600001\n", false},          // beyond an hour
        {"par 16000 21500 99999999999999999999\n", false},
        {"pax 16000 21500 27000\n", false},
        {"par 16000 2x500 27000\n", false},
        {"", false},
    };
    for (const Case &c : cases) {
        ParTimes par = {1, 2, 3};
        EXPECT_EQ(parse_par_times(c.text, &par), c.taken) << c.text;
        if (c.taken)
            EXPECT_EQ(par.silver_ms, 21500) << c.text;
        else
            EXPECT_EQ(par.gold_ms, NO_RECORD) << "a refused text leaves no par: " << c.text;
    }
}
