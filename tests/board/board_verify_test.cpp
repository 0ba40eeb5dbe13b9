// The board's verifier believes a run only when the game's flight step, flying it again in the cave's level
// file, reaches the goal at its last step: real runs pass, every kind of forgery is refused with its reason.
#include "game/play_fixture.h"
#include "board/board_runs.h"
#include "board/board_verify.h"

#include <cstring>

#include "level/cave_maker.h"

// Real runs are flown once per test in two caves, campaign cave 1 and a small drop made from
// source, and packed into run files held as strings. The tests hand level bytes and run bytes to
// verify_run, or add a source and par times for verify_cave, and check the verdict. Forgeries
// start from the same recorded keys and files, changed either before packing, so that the file is
// well formed, or after it, so that the bytes no longer agree.
class VerifyTest : public GameFolderTest {
protected:
    // These hold whole file contents, not paths; the drop's path is kept apart in drop_path
    // because flying it needs a file on disk.
    std::string level01, drop, route01, drop_run, hover_run;
    // The keys, one per flight step, are kept beside the packed runs so that a test can edit them
    // or pack them again under another header.
    std::vector<unsigned char> route_keys, hover_keys;
    char drop_path[64] = "/tmp/vorlake-board-drop-XXXXXX";

    void SetUp() override
    {
        GameFolderTest::SetUp();
        level01 = file_bytes("level01.vk");
        route_keys = route_steps(1);
        ASSERT_FALSE(route_keys.empty());
        // The header carries the checksum of the level bytes, which ties the run to this exact
        // cave file.
        route01 = run_file_of(RunHeader{1, bytes_checksum(level01), AVERAGE, {FULL_SPEED, 0, 0}}, route_keys);

        // Static storage keeps both off the stack, and the same two objects are used again by the
        // SetUp of each test in the process.
        static Cave cave;
        static CaveTiles tiles;
        std::vector<std::string> errors;
        ASSERT_TRUE(make_cave(DROP_SOURCE, "drop", &cave, &tiles, &errors));
        // mkstemp creates the file and fills in its name; only the name is needed, so the
        // descriptor is closed before the level is written by path.
        const int fd = mkstemp(drop_path);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_TRUE(write_level_file(drop_path, tiles));
        drop = file_bytes(drop_path);
        const Assists bare = {FULL_SPEED, 0, 0}, helped = {FULL_SPEED, 1, 1};
        drop_run = run_file_of(RunHeader{OWN_CAVE, bytes_checksum(drop), WIMP, bare},
                               flown_to_goal(drop_path, drop_steps(drop_path, 0), bare));
        // 6000 steps of hover come before the fall, about a minute of flight, and the engine
        // assists carry the ship through it.
        hover_keys = flown_to_goal(drop_path, drop_steps(drop_path, 6000), helped);
        hover_run = run_file_of(RunHeader{OWN_CAVE, bytes_checksum(drop), WIMP, helped}, hover_keys);
        // The forgery tests overwrite bytes at fixed offsets in these strings, so an empty run has
        // to stop the test here.
        ASSERT_FALSE(drop_run.empty());
        ASSERT_FALSE(hover_run.empty());
    }

    void TearDown() override
    {
        remove(drop_path);
        GameFolderTest::TearDown();
    }
};

TEST_F(VerifyTest, RealRunsAreAcceptedWithTheirStepsCrashesAndAssists)
{
    const Verdict route = verify_run(level01, route01);
    EXPECT_TRUE(route.accepted) << route.reason;
    // The goal must be reached at the last step, so an accepted run's time equals its number of
    // keys.
    EXPECT_EQ(route.steps, (int)route_keys.size());
    EXPECT_EQ(route.crashes, 0);
    EXPECT_FALSE(route.assisted);

    const Verdict fall = verify_run(drop, drop_run);
    EXPECT_TRUE(fall.accepted) << fall.reason;
    EXPECT_GT(fall.steps, 50);
    EXPECT_LT(fall.steps, 200);

    const Verdict hover = verify_run(drop, hover_run);
    EXPECT_TRUE(hover.accepted) << hover.reason;
    EXPECT_EQ(hover.steps, (int)hover_keys.size());
    EXPECT_TRUE(hover.assisted);

    // A process verifies one run after another: the same run gives the same verdict after any other.
    const Verdict again = verify_run(level01, route01);
    EXPECT_TRUE(again.accepted);
    EXPECT_EQ(again.steps, route.steps);
}

// A run whose own crash, and the wreck's wait ended by a key, are part of it: the crashes counted are the
// flight's.
TEST_F(VerifyTest, TheCrashesCountedAreTheFlightsOwn)
{
    const Assists bare = {FULL_SPEED, 0, 0};
    std::vector<unsigned char> steps(300, 0);
    steps[1] = REPLAY_BLOW_UP;   // blown up at once, from the pause menu
    steps[250] = REPLAY_RESPAWN;
    // The 300 steps already there are kept and 300 idle ones follow, leaving 349 after the respawn
    // for a fall that takes under 200. An accepted run may not go on past the goal, so the surplus
    // must be gone from what flown_to_goal returns.
    steps.resize(600, 0);
    const std::vector<unsigned char> flown = flown_to_goal(drop_path, steps, bare);
    ASSERT_FALSE(flown.empty());
    const Verdict verdict = verify_run(drop, run_file_of(RunHeader{OWN_CAVE, bytes_checksum(drop), WIMP, bare}, flown));
    EXPECT_TRUE(verdict.accepted) << verdict.reason;
    EXPECT_EQ(verdict.crashes, 1);
}

