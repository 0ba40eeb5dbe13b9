// The ghost leaves nothing behind: every cave's route flown through the game loop alone and with a
// ghost beside it gives, step by step, the same record of the player's flight, the same music dip, the
// same random draws and key buffer, and the same sound and music calls; at the goal, the same particles
// and tiles.
#include "pilot/cave_routes.h"
#include "game/play_fixture.h"
#include "game/records.h"
#include "game/replay.h"
#include "pilot/route_pilot.h"
#include "game/ship_flight.h"

#include <cstring>
#include <vector>

#include "fx/music.h"
#include "level/level.h"

// Every sound and music call of the game, seen through link-time wrappers (cmake/tests.cmake) and then
// passed on to the library.
struct SoundCall {
    int kind;
    const void *what;
    int volume, pan, frequency, loop;
    bool operator==(const SoundCall &) const = default;
};
enum { PLAY_SAMPLE, ADJUST_SAMPLE, STOP_SAMPLE, SET_VOLUME, PLAY_MIDI, STOP_MIDI };
static std::vector<SoundCall> sound_calls;

extern "C" {
int __real_play_sample(const SAMPLE *sample, int volume, int pan, int frequency, int loop);
void __real_adjust_sample(const SAMPLE *sample, int volume, int pan, int frequency, int loop);
void __real_stop_sample(const SAMPLE *sample);
void __real_set_volume(int digi_volume, int midi_volume);
int __real_play_midi(MIDI *piece, int loop);
void __real_stop_midi();

int __wrap_play_sample(const SAMPLE *sample, int volume, int pan, int frequency, int loop)
{
    sound_calls.push_back({PLAY_SAMPLE, sample, volume, pan, frequency, loop});
    return __real_play_sample(sample, volume, pan, frequency, loop);
}
void __wrap_adjust_sample(const SAMPLE *sample, int volume, int pan, int frequency, int loop)
{
    sound_calls.push_back({ADJUST_SAMPLE, sample, volume, pan, frequency, loop});
    __real_adjust_sample(sample, volume, pan, frequency, loop);
}
void __wrap_stop_sample(const SAMPLE *sample)
{
    sound_calls.push_back({STOP_SAMPLE, sample, 0, 0, 0, 0});
    __real_stop_sample(sample);
}
void __wrap_set_volume(int digi_volume, int midi_volume)
{
    sound_calls.push_back({SET_VOLUME, nullptr, digi_volume, midi_volume, 0, 0});
    __real_set_volume(digi_volume, midi_volume);
}
int __wrap_play_midi(MIDI *piece, int loop)
{
    sound_calls.push_back({PLAY_MIDI, piece, 0, 0, 0, loop});
    return __real_play_midi(piece, loop);
}
void __wrap_stop_midi()
{
    sound_calls.push_back({STOP_MIDI, nullptr, 0, 0, 0, 0});
    __real_stop_midi();
}
}

// What one step leaves that the player could see, hear or feel.
struct StepSeen {
    ShipFlight ship;
    float music_duck;
    int random;
    int key_waiting;
    size_t sound_calls;
    int ghost_shown;
};

struct FlightSeen {
    std::vector<StepSeen> steps;
    std::vector<SoundCall> sound_calls;
    std::vector<Particle> particles;
    std::vector<BITMAP *> tiles;
};

class GhostLeavesNothingTest : public GameFolderTest {
protected:
    int sound_before = 0;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        sound_before = sound_on;
        sound_on = -1;   // every effect reaches the library's calls
    }

    void TearDown() override
    {
        sound_on = sound_before;
        ghost_ship_count = 0;
        GameFolderTest::TearDown();
    }

    // The route's keys through the game loop, one 10 ms step a frame, with a key pressed every so
    // often for the key buffer to hold.
    FlightSeen fly_through_the_loop(int level, const std::vector<unsigned char> &keys)
    {
        flown_ship = ShipFlight{};   // counters such as the touchdown sounds start from nought each time
        music_duck = 1;
        srand(level);
        sound_calls.clear();
        start_cave(level);   // the ghost's whole path is flown here
        restart_game_loop();
        FlightSeen seen;
        for (size_t s = 0; s < keys.size() && ship_state != level_complete; s++) {
            hold_keys(keys[s]);
            if (s % 150 == 0)
                simulate_keypress(KEY_SPACE << 8);
            tile_anim_due = -1;
            tick_count = tick_count + STEP_MS;
            run_logic_steps();
            seen.steps.push_back({flown_ship, music_duck, rand(), keypressed(), sound_calls.size(), ghost_ship_count});
        }
        release_all_keys();
        seen.sound_calls = sound_calls;
        seen.particles.assign(ship_particles->particles,
                              ship_particles->particles + ship_particles->columns * ship_particles->rows);
        seen.tiles.assign(tile_bitmaps, tile_bitmaps + TILE_COUNT);
        return seen;
    }
};

