// The game loop turns measured time into whole 10 ms steps: a recording of held keys per step, played
// through the real loop at any frame length, flies the same path as the plain step-by-step run.
#include "game/play_fixture.h"
#include "pilot/cave_routes.h"
#include "game/records.h"
#include "game/replay.h"
#include "pilot/route_pilot.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <vector>

#include "fx/stars.h"
#include "render/hud.h"
#include "render/scene.h"
#include "shell/display.h"

#include <sys/stat.h>
#include <unistd.h>

// The level-1 hop as runs of held keys: lift off, a side-thrust drift right, a glide, a side-thrust
// brake to the left, a slow sink onto the goal pad.
struct Run { unsigned char held; int steps; };
static const unsigned char HOVER_HIGH = REPLAY_MEDIUM, HOVER_LOW = REPLAY_MIN;

static std::vector<unsigned char> hop_recording()
{
    std::vector<Run> runs = {{0, 1}, {REPLAY_MAX, 120}, {REPLAY_RIGHT, 120}, {0, 180}};
    for (int i = 0; i < 134; i++)
        runs.insert(runs.end(), {{HOVER_HIGH, 2}, {HOVER_LOW, 3}});
    runs.insert(runs.end(), {{REPLAY_LEFT, 120}, {0, 45}});
    for (int i = 0; i < 176; i++)
        runs.insert(runs.end(), {{HOVER_HIGH, 2}, {HOVER_LOW, 3}});
    runs.push_back({0, 200});

    std::vector<unsigned char> steps;
    for (const Run &run : runs)
        steps.insert(steps.end(), run.steps, run.held);
    return steps;
}

struct ShipPoint {
    float x, y, vx, vy, accel_x, accel_y, fuel, heat;
    int state;
    bool operator==(const ShipPoint &) const = default;   // floats compared bit for bit in effect
};

static ShipPoint ship_point()
{
    return {ship_x, ship_y, ship_vx, ship_vy, accel_x, accel_y, fuel, heat, ship_state};
}

class ReplayTest : public GameFolderTest {
protected:
    BITMAP *saved_back_buffer = nullptr, *saved_screen = nullptr;
    TransitionStar *saved_stars = nullptr;
    std::vector<TransitionStar> stars = std::vector<TransitionStar>(TRANSITION_STAR_COUNT);
    std::vector<unsigned char> recording = hop_recording();
    Replay playback = {};

    void SetUp() override
    {
        GameFolderTest::SetUp();
        saved_back_buffer = back_buffer;
        saved_screen = screen;
        back_buffer = create_bitmap(640, 480);
        screen = create_bitmap(640, 480);
        forget_shown_picture();   // a fresh screen at an old one's address shows nothing yet
        saved_stars = transition_stars;
        transition_stars = stars.data();   // the level-complete screen's backdrop
        difficulty = WIMP;
    }

    void TearDown() override
    {
        replay = nullptr;
        ghost_ship_count = 0;
        transition_stars = saved_stars;
        destroy_bitmap(back_buffer);
        destroy_bitmap(screen);
        back_buffer = saved_back_buffer;
        screen = saved_screen;
        GameFolderTest::TearDown();
    }

    void start_hop()
    {
        current_level = 1;
        crash_count = 0;
        start_level();
        reset_particles();
        release_all_keys();
        restart_game_loop();
        playback = {recording.data(), (int)recording.size(), 0};
    }

    // The sequence a route proof uses: the step's keys, then one step of each rule.
    std::vector<ShipPoint> plain_steps()
    {
        start_hop();
        replay = nullptr;
        std::vector<ShipPoint> path = {ship_point()};
        // Past its end a recording holds nothing; a last long frame may run a few such steps.
        std::vector<unsigned char> steps = recording;
        steps.insert(steps.end(), 10, 0);
        for (unsigned char held : steps) {
            key[key_bindings->max_accel] = held & REPLAY_MAX ? 1 : 0;
            key[key_bindings->med_accel] = held & REPLAY_MEDIUM ? 1 : 0;
            key[key_bindings->min_accel] = held & REPLAY_MIN ? 1 : 0;
            key[key_bindings->left_accel] = held & REPLAY_LEFT ? 1 : 0;
            key[key_bindings->right_accel] = held & REPLAY_RIGHT ? 1 : 0;
            key[key_bindings->max_lr_accel] = held & REPLAY_ALL ? 1 : 0;
            frame_delta = 1.0f;
            update_flight();
            update_ship();
            path.push_back(ship_point());
        }
        return path;
    }
};

// One frame of the loop after `frame_ms`: drawn and presented, or its steps alone.
static void run_frame(int frame_ms, bool drawn)
{
    tick_count = tick_count + frame_ms;
    if (drawn)
        run_game_frame();
    else
        run_logic_steps();
}

