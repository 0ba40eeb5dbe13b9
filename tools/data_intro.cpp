// data_intro.cpp -- the intro picture: the lander hovering over a glowing underground lake, painted in full
// colour and then reduced to a palette of its own (median cut, error diffusion).
#include "data_art.h"

#include <algorithm>
#include <cmath>

// Builds the picture in floating-point colour, back to front, and then reduces it to 8 bits with a
// palette made for it. Each painter writes over, or blends with, what the earlier ones left in the
// shared pixel array. The lake copies the finished scene above the shore, so it must follow the
// air, shore, ship, motes and ceiling; the boulders come after it and are not mirrored.
// make_palette then picks the colours from the finished pixels, and draw_intro_picture matches
// each pixel to them while passing its error on.
constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int HORIZON = 300;                 // the lake's far shore line
constexpr int SHIP_SCALE = 4;
constexpr int SHIP_LEFT = 252, SHIP_TOP = 104;

static const Colour DARK = {0.015f, 0.015f, 0.035f};
static const Colour HAZE = {0.12f, 0.42f, 0.46f};
static const Colour GLOW = {0.45f, 0.95f, 0.9f};
static const Colour FLAME = {1.0f, 0.5f, 0.12f};

typedef std::vector<Colour> Picture;

// Does no bounds check, so callers must keep x and y inside the picture.
static Colour &at(Picture &p, int x, int y)
{
    return p[y * WIDTH + x];
}

// Sums may pass 1; they are clamped only when the picture is reduced, so glows can pile up on the
// way.
static Colour add(Colour a, Colour b, float k)
{
    return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k};
}

static float ridge_noise(float x, int seed, int octaves)
{
    return fractal_noise(x, 0.5f, 4096, seed, octaves);
}

// The air over the lake: dark high up, hazy teal toward the glowing shore.
static void paint_air(Picture &p)
{
    for (int y = 0; y < HORIZON; y++)
        for (int x = 0; x < WIDTH; x++) {
            // The power keeps the haze low: halfway down, t is only about 0.22.
            float t = std::pow(y / float(HORIZON), 2.2f);
            // The glow is widest along the shore and centred on its middle, fading over 260 pixels
            // sideways and 110 upward.
            float gx = (x - WIDTH / 2) / 260.0f, gy = (y - HORIZON) / 110.0f;
            float glow = std::exp(-gx * gx - gy * gy);
            // Faint shafts of light rising from the water.
            float shaft = std::pow(periodic_noise(x / 23.0f, 0.5f, 64, 401), 3.0f) * t * 0.25f;
            at(p, x, y) = add(mix(DARK, HAZE, t * 0.8f), GLOW, glow * 0.55f + shaft);
        }
}

// Far shore and the rock spires on it, layer by layer from far (hazy) to near (dark), rims lit by the lake.
static void paint_shore(Picture &p)
{
    // base and height are in pixels, scale is the ridge's stretch sideways, and haze is the share
    // of the background that shows through.
    struct Layer { float base, height, scale; int seed; float haze; };
    static const Layer layers[] = {
        {6, 70, 90, 411, 0.75f}, {4, 55, 60, 412, 0.55f}, {2, 38, 45, 413, 0.35f}, {0, 22, 30, 414, 0.15f}};
    for (const Layer &l : layers) {
        for (int x = 0; x < WIDTH; x++) {
            float n = ridge_noise(x / l.scale, l.seed, 5);
            // Only noise above 0.55 makes a spire, and squaring keeps the low ones small: 0.75
            // gives about 0.19, or 13 pixels in the tallest layer before the edge fade.
            float spire = std::pow(std::max(0.0f, ridge_noise(x / 9.0f, l.seed + 50, 2) - 0.55f) * 2.2f, 2.0f);
            float edge_fade = 0.4f + 0.6f * std::fabs(x - WIDTH / 2) / (WIDTH / 2.0f);
            // The ridge is lowest in the middle, where the fade is 0.4: in the first layer, n =
            // 0.5 without a spire gives 17 pixels, so top is 283.
            int top = HORIZON - (int)(l.base + l.height * (n * 0.8f + spire) * edge_fade);
            for (int y = std::max(top, 0); y < HORIZON; y++) {
                // Reads what is already painted, so a nearer layer shows the farther ridges
                // through its haze, not just the air. This is why the layers go from far to near.
                Colour air = at(p, x, y);
                Colour rock = mix(Colour{0.03f, 0.04f, 0.07f}, air, l.haze);
                float rim = std::exp(-(y - top) / 2.0f) * (1 - l.haze) * 0.6f;
                at(p, x, y) = add(rock, GLOW, rim * std::exp(-std::pow((x - WIDTH / 2) / 300.0f, 2)));
            }
        }
    }
}

