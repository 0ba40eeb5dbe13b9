// medals.cpp -- par times read from the files the level maker writes, and the medals they give.
#include "game/medals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/files.h"

ParTimes cave_pars[RECORD_LEVELS + 1];

static const ParTimes NO_PAR = {NO_RECORD, NO_RECORD, NO_RECORD};
// No par is longer than an hour (the level maker refuses more).
static const long LONGEST_PAR_MS = 3600L * 1000;
enum { PAR_FILE_MAX = 63 };   // "par" and three such numbers, with room to spare

// A decimal number from 1 to LONGEST_PAR_MS after blanks; advances text past it.
static bool read_par_value(const char *&text, int *ms)
{
    while (*text == ' ')
        text++;
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char *end;
    long value = strtol(text, &end, 10);
    if (errno || value < 1 || value > LONGEST_PAR_MS)
        return false;
    text = end;
    *ms = (int)value;
    return true;
}

bool parse_par_times(const char *text, ParTimes *par)
{
    *par = NO_PAR;
    if (strncmp(text, "par ", 4) != 0)
        return false;
    text += 4;
    ParTimes read;
    if (!read_par_value(text, &read.gold_ms) || !read_par_value(text, &read.silver_ms) ||
        !read_par_value(text, &read.bronze_ms))
        return false;
    while (*text == ' ' || *text == '\r' || *text == '\n')
        text++;
    if (*text || read.gold_ms >= read.silver_ms || read.silver_ms >= read.bronze_ms)
        return false;
    *par = read;
    return true;
}

void read_par_times()
{
    cave_pars[0] = NO_PAR;
    for (int level = 1; level <= RECORD_LEVELS; level++) {
        cave_pars[level] = NO_PAR;
        char name[16];
        snprintf(name, sizeof name, "level%02d.par", level);
        std::string text;
        // A longer file, or one with a zero byte inside, is not one the level maker wrote.
        if (read_game_file(name, PAR_FILE_MAX, text) == GAME_FILE_READ && strlen(text.c_str()) == text.size())
            parse_par_times(text.c_str(), &cave_pars[level]);
    }
}

int medal_for(const ParTimes &par, int time_ms)
{
    if (par.gold_ms == NO_RECORD || time_ms == NO_RECORD)
        return NO_MEDAL;
    if (time_ms <= par.gold_ms)
        return GOLD_MEDAL;
    if (time_ms <= par.silver_ms)
        return SILVER_MEDAL;
    if (time_ms <= par.bronze_ms)
        return BRONZE_MEDAL;
    return NO_MEDAL;
}

int ms_to_next_medal(const ParTimes &par, int time_ms)
{
    switch (medal_for(par, time_ms)) {
    case SILVER_MEDAL: return time_ms - par.gold_ms;
    case BRONZE_MEDAL: return time_ms - par.silver_ms;
    case NO_MEDAL: return par.gold_ms == NO_RECORD || time_ms == NO_RECORD ? 0 : time_ms - par.bronze_ms;
    default: return 0;
    }
}

const char *medal_name(int medal)
{
    switch (medal) {
    case GOLD_MEDAL: return "Gold";
    case SILVER_MEDAL: return "Silver";
    case BRONZE_MEDAL: return "Bronze";
    default: return "";
    }
}
