// The two star fields: the drifting, wrapping transition stars and the parallax sky.
#include "fx/stars.h"
#include "render/scene_fixture.h"

#include <cstdlib>
#include <vector>

using StarTest = SceneTest;

// With frame_delta at 1, one call moves a star left and up by exactly its speed, so each expected
// place is the start minus the speed.
TEST_F(StarTest, TransitionStarsDriftUpLeftAndWrapAfterDrawing)
{
    own_stars[0] = TransitionStar{0.5f, 300, 1, 9, 0};
    own_stars[1] = TransitionStar{300, 0.5f, 1, 10, 0};
    own_stars[2] = TransitionStar{200.25f, 100.75f, 0, 11, 1};   // speed 0 never moves
    own_stars[3] = TransitionStar{700, 500, 1.5f, 12, 0};        // off screen: moves, clipped away
    frame_delta = 1;
    animate_transition_stars(own_stars);

    // The star has moved to x = 0.5 - 1 = -0.5, which cuts toward zero to column 0; rounding down
    // would put it off screen.
    EXPECT_EQ(pixel(0, 299), 9) << "drawn at its unwrapped position";
    // A star past the left edge gets twice the screen width added: -0.5 + 1280 = 1279.5.
    EXPECT_FLOAT_EQ(own_stars[0].x, 2 * 640 - 0.5f);
    EXPECT_FLOAT_EQ(own_stars[0].y, 299);
    EXPECT_EQ(pixel(299, 0), 10);
    EXPECT_FLOAT_EQ(own_stars[1].x, 299);
    EXPECT_FLOAT_EQ(own_stars[1].y, 2 * 480 - 0.5f);
    EXPECT_EQ(pixel(200, 100), 11);
    // A circle of radius 1 is the centre and its four direct neighbours, not a 3 by 3 block.
    EXPECT_EQ(count_colour(back_buffer, 11), 5) << "radius 1";
    EXPECT_FLOAT_EQ(own_stars[2].x, 200.25f);
    EXPECT_FLOAT_EQ(own_stars[3].x, 698.5f);
    EXPECT_EQ(count_colour(back_buffer, 12), 0);
}

TEST_F(StarTest, NewTransitionStarsFillTwiceTheScreenInDrawOrder)
{
    FakeScreen screen_size(640, 480);
    srand(99);
    std::vector<int> draws(5);
    for (int &d : draws)
        d = rand();
    // Seeding again replays the five numbers drawn above, so the first star's fields can be
    // checked against them one by one in draw order.
    srand(99);
    TransitionStar *stars = create_transition_stars();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars[0].x, draws[0] % 1280);
    EXPECT_EQ(stars[0].y, draws[1] % 960);
    EXPECT_EQ(stars[0].speed, (draws[2] % 512) / 256.0f);
    EXPECT_EQ(stars[0].colour, draws[3] % 16);
    EXPECT_EQ(stars[0].radius, draws[4] % 2);
    for (int i = 0; i < TRANSITION_STAR_COUNT; i++) {
        const TransitionStar &s = stars[i];
        ASSERT_TRUE(s.x >= 0 && s.x < 1280 && s.y >= 0 && s.y < 960) << i;
        // Speeds are whole multiples of 1/256, which a float holds exactly, so the comparison
        // needs no tolerance.
        ASSERT_TRUE(s.speed >= 0 && s.speed <= 511 / 256.0f && s.speed * 256 == (int)(s.speed * 256)) << i;
        ASSERT_TRUE(s.colour >= 0 && s.colour <= 15 && (s.radius == 0 || s.radius == 1)) << i;
    }
    destroy_transition_stars(stars);
    destroy_transition_stars(nullptr);
}