// The ceiling: a ragged roof with stalactites, its undersides touched by the glow from below.
static void paint_ceiling(Picture &p)
{
    for (int x = 0; x < WIDTH; x++) {
        float roof = 26 + 46 * ridge_noise(x / 70.0f, 421, 5) + 60 * std::pow(std::fabs(x - WIDTH / 2) / (WIDTH / 2.0f), 2.5f);
        float drip = 0;
        for (int k = 0; k < 26; k++) {
            float at_x = (hash3(k, 1, 422) % WIDTH);
            float width = 5 + hash3(k, 2, 422) % 14, length = 20 + hash3(k, 3, 422) % 110;
            if (std::fabs(at_x - WIDTH / 2) < 150)
                length *= 0.45f;   // keep the middle clear for the ship
            float d = std::fabs(x - at_x) / width;
            // Takes the longest stalactite at this column instead of adding them up, so crossing
            // ones don't grow together. The power makes the tip narrow: halfway out, a length of
            // 100 hangs only about 33.
            if (d < 1)
                drip = std::max(drip, length * std::pow(1 - d, 1.6f));
        }
        int bottom = (int)(roof + drip);
        // The side walls close in toward the top corners.
        for (int y = 0; y < std::min(bottom, HEIGHT); y++) {
            // The light is strongest at the rock's lower edge and falls by a factor of e every
            // three pixels upward.
            float rim = std::exp(-(bottom - y) / 3.0f) * 0.35f;
            float grain = fractal_noise(x / 9.0f, y / 9.0f, 128, 423, 3) * 0.03f;
            at(p, x, y) = add(Colour{DARK.r + grain, DARK.g + grain, DARK.b + grain * 1.5f}, GLOW, rim);
        }
    }
    for (int y = 0; y < HORIZON; y++) {
        // The side walls reach up to 100 pixels in at the top, but at most 30 near the shore,
        // where only the noise is left.
        float wall = 70 * std::pow(1 - y / float(HORIZON), 1.5f) + 30 * ridge_noise(y / 40.0f, 424, 4);
        for (int x = 0; x < WIDTH; x++) {
            float from_side = std::min(x, WIDTH - 1 - x);
            if (from_side < wall) {
                float rim = std::exp(-(wall - from_side) / 3.0f) * 0.3f * (y / float(HORIZON));
                at(p, x, y) = add(DARK, GLOW, rim);
            }
        }
    }
}

