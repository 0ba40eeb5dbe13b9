// data_title.cpp -- the title picture behind the menus and the menu's selection marker.
#include "data_art.h"

#include <algorithm>
#include <cmath>
#include <string>

constexpr int SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480;

// Two-pass chamfer distance (in pixels) from every pixel to the nearest pixel where `inside` holds.
static std::vector<float> distance_to(const std::vector<bool> &inside, int w, int h)
{
    const float far = 1e6f, straight = 1.0f, diagonal = 1.4142f;
    std::vector<float> d(w * h);
    for (int i = 0; i < w * h; i++)
        d[i] = inside[i] ? 0 : far;
    auto relax = [&](int x, int y, int dx, int dy, float step) {
        int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h)
            d[y * w + x] = std::min(d[y * w + x], d[ny * w + nx] + step);
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            relax(x, y, -1, 0, straight);
            relax(x, y, 0, -1, straight);
            relax(x, y, -1, -1, diagonal);
            relax(x, y, 1, -1, diagonal);
        }
    for (int y = h - 1; y >= 0; y--)
        for (int x = w - 1; x >= 0; x--) {
            relax(x, y, 1, 0, straight);
            relax(x, y, 0, 1, straight);
            relax(x, y, 1, 1, diagonal);
            relax(x, y, -1, 1, diagonal);
        }
    return d;
}

// The logo sits low on the screen: under every menu's items, the options rows and the key customization's
// question (y 384..391), and above the bottom lines.
constexpr int LOGO_CAP_TOP = 400, LOGO_CAP_HEIGHT = 56;
constexpr float LOGO_SLANT = 0.2f;

static const Colour FIRE = {1.0f, 0.46f, 0.1f};

// "VORLAKE" in slanted chrome: sky-blue above its horizon line, a fiery glow reflected below it.
static void draw_logo(Canvas &canvas, const std::string &font_folder)
{
    int mw, mh;
    std::vector<float> mask = text_mask((font_folder + "/DejaVuSans-Bold.ttf").c_str(), 80, "VORLAKE", 2, mw, mh);
    int ink_top = mh, ink_bottom = 0;
    for (int y = 0; y < mh; y++)
        for (int x = 0; x < mw; x++)
            if (mask[y * mw + x] > 0.5f) {
                ink_top = std::min(ink_top, y);
                ink_bottom = std::max(ink_bottom, y);
            }
    const float scale_y = LOGO_CAP_HEIGHT / float(ink_bottom - ink_top + 1);
    const int left = SCREEN_WIDTH / 2 - mw / 2;
    const int w = canvas.w, h = canvas.h;
    std::vector<float> letters(w * h, 0.0f);
    std::vector<bool> solid(w * h, false);
    for (int y = LOGO_CAP_TOP - 4; y < LOGO_CAP_TOP + LOGO_CAP_HEIGHT + 4; y++)
        for (int x = 0; x < w; x++) {
            float my = ink_top + (y - LOGO_CAP_TOP) / scale_y;
            float mx = x - left + (y - (LOGO_CAP_TOP + LOGO_CAP_HEIGHT)) * LOGO_SLANT;
            int ix = (int)std::floor(mx), iy = (int)std::floor(my);
            if (ix < 0 || iy < 0 || ix + 1 >= mw || iy + 1 >= mh)
                continue;
            float fx = mx - ix, fy = my - iy;
            float v = (mask[iy * mw + ix] * (1 - fx) + mask[iy * mw + ix + 1] * fx) * (1 - fy)
                      + (mask[(iy + 1) * mw + ix] * (1 - fx) + mask[(iy + 1) * mw + ix + 1] * fx) * fy;
            letters[y * w + x] = v;
            solid[y * w + x] = v >= 0.5f;
        }
    std::vector<float> outside = distance_to(solid, w, h);
    std::vector<bool> hollow(solid.size());
    for (size_t i = 0; i < solid.size(); i++)
        hollow[i] = !solid[i];
    std::vector<float> inside = distance_to(hollow, w, h);

    const int horizon = LOGO_CAP_TOP + LOGO_CAP_HEIGHT * 11 / 20;
    // The horizon streak runs out beyond the letters.
    for (int x = 20; x < w - 20; x++) {
        float spread = std::exp(-std::pow((x - w / 2) / 260.0f, 4.0f));
        for (int dy = -3; dy <= 3; dy++) {
            float glow = spread * std::exp(-dy * dy / 1.6f);
            add_light(canvas, x, horizon + dy, dy == 0 ? Colour{1, 0.95f, 0.7f} : FIRE, glow * (dy == 0 ? 1.0f : 0.7f));
        }
    }
    // The glow reaches below the logo down to the bottom edge, and no further.
    for (int y = LOGO_CAP_TOP - 24; y < std::min(h, LOGO_CAP_TOP + LOGO_CAP_HEIGHT + 28); y++)
        for (int x = 0; x < w; x++) {
            int i = y * w + x;
            if (solid[i]) {
                float t = (y - LOGO_CAP_TOP) / float(LOGO_CAP_HEIGHT);
                Colour fill;
                if (y < horizon)
                    fill = mix(Colour{0.32f, 0.42f, 0.62f}, Colour{0.92f, 0.95f, 1.0f}, std::pow(clampf(t / 0.55f, 0, 1), 1.6f));
                else if (y == horizon)
                    fill = {0.08f, 0.08f, 0.14f};
                else
                    fill = mix(Colour{0.22f, 0.12f, 0.16f}, Colour{1.0f, 0.72f, 0.25f}, std::pow(clampf((t - 0.55f) / 0.45f, 0, 1), 0.8f));
                // Bevel: the letter's rim, lit where it faces the upper left.
                float depth = inside[i];
                if (depth < 3.5f && x > 0 && x < w - 1 && y > 0 && y < h - 1) {
                    float gx = letters[i + 1] - letters[i - 1], gy = letters[i + w] - letters[i - w];
                    float length = std::sqrt(gx * gx + gy * gy);
                    float facing = length > 0.01f ? (-gx * -0.5f + -gy * -0.85f) / length : 0.0f;
                    float rim = (3.5f - depth) / 3.5f;
                    fill = facing > 0 ? mix(fill, Colour{1, 1, 1}, facing * rim * 0.8f)
                                      : mix(fill, Colour{0.05f, 0.05f, 0.1f}, -facing * rim * 0.7f);
                }
                paint(canvas, x, y, fill, 1);
            } else if (outside[i] <= 2.5f) {
                paint(canvas, x, y, Colour{0.03f, 0.03f, 0.06f}, 1);   // outline
            } else {
                // Fire glow, stronger under the letters.
                float below = y > horizon ? 1.3f : 0.5f;
                float glow = std::exp(-(outside[i] - 2.5f) / 4.5f) * 0.55f * below;
                add_light(canvas, x, y, FIRE, glow);
            }
        }
}

