// The game frame: camera band and limits, the tile window, layers by difficulty, the ship with its flames
// between the two pictures, the wreck, the level-complete state and F12.
#include "render/scene_fixture.h"
#include "shell/display.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

using SceneDrawTest = SceneTest;

TEST_F(SceneDrawTest, CameraKeepsTheShipInTheMiddleThirdAndInsideItsLimits)
{
    struct Case { float camera_x, camera_y, ship_x, ship_y, expected_x, expected_y; };
    const Case cases[] = {
        {0, 0, 2000, 2000, 1574, 1680},         // first frame of a level: straight to the band's edge
        {1574, 1680, 1900, 1900, 1574, 1680},   // inside the band: no move
        {1574, 1680, 1700, 1800, 1487, 1640},   // left of and above the band
        {0, 0, 100, 50, 0, 0},                  // never below 0
        {500, 300, 100, 100, 0, 0},
        {0, 0, 4000, 4080, 3472, 3664},         // the far limits, 16 and 48 pixels past the level
        {3000, 3000, 3500.5f, 3400.25f, 3074.5f, 3080.25f},   // fractions are kept
    };
    for (const Case &c : cases) {
        camera_x = c.camera_x;
        camera_y = c.camera_y;
        ship_x = c.ship_x;
        ship_y = c.ship_y;
        update_camera();
        EXPECT_FLOAT_EQ(camera_x, c.expected_x) << "ship " << c.ship_x << "," << c.ship_y;
        EXPECT_FLOAT_EQ(camera_y, c.expected_y) << "ship " << c.ship_x << "," << c.ship_y;
    }
}

TEST_F(SceneDrawTest, FractionalCameraTruncatesEachTilePositionTowardZero)
{
    make_tile(1, 100);
    make_tile(2, 101);
    active_level->walking->rows[0][0] = 1;
    active_level->walking->rows[0][1] = 2;
    active_level->walking->rows[1][0] = 1;
    camera_x = 10.75f;
    camera_y = 0.5f;
    draw_tile_layers();
    // Column 0 lands at x = -10, column 1 at x = 21: the two overlap in column 21.
    EXPECT_EQ(pixel(0, 5), 100);
    EXPECT_EQ(pixel(20, 5), 100);
    EXPECT_EQ(pixel(21, 5), 101);
    EXPECT_EQ(pixel(52, 5), 101);
    EXPECT_EQ(pixel(53, 5), 0);
    // Row 1 lands at y = 31 (31.5 truncated): row 0's last row is overdrawn.
    EXPECT_EQ(pixel(0, 31), 100);
    EXPECT_EQ(pixel(0, 62), 100);
    EXPECT_EQ(pixel(0, 63), 0);
}

TEST_F(SceneDrawTest, TileWindowReachesTheGridsLastCellAtTheFarLimits)
{
    make_tile(3, 102);
    active_level->walking->rows[127][127] = 3;
    active_level->walking->rows[113][107] = 3;   // just left of and above the view
    camera_x = 3472;
    camera_y = 3664;
    draw_tile_layers();
    EXPECT_EQ(pixel(592, 400), 102);
    EXPECT_EQ(pixel(623, 431), 102);
    EXPECT_EQ(count_colour(back_buffer, 102), 32 * 32) << "only the last cell is in view";
}

