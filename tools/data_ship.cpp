// data_ship.cpp -- the lander: its collision picture, its two sprites and the wreck fragments cut from it.
#include "data_art.h"

#include <algorithm>
#include <cmath>

// Parts of the ship in its 33 x 27 box, back to front. The upper sprite (drawn over the exhaust) takes the
// lower band, the legs, the side pods and the nozzle; the lower sprite takes the canopy and upper hull.
enum ShipGroup { GROUP_HULL, GROUP_LEGS };

struct ShipPixel { bool solid; int colour; };

static int flat(Ramp ramp, float shade)
{
    return ramp.first + (int)std::lround(clampf(shade, 0, 1) * (ramp.count - 1));
}

static float distance_to_segment(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float t = clampf(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0, 1);
    float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The ship is symmetric: parts are described for the left half, mx is the distance from the centre line.
static ShipPixel hull_pixel(int x, int y)
{
    const float cx = 16.0f;
    float mx = std::fabs(x - cx);
    // Antenna with its beacon, right of the canopy.
    if (x == 23 && y >= 1 && y <= 4)
        return {true, flat(METAL_RAMP, 0.7f)};
    if (x == 23 && y == 0)
        return {true, LIGHT_RED};
    // Canopy: a glass dome lit from the upper left.
    float ex = (x - cx) / 6.5f, ey = (y - 7.5f) / 6.5f;
    if (ex * ex + ey * ey <= 1.0f && y <= 8) {
        float glint = (x >= 12 && x <= 14 && y >= 3 && y <= 4) ? 1.0f : 0.0f;
        if (glint > 0)
            return {true, COLOUR_WHITE};
        float shade = 0.85f - (ex + 0.6f) * 0.35f - (ey + 1) * 0.3f;
        if (ex * ex + ey * ey > 0.72f)
            return {true, flat(METAL_RAMP, 0.55f - ex * 0.25f)};   // the canopy frame
        return {true, flat(GLASS_RAMP, shade)};
    }
    // Upper hull: a steel shoulder widening down to the band.
    if (y >= 6 && y <= 12) {
        float half = 6.5f + (y - 6) * 1.1f;
        if (mx <= half) {
            float edge = half - mx;
            float shade = 0.62f - (x - cx) / 40.0f + (13 - y) * 0.02f;
            if (y == 6 || edge < 1.0f)
                shade += (x < cx || y == 6) ? 0.3f : -0.25f;
            if (y == 10 && mx > 3 && mx < half - 2)
                return {true, flat(METAL_RAMP, 0.2f)};   // panel seam
            return {true, flat(METAL_RAMP, shade)};
        }
    }
    return {false, 0};
}

static ShipPixel legs_pixel(int x, int y)
{
    const float cx = 16.0f;
    float mx = std::fabs(x - cx);
    bool left = x < cx;
    float side_light = (cx - x) / cx * 0.18f;   // rounded body, lit from the left
    // Lower band: the orange body, with running lights at its ends.
    if (y >= 12 && y <= 17) {
        static const float half_width[] = {13.0f, 14.0f, 14.0f, 14.0f, 12.0f, 9.0f};
        float half = half_width[y - 12];
        if (mx <= half) {
            if (y == 14 && mx >= 12.5f)
                return {true, left ? LIGHT_RED : LIGHT_GREEN};
            float shade = 0.8f - (y - 12) * 0.2f + side_light;
            if (y == 12)
                shade = 1.0f + side_light;
            if (y == 15 && mx < half - 1)
                return {true, flat(METAL_RAMP, 0.15f)};   // the seam above the skirt
            if (y >= 16)
                return {true, flat(METAL_RAMP, 0.45f - (y - 16) * 0.2f + side_light)};
            return {true, flat(HULL_RAMP, shade)};
        }
    }
    // Main nozzle bell, hot at the mouth.
    if (y >= 18 && y <= 23) {
        float half = 2.5f + (y - 18) * 0.55f;
        if (mx <= half) {
            if (y == 23)
                return {true, mx < half - 1 ? PARTICLE_FIRST + 40 : PARTICLE_FIRST + 60};
            float shade = 0.55f - (x - cx) / 12.0f - (y - 18) * 0.05f;
            if (y == 20)
                shade -= 0.25f;   // cooling ring
            return {true, flat(METAL_RAMP, shade)};
        }
    }
    // Side pods with their nozzle mouths at the outer ends.
    if (y >= 17 && y <= 21 && mx >= 11.5f && mx <= 16.5f) {
        if (mx >= 15.5f)
            return {(y >= 18 && y <= 20), mx >= 16 ? flat(METAL_RAMP, 0.1f) : flat(METAL_RAMP, 0.3f)};
        float shade = 0.75f - (y - 17) * 0.16f + side_light * 0.5f;
        return {true, flat(METAL_RAMP, shade)};
    }
    // Legs: a strut from the band down to a foot, with a brace.
    float strut = distance_to_segment(mx, y, 8.5f, 16.0f, 14.5f, 24.5f);
    float brace = distance_to_segment(mx, y, 3.5f, 17.5f, 12.5f, 22.0f);
    if (y >= 25 && mx >= 11.5f) {
        // Foot pad: reaches the box's bottom corners, so both feet touch down together.
        float shade = y == 25 ? 0.8f : 0.35f;
        return {true, flat(METAL_RAMP, shade + side_light)};
    }
    if (strut <= 0.9f && y <= 25)
        return {true, flat(METAL_RAMP, 0.62f + side_light - strut * 0.3f)};
    if (brace <= 0.55f)
        return {true, flat(METAL_RAMP, 0.35f + side_light)};
    return {false, 0};
}

BITMAP *draw_ship_composite(bool hull, bool legs)
{
    BITMAP *ship = create_bitmap_ex(8, SHIP_W, SHIP_H);
    clear_bitmap(ship);
    for (int y = 0; y < SHIP_H; y++) {
        for (int x = 0; x < SHIP_W; x++) {
            ShipPixel p = {false, 0};
            if (hull)
                p = hull_pixel(x, y);
            if (legs) {
                ShipPixel front = legs_pixel(x, y);
                if (front.solid)
                    p = front;
            }
            if (p.solid)
                putpixel(ship, x, y, p.colour);
        }
    }
    return ship;
}

BITMAP *draw_ship_collision()
{
    return draw_ship_composite(true, true);
}

BITMAP *draw_ship_lower()
{
    // Drawn one pixel right of the box, so it holds the box's columns 1..32.
    BITMAP *composite = draw_ship_composite(true, false);
    BITMAP *sprite = create_bitmap_ex(8, SHIP_W - 1, SHIP_H);
    blit(composite, sprite, 1, 0, 0, 0, SHIP_W - 1, SHIP_H);
    destroy_bitmap(composite);
    return sprite;
}

BITMAP *draw_ship_upper()
{
    BITMAP *composite = draw_ship_composite(false, true);
    BITMAP *sprite = create_bitmap_ex(8, SHIP_W, SHIP_H - SHIP_UPPER_Y);
    blit(composite, sprite, 0, SHIP_UPPER_Y, 0, 0, SHIP_W, SHIP_H - SHIP_UPPER_Y);
    destroy_bitmap(composite);
    return sprite;
}

// A wreck fragment: a piece of the ship cut along a jagged line, scorched, its torn edge still glowing.
struct Fragment { int x, y, w, h; int cut_seed; };
static const Fragment fragments[] = {
    {3, 11, 14, 7, 11},    // a slab of the orange band
    {0, 15, 11, 12, 12},   // a leg with its foot
    {9, 0, 14, 9, 13},     // the canopy
    {11, 17, 11, 7, 14},   // the nozzle bell
    {26, 15, 7, 8, 15},    // a side pod
    {15, 5, 13, 9, 16},    // a shard of the upper hull
};

BITMAP *draw_debris(int piece)
{
    const Fragment &f = fragments[piece];
    BITMAP *ship = draw_ship_collision();
    BITMAP *fragment = create_bitmap_ex(8, f.w + 2, f.h + 2);
    clear_bitmap(fragment);
    for (int y = 0; y < f.h; y++) {
        for (int x = 0; x < f.w; x++) {
            int c = getpixel(ship, f.x + x, f.y + y);
            if (c <= 0)
                continue;
            // Tear the outline: pixels near the cut's border drop out at random.
            int border = std::min(std::min(x, f.w - 1 - x), std::min(y, f.h - 1 - y));
            unsigned h = hash3(x, y, f.cut_seed);
            if (border == 0 && (h & 3) != 0)
                continue;
            if (border <= 1 && (h & 15) == 1)
                c = PARTICLE_FIRST + 30 + (h >> 8) % 20;   // glowing torn metal
            else if ((h >> 4) % 7 == 0)
                c = ROCK_FIRST + 1 + (h >> 10) % 2;       // soot
            putpixel(fragment, x + 1, y + 1, c);
        }
    }
    destroy_bitmap(ship);
    return fragment;
}
