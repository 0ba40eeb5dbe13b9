// stars.cpp -- the transition star field (made once) and the parallax sky (made per game).
#include "fx/stars.h"

#include <allegro.h>
#include <cstdlib>

#include "shell/clock.h"
#include "shell/display.h"
#include "shell/program.h"
#include "render/fills.h"
#include "render/scene.h"

TransitionStar *transition_stars = nullptr;
ParallaxStar parallax_stars[PARALLAX_STAR_COUNT];

TransitionStar *create_transition_stars()
{
    prepare_circles();
    TransitionStar *stars = (TransitionStar *)malloc(TRANSITION_STAR_COUNT * sizeof(TransitionStar));
    if (!stars)
        fatal_error("Couldn't allocate transition stars!");
    // The field is twice the picture each way, so about a quarter of it shows at a time.
    const int field_w = 2 * PICTURE_W, field_h = 2 * PICTURE_H;
    for (int i = 0; i < TRANSITION_STAR_COUNT; i++) {
        TransitionStar *star = &stars[i];
        star->x = (float)(rand() % field_w);
        star->y = (float)(rand() % field_h);
        star->speed = (rand() % 512) / 256.0f;
        star->colour = (int8_t)(rand() % 16);
        star->radius = (int8_t)(rand() % 2);
    }
    return stars;
}

void destroy_transition_stars(TransitionStar *stars)
{
    if (!stars)
        return;
    trace("Destroying transition stars\n");
    free(stars);
}

// circlefill of radius 0 is one pixel and of radius 1 a plus; thousands of stars a frame are written
// straight into an 8-bit memory bitmap when the whole shape lies inside the clipping rectangle.
static void draw_star(BITMAP *target, int x, int y, int radius, int colour)
{
    // Half of the transition stars' field lies off the screen: nothing of those stars would be drawn.
    if (x + radius < target->cl || x - radius >= target->cr || y + radius < target->ct || y - radius >= target->cb)
        return;
    if ((radius == 0 || radius == 1) && is_memory_bitmap(target) && bitmap_color_depth(target) == 8 &&
        x - radius >= target->cl && x + radius < target->cr && y - radius >= target->ct &&
        y + radius < target->cb) {
        target->line[y][x] = (unsigned char)colour;
        if (radius) {
            target->line[y - 1][x] = target->line[y + 1][x] = (unsigned char)colour;
            target->line[y][x - 1] = target->line[y][x + 1] = (unsigned char)colour;
        }
        return;
    }
    fill_circle(target, x, y, radius, colour);
}

// The wrap comes after drawing: a star just past an edge is drawn once there, clipped.
void animate_transition_stars(TransitionStar *stars)
{
    const int field_w = 2 * back_buffer->w, field_h = 2 * back_buffer->h;
    for (int i = 0; i < TRANSITION_STAR_COUNT; i++) {
        TransitionStar *star = &stars[i];
        star->y -= frame_delta * star->speed;
        star->x -= frame_delta * star->speed;
        draw_star(back_buffer, (int)star->x, (int)star->y, star->radius, star->colour);
        if (star->x < 0)
            star->x += field_w;
        if (star->y < 0)
            star->y += field_h;
    }
}

// Each star's field covers what the view can reach at its depth: 4096 / depth plus a screen.
void create_parallax_stars()
{
    prepare_circles();   // the larger stars are drawn through the circle table
    for (int i = 0; i < PARALLAX_STAR_COUNT; i++) {
        ParallaxStar *star = &parallax_stars[i];
        star->depth = 1.5f + (rand() % 128) / 32.0f;
        star->x = rand() % (int)(4096 / star->depth + PICTURE_W);
        star->y = rand() % (int)(4096 / star->depth + PICTURE_H);
        star->radius = (int8_t)(rand() % 2);
        star->colour = (int8_t)(rand() % 16);
    }
}

void draw_parallax_stars()
{
    for (int i = 0; i < PARALLAX_STAR_COUNT; i++) {
        const ParallaxStar *star = &parallax_stars[i];
        draw_star(back_buffer, (int)(star->x - camera_x / star->depth), (int)(star->y - camera_y / star->depth),
                  star->radius, star->colour);
    }
}
