// The game loop's frames drawn by their changed parts (the kept sky and rock put back only where the
// frame before drew, the HUD only where its values changed) and presented only within the marked blocks
// are the very frames drawn and presented whole: caves flown on their routes through the loop, with a
// landing, the ghost of a kept run, a wreck, its respawn, the goal and a run watched, at 1x to 3x.
#include "pilot/cave_routes.h"
#include "game/play_fixture.h"
#include "game/records.h"
#include "game/replay.h"
#include "pilot/route_pilot.h"
#include "game/ship_flight.h"

#include <vector>

#include "render/hud.h"
#include "render/scene_fixture.h"
#include "render/scene.h"
#include "shell/display.h"

static uint64_t picture_hash(BITMAP *bitmap)
{
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x + 8 <= bitmap->w; x += 8) {
            uint64_t word;
            memcpy(&word, bitmap->line[y] + x, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
    return hash;
}

struct FramesSeen {
    std::vector<uint64_t> pictures;   // back_buffer after each frame
    int screen_wrong = 0;             // frames whose screen did not show back_buffer
    int presented = 0, drawn_in_part = 0;
};

class ScenePresentTest : public GameFolderTest {
protected:
    BITMAP *saved_screen = nullptr, *saved_back_buffer = nullptr;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        saved_screen = screen;
        saved_back_buffer = back_buffer;
        back_buffer = create_bitmap(PICTURE_W, PICTURE_H);
    }

    void TearDown() override
    {
        destroy_bitmap(back_buffer);
        back_buffer = saved_back_buffer;
        screen = saved_screen;
        picture_scale = 1;
        forget_shown_picture();
        keep_view = true;
        ghost_ship_count = 0;
        GameFolderTest::TearDown();
    }

    // The route's keys, one 10 ms step a frame; the ship blown up at `crash_at` and a key pressed 150
    // steps later brings it back to its pad.
    // Particles: every slot walked each frame (`whole_pool`) or only up to the last live one. A screen of
    // `depth` bits is checked against the library's conversion every `check_every` frames.
    FramesSeen fly(int level, const std::vector<unsigned char> &keys, bool kept, int scale, size_t crash_at, bool watching,
                   bool whole_pool = false, int depth = 8, size_t check_every = 1)
    {
        keep_view = kept;
        watching_run = watching;
        flown_ship = ShipFlight{};
        srand(level);
        start_cave(level);
        restart_game_loop();
        screen = create_bitmap_ex(depth, PICTURE_W * scale, PICTURE_H * scale);
        BITMAP *widened = create_bitmap(screen->w, screen->h);
        picture_scale = scale;
        picture_x = picture_y = 0;
        clear_screen();
        FramesSeen seen;
        const int presented = pictures_presented, calls = present_calls;
        for (size_t s = 0; s < keys.size() && ship_state != level_complete; s++) {
            hold_keys(keys[s]);
            if (s == crash_at)
                destroy_ship(CAUSE_SELF_DESTRUCTED);
            if (s == crash_at + 150)
                simulate_keypress(KEY_SPACE << 8);
            tick_count = tick_count + STEP_MS;
            if (whole_pool)
                ship_particles->live_end = ship_particles->columns * ship_particles->rows;
            run_game_frame();
            seen.pictures.push_back(picture_hash(back_buffer));
            if (s % check_every)
                continue;
            scale_picture(back_buffer, widened, scale, 0, 0);
            BITMAP *want = depth == 8 ? widened : converted_by_library(widened, depth);
            int wrong = 0;
            for (int y = 0; y < screen->h; y++)
                wrong += memcmp(screen->line[y], want->line[y], screen->w * ((depth + 7) / 8)) != 0;
            seen.screen_wrong += wrong > 0;
            if (want != widened)
                destroy_bitmap(want);
        }
        // The goal's screen, a few frames of it.
        for (int i = 0; i < 5; i++) {
            tick_count = tick_count + STEP_MS;
            run_game_frame();
            seen.pictures.push_back(picture_hash(back_buffer));
        }
        release_all_keys();
        clear_keybuf();
        watching_run = 0;
        seen.presented = pictures_presented - presented;
        seen.drawn_in_part = present_calls - calls;
        destroy_bitmap(widened);
        destroy_bitmap(screen);
        screen = nullptr;
        return seen;
    }
};

