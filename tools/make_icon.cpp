// make_icon.cpp -- the desktop icon: the lander hovering in a cave over a landing pad, as RGBA PNG files,
// and the same picture as the game window's icon, an XPM compiled into the program.
// Usage: make_icon <output-folder> SIZE...  writes <output-folder>/vorlake-SIZE.png for every size.
//        make_icon --xpm <file.cpp> SIZE    writes the window icon as the array window_icon_xpm.
#include "data_art.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// The scene in icon units (0..1 across), the same at every size.
constexpr float CORNER = 0.17f;         // rounded corners of the tile
constexpr float SHIP_WIDTH = 0.56f;     // of the icon's width
constexpr float SHIP_TOP = 0.2f;
constexpr float PAD_TOP = 0.8f, PAD_HALF_WIDTH = 0.3f, PAD_HEIGHT = 0.045f;
constexpr int SUBSAMPLES = 4;           // per pixel and axis

static const Colour CAVE_AIR = {0.03f, 0.03f, 0.07f};
static const Colour CAVE_GLOW = {0.12f, 0.36f, 0.4f};
static const Colour FLAME_CORE = {1.0f, 0.95f, 0.7f};
static const Colour FLAME_EDGE = {1.0f, 0.42f, 0.08f};

struct Sample { Colour colour; float alpha; };

// Geometry of one icon size: the ship is drawn pixel for pixel at a whole scale where it can be, so its
// pixels stay crisp; smaller icons shrink it and let the subsamples blend.
struct Layout { int size; float ship_left, ship_top, ship_scale; };

static BITMAP *ship;   // the whole lander in the game palette, drawn once

static Layout layout_for(int size)
{
    float scale = size * SHIP_WIDTH / SHIP_W;
    if (scale >= 1)
        scale = std::floor(scale);
    float width = SHIP_W * scale;
    return {size, std::round((size - width) / 2), std::round(size * SHIP_TOP), scale};
}

// A shade 0..1 along a palette ramp, blended between neighbouring entries instead of dithered.
static Colour ramp_rgb(Ramp ramp, float shade)
{
    float position = clampf(shade, 0, 1) * (ramp.count - 1);
    int step = std::min((int)position, ramp.count - 2);
    return mix(palette_colour(game_palette, ramp.first + step), palette_colour(game_palette, ramp.first + step + 1),
               position - step);
}

// Distance outside the rounded square (negative inside), in icon units.
static float outside_tile(float u, float v)
{
    float dx = std::fmax(std::fabs(u - 0.5f) - (0.5f - CORNER), 0.0f);
    float dy = std::fmax(std::fabs(v - 0.5f) - (0.5f - CORNER), 0.0f);
    return std::sqrt(dx * dx + dy * dy) - CORNER;
}

// The cave's rock: a jagged ceiling with hanging points, and a floor that rises at the sides and lies flat
// under the pad.
static bool in_rock(float u, float v)
{
    float ceiling = 0.09f + 0.07f * fractal_noise(u * 6, 0.5f, 64, 7, 3);
    float drip = std::fmax(0.0f, fractal_noise(u * 14, 0.5f, 64, 8, 2) - 0.52f) * 0.9f;
    if (v < ceiling + drip)
        return true;
    float side = std::fabs(u - 0.5f);
    float floor_top = PAD_TOP + PAD_HEIGHT;
    if (side > PAD_HALF_WIDTH)
        floor_top -= (side - PAD_HALF_WIDTH) * 0.9f + 0.05f * fractal_noise(u * 8, 0.5f, 64, 9, 3);
    return v >= floor_top;
}

