// data_palette.cpp -- the game palette and the colour and noise helpers every picture maker shares.
#include "data_art.h"

#include <algorithm>
#include <cmath>

// Fills one global palette and turns float colours and shades into its indices. make_game_palette
// has to run first, because nearest_colour, shades_through and canvas_to_game_bitmap search
// whatever game_palette holds at that moment. Palette components run 0 to 63, while Colour works
// on a 0 to 1 scale. Pictures build up on a float Canvas through paint and add_light, and
// canvas_to_game_bitmap then matches the covered pixels to indices. Dither and noise depend only
// on coordinates and seed, so repeated calls give the same values.
PALETTE game_palette;

struct PaletteEntry { int index, r, g, b; };

// Fixed entries, 6-bit components.
static const PaletteEntry fixed_entries[] = {
    {COLOUR_BLACK, 0, 0, 0},
    {COLOUR_HUD, 56, 61, 63},
    {2, 11, 11, 13}, {3, 15, 15, 19}, {4, 19, 19, 23}, {5, 12, 15, 27}, {6, 24, 24, 28},
    {7, 28, 28, 34}, {8, 19, 24, 42}, {9, 32, 32, 36}, {10, 36, 39, 47}, {11, 41, 41, 45},
    {12, 30, 37, 56}, {13, 47, 47, 52}, {14, 55, 56, 61},
    {COLOUR_WHITE, 63, 63, 63},
    {COLOUR_HIGHLIGHT, 63, 56, 12},
    {LIGHT_RED, 63, 14, 8}, {LIGHT_AMBER, 63, 42, 4}, {LIGHT_GREEN, 16, 63, 20}, {LIGHT_CYAN, 24, 60, 63},
    {LAMP_OFF, 14, 8, 8}, {SIGN_GLOW, 12, 40, 18},
    {COLOUR_SEPARATOR, 63, 0, 63},
    {GAUGE_STRIP, 8, 9, 14}, {GAUGE_SAFE, 8, 44, 14}, {GAUGE_UNSAFE, 52, 9, 8},
    {HEAT_BAR, 52, 20, 4}, {HEAT_REST, 16, 6, 4}, {FUEL_BAR, 6, 28, 50}, {FUEL_REST, 4, 8, 18},
};

struct RampEnds { Ramp ramp; int r0, g0, b0, r1, g1, b1; float gamma; };

// Ramps run from their darkest to their lightest shade.
static const RampEnds ramp_ends[] = {
    {ROCK_RAMP, 4, 3, 4, 52, 45, 35, 1.15f},
    {MOSS_RAMP, 5, 11, 4, 28, 44, 14, 1.0f},
    {METAL_RAMP, 5, 7, 10, 50, 54, 58, 1.1f},
    {HULL_RAMP, 30, 11, 3, 60, 36, 10, 1.0f},
    {GLASS_RAMP, 3, 12, 20, 38, 58, 63, 1.3f},
    {WALL_RAMP, 4, 3, 6, 12, 10, 15, 1.0f},
    {FOG_RAMP, 14, 17, 22, 27, 31, 37, 1.0f},
};

// The particle ramp by age (10 ms per index): white-hot, yellow, orange, red, dark red, smoke, dark.
struct AgeKey { int age; float r, g, b; };
// Ages must start at 0 and strictly ascend: the lookup walks forward, and two equal neighbours
// would divide by zero.
static const AgeKey particle_keys[] = {
    {0, 63, 63, 60}, {5, 63, 61, 38}, {14, 63, 46, 10}, {28, 60, 26, 4}, {42, 46, 10, 3},
    {56, 30, 7, 6}, {70, 17, 14, 14}, {90, 15, 15, 16}, {140, 10, 10, 11}, {191, 3, 3, 3},
};