// A ridge of dark rock along the bottom edge, its crest lit by the logo's glow.
static void draw_ground(Canvas &canvas)
{
    for (int x = 0; x < canvas.w; x++) {
        float ridge = 458 + (fractal_noise(x / 40.0f, 0.5f, 64, 301, 4) - 0.5f) * 22
                      + std::fabs(x - SCREEN_WIDTH / 2) * 0.02f;
        int top = (int)ridge;
        for (int y = top; y < canvas.h; y++) {
            float depth = float(y - top);
            float lit = std::exp(-depth / 2.0f) * (0.9f - std::fabs(x - SCREEN_WIDTH / 2) / 500.0f);
            Colour rock = {0.05f + 0.02f * fractal_noise(x / 6.0f, y / 6.0f, 128, 302, 2), 0.04f, 0.045f};
            paint(canvas, x, y, mix(rock, FIRE, clampf(lit, 0, 0.85f)), 1);
        }
    }
}

// The lander, twice its size, rising over the right end of the logo on a short flame.
static void draw_flying_ship(Canvas &canvas)
{
    const int left = 486, top = 318, scale = 2;
    const int nozzle_x = left + 16 * scale + 1, nozzle_y = top + 24 * scale;
    for (int y = nozzle_y; y < nozzle_y + 30; y++)
        for (int x = nozzle_x - 8; x <= nozzle_x + 8; x++) {
            float t = (y - nozzle_y) / 30.0f;
            float half = 7 * (1 - t) + 0.5f;
            float heat = clampf(1 - std::fabs(x - nozzle_x) / half, 0, 1) * (1 - t);
            if (heat > 0.08f)
                paint(canvas, x, y, heat > 0.5f ? mix(FIRE, Colour{1, 1, 0.8f}, (heat - 0.5f) * 2)
                                                : mix(Colour{0.5f, 0.06f, 0.03f}, FIRE, heat * 2), 1);
        }
    BITMAP *ship = draw_ship_composite(true, true);
    for (int sy = 0; sy < SHIP_H; sy++)
        for (int sx = 0; sx < SHIP_W; sx++) {
            int c = getpixel(ship, sx, sy);
            if (c > 0)
                for (int k = 0; k < scale * scale; k++)
                    paint(canvas, left + sx * scale + k % scale, top + sy * scale + k / scale, palette_colour(game_palette, c), 1);
        }
    destroy_bitmap(ship);
}

BITMAP *draw_title_picture(const char *font_folder)
{
    Canvas canvas = new_canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
    draw_ground(canvas);
    draw_logo(canvas, font_folder);
    draw_flying_ship(canvas);
    return canvas_to_game_bitmap(canvas);
}

// 32 pixels wide, pointing right: a steel arrowhead riding a short tail of flame, centred on the item's text.
BITMAP *draw_selection_marker()
{
    Canvas canvas = new_canvas(32, 35);
    const float cy = 17.5f;
    for (int y = 0; y < canvas.h; y++)
        for (int x = 0; x < canvas.w; x++) {
            float px = x + 0.5f, py = y + 0.5f, dy = py - cy;
            // Flame tail: widest at the arrow, burning out to the left.
            if (px < 17) {
                float t = px / 17.0f;
                float width = 1.0f + 4.0f * t * t;
                float heat = clampf(1 - std::fabs(dy) / width, 0, 1) * std::pow(t, 0.7f);
                if (heat > 0.08f) {
                    Colour flame = heat > 0.6f ? mix(FIRE, Colour{1, 1, 0.8f}, (heat - 0.6f) / 0.4f)
                                               : mix(Colour{0.5f, 0.05f, 0.02f}, FIRE, heat / 0.6f);
                    paint(canvas, x, y, flame, 1);
                }
            }
            // Arrowhead: a dart from x 12 to the tip at x 31, notched at the back.
            float half = (31.5f - px) * 0.42f;
            bool in_dart = px >= 12 && std::fabs(dy) <= half && !(px < 17 && std::fabs(dy) < (17 - px) * 1.2f);
            if (in_dart) {
                float edge = half - std::fabs(dy);
                Colour steel = dy < 0 ? Colour{0.85f, 0.9f, 0.98f} : Colour{0.35f, 0.4f, 0.52f};
                if (std::fabs(dy) < 0.8f)
                    steel = {1, 1, 1};   // the ridge along the dart
                if (edge < 1.0f)
                    steel = {0.12f, 0.13f, 0.2f};
                paint(canvas, x, y, steel, 1);
            }
        }
    return canvas_to_game_bitmap(canvas);
}
