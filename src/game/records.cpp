// records.cpp -- level and campaign records: counted in game time, judged at the goal, stored at once.
#include "game/records.h"

#include <allegro.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "game/assists.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/ship_flight.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/settings.h"

// Times each level in game steps and judges the flight when the goal is reached. read_records
// fills both tables from the settings; start_level_timing then zeroes the clock and notes the
// crash count, and count_level_time adds up the steps. finish_level turns these into last_result
// and updates the table that matches the flight's assists. advance_campaign_run reads last_result,
// so it has to run after finish_level and while current_level is still the finished level.
LevelRecord level_records[RECORD_LEVELS + 1];
LevelRecord assisted_records[RECORD_LEVELS + 1];
int campaign_best_ms = NO_RECORD;
// Refers into flown_ship, so when replay.cpp swaps in a ghost's record, the ghost has its own
// clock and the player's time is untouched.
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
    // strtol sets errno only on failure, so a stale value would reject a good number.
    errno = 0;
    char *end;
    long value = strtol(text, &end, 10);
    // Trailing blanks are accepted and other leftovers are not: "5230 " gives 5230, "52x" gives
    // NO_RECORD.
    while (*end == ' ')
        end++;
    if (*end || errno || value < first || value > last)
        return NO_RECORD;
    return (int)value;
}

// "time_01", or "assisted_time_01" for the assisted records.
static void record_key(char *name, int size, const char *what, int level, bool assisted)
{
    snprintf(name, size, "%s%s_%02d", assisted ? "assisted_" : "", what, level);
}

// A level file's checksum as stored (the bits of a 32-bit number, written as a signed int); 0 when missing.
static unsigned read_record_checksum(const char *name)
{
    const char *text = setting_text(RECORD_SECTION, name);
    if (!text || !*text)
        return 0;
    errno = 0;
    char *end;
    const long long value = strtoll(text, &end, 10);
    // The range covers the signed and unsigned spelling of the same 32 bits: -1 and 4294967295
    // both give 0xFFFFFFFF.
    if (*end || errno || value < INT_MIN || value > UINT_MAX)
        return 0;
    return (unsigned)value;
}

LevelRecord &level_record(int level, bool assisted)
{
    return assisted ? assisted_records[level] : level_records[level];
}

bool record_is_current(const LevelRecord &record, unsigned level_checksum)
{
    // Without the zero test, a record with no known checksum would match a level file that has
    // none either.
    return has_any_record(record) && level_checksum != 0 && record.level_checksum == level_checksum;
}

bool has_any_record(const LevelRecord &record)
{
    return record.best_ms != NO_RECORD || record.fewest_crashes != NO_RECORD;
}

void read_records()
{
    char name[32];
    for (int level = 1; level <= RECORD_LEVELS; level++) {
        for (bool assisted : {false, true}) {
            LevelRecord &record = level_record(level, assisted);
            record_key(name, sizeof name, "time", level, assisted);
            record.best_ms = read_record_value(name, 1, LONGEST_TIME_MS);
            record_key(name, sizeof name, "crashes", level, assisted);
            record.fewest_crashes = read_record_value(name, 0, MOST_CRASHES);
            record_key(name, sizeof name, "checksum", level, assisted);
            record.level_checksum = read_record_checksum(name);
        }
    }
    campaign_best_ms = read_record_value("campaign", 1, LONGEST_TIME_MS);
    last_result = LevelResult{};
}

void start_level_timing()
{
    level_time = 0;
    // crash_count is not reset here; finish_level subtracts this snapshot to get the level's own
    // crashes.
    crashes_at_level_start = crash_count;
}

void count_level_time()
{
    level_time += frame_delta;
}

// NO_RECORD is -1, below any real value, so it needs its own test. A tie does not beat the record.
static bool beats(int value, int best) { return best == NO_RECORD || value < best; }

