// level_fixture.h -- a scratch working directory, a home-made data file with patterned tilesets, and the
// level module's state saved and put back, for the level reader, tileset and level maker tests.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "level/level.h"
#include "shell/datafile.h"

enum { SEPARATOR_COLOUR = 255, TILESET_W = 1056, TILESET_H = 264 };

// Every tile pixel gets a colour from 1..250 that depends on the tileset, the slot and the position in
// the tile, so a shifted cut or a separator pixel (255) shows at once.
inline int tile_pixel(int tileset, int slot, int x, int y)
{
    return 1 + (slot * 7 + x + y * 3 + tileset * 50) % 250;
}

inline BITMAP *make_tileset(int tileset, int width = TILESET_W, int height = TILESET_H)
{
    BITMAP *bitmap = create_bitmap(width, height);
    clear_to_color(bitmap, SEPARATOR_COLOUR);
    for (int slot = 0; slot < TILE_COUNT; slot++)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                putpixel(bitmap, 33 * (slot % 32) + x, 33 * (slot / 32) + y, tile_pixel(tileset, slot, x, y));
    return bitmap;
}

// True when tile slot `slot` holds picture `picture` of tileset `tileset`, pixel for pixel.
inline bool tile_shows(int slot, int tileset, int picture)
{
    BITMAP *tile = tile_bitmaps[slot];
    if (!tile || tile->w != 32 || tile->h != 32)
        return false;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (getpixel(tile, x, y) != tile_pixel(tileset, picture, x, y))
                return false;
    return true;
}

// A data file built the way load_datafile leaves one (heap entries, DAT_END last), so that the
// fatal path's unload_datafile can release it. Tileset n stands at its entry, tileset_entries[n]; every
// other entry up to the last tileset's is a filler.
struct TestEntry { int type; BITMAP *bitmap; };
inline DATAFILE *make_game_data(const std::vector<TestEntry> &tilesets)
{
    int count = 0;
    for (size_t n = 0; n < tilesets.size(); n++)
        count = std::max(count, tileset_entries[n] + 1);
    DATAFILE *data = static_cast<DATAFILE *>(calloc(count + 1, sizeof(DATAFILE)));
    for (int i = 0; i < count; i++) {
        data[i].type = DAT_DATA;
        data[i].dat = malloc(1);
        data[i].size = 1;
    }
    for (size_t n = 0; n < tilesets.size(); n++)
        if (tilesets[n].type == DAT_BITMAP) {
            DATAFILE &entry = data[tileset_entries[n]];
            free(entry.dat);
            entry.type = DAT_BITMAP;
            entry.dat = tilesets[n].bitmap;
            entry.size = 0;
        }
    data[count].type = DAT_END;
    return data;
}

// Scratch directory as the working directory; GameData with tilesets 0 and 1; empty tile slots and a
// fresh active level. Everything the test changes in the level module is put back afterwards.
class LevelTest : public testing::Test {
protected:
    char directory[64] = "/tmp/vorlake-level-XXXXXX";
    char previous_directory[4096];
    DATAFILE *saved_game_data;
    BITMAP *saved_tiles[TILE_COUNT];
    Level *saved_level;
    int saved_start_x, saved_start_y, saved_tileset, saved_file_state, saved_last_level;

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(previous_directory, sizeof previous_directory));
        ASSERT_TRUE(mkdtemp(directory));
        ASSERT_EQ(chdir(directory), 0);
        saved_game_data = GameData;
        GameData = make_game_data({{DAT_BITMAP, make_tileset(0)}, {DAT_BITMAP, make_tileset(1)}});
        std::memcpy(saved_tiles, tile_bitmaps, sizeof saved_tiles);
        std::memset(tile_bitmaps, 0, sizeof tile_bitmaps);
        saved_level = active_level;
        active_level = new_level();
        saved_start_x = level_start_x;
        saved_start_y = level_start_y;
        saved_tileset = tileset_number;
        saved_file_state = level_file_state;
        saved_last_level = last_level;
    }

    void TearDown() override
    {
        free_level(active_level);
        active_level = saved_level;
        free_tiles();
        std::memcpy(tile_bitmaps, saved_tiles, sizeof saved_tiles);
        unload_datafile(GameData);
        GameData = saved_game_data;
        level_start_x = saved_start_x;
        level_start_y = saved_start_y;
        tileset_number = saved_tileset;
        level_file_state = saved_file_state;
        last_level = saved_last_level;
        EXPECT_EQ(chdir(previous_directory), 0);
        std::string command = std::string("rm -rf '") + directory + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
};

// For death tests: the fatal message box of a display-less Allegro prints on stdout, which gtest
// does not read, so the dying child sends its stdout to stderr first.
inline void stdout_to_stderr()
{
    fflush(stdout);
    dup2(2, 1);
}

// Sum of all cells of a layer, to show that nothing outside the expected cells was written.
inline long layer_sum(const Layer *layer)
{
    long sum = 0;
    for (int i = 0; i < LEVEL_SIZE * LEVEL_SIZE; i++)
        sum += layer->cells[i];
    return sum;
}
