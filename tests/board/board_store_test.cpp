// The board's store on SQLite: a board is every player's best accepted run, best first (fewer steps, then fewer
// crashes, then the earlier); the week starts Monday 00:00 UTC; the schema survives a restart and refuses a newer one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "board/board_api.h"
#include "board/board_store.h"

// Each test runs against a real store in a temporary folder of its own, already holding one
// campaign cave. The store is opened and closed without a handle, so one open store is shared by
// all calls, and a test that closes it must leave another open for TearDown. The helpers add
// players and runs to that cave, and the tests read the results back through read_board,
// find_player and pending_runs. The week test needs no store and checks only arithmetic.
class StoreTest : public testing::Test {
protected:
    // mkdtemp writes the folder's real name over the X's, so this must stay a writable array;
    // SetUp, the restart test and TearDown all read the result.
    char folder[64] = "/tmp/vorlake-board-store-XXXXXX";
    const std::string cave = std::string(64, 'a');

    void SetUp() override
    {
        ASSERT_NE(mkdtemp(folder), nullptr);
        std::string error;
        ASSERT_TRUE(open_store(folder, "", &error)) << error;
        ASSERT_TRUE(add_campaign_cave(cave, 1, "level bytes", 0));
    }

    void TearDown() override
    {
        close_store();
        system((std::string("rm -rf ") + folder).c_str());
    }

    // The key is derived from the name, so "Ada" gets "Ada-key", which the test of taken names
    // relies on. A helper that returns a value cannot use ASSERT, so a failure is recorded and the
    // test goes on.
    long long player(const char *name)
    {
        long long id = 0;
        EXPECT_EQ(add_player(name, std::string(name) + "-key", 0, &id), STORE_DONE);
        return id;
    }

    // A run is added unsettled, and any status but "pending" then settles it; for "pending" the
    // steps, crashes and assisted arguments are ignored.
    long long run(long long who, long long at, const char *status, int steps, int crashes, int assisted = 0)
    {
        const long long id = add_run(who, cave, "run bytes", at);
        EXPECT_GT(id, 0);
        if (std::string(status) != "pending")
            EXPECT_TRUE(settle_run(id, std::string(status) == "accepted", "", steps, crashes, assisted));
        return id;
    }
};

TEST_F(StoreTest, ABoardHoldsEachPlayersBestInOrder)
{
    const long long ada = player("Ada"), bea = player("Bea"), cy = player("Cy"), dee = player("Dee");
    run(ada, 100, "accepted", 1500, 2);
    const long long ada_best = run(ada, 200, "accepted", 1400, 5);
    const long long bea_best = run(bea, 300, "accepted", 1400, 1);   // as fast with fewer crashes: ahead of Ada
    const long long cy_best = run(cy, 400, "accepted", 1400, 1);     // the same, later: behind Bea
    run(cy, 500, "rejected", 100, 0);                                 // never counts
    run(cy, 600, "pending", 0, 0);
    run(dee, 700, "accepted", 900, 0, 1);                             // on the assisted board only
    std::vector<StoredEntry> board;
    ASSERT_TRUE(read_board(cave, 0, 0, &board));
    // Ada's 1400 steps with 5 crashes replace her 1500 with 2, since steps are compared before
    // crashes.
    ASSERT_EQ(board.size(), 3u);
    EXPECT_EQ(board[0].run, bea_best);
    EXPECT_EQ(board[1].run, cy_best);
    EXPECT_EQ(board[2].run, ada_best);
    EXPECT_EQ(board[2].name, "Ada");
    ASSERT_TRUE(read_board(cave, 1, 0, &board));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].player, dee);
    // Since a time: a player's best of that span.
    ASSERT_TRUE(read_board(cave, 0, 150, &board));
    // Only Ada's run at 100 falls before 150, and it was not her best, so the board keeps its
    // three players.
    ASSERT_EQ(board.size(), 3u);
    EXPECT_EQ(board[2].steps, 1400);
    ASSERT_TRUE(read_board(cave, 0, 350, &board));
    // From 350 on, the runs at 500, 600 and 700 are rejected, pending and assisted, which leaves
    // only Cy's at 400.
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].run, cy_best);
}

TEST_F(StoreTest, ANameOrAKeyIsTakenOnce)
{
    player("Ada");
    long long id;
    // Each refusal has a single cause: here the key is new and the name differs only in case, and
    // in the next call the name is new and the key is taken.
    EXPECT_EQ(add_player("ADA", "other-key", 0, &id), STORE_TAKEN);
    EXPECT_EQ(add_player("Bea", "Ada-key", 0, &id), STORE_TAKEN);
    std::string name;
    ASSERT_TRUE(find_player("Ada-key", &id, &name));
    EXPECT_EQ(name, "Ada");
    EXPECT_FALSE(find_player("Ada-ke", &id, &name));
}

TEST_F(StoreTest, TheSchemaIsKeptAcrossARestartAndANewerOneIsRefused)
{
    const long long ada = player("Ada");
    run(ada, 100, "pending", 0, 0);
    close_store();
    std::string error;
    ASSERT_TRUE(open_store(folder, "", &error)) << error;
    std::vector<long long> pending;
    ASSERT_TRUE(pending_runs(&pending));
    EXPECT_EQ(pending.size(), 1u);
    close_store();

    sqlite3 *database;
    ASSERT_EQ(sqlite3_open((std::string(folder) + "/board.sqlite").c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
    EXPECT_FALSE(open_store(folder, "", &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    ASSERT_TRUE(open_store(folder + std::string("/again"), "", &error)) << error;   // TearDown closes one
}

TEST(WeekTest, AWeekStartsMondayAtMidnightUtc)
{
    struct Case { long long now, start; };
    // The last case is 604799 seconds after its start, the final second of a 604800-second week;
    // one second more would belong to the next.
    const Case cases[] = {
        {0, -3 * 86400},                      // Thursday 1 January 1970: Monday 29 December 1969
        {1797206400, 1797206400},             // Monday 14 December 2026, 00:00:00
        {1797206399, 1797206400 - 7 * 86400}, // the Sunday before, 23:59:59
        {1797811199, 1797206400},             // Sunday 20 December 2026, 23:59:59
    };
    for (const Case &c : cases)
        EXPECT_EQ(week_start(c.now), c.start) << c.now;
}
