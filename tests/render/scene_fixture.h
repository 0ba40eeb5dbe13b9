// scene_fixture.h -- a game frame without a display: a 640 x 480 memory back_buffer, stand-in game data
// with plain coloured pictures, an empty level, parked stars and a fresh particle pool. Whatever a test
// replaces (game data, level, tiles, stars, particles, back_buffer) is put back afterwards.
#pragma once

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fx/particles.h"
#include "fx/stars.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "level/level.h"
#include "render/hud.h"
#include "render/scene.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "ui/title.h"

// Colours of the stand-in pictures, chosen apart from every colour the HUD, stars and particles use.
enum {
    TITLE_COLOUR = 40, DEBRIS_COLOUR = 41, SHIP_LOWER_COLOUR = 42, SHIP_UPPER_COLOUR = 43,
    TITLE_W = 100, TITLE_H = 50
};

// SCREEN_W and SCREEN_H come from the graphics driver; tests have none, so one stands in for the mode.
struct FakeScreen {
    GFX_DRIVER driver = {};
    GFX_DRIVER *saved;
    FakeScreen(int w, int h) : saved(gfx_driver) { driver.w = w; driver.h = h; gfx_driver = &driver; }
    ~FakeScreen() { gfx_driver = saved; }
};

// The library's own conversion of an 8-bit picture to `depth` with the current palette: the one its X11
// driver applies to an 8-bit screen on a deeper desktop. The caller destroys it.
inline BITMAP *converted_by_library(BITMAP *eight, int depth)
{
    BITMAP *converted = create_bitmap_ex(depth, eight->w, eight->h);
    COLORCONV_BLITTER_FUNC *blitter = _get_colorconv_blitter(8, depth);
    _set_colorconv_palette(_current_palette, 0, 255);
    GRAPHICS_RECT from = {eight->w, eight->h, (int)(eight->line[1] - eight->line[0]), eight->line[0]};
    GRAPHICS_RECT to = {converted->w, converted->h, (int)(converted->line[1] - converted->line[0]), converted->line[0]};
    blitter(&from, &to);
    _release_colorconv_blitter(blitter);
    return converted;
}

// Sets the frame clock so that the next update_frame_clock measures a frame of `ms` milliseconds.
inline void next_frame_takes(int ms)
{
    last_tick = 1000;
    tick_count = 1000 + ms;
}

inline int count_colour(BITMAP *bitmap, int colour, int x1 = 0, int y1 = 0, int x2 = -1, int y2 = -1)
{
    if (x2 < 0) x2 = bitmap->w - 1;
    if (y2 < 0) y2 = bitmap->h - 1;
    int n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            n += getpixel(bitmap, x, y) == colour;
    return n;
}

