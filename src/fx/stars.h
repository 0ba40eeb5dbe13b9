// stars.h -- the drifting transition stars behind the title, and the parallax sky behind the level.
#pragma once

#include <cstdint>

struct TransitionStar {
    float x, y;        // 0 <= x < 2 W, 0 <= y < 2 H between moves
    float speed;       // pixels per 10 ms on each axis
    int8_t colour;     // 0..15
    int8_t radius;     // 0 or 1
};

struct ParallaxStar {
    int32_t x, y;      // position in the star's own field
    int8_t colour;
    int8_t radius;
    float depth;       // the camera moves the star by camera / depth
};

enum { TRANSITION_STAR_COUNT = 2048, PARALLAX_STAR_COUNT = 512 };

extern TransitionStar *transition_stars;
extern ParallaxStar parallax_stars[PARALLAX_STAR_COUNT];

TransitionStar *create_transition_stars();
void destroy_transition_stars(TransitionStar *stars);
void animate_transition_stars(TransitionStar *stars);   // move, draw, wrap
void create_parallax_stars();
void draw_parallax_stars();