TEST_F(ReplayTest, TheRecordedHopFliesTheSamePathAtEveryFrameLength)
{
    const std::vector<ShipPoint> path = plain_steps();
    ASSERT_EQ(path.back().state, (int)level_complete) << "the recording lands on the goal pad";
    ASSERT_EQ(crash_count, 0);

    // Long frames also go through the drawing, whose wreck, particles and stars use the measured time.
    struct Case { int frame_ms; bool drawn; };
    const Case cases[] = {{1, false}, {3, false}, {7, false}, {10, true}, {16, true},
                          {33, true}, {50, true}, {100, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame_ms << " ms frames");
        start_hop();
        replay = &playback;
        int checked = 0;
        while (playback.next_step < playback.step_count) {
            run_frame(c.frame_ms, c.drawn);
            // Every whole 10 ms has run as a step; the rest waits in the next frame.
            ASSERT_EQ(playback.next_step, tick_count / STEP_MS);
            ASSERT_TRUE(ship_point() == path[playback.next_step])
                << "step " << playback.next_step << ": (" << ship_x << ", " << ship_y << ") against ("
                << path[playback.next_step].x << ", " << path[playback.next_step].y << ")";
            checked++;
        }
        EXPECT_EQ(crash_count, 0);
        EXPECT_GT(checked, (int)recording.size() * 10 / c.frame_ms - 2);
        EXPECT_FLOAT_EQ(frame_delta, c.frame_ms * 0.1f) << "the picture moves by the measured time";
    }
}

// The speed assist: at 50 % the loop runs a step every 20 ms of real time, at 70 % seven every 100 ms, and
// each is the very step the game runs at full speed (the test above: the same path at every frame length).
// The picture's clock slows with it.
TEST_F(ReplayTest, ASlowerGameFliesTheSameStepsFurtherApart)
{
    const std::vector<ShipPoint> path = plain_steps();
    const Assists chosen_before = chosen_assists;
    struct Case { int speed, frame_ms; bool drawn; };
    const Case cases[] = {{50, 16, true}, {70, 7, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " % at " << c.frame_ms << " ms frames");
        chosen_assists = {c.speed, 0, 0};
        start_hop();   // the cave's start takes the chosen speed
        ASSERT_EQ(flight_assists.speed, c.speed);
        replay = &playback;
        while (playback.next_step < playback.step_count) {
            run_frame(c.frame_ms, c.drawn);
            ASSERT_EQ(playback.next_step, tick_count * c.speed / (STEP_MS * 100)) << "at " << tick_count << " ms";
            ASSERT_TRUE(ship_point() == path[playback.next_step]) << "step " << playback.next_step;
        }
        EXPECT_EQ(ship_state, (int)level_complete);
        EXPECT_FLOAT_EQ(frame_delta, c.frame_ms * 0.1f * c.speed / 100) << "the picture moves at the game's speed";
    }
    chosen_assists = chosen_before;
}

// The volume keys and Alt+Enter answer the player's hand, not the game's clock: at 50 % a second of
// 10 ms frames (half of them run no step) moves each volume by 50, as at full speed, while the replay
// flies its steps; Alt+Enter acts in a frame that runs no step.
TEST_F(ReplayTest, VolumeKeysAndTheDisplaySwitchGoByRealTimeAtAnySpeed)
{
    const Assists chosen_before = chosen_assists;
    chosen_assists = {50, 0, 0};
    start_hop();
    replay = &playback;
    sound_vol = music_vol = 100;
    key[KEY_F3] = key[KEY_F8] = 1;
    for (int frame = 0; frame < 100; frame++)
        run_frame(10, false);
    EXPECT_EQ(playback.next_step, 50) << "the game ran at half speed meanwhile";
    EXPECT_FLOAT_EQ(sound_vol, 50.0f);
    EXPECT_FLOAT_EQ(music_vol, 150.0f);
    release_all_keys();
    sound_vol = music_vol = 100;
    key[KEY_ALT] = key[KEY_ENTER] = 1;
    fullscreen = -1;
    // No display here: the switch finds no mode and says so, which shows that it ran (the stand-in
    // screen is the fixture's bitmap, not the library's to free).
    EXPECT_EXIT({ fflush(stdout); dup2(2, 1); screen = saved_screen; run_frame(5, false); }, testing::ExitedWithCode(1),
                "funky bug setting a windowed mode");
    release_all_keys();
    chosen_assists = chosen_before;
}