// Rock shaded by its grain, with moss in patches; the edges facing the cave catch the glow from below.
static Colour rock_colour(float u, float v)
{
    const float RIM = 0.03f;
    float grain = fractal_noise(u * 10, v * 10, 64, 11, 4);
    Colour rock = ramp_rgb(ROCK_RAMP, 0.1f + grain * 0.5f);
    if (fractal_noise(u * 7, v * 7, 64, 12, 2) > 0.62f)
        rock = mix(rock, ramp_rgb(MOSS_RAMP, grain), 0.6f);
    if (!in_rock(u, v - RIM))
        rock = mix(rock, ramp_rgb(ROCK_RAMP, 1), 0.45f);
    else if (!in_rock(u, v + RIM))
        rock = mix(rock, CAVE_GLOW, 0.35f);
    return rock;
}

// The landing pad: a steel slab with a green lamp at each end.
static bool pad_colour(float u, float v, Colour &colour)
{
    float side = std::fabs(u - 0.5f);
    if (v < PAD_TOP || v >= PAD_TOP + PAD_HEIGHT || side > PAD_HALF_WIDTH)
        return false;
    if (side > PAD_HALF_WIDTH - 0.05f && v < PAD_TOP + PAD_HEIGHT * 0.6f)
        colour = palette_colour(game_palette, LIGHT_GREEN);
    else
        colour = ramp_rgb(METAL_RAMP, 0.8f - (v - PAD_TOP) / PAD_HEIGHT * 0.6f);
    return true;
}

// The exhaust below the main nozzle: a tapering flame, white at its root.
static float flame_strength(const Layout &l, float x, float y, float &heat)
{
    float nozzle_x = l.ship_left + 16.5f * l.ship_scale, nozzle_y = l.ship_top + 23.5f * l.ship_scale;
    float length = 0.16f * l.size, width = 3.2f * l.ship_scale;
    float along = (y - nozzle_y) / length;
    if (along < 0 || along > 1)
        return 0;
    float across = std::fabs(x - nozzle_x) / (width * (1 - along * 0.75f));
    heat = 1 - along;
    return clampf(1 - across, 0, 1) * (1 - along * along);
}

// The picture at one point of the icon, in icon pixels.
static Sample scene_at(const Layout &l, float x, float y)
{
    float u = x / l.size, v = y / l.size;
    if (outside_tile(u, v) > 0)
        return {{0, 0, 0}, 0};
    int sx = (int)std::floor((x - l.ship_left) / l.ship_scale), sy = (int)std::floor((y - l.ship_top) / l.ship_scale);
    if (sx >= 0 && sy >= 0 && sx < SHIP_W && sy < SHIP_H) {
        int index = getpixel(ship, sx, sy);
        if (index > 0)
            return {palette_colour(game_palette, index), 1};
    }
    Colour colour;
    if (pad_colour(u, v, colour))
        return {colour, 1};
    if (in_rock(u, v))
        return {rock_colour(u, v), 1};
    // Cave air, lit from below by the flame and the pad.
    float gx = (u - 0.5f) / 0.35f, gy = (v - 0.72f) / 0.3f;
    colour = mix(CAVE_AIR, CAVE_GLOW, std::exp(-gx * gx - gy * gy) * 0.8f);
    float heat = 0, flame = flame_strength(l, x, y, heat);
    if (flame > 0)
        colour = mix(colour, mix(FLAME_EDGE, FLAME_CORE, heat * heat), clampf(flame * 1.6f, 0, 1));
    return {colour, 1};
}

static Canvas draw_icon(int size)
{
    Layout l = layout_for(size);
    Canvas canvas = new_canvas(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Colour sum = {0, 0, 0};
            float coverage = 0;
            for (int j = 0; j < SUBSAMPLES; j++)
                for (int i = 0; i < SUBSAMPLES; i++) {
                    Sample s = scene_at(l, x + (i + 0.5f) / SUBSAMPLES, y + (j + 0.5f) / SUBSAMPLES);
                    sum = {sum.r + s.colour.r * s.alpha, sum.g + s.colour.g * s.alpha, sum.b + s.colour.b * s.alpha};
                    coverage += s.alpha;
                }
            int at = y * size + x;
            canvas.alpha[at] = coverage / (SUBSAMPLES * SUBSAMPLES);
            if (coverage > 0)
                canvas.pixel[at] = {sum.r / coverage, sum.g / coverage, sum.b / coverage};
        }
    return canvas;
}

