// records.cpp -- level and campaign records: counted in game time, judged at the goal, stored at once.
#include "game/records.h"

#include <allegro.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "game/flow.h"
#include "game/medals.h"
#include "game/ship_flight.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/settings.h"

LevelRecord level_records[RECORD_LEVELS + 1];
int campaign_best_ms = NO_RECORD;
double &level_time = flown_ship.level_time;
int campaign_run_ms = NO_RECORD;
int campaign_first_level = 1;
LevelResult last_result;

static const char RECORD_SECTION[] = "records";
static const int MS_PER_STEP = 10;
// Beyond these a stored value cannot come from play: a hundred hours, a million crashes.
static const int LONGEST_TIME_MS = 100 * 3600 * 1000;
static const int MOST_CRASHES = 1000000;

int crashes_at_level_start;

// A stored number, or NO_RECORD when it is missing, not a plain decimal, or outside first..last.
static int read_record_value(const char *name, int first, int last)
{
    const char *text = setting_text(RECORD_SECTION, name);
    if (!text || !*text)
        return NO_RECORD;
    errno = 0;
    char *end;
    long value = strtol(text, &end, 10);
    while (*end == ' ')
        end++;
    if (*end || errno || value < first || value > last)
        return NO_RECORD;
    return (int)value;
}

static void time_key(char *name, int size, int level) { snprintf(name, size, "time_%02d", level); }
static void crashes_key(char *name, int size, int level) { snprintf(name, size, "crashes_%02d", level); }

void read_records()
{
    char name[16];
    for (int level = 1; level <= RECORD_LEVELS; level++) {
        time_key(name, sizeof name, level);
        level_records[level].best_ms = read_record_value(name, 1, LONGEST_TIME_MS);
        crashes_key(name, sizeof name, level);
        level_records[level].fewest_crashes = read_record_value(name, 0, MOST_CRASHES);
    }
    campaign_best_ms = read_record_value("campaign", 1, LONGEST_TIME_MS);
    last_result = LevelResult{};
}

void start_level_timing()
{
    level_time = 0;
    crashes_at_level_start = crash_count;
}

void count_level_time()
{
    level_time += frame_delta;
}

static bool beats(int value, int best) { return best == NO_RECORD || value < best; }

void finish_level()
{
    LevelResult result = {};
    result.level = current_level;
    double ms = level_time * MS_PER_STEP + 0.5;
    result.time_ms = ms > LONGEST_TIME_MS ? LONGEST_TIME_MS : (int)ms;
    if (result.time_ms < 1)
        result.time_ms = 1;
    result.crashes = crash_count - crashes_at_level_start;
    if (result.crashes < 0)
        result.crashes = 0;

    bool made = false;
    if (current_level >= 1 && current_level <= RECORD_LEVELS) {
        LevelRecord &record = level_records[current_level];
        char name[16];
        result.new_time = beats(result.time_ms, record.best_ms);
        if (result.new_time) {
            record.best_ms = result.time_ms;
            time_key(name, sizeof name, current_level);
            store_setting(RECORD_SECTION, name, record.best_ms);
        }
        result.new_crashes = beats(result.crashes, record.fewest_crashes);
        if (result.new_crashes) {
            record.fewest_crashes = result.crashes;
            crashes_key(name, sizeof name, current_level);
            store_setting(RECORD_SECTION, name, record.fewest_crashes);
        }
        made = result.new_time || result.new_crashes;
        const ParTimes &par = cave_pars[current_level];
        result.has_par = par.gold_ms != NO_RECORD;
        result.medal = medal_for(par, result.time_ms);
        result.ms_to_next_medal = ms_to_next_medal(par, result.time_ms);
    }
    if (campaign_run_ms != NO_RECORD && current_level >= last_level) {   // no level file after this one
        result.campaign_done = true;
        long long total = (long long)campaign_run_ms + result.time_ms;
        result.campaign_ms = total > LONGEST_TIME_MS ? LONGEST_TIME_MS : (int)total;
        result.new_campaign = beats(result.campaign_ms, campaign_best_ms);
        if (result.new_campaign) {
            campaign_best_ms = result.campaign_ms;
            store_setting(RECORD_SECTION, "campaign", campaign_best_ms);
            made = true;
        }
    }
    last_result = result;
    if (made)
        save_settings();
}

void start_campaign_run()
{
    campaign_run_ms = 0;
    campaign_first_level = 1;
}

// A game resumed at level 1 has nothing behind it; later, the run stored at the last advance goes on.
void resume_campaign_run()
{
    campaign_run_ms = current_level == 1 ? 0 : read_record_value("run", 0, LONGEST_TIME_MS);
    campaign_first_level = campaign_run_ms != NO_RECORD ? 1 : current_level;
}

void advance_campaign_run()
{
    if (campaign_run_ms != NO_RECORD && last_result.level == current_level) {
        long long total = (long long)campaign_run_ms + last_result.time_ms;
        campaign_run_ms = total > LONGEST_TIME_MS ? LONGEST_TIME_MS : (int)total;
    } else {
        campaign_run_ms = NO_RECORD;
    }
    store_setting(RECORD_SECTION, "run", campaign_run_ms);
}

int format_time(char *text, int size, int ms)
{
    int hundredths = ms / 10;
    return snprintf(text, size, "%d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
}