TEST_F(StarTest, ParallaxStarsMoveByTheCameraOverTheirDepth)
{
    parallax_stars[0] = ParallaxStar{1000, 300, 7, 0, 2.0f};
    parallax_stars[1] = ParallaxStar{1000, 400, 8, 0, 1.5f};
    camera_x = 1200;
    camera_y = 150;
    draw_parallax_stars();
    // The camera offset is divided by the depth: 1000 - 1200 / 2 = 400 and 300 - 150 / 2 = 225.
    EXPECT_EQ(pixel(400, 225), 7);
    EXPECT_EQ(pixel(200, 300), 8) << "the nearest stars move two thirds as fast as the level";
    EXPECT_EQ(count_colour(back_buffer, 7), 1);
}

TEST_F(StarTest, NewParallaxStarsCoverWhatTheViewCanReach)
{
    FakeScreen screen_size(640, 480);
    srand(7);
    std::vector<int> draws(5);
    for (int &d : draws)
        d = rand();
    srand(7);
    create_parallax_stars();
    // Depth has to be drawn first, because the ranges of x and y depend on it.
    const float depth = 1.5f + (draws[0] % 128) / 32.0f;
    EXPECT_EQ(parallax_stars[0].depth, depth);
    // Nearer stars shift further and need a wider field: depth 1.5 gives 3370 columns, depth
    // 5.46875 only 1388.
    EXPECT_EQ(parallax_stars[0].x, draws[1] % (int)(4096 / depth + 640));
    EXPECT_EQ(parallax_stars[0].y, draws[2] % (int)(4096 / depth + 480));
    // Radius comes before colour here, the reverse of the transition stars.
    EXPECT_EQ(parallax_stars[0].radius, draws[3] % 2);
    EXPECT_EQ(parallax_stars[0].colour, draws[4] % 16);
    for (const ParallaxStar &s : parallax_stars) {
        ASSERT_TRUE(s.depth >= 1.5f && s.depth <= 5.46875f && s.depth * 32 == (int)(s.depth * 32));
        ASSERT_TRUE(s.x >= 0 && s.x < (int)(4096 / s.depth + 640));
        ASSERT_TRUE(s.y >= 0 && s.y < (int)(4096 / s.depth + 480));
        ASSERT_TRUE(s.colour >= 0 && s.colour <= 15 && (s.radius == 0 || s.radius == 1));
    }
}

// Stars are written straight into the bitmap where they fit inside it: the pixels are circlefill's, for
// both radii, inside, on every edge and past it, and over one another.
TEST_F(StarTest, StarsDrawExactlyWhatCirclefillDraws)
{
    BITMAP *expected = create_bitmap(640, 480);
    // A new bitmap's contents are undefined, so without this the comparison could fail on
    // untouched pixels.
    clear_bitmap(expected);
    const int places[][2] = {{100, 100}, {0, 0}, {1, 1}, {639, 479}, {638, 478}, {-1, 240}, {640, 240},
                             {320, -1}, {320, 480}, {101, 100}, {0, 479}, {639, 0}};
    int i = 0;
    for (const auto &place : places)
        for (int radius = 0; radius <= 1; radius++, i++) {
            // The added 1 cancels the step taken before drawing, so the star lands on the listed
            // place. Colours run from 1 to 15 and never match the cleared background.
            own_stars[i] = TransitionStar{place[0] + 1.0f, place[1] + 1.0f, 1, (int8_t)(1 + i % 15), (int8_t)radius};
            circlefill(expected, place[0], place[1], radius, 1 + i % 15);
        }
    frame_delta = 1;
    animate_transition_stars(own_stars);
    int differing = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            differing += getpixel(back_buffer, x, y) != getpixel(expected, x, y);
    EXPECT_EQ(differing, 0);
    // Two blank bitmaps would also agree, so something must have been drawn. The first star's
    // colour 1 is covered by the next, but star 15, centred at (320, -1) with radius 1, leaves
    // colour 1 at (320, 0).
    EXPECT_GT(count_colour(back_buffer, 1), 0);
    destroy_bitmap(expected);
}