// A frame of 200 ms or more is a stall: it runs no step and keeps the carried remainder. 199 ms is no
// stall: with 5 ms carried it runs 20 steps and carries 4.
TEST_F(ReplayTest, AStallRunsNoStepAndTheRemainderCarries)
{
    start_hop();
    replay = &playback;
    struct Frame { int ms, steps; };
    const Frame frames[] = {{5, 0}, {199, 20}, {4, 0}, {250, 0}, {2, 1}, {0, 0}, {9, 0}, {1, 1}};
    for (const Frame &f : frames) {
        const int before = playback.next_step;
        tick_count = tick_count + f.ms;
        EXPECT_EQ(run_logic_steps(), f.steps) << f.ms << " ms";
        EXPECT_EQ(playback.next_step - before, f.steps) << f.ms << " ms";
    }
    EXPECT_EQ(playback.next_step, 22);
}

// In live play the keys of a frame hold for all of its steps.
TEST_F(ReplayTest, WithoutARecordingEveryStepOfAFrameUsesTheHeldKeys)
{
    start_hop();
    tick_count = tick_count + 30;
    run_logic_steps();   // three steps at rest on the start pad
    const float rested_fuel = fuel;
    key[key_bindings->max_accel] = 1;
    tick_count = tick_count + 40;
    EXPECT_EQ(run_logic_steps(), 4);
    EXPECT_FLOAT_EQ(fuel, rested_fuel - 4 * 0.05f) << "four steps of full thrust";
}

// ---- kept runs: the file, the round trip through the game loop, the ghost ----

static std::vector<unsigned char> file_bytes(const char *path)
{
    std::vector<unsigned char> bytes;
    if (FILE *file = fopen(path, "rb")) {
        int c;
        while ((c = fgetc(file)) != EOF)
            bytes.push_back((unsigned char)c);
        fclose(file);
    }
    return bytes;
}

class RunTest : public ReplayTest {
protected:
    void start_cave(int level)
    {
        current_level = level;
        crash_count = 0;
        start_level();
        reset_particles();
        release_all_keys();
        restart_game_loop();
    }

    char path[256] = "";
    std::vector<unsigned char> read_back = std::vector<unsigned char>(RUN_MAX_STEPS);

    // The steps written through the game's writer as cave `level`'s best run, and read back.
    std::vector<unsigned char> keep_and_read(int level, const std::vector<unsigned char> &steps)
    {
        run_file_path(path, sizeof path, level);
        EXPECT_TRUE(write_run_file(path, RunHeader{level, level_file_checksum(level), AVERAGE, {FULL_SPEED, 0, 0}},
                                   steps.data(), (int)steps.size()));
        int count = 0;
        const char *refusal = read_run_file(path, level, level_file_checksum(level), read_back.data(),
                                            (int)read_back.size(), &count);
        EXPECT_EQ(refusal, nullptr) << refusal;
        return std::vector<unsigned char>(read_back.begin(), read_back.begin() + count);
    }

    // Frames of 1 to 100 ms through the game loop until the goal, or well past the run's end; one in
    // four drawn as well (the picture moves by the measured time). Every frame's end is checked against
    // `path`, the run flown step by step.
    void play_at_random_frames(Replay &run, const std::vector<ShipPoint> &path, unsigned seed)
    {
        srand(seed);
        replay = &run;
        while (ship_state != level_complete && run.next_step < run.step_count + 50) {
            tick_count = tick_count + 1 + rand() % 100;
            if (rand() % 4 == 0)
                run_game_frame();
            else
                run_logic_steps();
            if (ship_state == flying && run.next_step < (int)path.size()) {
                ASSERT_TRUE(ship_point() == path[run.next_step])
                    << "step " << run.next_step << ": (" << ship_x << ", " << ship_y << ") against ("
                    << path[run.next_step].x << ", " << path[run.next_step].y << ")";
            }
        }
        replay = nullptr;
    }
};

// Each cave's proven route, kept through the real writer and read back, flies through the real loop
// at random frame lengths to the goal at the step it was recorded to reach it, bit for bit. The file
// stays within 2 KB a minute.
TEST_F(RunTest, EveryCaveRouteKeptAndReadBackFliesToTheGoalAtItsStep)
{
    for (int i = 0; i < route_count; i++) {
        const CaveRoute &route = routes[i];
        SCOPED_TRACE(testing::Message() << "cave " << route.level);
        start_cave(route.level);
        const RouteResult flown = fly_route(route.legs);
        ASSERT_TRUE(flown.complete);
        const std::vector<unsigned char> kept = keep_and_read(route.level, flown.keys);
        ASSERT_EQ(kept, flown.keys);
        const double minutes = kept.size() / 6000.0;
        const size_t bytes = file_bytes(path).size();
        std::printf("cave %2d  %6.2f min  %6zu bytes  %5.0f bytes a minute\n", route.level, minutes, bytes,
                    bytes / minutes);
        EXPECT_LE(bytes, 2048 * std::max(minutes, 1.0));

        start_cave(route.level);
        std::vector<ShipPoint> path_by_step = {ship_point()};
        RouteResult replayed;
        for (unsigned char held : kept) {
            game_step(held, replayed);
            path_by_step.push_back(ship_point());
        }
        start_cave(route.level);
        Replay run = {kept.data(), (int)kept.size(), 0};
        play_at_random_frames(run, path_by_step, 1000 + route.level);
        EXPECT_EQ(ship_state, (int)level_complete);
        EXPECT_EQ(level_time, (double)kept.size()) << "the cave's clock stops at the goal";
        EXPECT_EQ(crash_count, 0);
        EXPECT_TRUE(ship_point() == path_by_step.back());
    }
}