// The lander, four times its in-game size, lit from below by the lake, its main engine burning.
static void paint_ship(Picture &p)
{
    // The bitmap belongs to this function and is freed at its end. Its pixels are indices into
    // game_palette, which must be filled before this runs.
    BITMAP *ship = draw_ship_composite(true, true);
    // The middle of sprite column 16 and the top of row 24, scaled: 252 + 64 + 2 = 318 and 104 +
    // 96 = 200.
    const int nozzle_x = SHIP_LEFT + 16 * SHIP_SCALE + SHIP_SCALE / 2, nozzle_y = SHIP_TOP + 24 * SHIP_SCALE;
    // Exhaust glow on the air first, then the flame, then the ship over them.
    for (int y = 0; y < HORIZON; y++)
        for (int x = 0; x < WIDTH; x++) {
            float dx = (x - nozzle_x) / 60.0f, dy = (y - nozzle_y - 40) / 80.0f;
            at(p, x, y) = add(at(p, x, y), FLAME, std::exp(-dx * dx - dy * dy) * 0.35f);
        }
    const int flame_length = 84;
    for (int y = nozzle_y - 4; y < nozzle_y + flame_length && y < HORIZON; y++) {
        // The flame starts four rows above the nozzle, hidden later by the ship, so t would be
        // negative there without the clamp, and pow of 1 - t would exceed 1.
        float t = clampf((y - nozzle_y) / float(flame_length), 0, 1);
        float half = 17 * std::pow(1 - t, 1.2f) + 1;
        for (int x = nozzle_x - 24; x <= nozzle_x + 24; x++) {
            float flicker = 0.8f + 0.35f * periodic_noise(x / 3.0f, y / 6.0f, 64, 431);
            float across = std::fabs(x - nozzle_x) / half;
            // Hottest on the axis and zero at the edge, cooling toward the tip; outside the half
            // width the clamp gives 0 and the pixel is skipped.
            float heat = clampf(1 - across * across, 0, 1) * std::pow(1 - t, 0.7f) * flicker;
            if (heat <= 0.05f)
                continue;
            // Two blends meet at 0.55: below it dark red turns to orange, above it orange turns
            // nearly white, halfway at 0.75 and fully at 0.95.
            Colour flame = heat > 0.55f ? mix(FLAME, Colour{1, 1, 0.85f}, clampf((heat - 0.55f) / 0.4f, 0, 1))
                                        : mix(Colour{0.6f, 0.08f, 0.04f}, FLAME, heat / 0.55f);
            at(p, x, y) = mix(at(p, x, y), flame, clampf(heat * 2.5f, 0, 1));
        }
    }
    for (int sy = 0; sy < SHIP_H; sy++)
        for (int sx = 0; sx < SHIP_W; sx++) {
            int c = getpixel(ship, sx, sy);
            // Index 0 is the transparent colour, so the flame and the air stay visible there.
            if (c <= 0)
                continue;
            Colour colour = palette_colour(game_palette, c);
            float underglow = sy / float(SHIP_H) * 0.22f;
            for (int y = 0; y < SHIP_SCALE; y++)
                for (int x = 0; x < SHIP_SCALE; x++) {
                    Colour lit = add(colour, GLOW, underglow);
                    // Only the lowest of the four rows made from a sprite pixel is brightened, and
                    // only where the sprite is empty just below.
                    if (y == SHIP_SCALE - 1 && sy + 1 < SHIP_H && getpixel(ship, sx, sy + 1) <= 0)
                        lit = add(lit, GLOW, 0.25f);   // rims that face the water catch its light
                    at(p, SHIP_LEFT + sx * SHIP_SCALE + x, SHIP_TOP + sy * SHIP_SCALE + y) = lit;
                }
        }
    destroy_bitmap(ship);
}

// The lake mirrors everything above the shore, broken by ripples, glowing brightest near the far shore.
static void paint_lake(Picture &p)
{
    for (int y = HORIZON; y < HEIGHT; y++) {
        float depth = (y - HORIZON) / float(HEIGHT - HORIZON);
        for (int x = 0; x < WIDTH; x++) {
            // The sideways shift grows from one pixel at the shore to almost seven at the bottom.
            float ripple = std::sin(y * 0.9f + std::sin(x * 0.05f) * 2) * (1 + depth * 6);
            int mx = std::clamp((int)(x + ripple), 0, WIDTH - 1);
            // Row 300 mirrors 299 and row 479 mirrors 120. The source stays above the shore, so
            // the lake never reads rows it has already painted.
            int my = std::clamp(2 * HORIZON - y - 1, 0, HORIZON - 1);
            Colour mirror = at(p, mx, my);
            float gx = (x - WIDTH / 2) / 300.0f;
            float glow = std::exp(-gx * gx) * std::pow(1 - depth, 2.0f);
            Colour water = add(mix(Colour{0.02f, 0.08f, 0.1f}, Colour{0.01f, 0.03f, 0.05f}, depth), GLOW, glow * 0.6f);
            Colour c = add(water, mirror, 0.55f);
            // Glints on the ripples.
            if (hash3(x / 6, y, 441) % 100 < 6 && std::sin(y * 0.9f) > 0.6f)
                c = add(c, GLOW, 0.35f * (1 - depth) + 0.1f);
            at(p, x, y) = c;
        }
    }
}

