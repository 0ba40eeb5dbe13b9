// The quick tile forms made when a tileset is cut draw exactly what draw_sprite of the tile draws.
#include "game/play_fixture.h"

#include <utility>

#include "level/tile_anim.h"
#include "render/pattern.h"

// Every tile at a whole position, clipped at each edge of a 160 x 120 target, wholly outside it, and
// the same again inside a smaller clipping rectangle.
static bool draws_like_sprites(BITMAP *quick, BITMAP *plain, int tile)
{
    const int places[][2] = {{60, 40}, {-5, -7}, {-31, 50}, {90, -31}, {150, 110}, {140, 20}, {-40, 10}, {170, 5}};
    const int clips[][4] = {{0, 0, 159, 119}, {17, 9, 130, 100}};
    fill_pattern(quick);
    fill_pattern(plain);
    for (const auto &clip : clips) {
        set_clip_rect(quick, clip[0], clip[1], clip[2], clip[3]);
        set_clip_rect(plain, clip[0], clip[1], clip[2], clip[3]);
        for (const auto &place : places) {
            draw_tile(quick, tile, place[0], place[1]);
            draw_sprite(plain, tile_bitmaps[tile], place[0], place[1]);
            draw_tile(quick, tile, place[0] + 37, place[1] + 61);
            draw_sprite(plain, tile_bitmaps[tile], place[0] + 37, place[1] + 61);
        }
    }
    set_clip_rect(quick, 0, 0, quick->w - 1, quick->h - 1);
    set_clip_rect(plain, 0, 0, plain->w - 1, plain->h - 1);
    for (int y = 0; y < quick->h; y++)
        for (int x = 0; x < quick->w; x++)
            if (getpixel(quick, x, y) != getpixel(plain, x, y))
                return false;
    return true;
}

using TileFormsTest = GameFolderTest;

TEST_F(TileFormsTest, EveryShippedTileDrawsPixelForPixelAsItsSprite)
{
    BITMAP *quick = create_bitmap(160, 120), *plain = create_bitmap(160, 120);
    int opaque = 0, see_through = 0;
    for (int n = 0; n < TILESET_COUNT; n++) {
        load_tileset(n);
        for (int tile = 0; tile < TILE_COUNT; tile++) {
            ASSERT_EQ(tile_forms[tile].source, tile_bitmaps[tile]);
            bool solid = true;
            for (int row = 0; row < TILE_SIZE; row++)
                solid = solid && tile_forms[tile].row_kind[row] == TILE_ROW_SOLID;
            (solid ? opaque : see_through)++;
            ASSERT_TRUE(draws_like_sprites(quick, plain, tile)) << "tileset " << n << ", tile " << tile;
        }
    }
    EXPECT_GT(opaque, 0) << "no fully opaque tile among the shipped ones";
    EXPECT_GT(see_through, 0) << "no tile with see-through pixels among the shipped ones";

    // A slot holding some other bitmap than its form was made from is drawn the plain way; the
    // animation's swap moves the forms along with the bitmaps.
    BITMAP *stranger = create_bitmap(32, 32);
    fill_pattern(stranger);
    rectfill(stranger, 8, 8, 23, 23, 0);
    BITMAP *own = tile_bitmaps[5];
    tile_bitmaps[5] = stranger;
    EXPECT_TRUE(draws_like_sprites(quick, plain, 5));
    tile_bitmaps[5] = own;

    TileAnim saved = tile_anim_table[0][0], saved_next = tile_anim_table[0][1];
    tileset_number = 0;
    load_tileset(0);
    tile_anim_table[0][0] = TileAnim{40, 2, 1};
    tile_anim_table[0][1] = TileAnim{-1, 0, 0};
    tile_anim_due = -1;
    animate_tiles();
    tile_anim_table[0][0] = saved;
    tile_anim_table[0][1] = saved_next;
    EXPECT_EQ(tile_forms[40].source, tile_bitmaps[40]);
    EXPECT_EQ(tile_forms[41].source, tile_bitmaps[41]);
    EXPECT_TRUE(draws_like_sprites(quick, plain, 40));
    EXPECT_TRUE(draws_like_sprites(quick, plain, 41));

    destroy_bitmap(stranger);
    destroy_bitmap(quick);
    destroy_bitmap(plain);
}
