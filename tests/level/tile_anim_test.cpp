// Tile animation: slot rotation at each 10 Hz tick, the shipped empty lists, tilesets without a list.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "level/level.h"
#include "level/tile_anim.h"
#include "shell/clock.h"

// Stand-in tile slots: slot i holds the pointer picture(i), so a rotation is read off the pointers.
class TileAnimTest : public testing::Test {
protected:
    BITMAP *saved_tiles[TILE_COUNT];
    TileAnim saved_table[TILE_ANIM_TILESETS][TILE_ANIM_LIST_SIZE];
    int saved_tileset;
    char pictures[TILE_COUNT];   // only their addresses are used

    void SetUp() override
    {
        std::memcpy(saved_tiles, tile_bitmaps, sizeof saved_tiles);
        std::memcpy(saved_table, tile_anim_table, sizeof saved_table);
        saved_tileset = tileset_number;
        reset_slots();
    }
    void reset_slots()
    {
        for (int i = 0; i < TILE_COUNT; i++)
            tile_bitmaps[i] = picture(i);
        tileset_number = 0;
    }
    void TearDown() override
    {
        std::memcpy(tile_bitmaps, saved_tiles, sizeof saved_tiles);
        std::memcpy(tile_anim_table, saved_table, sizeof saved_table);
        tileset_number = saved_tileset;
        tile_anim_due = 0;
    }
    BITMAP *picture(int i) { return reinterpret_cast<BITMAP *>(&pictures[i]); }
    void tick()
    {
        tile_anim_due = -1;
        animate_tiles();
    }
    bool unpermuted()
    {
        for (int i = 0; i < TILE_COUNT; i++)
            if (tile_bitmaps[i] != picture(i))
                return false;
        return true;
    }
    // Installs `records` as the list of `tileset`, followed by the terminator.
    void use_list(int tileset, std::initializer_list<TileAnim> records)
    {
        int i = 0;
        for (const TileAnim &record : records)
            tile_anim_table[tileset][i++] = record;
        tile_anim_table[tileset][i] = {-1, 0, 0};
    }
};

TEST_F(TileAnimTest, ShippedTableAnimatesNothing)
{
    for (int tileset = 0; tileset < TILE_ANIM_TILESETS; tileset++) {
        EXPECT_EQ(tile_anim_table[tileset][0].first_tile, -1);
        tileset_number = tileset;
        for (int n = 0; n < 5; n++)
            tick();
        EXPECT_TRUE(unpermuted()) << "tileset " << tileset;
        EXPECT_EQ(tile_anim_due, 0);
    }
}

TEST_F(TileAnimTest, FirstSlotCyclesThroughItsFrames)
{
    use_list(0, {{40, 3, 1}, {100, 4, 1}});
    const int shown40[] = {41, 42, 40, 41, 42, 40, 41};
    const int shown100[] = {101, 102, 103, 100, 101, 102, 103};
    for (int n = 0; n < 7; n++) {
        tick();
        EXPECT_EQ(tile_bitmaps[40], picture(shown40[n])) << "tick " << n;
        EXPECT_EQ(tile_bitmaps[100], picture(shown100[n])) << "tick " << n;
    }
    // The run's slots only ever trade pictures among themselves.
    for (int i = 0; i < TILE_COUNT; i++) {
        if (i < 40 || (i > 42 && i < 100) || i > 103) {
            ASSERT_EQ(tile_bitmaps[i], picture(i));
        }
    }
}

TEST_F(TileAnimTest, SlotsMoveOnlyWhenTheTickIsDue)
{
    use_list(0, {{40, 3, 1}});
    tile_anim_due = 0;
    animate_tiles();
    EXPECT_TRUE(unpermuted());
    tick();
    animate_tiles();   // a second frame in the same 100 ms
    EXPECT_EQ(tile_bitmaps[40], picture(41));
    EXPECT_EQ(tile_anim_due, 0);
}

TEST_F(TileAnimTest, OddPhasesAndFrameCounts)
{
    struct Case { TileAnim record; int shown[4]; };
    const Case cases[] = {
        {{10, 3, 0}, {10, 11, 12, 10}},   // phase 0: the first tick swaps the slot with itself
        {{10, 1, 1}, {11, 10, 11, 10}},   // one frame behaves as two
        {{10, 0, 1}, {11, 10, 11, 10}},
        {{10, 4, 3}, {13, 11, 12, 10}},   // a phase left over from earlier: another cyclic order
    };
    for (const Case &c : cases) {
        reset_slots();
        use_list(0, {c.record});
        for (int n = 0; n < 4; n++) {
            tick();
            EXPECT_EQ(tile_bitmaps[10], picture(c.shown[n]))
                << "frames " << c.record.frame_count << " phase " << c.record.phase << " tick " << n;
        }
    }
}

TEST_F(TileAnimTest, TilesetsWithoutAListDoNotAnimate)
{
    for (int tileset = 0; tileset < TILE_ANIM_TILESETS; tileset++)
        use_list(tileset, {{40, 3, 1}});
    for (int tileset : {3, 200, 255, -1}) {
        tileset_number = tileset;
        tick();
        EXPECT_TRUE(unpermuted()) << "tileset " << tileset;
        EXPECT_EQ(tile_anim_due, 0);
    }
}

// A record whose run would pass slot 255 is skipped rather than swapping memory beyond the slots.
TEST_F(TileAnimTest, RecordsReachingPastTheSlotsAreSkipped)
{
    use_list(0, {{255, 3, 1}, {-5, 3, 1}, {20, 2, 1}});
    tick();
    EXPECT_EQ(tile_bitmaps[255], picture(255));
    EXPECT_EQ(tile_bitmaps[20], picture(21));
}