// Dark boulders framing the lower corners, rimmed with the lake's light.
static void paint_foreground(Picture &p)
{
    for (int x = 0; x < WIDTH; x++) {
        float from_edge = std::min(x, WIDTH - 1 - x) / float(WIDTH / 2);
        // The boulders rise at the edges and end at 0.55 of the way to the middle. Beyond that
        // just the noise is left, at most 12 pixels high; a negative height puts top below the
        // picture and draws nothing.
        float height = 120 * std::pow(std::max(0.0f, 0.55f - from_edge) / 0.55f, 1.4f)
                       + 20 * ridge_noise(x / 25.0f, 451, 4) - 8;
        int top = HEIGHT - (int)height;
        for (int y = std::max(top, 0); y < HEIGHT; y++) {
            float rim = std::exp(-(y - top) / 2.5f) * 0.5f;
            float grain = fractal_noise(x / 7.0f, y / 7.0f, 128, 452, 3) * 0.035f;
            at(p, x, y) = add(Colour{0.01f + grain, 0.012f + grain, 0.02f + grain}, GLOW, rim);
        }
    }
}

// Spores drifting over the water, each a tiny light with a soft halo.
static void paint_motes(Picture &p)
{
    for (int k = 0; k < 70; k++) {
        // Some motes reach past the shore line, to row 309 at their centre; the lake, painted
        // later, covers that part.
        int cx = 60 + hash3(k, 1, 461) % (WIDTH - 120), cy = 120 + hash3(k, 2, 461) % (HORIZON - 110);
        float strength = 0.3f + (hash3(k, 3, 461) % 100) / 140.0f;
        for (int y = -4; y <= 4; y++)
            for (int x = -4; x <= 4; x++)
                if (cx + x >= 0 && cx + x < WIDTH && cy + y >= 0 && cy + y < HEIGHT)
                    at(p, cx + x, cy + y) = add(at(p, cx + x, cy + y), GLOW, strength * std::exp(-(x * x + y * y) / 2.0f));
    }
}

// ---- Reduction to 256 colours -----------------------------------------------------------------------------

struct Box { std::vector<int> pixels; };

// Palettes here have 6-bit components, so 0.5 becomes 31.5 and rounds to 32. Clamping first keeps
// glows above 1 at 63.
static int channel(const Colour &c, int k)
{
    float v = k == 0 ? c.r : (k == 1 ? c.g : c.b);
    return (int)std::lround(clampf(v, 0, 1) * 63);
}

// Median cut: split the box with the widest channel range at its median until there are `count` boxes.
static void make_palette(const Picture &p, PALETTE palette, int count)
{
    std::vector<Box> boxes(1);
    for (int i = 0; i < WIDTH * HEIGHT; i++)
        boxes[0].pixels.push_back(i);
    while ((int)boxes.size() < count) {
        int best = -1, best_range = 0, best_channel = 0;
        for (int b = 0; b < (int)boxes.size(); b++) {
            for (int k = 0; k < 3; k++) {
                // Both start outside 0..63, so the first pixel sets them.
                int lo = 64, hi = -1;
                for (int i : boxes[b].pixels) {
                    lo = std::min(lo, channel(p[i], k));
                    hi = std::max(hi, channel(p[i], k));
                }
                // Weigh a box's spread by its share of the picture, so big smooth areas get many shades.
                int range = (hi - lo) * (int)std::sqrt((double)boxes[b].pixels.size());
                // A spread of 10 over 10000 pixels scores 1000 and beats 40 over 100 pixels, which
                // scores 400. A box of one pixel or one colour has no spread and is never split,
                // so neither half comes out empty.
                if (hi - lo > 0 && range > best_range) {
                    best_range = range;
                    best = b;
                    best_channel = k;
                }
            }
        }
        if (best < 0)
            break;
        std::vector<int> &pixels = boxes[best].pixels;
        std::sort(pixels.begin(), pixels.end(),
                  [&](int a, int b) { return channel(p[a], best_channel) < channel(p[b], best_channel); });
        Box upper;
        // The upper half must be copied before the lower is cut short. The push_back below may
        // move the boxes, so pixels must not be used after it.
        upper.pixels.assign(pixels.begin() + pixels.size() / 2, pixels.end());
        pixels.resize(pixels.size() / 2);
        boxes.push_back(upper);
    }
    palette[0].r = palette[0].g = palette[0].b = 0;
    for (int b = 0; b < count; b++) {
        double sum[3] = {0, 0, 0};
        for (int i : boxes[b].pixels)
            for (int k = 0; k < 3; k++)
                sum[k] += channel(p[i], k);
        int n = std::max<size_t>(1, boxes[b].pixels.size());
        // The mean of the box in 6-bit units; entry 0 stays black, so box b becomes entry b + 1.
        palette[b + 1].r = (unsigned char)std::lround(sum[0] / n);
        palette[b + 1].g = (unsigned char)std::lround(sum[1] / n);
        palette[b + 1].b = (unsigned char)std::lround(sum[2] / n);
    }
    for (int b = count + 1; b < PAL_SIZE; b++)
        palette[b] = palette[0];
}

