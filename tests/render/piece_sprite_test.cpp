// Sprites kept as eight-pixel pieces draw exactly what draw_sprite of their source draws.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "render/piece_sprite.h"
#include "render/pattern.h"

// Widths around the piece size, so the last piece of a row overlaps the one before it; see-through
// pixels scattered, whole see-through rows and pieces, an opaque last column. Placed wholly inside
// (the pieces), cut at each edge and inside a smaller clipping rectangle (the library's sprite).
TEST(PieceSprites, DrawPixelForPixelAsDrawSpriteAtEveryWidthAndPlace)
{
    BITMAP *quick = create_bitmap_ex(8, 160, 100), *plain = create_bitmap_ex(8, 160, 100);
    const int widths[] = {1, 7, 8, 9, 15, 16, 17, 63, 150};
    const int places[][2] = {{10, 10}, {0, 0}, {160 - 150, 100 - 20}, {-3, 40}, {155, 50}, {40, -5}, {30, 95}};
    const int clips[][4] = {{0, 0, 159, 99}, {12, 6, 140, 90}};
    for (int w : widths) {
        BITMAP *source = create_bitmap_ex(8, w, 20);
        for (int y = 0; y < source->h; y++)
            for (int x = 0; x < w; x++)
                source->line[y][x] = y == 4 || (x / 8 == 1 && y > 10) || (x * 5 + y * 3) % 7 == 0 ? 0
                                                                                                 : 1 + (x + y) % 250;
        for (int y = 0; y < source->h; y++)
            source->line[y][w - 1] = 200;
        PieceSprite *sprite = make_piece_sprite(source);
        EXPECT_EQ(sprite->piece_count < 0, w < 8) << "width " << w;
        for (const auto &clip : clips) {
            fill_pattern(quick);
            fill_pattern(plain);
            set_clip_rect(quick, clip[0], clip[1], clip[2], clip[3]);
            set_clip_rect(plain, clip[0], clip[1], clip[2], clip[3]);
            for (const auto &place : places) {
                draw_piece_sprite(quick, sprite, place[0], place[1]);
                draw_sprite(plain, source, place[0], place[1]);
            }
            EXPECT_EQ(differing_rows(quick, plain), 0) << "width " << w << ", clip " << clip[0];
        }
        destroy_piece_sprite(sprite);
        destroy_bitmap(source);
    }
    destroy_bitmap(quick);
    destroy_bitmap(plain);
}