void make_game_palette()
{
    // Entries that no table claims stay black. The passes run in order, so a later one wins where
    // indices overlap.
    for (int i = 0; i < PAL_SIZE; i++)
        game_palette[i].r = game_palette[i].g = game_palette[i].b = 0;
    for (const PaletteEntry &e : fixed_entries) {
        game_palette[e.index].r = e.r;
        game_palette[e.index].g = e.g;
        game_palette[e.index].b = e.b;
    }
    for (const RampEnds &s : ramp_ends) {
        for (int i = 0; i < s.ramp.count; i++) {
            // A gamma above 1 keeps the middle darker: halfway up the rock ramp t is 0.45, so red
            // is 26 instead of 28. A ramp needs at least two shades, or this divides by zero.
            float t = std::pow(i / float(s.ramp.count - 1), s.gamma);
            RGB &c = game_palette[s.ramp.first + i];
            c.r = (unsigned char)std::lround(s.r0 + (s.r1 - s.r0) * t);
            c.g = (unsigned char)std::lround(s.g0 + (s.g1 - s.g0) * t);
            c.b = (unsigned char)std::lround(s.b0 + (s.b1 - s.b0) * t);
        }
    }
    const int key_count = sizeof particle_keys / sizeof particle_keys[0];
    for (int age = 0; age < PAL_SIZE - PARTICLE_FIRST; age++) {
        int k = 0;
        // Stops at the last but one key so that k + 1 stays valid. Age 20 lands between keys 14
        // and 28, t is 6/14, and the colour becomes 62, 37, 7.
        while (k + 2 < key_count && particle_keys[k + 1].age <= age)
            k++;
        const AgeKey &a = particle_keys[k], &b = particle_keys[k + 1];
        // The clamp holds the last key's colour for ages beyond it.
        float t = clampf((age - a.age) / float(b.age - a.age), 0, 1);
        RGB &c = game_palette[PARTICLE_FIRST + age];
        c.r = (unsigned char)std::lround(a.r + (b.r - a.r) * t);
        c.g = (unsigned char)std::lround(a.g + (b.g - a.g) * t);
        c.b = (unsigned char)std::lround(a.b + (b.b - a.b) * t);
    }
}

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Eases from 0 at a to 1 at b with flat ends; a and b must differ.
float smoothstep(float a, float b, float v)
{
    float t = clampf((v - a) / (b - a), 0, 1);
    return t * t * (3 - 2 * t);
}

float bayer_threshold(int x, int y)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The half step keeps thresholds between 0.03125 and 0.96875, so they never reach 0 or 1.
    return (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
}

int ramp_colour(Ramp ramp, float shade, int x, int y)
{
    return shade_colour(shades_of(ramp), shade, x, y);
}

Shades shades_of(Ramp ramp)
{
    Shades shades = {ramp.count, {}};
    for (int i = 0; i < ramp.count; i++)
        shades.index[i] = ramp.first + i;
    return shades;
}

static float lightness(int index)
{
    return 0.3f * game_palette[index].r + 0.55f * game_palette[index].g + 0.15f * game_palette[index].b;
}

// Samples the path through the keys at evenly spaced points and keeps each matching palette index
// once, so the result may hold fewer than steps shades. It needs at least two keys and two steps.
Shades shades_through(std::initializer_list<Colour> keys, int steps)
{
    Shades shades = {0, {}};
    const Colour *key = keys.begin();
    const int segments = (int)keys.size() - 1;
    for (int i = 0; i < steps && shades.count < 16; i++) {
        float along = i * segments / float(steps - 1);
        // The last sample falls exactly on the final key; with 3 keys, along is 2, and the cap
        // gives segment 1 with fraction 1 instead of reading past the keys.
        int k = std::min((int)along, segments - 1);
        Colour c = mix(key[k], key[k + 1], along - k);
        int index = nearest_colour(c.r, c.g, c.b);
        if (std::find(shades.index, shades.index + shades.count, index) == shades.index + shades.count)
            shades.index[shades.count++] = index;
    }
    // shade_colour expects dark to light, whatever order the keys came in.
    std::stable_sort(shades.index, shades.index + shades.count,
                     [](int a, int b) { return lightness(a) < lightness(b); });
    return shades;
}

int shade_colour(const Shades &shades, float shade, int x, int y)
{
    float position = clampf(shade, 0, 1) * (shades.count - 1);
    int step = (int)position;
    // The fraction decides how many pixels take the lighter shade. With 5 shades, 0.6 gives
    // position 2.4, so 6 of every 16 pixels use shade 3 and the rest shade 2.
    if (step < shades.count - 1 && position - step > bayer_threshold(x, y))
        step++;
    return shades.index[step];
}

