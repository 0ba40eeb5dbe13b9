// records.h -- the best time and fewest crashes on every level, the best campaign total; kept in vorlake.ini.
#pragma once

enum { RECORD_LEVELS = 99 };   // level files are numbered 01..99
enum { NO_RECORD = -1 };

// One level's bests; NO_RECORD where the level was never finished or the stored value was unusable. They
// were flown in the level file whose checksum is level_checksum (0: not known, as in records kept before
// the checksum was).
struct LevelRecord { int best_ms, fewest_crashes; unsigned level_checksum; };

// How the level just finished went, for the level-complete screen.
struct LevelResult {
    int level;                  // 0 until a level is finished
    int time_ms, crashes;
    bool new_time, new_crashes;
    bool campaign_done, new_campaign;
    int campaign_ms;            // the whole run's time, when campaign_done
    bool has_par;               // the level has par times: medal and ms_to_next_medal say how it went
    int medal;                  // a Medal (medals.h)
    int ms_to_next_medal;       // how much faster the next better medal is; 0 with gold
    bool assisted;              // flown with an assist: judged against the assisted records, no medal
    bool made_record;           // some record was beaten: the settings are to be written
    const char *run_problem;    // why the new best time's run could not be kept, or nullptr
};

extern LevelRecord level_records[RECORD_LEVELS + 1];   // indexed by level number, 1..RECORD_LEVELS
// Flights with any assist keep their own records, never compared with the others.
extern LevelRecord assisted_records[RECORD_LEVELS + 1];
extern int campaign_best_ms;       // NO_RECORD until a whole campaign is flown from level 1
extern double &level_time;         // (the flown ship's record) game time on the current level so far, in 10 ms units
extern int campaign_run_ms;        // finished levels of this game, from level 1; NO_RECORD for a game begun later
extern LevelResult last_result;
// The level this campaign began at: 1 for a new game and for a resumed one whose run goes on, the resumed
// level for one begun later. The ending counts the caves flown from here.
extern int campaign_first_level;
extern int crashes_at_level_start;   // crash_count when the level started: the level's crashes are the rest

void read_records();               // section "records"; damaged or absurd values are ignored
void start_level_timing();         // the level starts: its clock and its crash count from zero
void count_level_time();           // one flight step: frame_delta x 10 ms of game time
// The goal pad is reached: the result and the records it beats, in memory; the flight's recording then
// writes its run and the settings (keep_goal_result, replay.h). A record of another version of the level
// file is not compared: the first flight of this version sets its own.
void finish_level();
LevelRecord &level_record(int level, bool assisted);
// The record holds a value and was set in the level file as it is now (checksum 0: no file).
bool record_is_current(const LevelRecord &record, unsigned level_checksum);
bool has_any_record(const LevelRecord &record);
void start_campaign_run();         // a new game from level 1
void resume_campaign_run();        // a resumed game continues the run stored at the last level advance
void advance_campaign_run();       // the level advance: the finished level's time joins the run
int format_time(char *text, int size, int ms);   // "m:ss.cc"; returns snprintf's result
