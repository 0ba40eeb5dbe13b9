// play_fixture.h -- a small level in memory, home-made tiles and ship, and a reset flying ship for the
// flight and motion tests. The real tile bitmaps and level (if a test loaded them) are put back after.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "fx/particles.h"
#include "game/assists.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/masks.h"
#include "game/motion.h"
#include "game/replay.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/settings.h"

enum { TEST_ROCK = 1, FLOOR_ROW = 10, FLOOR_Y = FLOOR_ROW * 32 };
// Resting on the floor: the ship's bottom row overlaps the floor's top row.
const float REST_Y = FLOOR_Y - 26;

// Solid pixels in a rectangle, inclusive corners.
inline void fill(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour = 40)
{
    rectfill(bitmap, x1, y1, x2, y2, colour);
}

// A ship with a body and two legs whose feet are the bottom corners of its 33 x 27 box.
inline void build_legged_ship_mask()
{
    BITMAP *ship = create_bitmap(33, 27);
    clear_bitmap(ship);
    fill(ship, 4, 2, 28, 21);
    fill(ship, 0, 18, 2, 26);
    fill(ship, 30, 18, 32, 26);
    build_mask(ship, MASK_SHIP);
    destroy_bitmap(ship);
}

inline void release_all_keys()
{
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
}

// Marks every particle slot free and unused, so a test can tell which slots an emission filled.
const float UNUSED_ANGLE = -1000;
inline void reset_particles()
{
    if (!ship_particles)
        ship_particles = new_particle_source(15, 250, 8, 1000);
    int count = ship_particles->columns * ship_particles->rows;
    for (int i = 0; i < count; i++) {
        ship_particles->particles[i] = Particle{};
        ship_particles->particles[i].angle = UNUSED_ANGLE;
    }
}

// A flying ship at rest at (100, 100), no keys held, an empty particle pool, a full tank.
inline void reset_flying_ship()
{
    reset_particles();
    release_all_keys();
    clear_keybuf();

    ship_state = flying;
    level_file_state = LEVEL_READ;   // a cave to fly in, not the screen of an empty one
    ship_x = 100;
    ship_y = 100;
    ship_vx = ship_vy = accel_x = accel_y = 0;
    fuel = fuel_capacity = 100;
    heat = 0;
    heat_limit = 100;
    landed = 0;
    thrust_sound_on = thrust_playing = 0;
    thrust_freq = 0;
    crash_count = 0;
    start_x = start_y = 0;
    tick_count = 0;
    frame_delta = 1;
}

class PlayTest : public testing::Test {
protected:
    BITMAP *saved_tiles[TILE_COUNT];
    Level *saved_level_pointer;
    KeyBindings *saved_bindings;
    BITMAP *own_tiles[TILE_COUNT] = {};
    KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};

    void SetUp() override
    {
        std::memcpy(saved_tiles, tile_bitmaps, sizeof saved_tiles);
        saved_level_pointer = active_level;
        active_level = new_level();
        for (int t = 0; t < TILE_COUNT; t++)
            tile_bitmaps[t] = nullptr;
        own_tiles[TEST_ROCK] = create_bitmap(32, 32);
        clear_to_color(own_tiles[TEST_ROCK], 40);
        for (int pad = PAD_SLOW; pad <= PAD_GOAL; pad++) {
            own_tiles[pad] = create_bitmap(32, 32);
            clear_bitmap(own_tiles[pad]);
            fill(own_tiles[pad], 0, 0, 31, 5, 50 + pad);   // a plate across the cell's top rows
        }
        std::memcpy(tile_bitmaps, own_tiles, sizeof own_tiles);

        if (!ship_area_bitmap)
            ship_area_bitmap = create_bitmap(33, 27);
        build_legged_ship_mask();
        saved_bindings = key_bindings;
        key_bindings = &bindings;
        reset_ship();
    }

    void reset_ship() { reset_flying_ship(); }

    void TearDown() override
    {
        free_level(active_level);
        active_level = saved_level_pointer;
        for (int t = 0; t < TILE_COUNT; t++)
            if (own_tiles[t])
                destroy_bitmap(own_tiles[t]);
        std::memcpy(tile_bitmaps, saved_tiles, sizeof saved_tiles);
        release_all_keys();
        key_bindings = saved_bindings;
    }

    void set_cell(int row, int col, int tile) { active_level->walking->rows[row][col] = tile; }

    void lay_floor(int tile = TEST_ROCK, int first_col = 0, int last_col = 20)
    {
        for (int col = first_col; col <= last_col; col++)
            set_cell(FLOOR_ROW, col, tile);
    }
};

// The built data.dat, loaded once with the build's password.
inline DATAFILE *built_game_data()
{
    static DATAFILE *data = [] {
        packfile_password(data_file_password());
        DATAFILE *loaded = load_datafile(GAME_DIR "/data.dat");
        packfile_password(nullptr);
        return loaded;
    }();
    return data;
}

// A folder of this test program's own for best runs, so that no test leaves one in the game folder.
inline const char *test_run_folder()
{
    static char folder[] = "/tmp/vorlake-runs-XXXXXX";
    static const bool made = mkdtemp(folder) != nullptr && std::atexit([] { rmdir(folder); }) == 0;
    return made ? folder : "/nonexistent";
}

inline void remove_test_runs()
{
    char path[256];
    for (int level = 1; level <= 99; level++)
        for (const char *kind : {"", "-assisted"})
            for (const char *waiting : {"", ".next"}) {
                snprintf(path, sizeof path, "%s/level%02d%s.run%s", test_run_folder(), level, kind, waiting);
                remove(path);
            }
}

// The real game folder: data.dat, the compiled levels, the ship's own collision picture. Runs in
// GAME_DIR so that load_level finds the level files; settings writes stay in memory, best runs go to a
// folder of the test's own.
class GameFolderTest : public testing::Test {
protected:
    DATAFILE *saved_data;
    KeyBindings *saved_bindings;
    KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
    char saved_directory[4096] = "";

    void SetUp() override
    {
        saved_data = GameData;
        saved_bindings = key_bindings;
        ASSERT_NE(built_game_data(), nullptr) << "no " GAME_DIR "/data.dat";
        GameData = built_game_data();
        ASSERT_NE(getcwd(saved_directory, sizeof saved_directory), nullptr);
        ASSERT_EQ(chdir(GAME_DIR), 0);
        use_settings_text("", 0);
        if (!ship_area_bitmap)
            ship_area_bitmap = create_bitmap(33, 27);
        build_mask((BITMAP *)GameData[DATA_SHIP_MASK].dat, MASK_SHIP);
        key_bindings = &bindings;
        run_folder = test_run_folder();
        remove_test_runs();
        reset_flying_ship();
    }

    void TearDown() override
    {
        remove_test_runs();
        if (saved_directory[0]) {
            EXPECT_EQ(chdir(saved_directory), 0);
        }
        free_level(active_level);
        active_level = nullptr;
        GameData = saved_data;
        key_bindings = saved_bindings;
        release_all_keys();
    }
};