// The pixels of one colour in `drawn` must be exactly those that the same text, drawn alone, gives.
inline ::testing::AssertionResult text_matches(BITMAP *drawn, int colour, FONT *text_font, const char *text,
                                               int x, int y, bool centred)
{
    BITMAP *expected = create_bitmap(drawn->w, drawn->h);
    clear_bitmap(expected);
    if (centred)
        textout_centre_ex(expected, text_font, text, x, y, colour, -1);
    else
        textout_ex(expected, text_font, text, x, y, colour, -1);
    int lit = 0, wrong = 0;
    for (int py = 0; py < drawn->h; py++)
        for (int px = 0; px < drawn->w; px++) {
            const bool want = getpixel(expected, px, py) == colour;
            lit += want;
            wrong += want != (getpixel(drawn, px, py) == colour);
        }
    destroy_bitmap(expected);
    if (lit > 0 && wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\": " << wrong << " of " << lit
                                         << " text pixels differ";
}

class SceneTest : public testing::Test {
protected:
    DATAFILE data[DATA_ENTRY_COUNT + 1] = {};
    BITMAP *pictures[DATA_ENTRY_COUNT] = {};
    BITMAP *own_tiles[TILE_COUNT] = {};
    TransitionStar *own_stars = nullptr;

    DATAFILE *saved_data;
    BITMAP *saved_back_buffer;
    BITMAP *saved_tiles[TILE_COUNT];
    Level *saved_level;
    ParticleSource *saved_particles;
    TransitionStar *saved_stars;

    static BITMAP *plain_picture(int w, int h, int colour)
    {
        BITMAP *bitmap = create_bitmap(w, h);
        clear_to_color(bitmap, colour);
        return bitmap;
    }

    void SetUp() override
    {
        saved_data = GameData;
        saved_back_buffer = back_buffer;
        std::memcpy(saved_tiles, tile_bitmaps, sizeof saved_tiles);
        saved_level = active_level;
        saved_particles = ship_particles;
        saved_stars = transition_stars;

        pictures[DATA_TITLE] = plain_picture(TITLE_W, TITLE_H, TITLE_COLOUR);
        for (int entry = DATA_DEBRIS_FIRST; entry < DATA_DEBRIS_FIRST + 6; entry++)
            pictures[entry] = plain_picture(8, 8, DEBRIS_COLOUR);
        pictures[DATA_SHIP_LOWER] = plain_picture(33, 27, SHIP_LOWER_COLOUR);
        pictures[DATA_SHIP_UPPER] = plain_picture(33, 15, SHIP_UPPER_COLOUR);
        for (int entry = 0; entry < DATA_ENTRY_COUNT; entry++) {
            data[entry].type = DAT_BITMAP;
            data[entry].dat = pictures[entry];
        }
        data[DATA_TITLE_FONT].dat = font;
        data[DATA_ITEM_FONT].dat = font;
        data[DATA_ENTRY_COUNT].type = DAT_END;
        GameData = data;

        back_buffer = create_bitmap(640, 480);
        clear_bitmap(back_buffer);

        for (int t = 0; t < TILE_COUNT; t++)
            tile_bitmaps[t] = nullptr;
        active_level = new_level();
        forget_kept_view();   // this fixture's tiles may lie where an earlier test's did

        ship_particles = new_particle_source(15, 250, 8, 1000);

        // Every star parked where nothing of it can reach the screen; a test places the ones it wants.
        own_stars = new TransitionStar[TRANSITION_STAR_COUNT];
        for (int i = 0; i < TRANSITION_STAR_COUNT; i++)
            own_stars[i] = TransitionStar{1000, 800, 0, 15, 1};
        transition_stars = own_stars;
        for (ParallaxStar &star : parallax_stars)
            star = ParallaxStar{-100, -100, 15, 1, 1.5f};

        ship_state = flying;
        difficulty = AVERAGE;
        level_file_state = LEVEL_READ;   // a level file was read: the cave is drawn
        last_level = 12;                 // and more caves follow the first
        heat_warning_for = fuel_warning_for = WARNING_OFF;   // no warning words over the bars
        current_level = 1;
        ship_x = 100;
        ship_y = 100;
        ship_vx = ship_vy = accel_x = accel_y = 0;
        fuel = fuel_capacity = 100;
        heat = 0;
        heat_limit = 100;
        camera_x = camera_y = 0;
        for (int k = 0; k < KEY_MAX; k++)
            key[k] = 0;
        next_frame_takes(10);
    }

    void TearDown() override
    {
        release_title_sprite();   // made from this fixture's title picture, which goes now
        GameData = saved_data;
        destroy_bitmap(back_buffer);
        back_buffer = saved_back_buffer;
        for (BITMAP *picture : pictures)
            if (picture)
                destroy_bitmap(picture);
        for (BITMAP *tile : own_tiles)
            if (tile)
                destroy_bitmap(tile);
        std::memcpy(tile_bitmaps, saved_tiles, sizeof saved_tiles);
        free_level(active_level);
        active_level = saved_level;
        free_particle_source(ship_particles);
        ship_particles = saved_particles;
        delete[] own_stars;
        transition_stars = saved_stars;
        for (int k = 0; k < KEY_MAX; k++)
            key[k] = 0;
    }

    // A 32 x 32 tile in slot `slot`: transparent, with the given rectangle (cell coordinates) filled.
    void make_tile(int slot, int colour, int x1 = 0, int y1 = 0, int x2 = 31, int y2 = 31)
    {
        own_tiles[slot] = create_bitmap(32, 32);
        clear_bitmap(own_tiles[slot]);
        rectfill(own_tiles[slot], x1, y1, x2, y2, colour);
        tile_bitmaps[slot] = own_tiles[slot];
    }

    int pixel(int x, int y) { return getpixel(back_buffer, x, y); }
};
