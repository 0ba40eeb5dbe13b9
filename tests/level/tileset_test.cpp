// Tilesets: the 33-pixel pitch cut into 256 slots, slot reuse, the size check, and the tilesets that ship.
#include "level/level_fixture.h"

#include "game/play_fixture.h"

#include "../tools/tileset_layout.h"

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

// The tilesets that ship: one slot layout in four materials. A slot is drawn in every tileset or in none,
// and every tile the ship can touch (pads, rock, metal, girders) has tileset 0's outline pixel for pixel, so
// a cave flies alike whichever tileset it names. Rock follows the neighbour rule in each: the middle of a
// side is solid exactly when that neighbour is rock, an inner corner is cut only at its own corner, and the
// enclosed variants are solid throughout.
using ShippedTilesetTest = GameFolderTest;

static bool opaque_at(int slot, int x, int y)
{
    return getpixel(tile_bitmaps[slot], x, y) != bitmap_mask_color(tile_bitmaps[slot]);
}

static bool ship_can_touch(int slot)
{
    return (slot >= TILE_PAD_SLOW && slot <= TILE_PAD_GOAL) || (slot >= TILE_ROCK && slot <= TILE_GIRDER_RIGHT);
}

TEST_F(ShippedTilesetTest, EveryTilesetHasTheSameSlotsOutlinesAndRockRule)
{
    static bool outline[TILE_COUNT][32][32];
    bool drawn[TILE_COUNT];
    static unsigned char enclosed_rock[TILESET_COUNT][32][32];
    for (int n = 0; n < TILESET_COUNT; n++) {
        load_tileset(n);
        for (int slot = 0; slot < TILE_COUNT; slot++) {
            int opaque = 0, differences = 0;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) {
                    opaque += opaque_at(slot, x, y);
                    if (n == 0)
                        outline[slot][y][x] = opaque_at(slot, x, y);
                    else
                        differences += outline[slot][y][x] != opaque_at(slot, x, y);
                }
            if (n == 0)
                drawn[slot] = opaque > 0;
            EXPECT_EQ(opaque > 0, drawn[slot]) << "tileset " << n << ", slot " << slot;
            if (ship_can_touch(slot)) {
                EXPECT_EQ(differences, 0) << "tileset " << n << ", slot " << slot << " has another outline";
            }
        }
        for (int mask = 0; mask < 16; mask++) {
            const int slot = TILE_ROCK + mask;
            EXPECT_EQ(opaque_at(slot, 16, 0), (mask & ROCK_NORTH) != 0) << "tileset " << n << ", mask " << mask;
            EXPECT_EQ(opaque_at(slot, 31, 16), (mask & ROCK_EAST) != 0) << "tileset " << n << ", mask " << mask;
            EXPECT_EQ(opaque_at(slot, 16, 31), (mask & ROCK_SOUTH) != 0) << "tileset " << n << ", mask " << mask;
            EXPECT_EQ(opaque_at(slot, 0, 16), (mask & ROCK_WEST) != 0) << "tileset " << n << ", mask " << mask;
        }
        const struct { int slot, x, y; } corners[] = {{TILE_ROCK_CORNER_NE, 31, 0}, {TILE_ROCK_CORNER_SE, 31, 31},
                                                      {TILE_ROCK_CORNER_SW, 0, 31}, {TILE_ROCK_CORNER_NW, 0, 0}};
        for (const auto &corner : corners) {
            for (const auto &at : corners)
                EXPECT_EQ(opaque_at(corner.slot, at.x, at.y), at.slot != corner.slot)
                    << "tileset " << n << ", corner slot " << corner.slot << " at " << at.x << ", " << at.y;
        }
        for (int variant = 0; variant < TILE_ROCK_INNER_VARIANTS; variant++)
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++)
                    ASSERT_TRUE(opaque_at(TILE_ROCK_INNER_VARIANT + variant, x, y)) << "tileset " << n;
        for (int variant = 0; variant < TILE_ROCK_DEEP_VARIANTS; variant++)
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++)
                    ASSERT_TRUE(opaque_at(TILE_ROCK_DEEP_VARIANT + variant, x, y)) << "tileset " << n;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                enclosed_rock[n][y][x] = getpixel(tile_bitmaps[TILE_ROCK + 15], x, y);
    }
    // Four materials, not one drawn four times: the enclosed rock of any two shares few pixels.
    for (int a = 0; a < TILESET_COUNT; a++)
        for (int b = a + 1; b < TILESET_COUNT; b++) {
            int same = 0;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++)
                    same += enclosed_rock[a][y][x] == enclosed_rock[b][y][x];
            EXPECT_LT(same, 32 * 32 / 4) << "tilesets " << a << " and " << b;
        }
    load_tileset(0);
}