// The offset of the first byte where two records differ, or -1. Bytes, since the record has no padding
// (fields of four bytes, its one double on an eight-byte boundary) and floats are compared to the bit.
static int first_difference(const ShipFlight &a, const ShipFlight &b)
{
    const unsigned char *x = (const unsigned char *)&a, *y = (const unsigned char *)&b;
    for (size_t i = 0; i < sizeof a; i++)
        if (x[i] != y[i])
            return (int)i;
    return -1;
}

// The route's keys with a tap of minimum thrust every 25th step the ship rests on a pad: too weak to
// lift it, each tap sets it down on the same spot again, a landing that must stay silent. Not in the
// last step: that is the goal's, which a tap would keep from counting.
static std::vector<unsigned char> with_taps_at_rest(std::vector<unsigned char> keys, const FlightSeen &flown)
{
    for (size_t s = 1; s < flown.steps.size() && s + 1 < keys.size(); s++)
        if (flown.steps[s - 1].ship.landed && keys[s] == 0 && s % 25 == 0)
            keys[s] = HOLD_Z;
    return keys;
}

// The ghost's run: the route a moment late, a blast from the pause menu a third of the way, and a key
// every 200th step to end a wreck's wait. It lands, refuels, burns, warns, crashes and comes back.
static std::vector<unsigned char> ghost_run_for(const std::vector<unsigned char> &route)
{
    const size_t late = 37;
    std::vector<unsigned char> run(late + route.size(), 0);
    for (size_t i = 0; i < route.size(); i++)
        run[late + i] = route[i];
    run[run.size() / 3] |= REPLAY_BLOW_UP;
    for (size_t i = 199; i < run.size(); i += 200)
        run[i] |= REPLAY_RESPAWN;
    return run;
}

TEST_F(GhostLeavesNothingTest, EveryCaveFliesAndSoundsTheSameWithAGhostBeside)
{
    for (int i = 0; i < route_count; i++) {
        const CaveRoute &route = routes[i];
        SCOPED_TRACE(testing::Message() << "cave " << route.level);
        start_cave(route.level);
        const std::vector<unsigned char> keys = fly_route(route.legs).keys;

        remove_test_runs();
        const std::vector<unsigned char> tapped = with_taps_at_rest(keys, fly_through_the_loop(route.level, keys));
        // The ghost's run is the cave's best: both flights start with the record it belongs with.
        const std::vector<unsigned char> ghost = ghost_run_for(keys);
        const LevelRecord ghost_record = {(int)ghost.size() * STEP_MS, 0, level_file_checksum(route.level)};
        level_records[route.level] = ghost_record;
        remove_test_runs();
        const FlightSeen alone = fly_through_the_loop(route.level, tapped);
        ASSERT_EQ(alone.steps.back().ship.ship_state, (int)level_complete) << "the route reaches the goal";

        level_records[route.level] = ghost_record;
        remove_test_runs();
        char path[256];
        run_file_path(path, sizeof path, route.level);
        ASSERT_TRUE(write_run_file(path, RunHeader{route.level, level_file_checksum(route.level), difficulty, flight_assists},
                                   ghost.data(), (int)ghost.size()));
        const FlightSeen beside = fly_through_the_loop(route.level, tapped);

        ASSERT_EQ(beside.steps.size(), alone.steps.size());
        int shown = 0, hidden = 0;
        for (size_t s = 0; s < alone.steps.size(); s++) {
            const StepSeen &a = alone.steps[s], &b = beside.steps[s];
            EXPECT_EQ(a.ghost_shown, 0);
            (b.ghost_shown ? shown : hidden)++;
            ASSERT_EQ(first_difference(a.ship, b.ship), -1) << "the player's record at step " << s;
            ASSERT_EQ(a.music_duck, b.music_duck) << "the music's dip at step " << s;
            ASSERT_EQ(a.random, b.random) << "a draw of rand() at step " << s;
            ASSERT_EQ(a.key_waiting, b.key_waiting) << "the key buffer at step " << s;
            ASSERT_EQ(a.sound_calls, b.sound_calls) << "the count of sound calls at step " << s;
        }
        EXPECT_TRUE(beside.sound_calls == alone.sound_calls);
        EXPECT_GT(alone.sound_calls.size(), 10u) << "the player is heard";
        ASSERT_EQ(beside.particles.size(), alone.particles.size());
        EXPECT_EQ(memcmp(beside.particles.data(), alone.particles.data(), alone.particles.size() * sizeof(Particle)), 0)
            << "the particles";
        EXPECT_TRUE(beside.tiles == alone.tiles);
        EXPECT_GT(shown, 100) << "the ghost flew";
        EXPECT_GT(hidden, 0) << "and was wrecked";
    }
}