TEST_F(SceneDrawTest, DifficultyChoosesTheLayersAndTileZeroIsNeverDrawn)
{
    make_tile(0, 99);                  // slot 0 holds a picture, yet empty cells stay empty
    make_tile(1, 100);                 // background: solid
    make_tile(2, 101, 0, 0, 15, 31);   // walking: left half
    make_tile(3, 102, 0, 0, 31, 7);    // foreground: top rows
    active_level->background->rows[2][2] = 1;
    active_level->walking->rows[2][2] = 2;
    active_level->foreground->rows[2][2] = 3;

    struct Case { int difficulty; int top_left, bottom_left, bottom_right; };
    const Case cases[] = {
        {WIMP, 101, 101, 100},        // background shows through the walking layer's gaps
        {AVERAGE, 101, 101, 0},
        {MASOCHIST, 102, 101, 0},     // foreground over the walking layer
    };
    for (const Case &c : cases) {
        clear_bitmap(back_buffer);
        difficulty = c.difficulty;
        draw_tile_layers();
        EXPECT_EQ(pixel(66, 66), c.top_left) << "difficulty " << c.difficulty;
        EXPECT_EQ(pixel(66, 90), c.bottom_left) << "difficulty " << c.difficulty;
        EXPECT_EQ(pixel(90, 90), c.bottom_right) << "difficulty " << c.difficulty;
        EXPECT_EQ(count_colour(back_buffer, 99), 0);
    }
}

TEST_F(SceneDrawTest, FlyingShipHasItsFlamesBetweenTheTwoPictures)
{
    make_tile(1, 100);
    active_level->walking->rows[3][5] = 1;   // x 160..191, y 96..127: partly under the ship
    ship_x = 150.5f;
    ship_y = 90.7f;
    Particle *p = ship_particles->particles;
    p[0] = Particle{160, 95, 0, 0, 70, 0, 3};    // over the lower picture only
    p[1] = Particle{160, 108, 0, 0, 71, 0, 3};   // under the upper picture
    ship_particles->live_end = 2;                // slots filled by hand
    draw_scene();

    EXPECT_FLOAT_EQ(camera_x, 0);
    EXPECT_EQ(pixel(151, 90), SHIP_LOWER_COLOUR) << "lower picture at +1, truncated";
    EXPECT_EQ(pixel(150, 90), 0);
    EXPECT_EQ(pixel(160, 95), 70) << "flames over the lower picture";
    EXPECT_EQ(pixel(150, 102), SHIP_UPPER_COLOUR) << "upper picture 12 rows lower";
    EXPECT_EQ(pixel(160, 108), SHIP_UPPER_COLOUR) << "the upper picture hides the flames";
    EXPECT_EQ(pixel(175, 100), SHIP_LOWER_COLOUR) << "tiles under the ship";
    EXPECT_EQ(pixel(188, 100), 100);
    EXPECT_EQ(pixel(630, 100), GAUGE_STRIP) << "the HUD on top";
    EXPECT_EQ(count_colour(back_buffer, 15), 0) << "no prompt while flying";
}

TEST_F(SceneDrawTest, WreckTumblesBurnsAndDrifts)
{
    ship_state = destroyed;
    ship_x = 300;
    ship_y = 200;
    ship_vx = -0.7f;   // cancels the pieces' own horizontal spread
    ship_vy = 1.0f;
    fuel = 100;
    for (int i = 0; i < DEBRIS_COUNT; i++)
        debris[i] = DebrisPiece{300, 200, 0, 10, 2};
    debris[1].direction = 64;   // straight down the screen

    draw_scene();

    EXPECT_FLOAT_EQ(debris[0].x, 300) << "vx -0.7: no horizontal motion";
    EXPECT_FLOAT_EQ(debris[0].y, 200);
    EXPECT_FLOAT_EQ(debris[1].y, 201.7f) << "sin 64 = 1, times (vy + 0.7)";
    EXPECT_FLOAT_EQ(debris[0].angle, 12);
    EXPECT_FLOAT_EQ(debris[0].direction, 0);
    EXPECT_GT(count_colour(back_buffer, DEBRIS_COLOUR), 0);

    int fire = 0;
    for (int i = 0; i < ship_particles->columns * ship_particles->rows; i++)
        fire += ship_particles->particles[i].colour == 64;
    EXPECT_EQ(fire, 15) << "amount 10 from a full tank at fd 1";

    EXPECT_FLOAT_EQ(fuel, 99.65f);
    EXPECT_FLOAT_EQ(ship_vx, -0.693f);
    EXPECT_FLOAT_EQ(ship_vy, 0.99f);
    EXPECT_FLOAT_EQ(ship_x, 300 - 0.693f);
    EXPECT_FLOAT_EQ(ship_y, 199.01f);
    EXPECT_GT(count_colour(back_buffer, 15), 0) << "the prompt";

    // A burnt-out wreck stops at the floor and starts no more fire.
    fuel = 0.2f;
    next_frame_takes(10);
    draw_scene();
    EXPECT_FLOAT_EQ(fuel, 0.0001f);
    next_frame_takes(190);
    draw_scene();
    EXPECT_FLOAT_EQ(fuel, 0.0001f);
}