void finish_level()
{
    LevelResult result = {};
    result.level = current_level;
    // Adding 0.5 rounds to the nearest millisecond: 523.46 steps give 5235.1, stored as 5235. The
    // cap is applied while the value is still a double, because converting one too large for int
    // is undefined.
    double ms = level_time * MS_PER_STEP + 0.5;
    result.time_ms = ms > LONGEST_TIME_MS ? LONGEST_TIME_MS : (int)ms;
    // read_records accepts times from 1 up, so a stored 0 would be lost at the next start.
    if (result.time_ms < 1)
        result.time_ms = 1;
    result.crashes = crash_count - crashes_at_level_start;
    if (result.crashes < 0)
        result.crashes = 0;

    bool made = false;
    const bool assisted = any_assist(flight_assists);
    result.assisted = assisted;
    if (current_level >= 1 && current_level <= RECORD_LEVELS) {
        LevelRecord &record = level_record(current_level, assisted);
        const unsigned checksum = level_file_checksum(current_level);
        // Bests from another version of the level file are dropped, so both comparisons below
        // succeed and the time, crashes and checksum are stored anew together.
        if (record.level_checksum != checksum)
            record = LevelRecord{NO_RECORD, NO_RECORD, checksum};
        char name[32];
        result.new_time = beats(result.time_ms, record.best_ms);
        if (result.new_time) {
            record.best_ms = result.time_ms;
            record_key(name, sizeof name, "time", current_level, assisted);
            store_setting(RECORD_SECTION, name, record.best_ms);
        }
        result.new_crashes = beats(result.crashes, record.fewest_crashes);
        if (result.new_crashes) {
            record.fewest_crashes = result.crashes;
            record_key(name, sizeof name, "crashes", current_level, assisted);
            store_setting(RECORD_SECTION, name, record.fewest_crashes);
        }
        made = result.new_time || result.new_crashes;
        if (made) {
            record_key(name, sizeof name, "checksum", current_level, assisted);
            // Stored as a signed int and turned back by read_record_checksum: 3000000000 is
            // written as -1294967296.
            store_setting(RECORD_SECTION, name, (int)checksum);
        }
        const ParTimes &par = cave_pars[current_level];
        result.has_par = !assisted && par.gold_ms != NO_RECORD;   // medals only without assists
        // Both are filled in for an assisted flight too; has_par is what says whether they count.
        result.medal = medal_for(par, result.time_ms);
        result.ms_to_next_medal = ms_to_next_medal(par, result.time_ms);
    }
    // campaign_run_ms holds only the levels before this one, so the last level's time is added
    // here.
    if (campaign_run_ms != NO_RECORD && !assisted && current_level >= last_level) {   // no level file after this
        result.campaign_done = true;
        long long total = (long long)campaign_run_ms + result.time_ms;
        // The cap keeps the total within the range read_record_value accepts.
        result.campaign_ms = total > LONGEST_TIME_MS ? LONGEST_TIME_MS : (int)total;
        result.new_campaign = beats(result.campaign_ms, campaign_best_ms);
        if (result.new_campaign) {
            campaign_best_ms = result.campaign_ms;
            store_setting(RECORD_SECTION, "campaign", campaign_best_ms);
            made = true;
        }
    }
    result.made_record = made;
    last_result = result;
}

void start_campaign_run()
{
    campaign_run_ms = 0;
    campaign_first_level = 1;
}

// A game resumed at level 1 has nothing behind it; later, the run stored at the last advance goes on.
void resume_campaign_run()
{
    // A missing or unusable stored run gives NO_RECORD, and the campaign then counts from the
    // resumed level.
    campaign_run_ms = current_level == 1 ? 0 : read_record_value("run", 0, LONGEST_TIME_MS);
    campaign_first_level = campaign_run_ms != NO_RECORD ? 1 : current_level;
}

void advance_campaign_run()
{
    // The campaign's time counts only caves flown without assists.
    if (campaign_run_ms != NO_RECORD && last_result.level == current_level && !last_result.assisted) {
        long long total = (long long)campaign_run_ms + last_result.time_ms;
        campaign_run_ms = total > LONGEST_TIME_MS ? LONGEST_TIME_MS : (int)total;
    } else {
        // Once lost, the total stays lost on later advances. The stored -1 lies below the range
        // resume_campaign_run accepts, so it reads back as NO_RECORD.
        campaign_run_ms = NO_RECORD;
    }
    store_setting(RECORD_SECTION, "run", campaign_run_ms);
}

int format_time(char *text, int size, int ms)
{
    // Drops the last digit instead of rounding: 83456 ms is 8345 hundredths, shown as 1:23.45.
    // Minutes run on past 59, as there is no hours field.
    int hundredths = ms / 10;
    return snprintf(text, size, "%d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
}