static float colour_distance(int index, float r, float g, float b)
{
    // Weighted so that a green error counts more than a blue one, as the eye sees it.
    float dr = game_palette[index].r / 63.0f - r;
    float dg = game_palette[index].g / 63.0f - g;
    float db = game_palette[index].b / 63.0f - b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int nearest_colour(float r, float g, float b)
{
    int best = COLOUR_WHITE;
    float best_distance = 1e9f;
    // Index 0 is left out because it marks empty pixels in the finished bitmaps. On a tie the
    // lowest index wins.
    for (int i = 1; i < PAL_SIZE; i++) {
        if (i == COLOUR_SEPARATOR)
            continue;
        float d = colour_distance(i, r, g, b);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

int nearest_colour_dithered(float r, float g, float b, int x, int y)
{
    // At most about 0.042 either way, equal on all three channels, so it shifts lightness more
    // than hue.
    float jitter = (bayer_threshold(x, y) - 0.5f) * 0.09f;
    return nearest_colour(clampf(r + jitter, 0, 1), clampf(g + jitter, 0, 1), clampf(b + jitter, 0, 1));
}

unsigned hash3(int x, int y, int seed)
{
    unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u + (unsigned)seed * 2246822519u;
    // Folds high bits down, since callers take their random values from the low bits.
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

static float lattice(int x, int y, int period, int seed)
{
    // The second modulo handles negatives: with period 8, -1 becomes 7.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (hash3(x, y, seed) & 0xffff) / 65535.0f;
}

float periodic_noise(float x, float y, int period, int seed)
{
    // floor, not a plain cast, keeps the fraction in 0 to 1 for negative coordinates.
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float fractal_noise(float x, float y, int period, int seed, int octaves)
{
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; o++) {
        sum += periodic_noise(x, y, period, seed + o * 101) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        // The period doubles along with the coordinates, so each octave still tiles over the
        // original period.
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the weights (1.75 for three octaves) keeps the result in 0 to 1; octaves must be
    // at least 1.
    return sum / total;
}

Canvas new_canvas(int w, int h)
{
    return Canvas{w, h, std::vector<Colour>(w * h, Colour{0, 0, 0}), std::vector<float>(w * h, 0.0f)};
}

Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void paint(Canvas &canvas, int x, int y, Colour colour, float amount)
{
    if (x < 0 || y < 0 || x >= canvas.w || y >= canvas.h || amount <= 0)
        return;
    amount = clampf(amount, 0, 1);
    int i = y * canvas.w + x;
    canvas.pixel[i] = mix(canvas.pixel[i], colour, amount);
    // Coverage builds up: two strokes of 0.5 give 0.75.
    canvas.alpha[i] = canvas.alpha[i] + (1 - canvas.alpha[i]) * amount;
}

void add_light(Canvas &canvas, int x, int y, Colour colour, float amount)
{
    if (x < 0 || y < 0 || x >= canvas.w || y >= canvas.h || amount <= 0)
        return;
    int i = y * canvas.w + x;
    Colour &c = canvas.pixel[i];
    // Sums may pass 1 here; they are clamped only on conversion to a bitmap.
    c = {c.r + colour.r * amount, c.g + colour.g * amount, c.b + colour.b * amount};
    // An amount of about 0.2 already reaches the 0.5 cut-off. Taking the maximum means many faint
    // lights don't add up to coverage.
    canvas.alpha[i] = std::fmax(canvas.alpha[i], clampf(amount * 2.5f, 0, 1));
}

Colour palette_colour(const RGB *palette, int index)
{
    return {palette[index].r / 63.0f, palette[index].g / 63.0f, palette[index].b / 63.0f};
}

// The caller owns the returned bitmap and must destroy it.
BITMAP *canvas_to_game_bitmap(const Canvas &canvas)
{
    BITMAP *picture = create_bitmap_ex(8, canvas.w, canvas.h);
    clear_bitmap(picture);
    for (int y = 0; y < canvas.h; y++)
        for (int x = 0; x < canvas.w; x++) {
            int i = y * canvas.w + x;
            // Bitmaps have no partial coverage, so thinly covered pixels stay 0.
            if (canvas.alpha[i] < 0.5f)
                continue;
            const Colour &c = canvas.pixel[i];
            // Clamping before the jitter lets overbright areas dither too; at 1.5 the jitter would
            // vanish in the later clamp.
            putpixel(picture, x, y, nearest_colour_dithered(clampf(c.r, 0, 1), clampf(c.g, 0, 1), clampf(c.b, 0, 1), x, y));
        }
    return picture;
}