// Live play of cave 1 through the game loop, the way the game runs it: frames of 16 ms, a blast from
// the pause menu after `blast_after` steps at rest (none when 0), full thrust into a crash, each wreck
// left with a key pressed at once (taken when its wait ends), then the cave's route, one step a frame.
// Returns the ship at every frame's end and where the ghost stood then.
struct LiveFrame { ShipPoint ship; int steps; int ghosts; ShipPosition ghost; };

static std::vector<LiveFrame> live_frames;

static void live_frame(int ms)
{
    tick_count = tick_count + ms;
    run_game_frame();
    live_frames.push_back({ship_point(), tick_count / STEP_MS, ghost_ship_count, ghost_ships[0]});
}

static void wait_for_respawn()
{
    simulate_keypress(KEY_SPACE << 8);
    for (int f = 0; f < 500 && ship_state == destroyed; f++)
        live_frame(16);
}

class LiveRunTest : public RunTest {
protected:
    std::vector<unsigned char> route;

    void SetUp() override
    {
        RunTest::SetUp();
        start_cave(1);
        route = fly_route(routes[0].legs).keys;
        use_settings_text("", 0);
        read_records();   // no best time from the route or an earlier test
    }

    void fly_live(int blast_after)
    {
        live_frames.clear();
        start_cave(1);
        if (blast_after) {
            while (tick_count / STEP_MS < blast_after)
                live_frame(16);
            frame_delta = 0;   // as the pause menu's "Get Blowed Up"
            destroy_ship(CAUSE_SELF_DESTRUCTED);
            note_blow_up();
            wait_for_respawn();
        }
        key[key_bindings->max_accel] = 1;
        for (int f = 0; f < 2000 && ship_state == flying; f++)
            live_frame(16);
        key[key_bindings->max_accel] = 0;
        wait_for_respawn();
        for (size_t s = 0; s < route.size() + 10 && ship_state == flying; s++) {
            hold_keys(s < route.size() ? route[s] : 0);
            live_frame(10);
        }
        release_all_keys();
        live_frame(10);   // the level-complete screen's first frame keeps the run
    }
};

// A flight with a blast from the pause menu, a crash, and a key pressed in each wait: recorded as it
// is flown, kept at the goal as the cave's best run, it flies the same at random frame lengths.
TEST_F(LiveRunTest, ARunWithCrashesAndRespawnsIsKeptAndFliesTheSame)
{
    fly_live(300);
    ASSERT_EQ(ship_state, (int)level_complete);
    ASSERT_EQ(crash_count, 2);
    ASSERT_TRUE(last_result.new_time);
    const ShipPoint goal = ship_point();
    const double flown_time = level_time;

    run_file_path(path, sizeof path, 1);
    EXPECT_TRUE(has_best_run(1));   // (here the settings are not written, so the run waits till it is asked for)
    int count = 0;
    ASSERT_EQ(read_run_file(path, 1, level_file_checksum(1), read_back.data(), (int)read_back.size(), &count),
              nullptr);
    EXPECT_EQ(count, (int)flown_time);

    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        start_cave(1);
        Replay run = {read_back.data(), count, 0};
        play_at_random_frames(run, {}, seed);
        EXPECT_EQ(ship_state, (int)level_complete);
        EXPECT_EQ(crash_count, 2);
        EXPECT_EQ(level_time, flown_time);
        EXPECT_TRUE(ship_point() == goal) << "(" << ship_x << ", " << ship_y << ") against (" << goal.x << ", " << goal.y << ")";
    }

    // A slower flight of the same cave is no best run: the kept one stays.
    const std::vector<unsigned char> before = file_bytes(path);
    fly_live(600);
    ASSERT_EQ(ship_state, (int)level_complete);
    EXPECT_FALSE(last_result.new_time);
    EXPECT_EQ(file_bytes(path), before);
}

