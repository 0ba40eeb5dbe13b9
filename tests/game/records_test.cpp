// Records: counted in game time, judged at the goal, written to the file at once, read back after a
// restart, and stored values that cannot be right are ignored.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "game/assists.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/records.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/settings.h"

// Runs in a fresh folder of its own: the settings file and the level files that say which level is last.
class Records : public testing::Test {
protected:
    char saved_directory[4096] = "";
    std::string folder;

    void SetUp() override
    {
        ASSERT_NE(getcwd(saved_directory, sizeof saved_directory), nullptr);
        char name[] = "/tmp/vorlake-records.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        ASSERT_EQ(chdir(name), 0);
        open_settings("vorlake.ini");
        read_records();
        crash_count = 0;
        current_level = 1;
    }
    void TearDown() override
    {
        use_settings_text("", 0);
        EXPECT_EQ(chdir(saved_directory), 0);
        std::system(("rm -rf " + folder).c_str());
    }

    static void make_level_file(int number)
    {
        char name[24];
        snprintf(name, sizeof name, "level%02d.vk", number);
        FILE *f = fopen(name, "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
        last_level = find_last_level();   // as a level load finds it
    }

    // Flies the current level for `steps` fixed 10 ms steps with `crashes` crashes, then reaches the goal.
    static void fly_level(int steps, int crashes)
    {
        start_level_timing();
        frame_delta = 1.0f;
        for (int i = 0; i < steps; i++)
            count_level_time();
        crash_count += crashes;
        finish_level();
        if (last_result.made_record)
            save_settings();   // as the goal step does, once the flight's run is written
    }

    // What a restart sees: memory forgotten, then the file as it lies on the disk, read anew.
    static void restart()
    {
        use_settings_text("", 0);
        read_records();
        open_settings("vorlake.ini");
        read_records();
    }
};

TEST_F(Records, ALevelsBestTimeAndFewestCrashesAreWrittenAtOnceAndSurviveARestart)
{
    make_level_file(4);
    current_level = 3;
    crash_count = 5;   // crashes of earlier levels do not count for this one
    fly_level(4231, 2);
    EXPECT_EQ(last_result.level, 3);
    EXPECT_EQ(last_result.time_ms, 42310);
    EXPECT_EQ(last_result.crashes, 2);
    EXPECT_TRUE(last_result.new_time);
    EXPECT_TRUE(last_result.new_crashes);
    EXPECT_FALSE(last_result.campaign_done) << "level 4 follows";

    restart();   // no shutdown in between: the file was written when the record was made
    EXPECT_EQ(level_records[3].best_ms, 42310);
    EXPECT_EQ(level_records[3].fewest_crashes, 2);
    EXPECT_EQ(level_records[2].best_ms, NO_RECORD);
    EXPECT_EQ(level_records[4].fewest_crashes, NO_RECORD);

    // Slower but cleaner: only the crash record moves.
    current_level = 3;
    fly_level(5000, 0);
    EXPECT_FALSE(last_result.new_time);
    EXPECT_TRUE(last_result.new_crashes);
    // Neither faster nor cleaner: nothing changes, and equal is no record.
    fly_level(4231, 0);
    EXPECT_FALSE(last_result.new_time);
    EXPECT_FALSE(last_result.new_crashes);
    restart();
    EXPECT_EQ(level_records[3].best_ms, 42310);
    EXPECT_EQ(level_records[3].fewest_crashes, 0);
}

TEST_F(Records, FractionalStepsAddUpAndPausesDoNotCount)
{
    make_level_file(2);
    start_level_timing();
    frame_delta = 0.5f;
    for (int i = 0; i < 300; i++)
        count_level_time();
    frame_delta = 0;   // a frame that moves nothing, as after a pause
    count_level_time();
    finish_level();
    EXPECT_EQ(last_result.time_ms, 1500);
}

TEST_F(Records, DamagedOrAbsurdValuesAreIgnored)
{
    struct Case { const char *stored; int expected_time, expected_crashes; };
    const Case cases[] = {
        {"4200", 4200, 4200},
        {" 4200 ", 4200, 4200},
        {"0", NO_RECORD, 0},             // no level is flown in no time; no crashes is a fine record
        {"-5", NO_RECORD, NO_RECORD},
        {"abc", NO_RECORD, NO_RECORD},
        {"12abc", NO_RECORD, NO_RECORD},
        {"", NO_RECORD, NO_RECORD},
        {"99999999999", NO_RECORD, NO_RECORD},
        {"360000001", NO_RECORD, NO_RECORD},   // over a hundred hours
        {"2000000", 2000000, NO_RECORD},         // over a million crashes
    };
    for (const Case &c : cases) {
        std::string text = std::string("[records]\ntime_01 = ") + c.stored + "\ncrashes_01 = " + c.stored +
                           "\ncampaign = " + c.stored + "\n";
        use_settings_text(text.c_str(), (long)text.size());
        read_records();
        EXPECT_EQ(level_records[1].best_ms, c.expected_time) << '"' << c.stored << '"';
        EXPECT_EQ(level_records[1].fewest_crashes, c.expected_crashes) << '"' << c.stored << '"';
        EXPECT_EQ(campaign_best_ms, c.expected_time) << '"' << c.stored << '"';
    }
    // An ignored value is beaten by any real flight.
    const std::string damaged = "[records]\ntime_01 = -1\n";
    use_settings_text(damaged.c_str(), (long)damaged.size());
    read_records();
    make_level_file(2);
    fly_level(100, 0);
    EXPECT_TRUE(last_result.new_time);
    EXPECT_EQ(level_records[1].best_ms, 1000);
}

TEST_F(Records, ACampaignFlownFromLevelOneSetsTheBestTotalEvenAcrossAResume)
{
    make_level_file(1);
    make_level_file(2);
    current_level = 1;
    start_campaign_run();
    fly_level(1000, 1);
    EXPECT_FALSE(last_result.campaign_done);
    advance_campaign_run();   // the level advance stores the run with the saved level
    current_level = 2;

    // The program is quit (which writes the settings) and started again; the game is resumed at level 2.
    ASSERT_TRUE(save_settings());
    restart();
    campaign_run_ms = NO_RECORD;
    campaign_first_level = 0;
    resume_campaign_run();
    EXPECT_EQ(campaign_run_ms, 10000);
    EXPECT_EQ(campaign_first_level, 1) << "the campaign goes on from level 1";
    fly_level(2500, 0);
    ASSERT_TRUE(last_result.campaign_done) << "no level 3 follows";
    EXPECT_EQ(last_result.campaign_ms, 35000);
    EXPECT_TRUE(last_result.new_campaign);
    restart();
    EXPECT_EQ(campaign_best_ms, 35000);

    // A game begun at level 2 with no run behind it sets no campaign record.
    use_settings_text("", 0);   // no stored run
    current_level = 2;
    resume_campaign_run();
    EXPECT_EQ(campaign_first_level, 2) << "the ending counts the caves from here";
    fly_level(100, 0);
    EXPECT_FALSE(last_result.campaign_done);
    EXPECT_EQ(campaign_best_ms, 35000);
}

// A flight with any assist is judged only against the records with assists, and they only against it:
// each side keeps its own time and crashes under its own keys. It earns no medal and no campaign time.
TEST_F(Records, AssistedFlightsKeepTheirOwnRecordsApart)
{
    make_level_file(1);
    make_level_file(2);
    cave_pars[1] = ParTimes{100000, 200000, 300000};
    current_level = 1;
    start_campaign_run();
    struct Flight { Assists assists; int steps, crashes; bool new_time, new_crashes; int plain_ms, assisted_ms; };
    const Flight flights[] = {
        {{100, 0, 0}, 3000, 2, true, true, 30000, NO_RECORD},
        {{50, 0, 0}, 4000, 3, true, true, 30000, 40000},      // slower than the plain record: still its own first
        {{100, 1, 1}, 2000, 5, true, false, 30000, 20000},    // beats the assisted time, not the crashes
        {{100, 0, 0}, 2500, 1, true, true, 25000, 20000},     // beats the plain record, though slower than 20 s
        {{70, 0, 1}, 2400, 0, false, true, 25000, 20000},
    };
    for (const Flight &f : flights) {
        SCOPED_TRACE(testing::Message() << f.steps << " steps at " << f.assists.speed << " %");
        flight_assists = f.assists;
        fly_level(f.steps, f.crashes);
        const bool assisted = any_assist(f.assists);
        EXPECT_EQ(last_result.assisted, assisted);
        EXPECT_EQ(last_result.new_time, f.new_time);
        EXPECT_EQ(last_result.new_crashes, f.new_crashes);
        EXPECT_EQ(last_result.has_par, !assisted) << "a medal only without assists";
        restart();
        EXPECT_EQ(level_records[1].best_ms, f.plain_ms);
        EXPECT_EQ(assisted_records[1].best_ms, f.assisted_ms);
    }
    EXPECT_EQ(level_records[1].fewest_crashes, 1);
    EXPECT_EQ(assisted_records[1].fewest_crashes, 0);
    EXPECT_EQ(read_setting_int("records", "assisted_time_01", 0), 20000);

    // The campaign's time: a cave flown with assists ends it.
    flight_assists = {100, 0, 0};
    start_campaign_run();
    fly_level(1000, 0);
    advance_campaign_run();
    EXPECT_EQ(campaign_run_ms, 10000);
    current_level = 2;
    flight_assists = {100, 1, 0};
    fly_level(1000, 0);
    EXPECT_FALSE(last_result.campaign_done) << "the last cave, flown with endless fuel";
    advance_campaign_run();
    EXPECT_EQ(campaign_run_ms, NO_RECORD);
    flight_assists = {100, 0, 0};
    cave_pars[1] = ParTimes{NO_RECORD, NO_RECORD, NO_RECORD};
}

// Records name the level file they were set in. After the file changes, the old record is kept (and the
// hub marks it) but not compared: the first flight of the new version sets its own.
TEST_F(Records, ARecordOfAnotherVersionOfTheCaveIsNotComparedAndTheNewOneIsItsOwn)
{
    make_level_file(1);
    current_level = 1;
    fly_level(2000, 0);
    restart();
    const unsigned first = level_file_checksum(1);
    EXPECT_EQ(level_records[1].level_checksum, first);
    EXPECT_TRUE(record_is_current(level_records[1], first));

    FILE *file = fopen("level01.vk", "w");   // the cave changes
    ASSERT_NE(file, nullptr);
    fputs("another layout", file);
    fclose(file);
    const unsigned second = level_file_checksum(1);
    ASSERT_NE(second, first);
    EXPECT_FALSE(record_is_current(level_records[1], second)) << "kept, and shown as another version's";
    EXPECT_EQ(level_records[1].best_ms, 20000);

    fly_level(5000, 3);   // slower and worse, but the first in this version
    EXPECT_TRUE(last_result.new_time);
    EXPECT_TRUE(last_result.new_crashes);
    restart();
    EXPECT_EQ(level_records[1].best_ms, 50000);
    EXPECT_TRUE(record_is_current(level_records[1], second));
    EXPECT_FALSE(record_is_current(level_records[1], 0)) << "no level file is no version at all";
}

TEST(RecordTimes, AreShownInMinutesSecondsAndHundredths)
{
    struct Case { int ms; const char *text; };
    const Case cases[] = {{0, "0:00.00"}, {42310, "0:42.31"}, {61009, "1:01.00"}, {3600000, "60:00.00"}};
    char text[24];
    for (const Case &c : cases) {
        format_time(text, sizeof text, c.ms);
        EXPECT_STREQ(text, c.text);
    }
}
