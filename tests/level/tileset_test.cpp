// Tilesets: the 33-pixel pitch cut into 256 slots, slot reuse, and the size check.
#include "level/level_fixture.h"

#include <utility>

TEST_F(LevelTest, TilesetIsCutAtA33PixelPitchWithoutSeparators)
{
    load_tileset(1);
    for (int slot = 0; slot < TILE_COUNT; slot++) {
        ASSERT_TRUE(tile_shows(slot, 1, slot)) << "slot " << slot;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                ASSERT_NE(getpixel(tile_bitmaps[slot], x, y), SEPARATOR_COLOUR);
    }
}

// Later loads copy into the bitmaps that exist, in whatever order the slots hold them.
TEST_F(LevelTest, LaterTilesetLoadsReuseTheSlotBitmaps)
{
    load_tileset(0);
    BITMAP *first = tile_bitmaps[40], *second = tile_bitmaps[41];
    std::swap(tile_bitmaps[40], tile_bitmaps[41]);
    load_tileset(1);
    EXPECT_EQ(tile_bitmaps[40], second);
    EXPECT_EQ(tile_bitmaps[41], first);
    EXPECT_TRUE(tile_shows(40, 1, 40));
    EXPECT_TRUE(tile_shows(41, 1, 41));
    EXPECT_EQ(bitmap_color_depth(tile_bitmaps[0]), 8);
}

TEST_F(LevelTest, TilesetOfAnyOtherSizeIsRefused)
{
    const int sizes[][2] = {{1056, 265}, {1055, 264}, {1089, 264}, {1056, 263}};
    for (const auto &size : sizes) {
        unload_datafile(GameData);
        GameData = make_game_data({{DAT_BITMAP, make_tileset(0, size[0], size[1])}});
        EXPECT_EXIT({ stdout_to_stderr(); load_tileset(0); }, testing::ExitedWithCode(1), "Tileset dimensions are incorrect\\.")
            << size[0] << " x " << size[1];
    }
}