static bool write_png(const std::string &path, const Canvas &canvas)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, canvas.w, canvas.h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(canvas.w * 4);
    for (int y = 0; y < canvas.h; y++) {
        for (int x = 0; x < canvas.w; x++) {
            const Colour &c = canvas.pixel[y * canvas.w + x];
            const float channel[4] = {c.r, c.g, c.b, canvas.alpha[y * canvas.w + x]};
            for (int k = 0; k < 4; k++)
                row[x * 4 + k] = (png_byte)std::lround(clampf(channel[k], 0, 1) * 255);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// XPM has no partial transparency: a pixel is the tile's or the desktop's, split at half coverage.
static bool write_xpm_source(const std::string &path, const Canvas &canvas)
{
    const char SYMBOLS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-./:;<=>?@[]^_`{|}~";
    const int BASE = sizeof SYMBOLS - 1;
    std::map<unsigned, std::string> codes;   // 0xRRGGBB, or ~0u for transparent
    std::vector<unsigned> keys(canvas.w * canvas.h);
    for (int at = 0; at < canvas.w * canvas.h; at++) {
        const Colour &c = canvas.pixel[at];
        unsigned key = ~0u;
        if (canvas.alpha[at] >= 0.5f)
            key = (unsigned)std::lround(clampf(c.r, 0, 1) * 255) << 16 |
                  (unsigned)std::lround(clampf(c.g, 0, 1) * 255) << 8 | (unsigned)std::lround(clampf(c.b, 0, 1) * 255);
        keys[at] = key;
        codes[key];
    }
    if ((int)codes.size() > BASE * BASE)
        return false;
    int next = 0;
    for (auto &entry : codes) {
        entry.second = std::string(1, SYMBOLS[next / BASE]) + SYMBOLS[next % BASE];
        next++;
    }
    FILE *file = fopen(path.c_str(), "w");
    if (!file)
        return false;
    fprintf(file, "// The game window's icon, drawn by tools/make_icon.cpp.\nconst char *window_icon_xpm[] = {\n");
    fprintf(file, "\"%d %d %d 2\",\n", canvas.w, canvas.h, (int)codes.size());
    for (const auto &entry : codes) {
        if (entry.first == ~0u)
            fprintf(file, "\"%s c None\",\n", entry.second.c_str());
        else
            fprintf(file, "\"%s c #%06X\",\n", entry.second.c_str(), entry.first);
    }
    for (int y = 0; y < canvas.h; y++) {
        std::string row;
        for (int x = 0; x < canvas.w; x++)
            row += codes[keys[y * canvas.w + x]];
        // Backslashes and quotes are not among the symbols, so a row needs no escaping.
        fprintf(file, "\"%s\",\n", row.c_str());
    }
    fprintf(file, "};\n");
    return fclose(file) == 0;
}

int main(int argc, char **argv)
{
    const bool xpm = argc == 4 && std::string(argv[1]) == "--xpm";
    if (argc < 3 || (!xpm && std::string(argv[1]) == "--xpm")) {
        fprintf(stderr, "usage: make_icon <output-folder> SIZE...  or  make_icon --xpm <file.cpp> SIZE\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    make_game_palette();
    ship = draw_ship_composite(true, true);
    if (xpm) {
        int size = atoi(argv[3]);
        if (size < 8 || size > 256 || !write_xpm_source(argv[2], draw_icon(size))) {
            fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    for (int a = 2; a < argc; a++) {
        int size = atoi(argv[a]);
        std::string path = std::string(argv[1]) + "/vorlake-" + argv[a] + ".png";
        if (size < 8 || size > 1024 || !write_png(path, draw_icon(size))) {
            fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