static int nearest_in(const PALETTE palette, float r, float g, float b)
{
    int best = 0;
    float best_distance = 1e9f;
    for (int i = 0; i < PAL_SIZE; i++) {
        float dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
        // The weights make green errors count most and blue least: a difference of 2 costs 16 in
        // green but 8 in blue. On a tie the lower index stays.
        float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

// The caller receives the new bitmap and the palette it must be shown with, written into
// intro_palette.
BITMAP *draw_intro_picture(PALETTE intro_palette)
{
    Picture p(WIDTH * HEIGHT, DARK);
    paint_air(p);
    paint_shore(p);
    paint_ship(p);
    paint_motes(p);
    paint_ceiling(p);
    paint_lake(p);
    paint_foreground(p);

    make_palette(p, intro_palette, PAL_SIZE - 1);
    // Floyd-Steinberg error diffusion on 6-bit components.
    std::vector<float> work(WIDTH * HEIGHT * 3);
    for (int i = 0; i < WIDTH * HEIGHT; i++) {
        // Scaled like channel but not rounded, so the fraction is left for the diffusion to
        // spread.
        work[i * 3] = clampf(p[i].r, 0, 1) * 63;
        work[i * 3 + 1] = clampf(p[i].g, 0, 1) * 63;
        work[i * 3 + 2] = clampf(p[i].b, 0, 1) * 63;
    }
    BITMAP *picture = create_bitmap_ex(8, WIDTH, HEIGHT);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            float *c = &work[(y * WIDTH + x) * 3];
            // c includes the error passed on by earlier pixels and may lie outside 0..63; the
            // search takes it as it is.
            int index = nearest_in(intro_palette, c[0], c[1], c[2]);
            putpixel(picture, x, y, index);
            float error[3] = {c[0] - intro_palette[index].r, c[1] - intro_palette[index].g, c[2] - intro_palette[index].b};
            auto spread = [&](int dx, int dy, float k) {
                // Error that would leave the picture is dropped. No upper check on y is needed,
                // since error never goes upward.
                if (x + dx < 0 || x + dx >= WIDTH || y + dy >= HEIGHT)
                    return;
                float *n = &work[((y + dy) * WIDTH + x + dx) * 3];
                for (int j = 0; j < 3; j++)
                    n[j] += error[j] * k;
            };
            // The shares add up to 16/16 and go only to pixels not yet visited, which needs this
            // left-to-right, top-down order. An error of 1.6 sends 0.7 right and 0.3, 0.5 and 0.1
            // to the row below.
            spread(1, 0, 7 / 16.0f);
            spread(-1, 1, 3 / 16.0f);
            spread(0, 1, 5 / 16.0f);
            spread(1, 1, 1 / 16.0f);
        }
    return picture;
}
