// Circles and rectangles written straight into memory draw exactly what circlefill and rectfill draw.
#include <allegro.h>
#include <gtest/gtest.h>

#include "render/fills.h"
#include "render/pattern.h"

// Every radius the table holds and a few past it, whole, cut at each edge, wholly outside, inside the
// full clipping rectangle and a smaller one.
TEST(Fills, CirclesDrawPixelForPixelAsCirclefillAtEveryRadiusAndEveryEdge)
{
    prepare_circles();
    BITMAP *quick = create_bitmap_ex(8, 120, 90), *plain = create_bitmap_ex(8, 120, 90);
    const int places[][2] = {{60, 45}, {0, 0}, {3, 80}, {118, 2}, {119, 89}, {-20, 40}, {60, 130}, {-5, -5}};
    const int clips[][4] = {{0, 0, 119, 89}, {11, 7, 100, 70}};
    for (int radius = 0; radius <= CIRCLE_TABLE_RADIUS + 3; radius++)
        for (const auto &clip : clips) {
            fill_pattern(quick);
            fill_pattern(plain);
            set_clip_rect(quick, clip[0], clip[1], clip[2], clip[3]);
            set_clip_rect(plain, clip[0], clip[1], clip[2], clip[3]);
            for (const auto &place : places) {
                fill_circle(quick, place[0], place[1], radius, 200 + radius);
                circlefill(plain, place[0], place[1], radius, 200 + radius);
            }
            ASSERT_EQ(differing_rows(quick, plain), 0) << "radius " << radius << ", clip " << clip[0];
        }
    destroy_bitmap(quick);
    destroy_bitmap(plain);
}

// Corners in every order, degenerate, wide enough for memset, cut at each edge and by a smaller clipping
// rectangle, wholly outside.
TEST(Fills, RectanglesDrawPixelForPixelAsRectfill)
{
    BITMAP *quick = create_bitmap_ex(8, 120, 90), *plain = create_bitmap_ex(8, 120, 90);
    const int rects[][4] = {{10, 10, 20, 30},   {20, 30, 10, 10}, {5, 40, 5, 40},    {0, 0, 119, 89},
                            {-10, 60, 200, 61}, {100, -5, 130, 3}, {30, 50, 32, 200}, {-9, -9, -1, -1},
                            {121, 10, 140, 20}, {7, 88, 60, 95},  {40, 20, 43, 22},   {50, 5, 66, 9}};
    const int clips[][4] = {{0, 0, 119, 89}, {11, 7, 100, 70}};
    for (const auto &clip : clips) {
        fill_pattern(quick);
        fill_pattern(plain);
        set_clip_rect(quick, clip[0], clip[1], clip[2], clip[3]);
        set_clip_rect(plain, clip[0], clip[1], clip[2], clip[3]);
        int colour = 190;
        for (const auto &r : rects) {
            fill_rect(quick, r[0], r[1], r[2], r[3], colour);
            rectfill(plain, r[0], r[1], r[2], r[3], colour++);
        }
        ASSERT_EQ(differing_rows(quick, plain), 0) << "clip " << clip[0];
    }
    destroy_bitmap(quick);
    destroy_bitmap(plain);
}