TEST_F(SceneDrawTest, LevelCompleteDrawsNothingOfTheLevel)
{
    make_tile(1, 100);
    active_level->walking->rows[3][3] = 1;
    ship_state = level_complete;
    camera_x = 77;
    draw_scene();
    EXPECT_EQ(count_colour(back_buffer, 100), 0);
    EXPECT_EQ(count_colour(back_buffer, GAUGE_STRIP), 0) << "no HUD";
    EXPECT_EQ(count_colour(back_buffer, SHIP_LOWER_COLOUR), 0);
    EXPECT_EQ(count_colour(back_buffer, TITLE_COLOUR), TITLE_W * TITLE_H);
    EXPECT_FLOAT_EQ(camera_x, 77) << "the camera keeps its last value";
}

TEST_F(SceneDrawTest, HeldF12SavesEveryFrame)
{
    const fs::path previous = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("vorlake_scene_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);

    // The scene stands still: after the first frame the screen shows it already and nothing is presented,
    // yet each drawn frame writes its file.
    BITMAP *saved_screen = screen;
    screen = create_bitmap(640, 480);
    forget_shown_picture();
    const int presented = pictures_presented;
    key[KEY_F12] = 1;
    for (int i = 0; i < 3; i++) {
        next_frame_takes(10);
        clear_bitmap(back_buffer);
        draw_scene();
        present_frame();
    }
    key[KEY_F12] = 0;
    next_frame_takes(10);
    draw_scene();
    EXPECT_EQ(pictures_presented - presented, 1);
    destroy_bitmap(screen);
    screen = saved_screen;
    forget_shown_picture();

    EXPECT_TRUE(fs::exists("VORL0000.pcx"));
    EXPECT_TRUE(fs::exists("VORL0002.pcx"));
    EXPECT_FALSE(fs::exists("VORL0003.pcx"));
    fs::current_path(previous);
    fs::remove_all(dir);
}

// The scene leaves out what lies under the HUD's right and bottom strips: the HUD must paint every pixel
// of them over anything, at every gauge and bar position, flying or wrecked.
static void fill_pattern(BITMAP *bitmap, int seed)
{
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x < bitmap->w; x++)
            putpixel(bitmap, x, y, (x * 7 + y * 13 + seed) % 256);
}

TEST_F(SceneDrawTest, HudStripsCoverWhatTheSceneLeavesOutAndTheSceneReachesTheirEdge)
{
    make_tile(1, 100);
    for (int row = 0; row < 16; row++)
        for (int col = 0; col < 21; col++)
            active_level->walking->rows[row][col] = 1;   // rock over the whole view
    struct Case { ShipState state; float heat, fuel, vx, vy; };
    const Case cases[] = {
        {flying, 0, 100, 0, 0},
        {flying, 100, 0, 0.3f, -0.5f},
        {flying, 150, -20, -5, 5},     // bars and needles past their ends
        {flying, 50, 10, 5, -5},
        {destroyed, 30, 60, 0.2f, 0.1f},
    };
    BITMAP *hud_alone = create_bitmap(640, 480);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " heat " << c.heat << " fuel " << c.fuel);
        ship_state = c.state;
        heat = c.heat;
        fuel = c.fuel;
        ship_vx = c.vx;
        ship_vy = c.vy;
        ship_x = 560;   // the ship, its flames and the wreck near the strips
        ship_y = 400;
        fill_pattern(back_buffer, 0);
        draw_scene_picture();
        // The same HUD over another background: the strips come out the same.
        fill_pattern(hud_alone, 101);
        BITMAP *scene = back_buffer;
        back_buffer = hud_alone;
        draw_hud();
        back_buffer = scene;
        int differing = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (x >= 640 - HUD_RIGHT_STRIP || y >= 480 - HUD_BOTTOM_STRIP)
                    differing += getpixel(back_buffer, x, y) != getpixel(hud_alone, x, y);
        EXPECT_EQ(differing, 0);
        int left, top, right, bottom;
        get_clip_rect(back_buffer, &left, &top, &right, &bottom);
        EXPECT_EQ(right, 639) << "the clip is given back";
        EXPECT_EQ(bottom, 479);
    }
    destroy_bitmap(hud_alone);
    ship_state = flying;
    ship_x = ship_y = 100;
    fill_pattern(back_buffer, 0);
    draw_scene_picture();
    EXPECT_EQ(pixel(623, 100), 100) << "rock up to the right strip";
    EXPECT_EQ(pixel(100, 431), 100) << "rock down to the bottom strip";
}