// The ghost flies the kept run (here one with a blast and a crash) step by step from the level start,
// drawn only while it flies, and the player's flight beside it is the same to the bit as without it,
// even with the ghost's wreck going off while a key waits for the player's own.
TEST_F(LiveRunTest, TheGhostFliesItsRunAndLeavesThePlayersFlightAsItWas)
{
    fly_live(300);
    ASSERT_TRUE(has_best_run(1));
    const std::vector<LiveFrame> ghost_run = live_frames;
    run_file_path(path, sizeof path, 1);
    const std::vector<unsigned char> kept = file_bytes(path);

    // The player's blast comes 30 steps before the ghost's, so the ghost's goes off in the player's wait.
    remove_test_runs();
    fly_live(270);
    const std::vector<LiveFrame> alone = live_frames;
    FILE *file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(kept.data(), 1, kept.size(), file);
    fclose(file);
    use_settings_text("", 0);
    read_records();   // no record the put-back run is not the run of
    fly_live(270);
    const std::vector<LiveFrame> beside = live_frames;

    ASSERT_EQ(beside.size(), alone.size());
    int ghost_frames = 0;
    for (size_t f = 0; f < alone.size(); f++) {
        ASSERT_TRUE(beside[f].ship == alone[f].ship) << "frame " << f;
        EXPECT_EQ(alone[f].ghosts, 0);
        // Where the ghost stood at a frame's end is where the run's ship stood after as many steps.
        for (const LiveFrame &g : ghost_run)
            if (g.steps == beside[f].steps && beside[f].ghosts) {
                EXPECT_EQ(g.ship.state, (int)flying);
                EXPECT_EQ(beside[f].ghost.x, g.ship.x) << "frame " << f;
                EXPECT_EQ(beside[f].ghost.y, g.ship.y) << "frame " << f;
                ghost_frames++;
            }
    }
    EXPECT_GT(ghost_frames, 100);
    EXPECT_EQ(crash_count, 2);
}

// The reader over one good file and its changes: a run is read only when its checksum holds, it is of the
// format that carries one, and it is for this cave's level file as it is now (never for a missing one).
// Every cut and every flipped bit is refused. In the game a refused file costs nothing but the ghost.
TEST_F(RunTest, TheRunReaderRefusesEveryChangeAndReadsOnlyAGoodFile)
{
    std::vector<unsigned char> steps(3000, REPLAY_MEDIUM);
    std::fill(steps.begin() + 1000, steps.begin() + 1003, REPLAY_RESPAWN);
    run_file_path(path, sizeof path, 1);
    const RunHeader written = {1, level_file_checksum(1), MASOCHIST, {70, 1, 0}};
    ASSERT_TRUE(write_run_file(path, written, steps.data(), (int)steps.size()));
    const std::vector<unsigned char> good = file_bytes(path);
    const unsigned sum = level_file_checksum(1);
    std::vector<unsigned char> out(RUN_MAX_STEPS);
    int count = -1;

    RunHeader read = {};
    ASSERT_EQ(parse_run(good.data(), good.size(), 1, sum, out.data(), RUN_MAX_STEPS, &count, &read), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + count), steps);
    EXPECT_EQ(read.difficulty, MASOCHIST);
    EXPECT_EQ(read.assists.speed, 70);
    EXPECT_EQ(read.assists.endless_fuel, 1);
    EXPECT_EQ(read.assists.cool_engine, 0);

    // Each case changes the good file (a byte to a value, with the checksum made right again or not) or
    // asks for another cave or level file.
    struct Case {
        const char *name;
        int at, value;          // at < 0: the file as written
        bool checksum_made_right;
        int level;
        unsigned checksum;
        const char *reason;
    };
    const Case cases[] = {
        {"the good file", -1, 0, false, 1, sum, nullptr},
        {"the first format, without a check", 5, 1, false, 1, sum,
         "it was written by an earlier version of the game, whose runs carry no check"},
        {"the first format with a right check", 5, 1, true, 1, sum,
         "it was written by an earlier version of the game, whose runs carry no check"},
        {"a later format", 5, 3, true, 1, sum, "it was written by another version of the game"},
        {"no run file", 0, 'X', true, 1, sum, "it is no run file"},
        {"a flipped step count", 11, 0xb9, false, 1, sum, "it is damaged"},
        {"a flipped checksum", 22, good[22] ^ 0x10, false, 1, sum, "it is damaged"},
        {"a flipped body bit", 30, good[30] ^ 0x04, false, 1, sum, "it is damaged"},
        {"a difficulty out of range", 19, 3, true, 1, sum, "it is damaged"},
        {"a speed off the steps of ten", 20, 75, true, 1, sum, "it is damaged"},
        {"an unknown assist bit", 21, 4, true, 1, sum, "it is damaged"},
        {"another cave's run", -1, 0, false, 2, level_file_checksum(2), "it belongs to another cave"},
        {"the cave's level file changed", -1, 0, false, 1, sum ^ 1, "it was flown in another version of this cave"},
        {"the cave's level file missing", -1, 0, false, 1, 0, "its cave's level file cannot be read"},
        {"a run of a missing level file, which is missing", 7, 0, true, 1, 0, "its cave's level file cannot be read"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> file = good;
        if (c.at == 7)
            std::fill(file.begin() + 7, file.begin() + 11, 0);   // the level checksum field 0
        else if (c.at >= 0)
            file[c.at] = (unsigned char)c.value;
        if (c.checksum_made_right)
            put_run_file_checksum(file.data(), file.size());
        count = -1;
        const char *refusal = parse_run(file.data(), file.size(), c.level, c.checksum, out.data(), RUN_MAX_STEPS, &count);
        if (c.reason) {
            EXPECT_STREQ(refusal, c.reason) << c.name;
            EXPECT_EQ(count, 0) << c.name;
        } else {
            EXPECT_EQ(refusal, nullptr) << c.name;
        }
    }
    EXPECT_STREQ(parse_run(good.data(), good.size(), 1, sum, out.data(), 2999, &count), "it is damaged")
        << "more steps than the room for them";

    for (size_t cut = 0; cut < good.size(); cut++)
        EXPECT_NE(parse_run(good.data(), cut, 1, sum, out.data(), RUN_MAX_STEPS, &count), nullptr) << "cut to " << cut;
    int flips = 0;
    for (size_t at = 0; at < good.size(); at++)
        for (int bit = 0; bit < 8; bit++) {
            std::vector<unsigned char> bad = good;
            bad[at] ^= (unsigned char)(1 << bit);
            EXPECT_NE(parse_run(bad.data(), bad.size(), 1, sum, out.data(), RUN_MAX_STEPS, &count), nullptr)
                << "bit " << bit << " of byte " << at;
            flips++;
        }
    EXPECT_EQ(flips, (int)good.size() * 8);

    // In the game: a damaged file beside good records and settings.
    store_setting("etc", "l", 5);
    store_setting("records", "time_01", 12345);
    read_records();
    const std::string settings_before = settings_text();
    std::vector<unsigned char> flipped = good;
    flipped[good.size() - 2] ^= 0x08;
    FILE *file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(flipped.data(), 1, flipped.size(), file);
    fclose(file);
    start_cave(1);
    EXPECT_STREQ(run_refusal, "it is damaged");
    EXPECT_FALSE(has_best_run(1));
    tick_count = tick_count + 500;
    run_game_frame();
    EXPECT_EQ(ghost_ship_count, 0);
    EXPECT_EQ(settings_text(), settings_before);
    EXPECT_EQ(level_records[1].best_ms, 12345);
    EXPECT_EQ(file_bytes(path), flipped) << "a refused file is left for the player to look at";
}