TEST_F(ScenePresentTest, EveryFrameDrawnInPartsIsTheFrameDrawnWhole)
{
    struct Case { int level, scale; bool ghost; size_t crash_at; bool watching; };
    const Case cases[] = {
        {1, 1, false, 200, false},   // the wreck over the start pad, respawn, the flight to the goal
        {3, 2, true, 900, false},    // landing on a pad, the ghost beside the ship, a wreck in the shaft
        {1, 3, false, 100, true},    // watched as a kept run: the banner over the cave, the goal in the cave
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "cave " << c.level << " at " << c.scale << "x");
        const CaveRoute *route = nullptr;
        for (const CaveRoute &r : routes)
            if (r.level == c.level)
                route = &r;
        ASSERT_NE(route, nullptr);
        start_cave(c.level);
        const std::vector<unsigned char> keys = fly_route(route->legs).keys;
        if (c.ghost) {
            // The route itself, kept as the cave's best run: its ghost flies beside every frame.
            const LevelRecord record = {(int)keys.size() * STEP_MS, 0, level_file_checksum(c.level)};
            level_records[c.level] = record;
            char path[256];
            run_file_path(path, sizeof path, c.level);
            ASSERT_TRUE(write_run_file(path, RunHeader{c.level, level_file_checksum(c.level), difficulty, flight_assists},
                                       keys.data(), (int)keys.size()));
        }
        const FramesSeen parts = fly(c.level, keys, true, c.scale, c.crash_at, c.watching);
        const FramesSeen whole = fly(c.level, keys, false, c.scale, c.crash_at, c.watching);
        ASSERT_EQ(parts.pictures.size(), whole.pictures.size());
        ASSERT_GT(parts.pictures.size(), c.crash_at + 300) << "the flight goes on after the respawn";
        int differing = 0, first = -1;
        for (size_t f = 0; f < parts.pictures.size(); f++)
            if (parts.pictures[f] != whole.pictures[f]) {
                differing++;
                if (first < 0)
                    first = (int)f;
            }
        EXPECT_EQ(differing, 0) << "frames differ from the whole drawing, the first at frame " << first;
        EXPECT_EQ(parts.screen_wrong, 0) << "frames whose screen is not the picture";
        EXPECT_EQ(whole.screen_wrong, 0);
        // Not one update per frame: a ship at rest on its pad changes nothing some frames.
        EXPECT_LE(parts.presented, parts.drawn_in_part);
        level_records[c.level] = LevelRecord{};
    }
}

// The particle walk ends at the last slot that may be live: through the loop (exhaust, the wreck's burst
// and fire, the respawn, the flight to the goal) every frame is the one the walk over the whole pool
// draws. The screen is a desktop's 32 bits at 2x, the palette applied by the present.
TEST_F(ScenePresentTest, TheParticleWalkToTheLastLiveSlotDrawsEveryFrameOfTheWholeWalk)
{
    const CaveRoute *route = nullptr;
    for (const CaveRoute &r : routes)
        if (r.level == 1)
            route = &r;
    ASSERT_NE(route, nullptr);
    start_cave(1);
    const std::vector<unsigned char> keys = fly_route(route->legs).keys;
    set_palette((RGB *)GameData[DATA_GAME_PALETTE].dat);
    const FramesSeen walked = fly(1, keys, true, 2, 200, false, false, 32, 20);
    const FramesSeen whole = fly(1, keys, true, 2, 200, false, true, 32, 20);
    ASSERT_EQ(walked.pictures.size(), whole.pictures.size());
    ASSERT_GT(walked.pictures.size(), 500u) << "the flight goes on after the respawn";
    int differing = 0, first = -1;
    for (size_t f = 0; f < walked.pictures.size(); f++)
        if (walked.pictures[f] != whole.pictures[f]) {
            differing++;
            if (first < 0)
                first = (int)f;
        }
    EXPECT_EQ(differing, 0) << "frames differ from the whole walk's, the first at frame " << first;
    EXPECT_EQ(walked.screen_wrong, 0) << "frames whose 32-bit screen is not the picture in the palette's colours";
}