// The kept sky and rock give the very frame the plain calls draw, after every change the view can see:
// the camera, a cell in view, the difficulty, the tiles' pixels reloaded, the stars.
TEST_F(SceneDrawTest, KeptSkyAndRockDrawTheFrameThePlainCallsDraw)
{
    make_tile(1, 100);
    make_tile(2, 101, 0, 0, 15, 31);
    for (int row = 0; row < 40; row++)
        for (int col = 0; col < 40; col++) {
            active_level->walking->rows[row][col] = (row * 3 + col) % 5 == 0 ? 1 : (row + col) % 7 == 0 ? 2 : 0;
            active_level->background->rows[row][col] = (row + 2 * col) % 4 == 0 ? 2 : 0;
        }
    for (int i = 0; i < PARALLAX_STAR_COUNT; i++)
        parallax_stars[i] = ParallaxStar{i * 37 % 900, i * 53 % 700, (int8_t)(i % 16), (int8_t)(i % 2), 1.5f + i % 7};
    BITMAP *plain = create_bitmap(640, 480);
    struct Step { const char *what; float camera_x, camera_y; void (*change)(); };
    const Step steps[] = {
        {"the first frame", 0, 0, [] {}},
        {"the same view again", 0, 0, [] {}},
        {"the camera moved", 33.5f, 70.25f, [] {}},
        {"the camera back", 0, 0, [] {}},
        {"a cell in view changed", 0, 0, [] { active_level->walking->rows[2][3] = 2; }},
        {"Wimp shows the background", 0, 0, [] { difficulty = WIMP; }},
        {"the tiles reloaded with new pixels", 0, 0, [] {
             rectfill(tile_bitmaps[1], 4, 4, 20, 20, 102);
             tileset_loads++;
         }},
        {"a star moved", 0, 0, [] { parallax_stars[5].x = 40; parallax_stars[5].y = 40; }},
    };
    for (const Step &step : steps) {
        step.change();
        camera_x = step.camera_x;
        camera_y = step.camera_y;
        ship_x = camera_x + 320;   // in the middle third: the camera stays
        ship_y = camera_y + 200;
        keep_view = false;
        clear_bitmap(back_buffer);
        draw_scene_picture();
        blit(back_buffer, plain, 0, 0, 0, 0, 640, 480);
        // The game loop does not clear: over whatever the buffer held, kept or not, the frame is the same.
        for (bool kept : {true, false}) {
            keep_view = kept;
            fill_pattern(back_buffer, 7);
            draw_scene_picture();
            int wrong = 0;
            for (int y = 0; y < 480; y++)
                wrong += memcmp(back_buffer->line[y], plain->line[y], 640) != 0;
            EXPECT_EQ(wrong, 0) << "rows differ after " << step.what << (kept ? ", kept" : ", plain over a pattern");
        }
        EXPECT_GT(count_colour(back_buffer, 100), 0) << step.what;
    }
    keep_view = true;
    destroy_bitmap(plain);
}