// G shows or hides the ghost, once a press, and the choice is kept in the settings for the next cave.
TEST_F(RunTest, GShowsOrHidesTheGhostAndTheSettingsKeepIt)
{
    keep_and_read(1, std::vector<unsigned char>(400, REPLAY_MEDIUM));
    start_cave(1);
    EXPECT_TRUE(ghost_shown);
    tick_count = tick_count + 50;
    run_game_frame();
    EXPECT_EQ(ghost_ship_count, 1);
    key[KEY_G] = 1;
    for (int f = 0; f < 3; f++) {   // held over three frames: one press
        tick_count = tick_count + 10;
        run_game_frame();
    }
    key[KEY_G] = 0;
    EXPECT_FALSE(ghost_shown);
    EXPECT_EQ(ghost_ship_count, 0);
    EXPECT_EQ(read_setting_int("etc", "ghost", -1), 0);

    start_cave(1);
    EXPECT_FALSE(ghost_shown) << "read back at the next level start";
    tick_count = tick_count + 50;
    run_game_frame();
    EXPECT_EQ(ghost_ship_count, 0);
    key[KEY_G] = 1;
    tick_count = tick_count + 10;
    run_game_frame();
    EXPECT_TRUE(ghost_shown);
    EXPECT_EQ(ghost_ship_count, 1);
    EXPECT_EQ(read_setting_int("etc", "ghost", -1), 1);
}

// A level start clears every value the motion reads: after a crash with Right held, "End Game" and
// "New Game", the cave's first steps are those of a fresh program.
TEST_F(RunTest, ALevelStartFliesAsTheFirstOneAfterAnyEarlierFlight)
{
    auto first_steps = [&] {
        start_cave(1);
        std::vector<ShipPoint> steps;
        RouteResult result;
        for (int s = 0; s < 300; s++) {
            game_step(s < 100 ? HOLD_A : HOLD_A | HOLD_LEFT, result);
            steps.push_back(ship_point());
        }
        return steps;
    };
    // As a program that flew nothing: every flight value as it was loaded.
    ship_vx = ship_vy = accel_x = accel_y = heat = fuel = 0;
    heat_warning_for = fuel_warning_for = refuelling_for = WARNING_OFF;
    const std::vector<ShipPoint> fresh = first_steps();

    RouteResult result;
    for (int s = 0; s < 3000 && ship_state == flying; s++)
        game_step(HOLD_RIGHT | HOLD_Q, result);
    ASSERT_EQ(ship_state, (int)destroyed);
    ASSERT_NE(accel_x, 0.0f);
    EXPECT_TRUE(first_steps() == fresh);
}