// The string is taken by value, so the caller's run stays as it was; `at` must lie inside it.
static std::string with_byte(std::string bytes, size_t at, unsigned char value)
{
    bytes[at] = (char)value;
    return bytes;
}

// With the file's checksum made to match again, a changed run has to be refused by some other
// check.
static std::string checksum_redone(std::string bytes)
{
    put_run_file_checksum((unsigned char *)bytes.data(), bytes.size());
    return bytes;
}

TEST_F(VerifyTest, ForgedRunsAreRefusedWithTheirReason)
{
    const unsigned sum01 = bytes_checksum(level01), drop_sum = bytes_checksum(drop);
    const RunHeader header01 = {1, sum01, AVERAGE, {FULL_SPEED, 0, 0}};
    std::vector<unsigned char> short_by_one = route_keys, one_removed = route_keys, longer = route_keys;
    short_by_one.pop_back();
    // Every later key now acts one step early, so the flight drifts away from the recorded one.
    one_removed.erase(one_removed.begin() + 40);   // while it lifts off
    longer.resize(longer.size() + 5, 0);
    std::vector<unsigned char> hard_lift_off = route_keys;   // the file's own checksum is made over the change
    std::fill(hard_lift_off.begin() + 20, hard_lift_off.begin() + 60, REPLAY_MAX);
    const size_t step_count_at = 11, body_at = RUN_FILE_HEADER_SIZE + 3;
    // Only the low 8 bits of the shortened count are written: for 1000 steps, 900 gives 0x84 where
    // 1000 has 0xE8. As 100 is no multiple of 256, the byte always differs from that of the real
    // count.
    const std::string shorter_claim = with_byte(route01, step_count_at, (unsigned char)(route_keys.size() - 100));
    std::string changed_cave = level01;
    // One flipped bit is enough to change the level's checksum, so the run's header no longer
    // matches and the reason is the same as for a different cave.
    changed_cave[changed_cave.size() / 2] ^= 1;

    struct Case { const char *name; std::string level, run; const char *reason; };
    // Each reason is only a part of the expected text. Where an altered flight may fail in more
    // than one way, as with a step removed, the case asks just for "the run".
    const Case cases[] = {
        {"time shortened in the header", level01, shorter_claim, "the run: it is damaged"},
        {"time shortened, checksum redone", level01, checksum_redone(shorter_claim), "the run: it is damaged"},
        {"the last step removed", level01, run_file_of(header01, short_by_one), "the run never reaches the goal"},
        {"a step removed in flight", level01, run_file_of(header01, one_removed), "the run"},
        {"steps after the goal", level01, run_file_of(header01, longer), "reaches the goal at step"},
        {"a run of another cave", drop, route01, "flown in another cave"},
        {"a changed cave", changed_cave, route01, "flown in another cave"},
        // Its tank runs dry in the hover: it falls onto the pad long before its last step.
        {"assists hidden", drop, run_file_of(RunHeader{OWN_CAVE, drop_sum, WIMP, {FULL_SPEED, 0, 0}}, hover_keys),
         "the run reaches the goal at step"},
        {"a damaged file", level01, with_byte(route01, body_at, (unsigned char)(route01[body_at] ^ 0x10)),
         "the run: it is damaged"},
        {"the checksum redone over a changed body", level01, run_file_of(header01, hard_lift_off), "the run"},
        {"no run file", level01, "VKRUN", "the run: it is no run file"},
        {"an empty run", level01, "", "the run: it is no run file"},
        {"no level file", "not a level", route01, "the cave: it is no level file"},
        {"an empty level", "", route01, "the cave is no level file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = verify_run(c.level, c.run);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
    }
}

TEST_F(VerifyTest, ASharedCaveCountsWhenItsSourceMakesItAndItsRunClearsIt)
{
    EXPECT_TRUE(verify_cave(drop, DROP_SOURCE, "", drop_run).accepted);

    std::string wider = DROP_SOURCE;
    // The new row has the same ten characters, so the cave keeps its shape and only the goal
    // grows. If the row were missing from the source, find would give npos and replace would
    // throw, failing the test.
    wider.replace(wider.find("####GG####"), 10, "###GGG####");
    const std::string par = "par 10 20 30\n";
    std::string with_par = DROP_SOURCE;
    with_par.insert(with_par.find("walking"), par);
    struct Case { const char *name; std::string source, par, run; const char *reason; };
    // Each case changes one of source, par times and run, and keeps the level file. hover_run
    // passes verify_run as an assisted run but may not clear a shared cave. An empty reason
    // matches any text, so that case checks only the refusal.
    const Case cases[] = {
        {"another source", wider, "", drop_run, "another level file"},
        {"no source", "", "", drop_run, "the level maker refuses the source"},
        {"par times of its own", DROP_SOURCE, "par 1 2 3\n", drop_run, "par times"},
        {"the source's par times left out", with_par, "", drop_run, ""},
        {"cleared with endless fuel", DROP_SOURCE, "", hover_run, "endless fuel"},
        {"a run that does not clear it", DROP_SOURCE, "", with_byte(drop_run, 20, 0), "the clearing run: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = verify_cave(drop, c.source, c.par, c.run);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
    }
}