// Watching a kept run to its end leaves the game as it was: the cave in flight, the ship, the records,
// the saved game and the settings. Without a kept run it returns at once. A thread stands in for the
// game's 1 ms timer, ten times as fast, so the loop's frames find their steps.
TEST_F(RunTest, WatchingARunLeavesTheGameAsItWas)
{
    keep_and_read(2, std::vector<unsigned char>(30, REPLAY_MEDIUM));
    store_setting("records", "time_02", 4321);
    read_records();
    start_cave(1);
    tick_count = tick_count + 300;
    key[key_bindings->med_accel] = 1;
    run_game_frame();
    key[key_bindings->med_accel] = 0;
    crash_count = 4;
    saved_crash_count = 4;
    const ShipPoint before = ship_point();
    const int start_before = level_start_x;
    const std::string settings_before = settings_text();
    const double time_before = level_time;

    for (int level : {2, 5}) {   // cave 5 has no kept run
        SCOPED_TRACE(testing::Message() << "cave " << level);
        EXPECT_EQ(has_best_run(level), level == 2);
        std::atomic<bool> watched{false};
        std::thread clock([&] {
            while (!watched) {
                tick_count = tick_count + 10;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        watch_best_run(level);
        watched = true;
        clock.join();
        EXPECT_EQ(current_level, 1);
        EXPECT_EQ(level_start_x, start_before) << "cave 1 is loaded again";
        EXPECT_TRUE(ship_point() == before);
        EXPECT_EQ(level_time, time_before);
        EXPECT_EQ(crash_count, 4);
        EXPECT_EQ(saved_crash_count, 4);
        EXPECT_EQ(level_records[2].best_ms, 4321);
        EXPECT_EQ(settings_text(), settings_before);
        EXPECT_EQ(replay, nullptr);
        EXPECT_EQ(flight_is_replayed, 0);
    }
}

// A new best time and its run are kept together. The run is written first beside the kept one, then the
// records, then the run takes the kept one's place. Whichever write fails, the next start finds the record
// with its own run: both old, or both new; a new record whose run could not be written has no run at all
// (never an older one), and the level-complete screen says why.
class KeptTogetherTest : public LiveRunTest {
protected:
    std::string folder, settings_path, run_path, waiting_path;

    void SetUp() override
    {
        LiveRunTest::SetUp();
        char name[] = "/tmp/vorlake-kept-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        ASSERT_EQ(mkdir((folder + "/settings").c_str(), 0755), 0);
        settings_path = folder + "/settings/vorlake.ini";
        open_settings(settings_path.c_str());
        read_records();
        run_file_path(path, sizeof path, 1);
        run_path = path;
        waiting_path = run_path + ".next";
    }
    void TearDown() override
    {
        use_settings_text("", 0);
        read_records();
        std::system(("rm -rf " + folder + " " + waiting_path).c_str());
        LiveRunTest::TearDown();
    }

    void step()
    {
        tick_count = tick_count + STEP_MS;
        run_logic_steps();
    }
    // Cave 1's route after `rest` steps on the start pad, one step a frame; returns the steps flown.
    int fly(int rest)
    {
        start_cave(1);
        for (int s = 0; s < rest; s++)
            step();
        for (size_t s = 0; s < route.size() + 10 && ship_state == flying; s++) {
            hold_keys(s < route.size() ? route[s] : 0);
            step();
        }
        release_all_keys();
        EXPECT_EQ(ship_state, (int)level_complete);
        return (int)level_time;
    }
    // What the next start finds: the cave's best time, and the step count of the run it offers (0: none).
    std::pair<int, int> found()
    {
        use_settings_text("", 0);
        open_settings(settings_path.c_str());
        read_records();
        int count = 0;
        if (has_best_run(1))
            read_run_file(path, 1, level_file_checksum(1), read_back.data(), (int)read_back.size(), &count);
        return {level_records[1].best_ms, count};
    }
};

TEST_F(KeptTogetherTest, ABestTimeAndItsRunAreKeptTogetherWhereverTheWritesFail)
{
    const int slow = fly(150);
    ASSERT_TRUE(last_result.new_time);
    EXPECT_EQ(last_result.run_problem, nullptr);
    EXPECT_EQ(found(), std::make_pair(slow * STEP_MS, slow));
    const std::vector<unsigned char> old_settings = file_bytes(settings_path.c_str()), old_run = file_bytes(path);

    enum Failure { NONE, RUN_WRITE, RECORD_WRITE, RUN_RENAME };
    struct Case { const char *name; Failure failure; bool new_record, new_run; const char *line; };
    const Case cases[] = {
        {"every write works", NONE, true, true, nullptr},
        {"the run cannot be written", RUN_WRITE, true, false, "This flight's run could not be saved."},
        {"the records cannot be written", RECORD_WRITE, false, false, nullptr},
        {"the run cannot take the kept one's place", RUN_RENAME, true, true, nullptr},
    };
    const std::string blocker_file = "/x", away = folder + "/away";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old record and its run, as the slow flight left them.
        for (auto [name, bytes] : {std::make_pair(settings_path, old_settings), std::make_pair(run_path, old_run)}) {
            FILE *file = fopen(name.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        ASSERT_EQ(found(), std::make_pair(slow * STEP_MS, slow));

        // A folder in a file's place cannot be written or renamed over.
        switch (c.failure) {
        case NONE: break;
        case RUN_WRITE: mkdir(waiting_path.c_str(), 0755); fclose(fopen((waiting_path + blocker_file).c_str(), "w")); break;
        case RECORD_WRITE: ASSERT_EQ(rename((folder + "/settings").c_str(), away.c_str()), 0); break;
        case RUN_RENAME:
            remove(path);
            mkdir(path, 0755);
            fclose(fopen((run_path + blocker_file).c_str(), "w"));
            break;
        }
        const int fast = fly(0);
        ASSERT_TRUE(last_result.new_time);
        if (c.line) {
            EXPECT_STREQ(last_result.run_problem, c.line);
        } else {
            EXPECT_EQ(last_result.run_problem, nullptr);
        }
        switch (c.failure) {
        case NONE: break;
        case RUN_WRITE: std::system(("rm -rf " + waiting_path).c_str()); break;
        case RECORD_WRITE: ASSERT_EQ(rename(away.c_str(), (folder + "/settings").c_str()), 0); break;
        case RUN_RENAME: std::system(("rm -rf " + run_path).c_str()); break;
        }

        const std::pair<int, int> now = found();
        EXPECT_EQ(now.first, (c.new_record ? fast : slow) * STEP_MS);
        EXPECT_EQ(now.second, c.new_run ? fast : c.new_record ? 0 : slow);
        EXPECT_NE(access(waiting_path.c_str(), F_OK), 0) << "nothing is left waiting";
    }
}

// Watching a kept run: the difficulty layers and the assists it was flown with (its speed too), the
// banner in the corner, and at the goal the cave itself held a moment, not the level-complete screen;
// afterwards the game's own difficulty and assists again.
TEST_F(LiveRunTest, AWatchedRunShowsItsOwnLayersAndSpeedSaysSoAndHoldsItsGoal)
{
    run_file_path(path, sizeof path, 1, true);
    ASSERT_TRUE(write_run_file(path, RunHeader{1, level_file_checksum(1), MASOCHIST, {50, 0, 1}}, route.data(),
                               (int)route.size()));
    difficulty = WIMP;
    flight_assists = chosen_assists = {FULL_SPEED, 0, 0};
    ASSERT_FALSE(has_best_run(1)) << "a run with assists is not among the others";
    ASSERT_TRUE(has_best_run(1, true));

    std::atomic<bool> watched{false};
    std::atomic<int> seen_difficulty{-1}, seen_speed{-1}, goal_at{-1}, ended_at{-1};
    std::thread clock([&] {
        while (!watched) {
            tick_count = tick_count + 100;
            if (watching_run) {
                seen_difficulty = difficulty;
                seen_speed = flight_assists.speed;
                if (ship_state == level_complete && goal_at < 0)
                    goal_at = tick_count;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    tick_count = 0;
    watch_best_run(1, true);
    ended_at = tick_count;
    watched = true;
    clock.join();

    EXPECT_EQ(seen_difficulty, (int)MASOCHIST);
    EXPECT_EQ(seen_speed, 50);
    ASSERT_GE(goal_at, 0) << "the run reached its goal";
    EXPECT_GE(goal_at, (int)route.size() * STEP_MS * 2) << "at half speed";
    EXPECT_GE(ended_at - goal_at, 1400) << "the goal's picture held";
    // The last picture: the cave with the banner on its dark strip, the HUD's bars at the foot.
    int banner = 0;
    for (int y = 3; y < 11; y++)
        for (int x = 4; x < 4 + 8 * 23; x++)
            banner += getpixel(screen, x, y) == 15;
    EXPECT_GT(banner, 100) << "\"Replay -- any key stops\" in the top-left corner";
    EXPECT_EQ(getpixel(screen, 2, 1), 0);
    EXPECT_EQ(getpixel(screen, 320, 479 - 2), FUEL_FILLED) << "the cave and its HUD, not the level-complete screen";
    EXPECT_EQ(difficulty, (int)WIMP);
    EXPECT_EQ(flight_assists.speed, FULL_SPEED);
    EXPECT_EQ(watching_run, 0);
}
