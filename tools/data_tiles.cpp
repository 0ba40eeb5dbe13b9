// data_tiles.cpp -- the tilesets: cave rock by neighbours, landing pads, metal, background wall and signs,
// foreground moss, fog, roots and drips, on the 33-pixel grid the level loader cuts. Each tileset is one
// material (rock, ice, basalt, an old mine) drawn over the same shapes, so every tileset collides alike.
#include "data_art.h"
#include "tileset_layout.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

constexpr int TILE = 32, PITCH = 33, COLUMNS = 32, ROWS = 8;
constexpr float LIGHT_X = -0.45f, LIGHT_Y = -0.89f;   // light falls from the upper left

// ---- Materials --------------------------------------------------------------------------------------------

enum Grain {
    GRAIN_RUBBLE,    // rounded stones with dark joints
    GRAIN_FACETS,    // flat ice facets with pale cracks between them
    GRAIN_COLUMNS,   // tall basalt columns
    GRAIN_STRATA     // thin layers of shale
};

struct Material {
    Grain grain;
    Shades rock;            // the solid mass, dark to light
    Shades seam_glow;       // when present (count > 0), the joints between stones glow in these shades
    Shades ledge;           // what settles on ledges that face up
    float ledge_cover;      // noise level above which a ledge is covered: higher covers less
    Shades lining;          // when present, boards of these shades line every open face
    int crack_dark, crack_lip;
    Shades crystal;         // the crystal seam in the rock, crystals in the wall
    int crystal_glint;
    int specks[3];          // ore in the rock
    Shades block;           // the solid block
    Shades girder;
    bool timber_props;      // girders are timber props bound with iron, pierced where the steel ones are
    int rust[2];            // stains on blocks and girders
    Shades wall;            // background wall
    Shades haze;            // foreground fog, two shades
    Shades fringe;          // hangs from the ceiling in the foreground
    int root[4];            // roots: their left face, middle, right face and hair-thin tips
    Shades drip;            // the dripping stone
    int drop[2];
};

static Colour rgb(int r, int g, int b)   // 6-bit components, as the palette's
{
    return {r / 63.0f, g / 63.0f, b / 63.0f};
}

static Material make_material(int n)
{
    Material m = {};
    // Cave rock: brown rubble, mossy ledges, steel, a dim purple-brown wall.
    m.grain = GRAIN_RUBBLE;
    m.rock = shades_of(ROCK_RAMP);
    m.ledge = shades_of(MOSS_RAMP);
    m.ledge_cover = 0.62f;
    m.crack_dark = ROCK_FIRST;
    m.crack_lip = ROCK_FIRST + 6;
    m.crystal = shades_of(GLASS_RAMP);
    m.crystal_glint = COLOUR_WHITE;
    m.specks[0] = LIGHT_AMBER, m.specks[1] = HULL_FIRST + 1, m.specks[2] = HULL_FIRST;
    m.block = m.girder = shades_of(METAL_RAMP);
    m.rust[0] = HULL_FIRST, m.rust[1] = HULL_FIRST + 1;
    m.wall = shades_of(WALL_RAMP);
    m.haze = shades_of(FOG_RAMP);
    m.fringe = shades_of(MOSS_RAMP);
    m.root[0] = HULL_FIRST + 1, m.root[1] = HULL_FIRST, m.root[2] = ROCK_FIRST + 1, m.root[3] = ROCK_FIRST + 3;
    m.drip = m.rock;
    m.drop[0] = GLASS_FIRST + 2, m.drop[1] = GLASS_FIRST + 1;
    switch (n) {
    case 1:   // ice: blue facets, snow on the ledges, icicles and snow haze
        m.grain = GRAIN_FACETS;
        m.rock = shades_through({rgb(2, 6, 14), rgb(8, 17, 32), rgb(22, 34, 50), rgb(46, 56, 63)}, 14);
        m.ledge = shades_through({rgb(42, 48, 56), rgb(63, 63, 63)}, 4);
        m.ledge_cover = 0.45f;
        m.crack_dark = m.rock.index[1];
        m.crack_lip = m.rock.index[m.rock.count - 2];
        m.crystal = shades_through({rgb(6, 20, 32), rgb(24, 60, 63), rgb(60, 63, 63)}, 5);
        m.specks[0] = COLOUR_WHITE, m.specks[1] = COLOUR_HUD, m.specks[2] = m.rock.index[m.rock.count / 2];
        m.rust[0] = COLOUR_HUD, m.rust[1] = COLOUR_WHITE;   // frost
        m.wall = shades_through({rgb(2, 4, 10), rgb(9, 13, 24)}, 4);
        m.haze = shades_through({rgb(24, 30, 40), rgb(42, 48, 56)}, 2);
        m.fringe = shades_through({rgb(16, 30, 48), rgb(58, 62, 63)}, 4);
        m.root[0] = m.crystal.index[1], m.root[1] = m.crystal.index[2], m.root[2] = m.rock.index[3];
        m.root[3] = COLOUR_WHITE;
        m.drip = shades_through({rgb(10, 20, 36), rgb(60, 63, 63)}, 6);
        m.drop[0] = COLOUR_WHITE, m.drop[1] = LIGHT_CYAN;
        break;
    case 2:   // basalt: dark columns with glowing seams, ash on the ledges, smoke and embers
        m.grain = GRAIN_COLUMNS;
        m.rock = shades_through({rgb(2, 2, 3), rgb(12, 12, 14), rgb(26, 26, 30), rgb(40, 40, 44)}, 12);
        m.seam_glow = shades_through({rgb(24, 5, 3), rgb(46, 10, 3), rgb(60, 26, 4), rgb(63, 48, 12)}, 6);
        m.ledge = shades_through({rgb(30, 30, 32), rgb(46, 46, 48)}, 3);
        m.crack_dark = m.seam_glow.index[1];
        m.crack_lip = m.seam_glow.index[3];
        m.crystal = shades_through({rgb(40, 32, 4), rgb(63, 56, 12), rgb(63, 63, 40)}, 4);   // sulphur
        m.crystal_glint = COLOUR_HIGHLIGHT;
        m.specks[0] = LIGHT_AMBER, m.specks[1] = m.seam_glow.index[2], m.specks[2] = m.seam_glow.index[1];
        m.rust[0] = m.seam_glow.index[0], m.rust[1] = m.seam_glow.index[1];   // scorch
        m.wall = shades_through({rgb(2, 2, 2), rgb(10, 5, 4), rgb(16, 7, 5)}, 4);
        m.haze = shades_through({rgb(12, 10, 10), rgb(22, 19, 19)}, 2);
        m.fringe = shades_through({rgb(8, 7, 7), rgb(30, 28, 28)}, 4);
        m.root[0] = m.seam_glow.index[1], m.root[1] = m.seam_glow.index[3], m.root[2] = m.seam_glow.index[2];
        m.root[3] = LIGHT_AMBER;   // trickles of lava
        m.drip = m.rock;
        m.drop[0] = LIGHT_AMBER, m.drop[1] = m.seam_glow.index[2];
        break;
    case 3:   // old mine: grey shale behind timber boards, wooden crates and props bound with iron
        m.grain = GRAIN_STRATA;
        m.rock = shades_through({rgb(3, 3, 4), rgb(14, 13, 13), rgb(28, 26, 24), rgb(42, 39, 35)}, 12);
        m.ledge_cover = 2.0f;   // the boards cover the ledges
        m.lining = shades_through({rgb(8, 5, 3), rgb(24, 14, 7), rgb(40, 27, 14), rgb(54, 42, 28)}, 8);
        m.crack_dark = m.rock.index[0];
        m.crack_lip = m.rock.index[m.rock.count / 2];
        m.crystal = shades_through({rgb(2, 2, 3), rgb(10, 10, 12), rgb(30, 30, 34)}, 4);   // coal
        m.crystal_glint = COLOUR_WHITE - 2;
        m.block = m.girder = m.lining;
        m.timber_props = true;
        m.rust[0] = m.lining.index[0], m.rust[1] = m.lining.index[1];   // knots
        m.wall = shades_through({rgb(3, 2, 2), rgb(9, 7, 6), rgb(14, 11, 8)}, 4);
        m.haze = shades_through({rgb(16, 13, 10), rgb(28, 24, 19)}, 2);   // dust
        m.fringe = shades_through({rgb(12, 11, 10), rgb(34, 31, 28)}, 4);   // cobwebs
        m.drip = m.rock;
        break;
    }
    return m;
}

// ---- Rock -------------------------------------------------------------------------------------------------
// A rock cell is the whole cell minus a ragged margin along each open side. The margins are periodic in 32,
// so neighbouring cells that share an open side meet without a step, and inner-corner cells cut exactly
// where their neighbours' margins run.

enum CornerCut { CUT_NONE, CUT_NE, CUT_SE, CUT_SW, CUT_NW };

struct RockShape { int open_sides; CornerCut cut; };   // open_sides: ROCK_* bits of the EMPTY sides

constexpr float MARGIN = 4.0f, CORNER_RADIUS = 9.0f;

static float margin(int side, float t)
{
    float m = MARGIN + (fractal_noise(t / 8.0f, side * 3.0f, 4, 40 + side, 3) - 0.5f) * 5.0f;
    if (side == ROCK_SOUTH) {
        // Little stalactites hang from the ceilings.
        float tip = 0;
        for (float at : {7.0f, 19.0f, 27.0f}) {
            float dx = std::fabs(t - at);
            dx = std::fmin(dx, 32 - dx);
            tip = std::fmax(tip, (at == 19.0f ? 6.0f : 3.5f) * (1 - dx / 2.5f));
        }
        m -= tip;
    }
    return clampf(m, 0.0f, 9.0f);
}

static bool is_rock(const RockShape &shape, float x, float y)
{
    bool north = shape.open_sides & ROCK_NORTH, east = shape.open_sides & ROCK_EAST;
    bool south = shape.open_sides & ROCK_SOUTH, west = shape.open_sides & ROCK_WEST;
    float top = margin(ROCK_NORTH, x), bottom = 31 - margin(ROCK_SOUTH, x);
    float left = margin(ROCK_WEST, y), right = 31 - margin(ROCK_EAST, y);
    if ((north && y < top) || (south && y > bottom) || (west && x < left) || (east && x > right))
        return false;
    // Round the outer corners where two open sides meet.
    struct Corner { bool open; float cx, cy; int sx, sy; };
    const Corner corners[] = {
        {north && east, 31 - MARGIN - CORNER_RADIUS, MARGIN + CORNER_RADIUS, 1, -1},
        {south && east, 31 - MARGIN - CORNER_RADIUS, 31 - MARGIN - CORNER_RADIUS, 1, 1},
        {south && west, MARGIN + CORNER_RADIUS, 31 - MARGIN - CORNER_RADIUS, -1, 1},
        {north && west, MARGIN + CORNER_RADIUS, MARGIN + CORNER_RADIUS, -1, -1},
    };
    for (const Corner &c : corners) {
        float dx = (x - c.cx) * c.sx, dy = (y - c.cy) * c.sy;
        if (c.open && dx > 0 && dy > 0 && dx * dx + dy * dy > CORNER_RADIUS * CORNER_RADIUS)
            return false;
    }
    switch (shape.cut) {
    case CUT_NE: return !(x > 31 - margin(ROCK_EAST, y) && y < margin(ROCK_NORTH, x));
    case CUT_SE: return !(x > 31 - margin(ROCK_EAST, y) && y > 31 - margin(ROCK_SOUTH, x));
    case CUT_SW: return !(x < margin(ROCK_WEST, y) && y > 31 - margin(ROCK_SOUTH, x));
    case CUT_NW: return !(x < margin(ROCK_WEST, y) && y < margin(ROCK_NORTH, x));
    case CUT_NONE: break;
    }
    return true;
}

// The rock's own grain, by material. It repeats every cell, so the cave reads as one mass whichever rock
// cells meet. Cells of a grain lie around points scattered `per_side` to a tile side; `stretch` < 1
// draws them out downward into columns.
struct GrainCell {
    float first, second;   // distances to the nearest and the second nearest point
    float vx, vy;          // from the nearest point, in cell sizes
    int owner;             // which cell
};

// The deep rock variant being drawn (0 for every other rock tile): it moves the stones (columns, facets)
// of the middle third, the fine grain and, in basalt, which stretches of the joints glow, so cells of one
// kind of rock differ; the outer thirds stay, so the cells still meet without a step at their sides.
static int deep_variant;

// Noise of the rock's fine grain, periodic in 32 pixels so that cells of one rock meet without a step; a
// deep variant draws its own in the middle of the cell only, easing back to the common one at the borders.
// `bend` moves the noise down (the shale's layers bend), not the cell's borders.
static float grain_noise(float x, float y, float scale, int seed, int octaves, float bend = 0)
{
    const int period = (int)(TILE / scale);
    const float common = fractal_noise(x / scale, (y + bend) / scale, period, seed, octaves);
    if (!deep_variant)
        return common;
    const float inside = smoothstep(0, 10, std::fmin(x, TILE - x)) * smoothstep(0, 10, std::fmin(y, TILE - y));
    return common + inside * (fractal_noise(x / scale, (y + bend) / scale, period, seed + 17 * deep_variant, octaves) - common);
}

static GrainCell nearest_cell(float x, float y, int per_side, float stretch, int seed)
{
    float cell = TILE / float(per_side);
    int gx = (int)std::floor(x / cell), gy = (int)std::floor(y / cell);
    GrainCell found = {1e9f, 1e9f, 0, 0, 0};
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int wx = ((gx + dx) % per_side + per_side) % per_side, wy = ((gy + dy) % per_side + per_side) % per_side;
            const int moved = wx == 1 ? 97 * deep_variant : 0;
            float cx = (gx + dx + 0.2f + (hash3(wx, wy, seed + moved) % 600) / 1000.0f) * cell;
            float cy = (gy + dy + 0.2f + (hash3(wx, wy, seed + 1 + moved) % 600) / 1000.0f) * cell;
            float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * stretch * (y - cy) * stretch);
            if (d < found.first) {
                found.second = found.first;
                found.first = d;
                found.vx = (x - cx) / cell;
                found.vy = (y - cy) / cell;
                found.owner = wx * 7 + wy;
            } else if (d < found.second) {
                found.second = d;
            }
        }
    return found;
}

// A rubble of rounded stones, each lit from the upper left, with dark joints between them.
static float rubble_grain(float x, float y)
{
    GrainCell c = nearest_cell(x, y, 3, 1.0f, 201);
    float bulge = clampf(1 - (c.vx * c.vx + c.vy * c.vy) * 1.2f, 0, 1);
    float light = (-c.vx * LIGHT_X - c.vy * LIGHT_Y) * 0.55f * (1.2f - bulge);
    float shade = 0.36f + light * 0.5f + (hash3(c.owner, 0, 203) % 100) / 100.0f * 0.12f;
    shade += (grain_noise(x, y, 4, 204, 2) - 0.5f) * 0.16f;
    if (c.second - c.first < 1.3f)
        shade = 0.1f + (c.second - c.first) * 0.05f;   // the joint between two stones
    else if (c.second - c.first < 2.3f && c.vy < 0)
        shade += 0.1f;                                    // the stone's upper lip catches the light
    return shade;
}

// Flat facets, each tilted its own way, with pale cracks where they meet and a glossy streak or two.
static float facet_grain(float x, float y)
{
    GrainCell c = nearest_cell(x, y, 3, 1.0f, 211);
    float tilt_x = (hash3(c.owner, 1, 213) % 200) / 100.0f - 1, tilt_y = (hash3(c.owner, 2, 213) % 200) / 100.0f - 1;
    float shade = 0.42f + (tilt_x * LIGHT_X + tilt_y * LIGHT_Y) * 0.16f + (c.vx * tilt_x + c.vy * tilt_y) * 0.12f;
    shade += (grain_noise(x, y, 8, 214, 2) - 0.5f) * 0.1f;
    float streak = std::fmod(x + y * 0.6f + 64 + (hash3(c.owner, 3, 213) % 9), 11.0f);
    if (streak < 1.0f)
        shade += 0.16f;
    if (c.second - c.first < 1.0f)
        shade = 0.78f;   // a crack in the ice
    else if (c.second - c.first < 2.0f)
        shade -= 0.12f;
    return shade;
}

// Tall columns with a lit left face; `seam` is how much the joint between two columns glows (0..1).
static float column_grain(float x, float y, float &seam)
{
    GrainCell c = nearest_cell(x, y, 3, 0.3f, 221);
    float shade = 0.34f + (hash3(c.owner, 0, 223) % 100) / 100.0f * 0.14f - c.vx * 0.3f;
    shade += (grain_noise(x, y, 4, 224, 2) - 0.5f) * 0.12f;
    float gap = c.second - c.first;
    if (gap < 1.2f) {
        // Only stretches of the joints glow; the rest are plain dark cracks.
        float heat = smoothstep(0.56f, 0.8f, grain_noise(x, y, 8, 225, 2));
        seam = (1 - gap / 1.2f) * heat;
        shade = 0.04f;
    } else if (gap < 2.4f && c.vx < 0) {
        shade += 0.12f;   // the column's lit edge
    }
    return shade;
}

// Layers of shale a few pixels thick, gently bent, with dark partings between them.
static float strata_grain(float x, float y)
{
    float bent = y + (periodic_noise(x / 8.0f, 0, 4, 231) - 0.5f) * 4.0f + 32;
    int layer = (int)std::floor(bent / 4.0f) % 8;
    float shade = 0.3f + (hash3(layer, 0, 232) % 100) / 100.0f * 0.22f;
    shade += (grain_noise(x, y, 4, 233, 2, bent - y) - 0.5f) * 0.18f;
    if (std::fmod(bent, 8.0f) < 1.0f)
        shade = 0.08f;   // a parting
    return shade;
}

static float rock_grain(const Material &m, int px, int py, float &seam)
{
    float x = px + 0.5f, y = py + 0.5f;
    seam = 0;
    switch (m.grain) {
    case GRAIN_FACETS: return facet_grain(x, y);
    case GRAIN_COLUMNS: return column_grain(x, y, seam);
    case GRAIN_STRATA: return strata_grain(x, y);
    case GRAIN_RUBBLE: break;
    }
    return rubble_grain(x, y);
}

// A board lining an open face: planks 16 pixels long, nailed, lit on the face toward the cave.
static int lining_colour(const Material &m, int x, int y, float depth, float nx, float ny)
{
    constexpr float BOARD = 6.5f;
    bool lies_flat = std::fabs(ny) >= std::fabs(nx);
    int along = lies_flat ? x : y;
    float facing = nx * LIGHT_X + ny * LIGHT_Y;
    float shade = 0.5f + (fractal_noise(along / 16.0f, depth / 3.0f, 2, 241, 3) - 0.5f) * 0.5f;
    if ((along + 1) % 16 < 1)
        shade = 0.08f;   // the joint between two planks
    else if (depth < 1.5f)
        shade += facing > 0.25f ? 0.3f : (facing < -0.25f ? -0.2f : 0.1f);
    else if (depth > BOARD - 1)
        shade = 0.1f;   // the board's back edge
    if (along % 16 == 4 && std::fabs(depth - 3) < 0.6f)
        return ramp_colour(METAL_RAMP, 0.8f, x, y);   // a nail head
    return shade_colour(m.lining, shade, x, y);
}

static void draw_rock(BITMAP *tile, const RockShape &shape, const Material &m)
{
    constexpr int REACH = 9;   // how far a surface's light and shadow reach into the rock
    for (int y = 0; y < TILE; y++) {
        for (int x = 0; x < TILE; x++) {
            if (!is_rock(shape, x, y))
                continue;
            // Nearest empty point, looking past the cell's border as if the shape went on.
            float best = 1e9f, nx = 0, ny = 0;
            for (int dy = -REACH; dy <= REACH; dy++)
                for (int dx = -REACH; dx <= REACH; dx++) {
                    float d2 = float(dx * dx + dy * dy);
                    if (d2 < best && !is_rock(shape, x + dx, y + dy)) {
                        best = d2;
                        nx = float(dx);
                        ny = float(dy);
                    }
                }
            float seam;
            float shade = rock_grain(m, x, y, seam) - 0.12f;   // deep rock stays dark
            if (best < 1e8f) {
                float depth = std::sqrt(best), length = depth;
                nx /= length;
                ny /= length;
                if (m.lining.count && depth < 6.5f) {
                    putpixel(tile, x, y, lining_colour(m, x, y, depth, nx, ny));
                    continue;
                }
                float facing = nx * LIGHT_X + ny * LIGHT_Y;
                float falloff = std::exp(-(depth - 1) / 2.2f);
                shade += facing * 0.32f * falloff + 0.12f * (1 - smoothstep(2, REACH, depth));
                if (depth < 1.5f)
                    shade += facing > 0.25f ? 0.3f : (facing < -0.25f ? -0.2f : 0.05f);
                // Moss (or snow, or ash) on ledges that face up.
                float moss = fractal_noise(x / 8.0f, y / 8.0f, 4, 23, 2) + periodic_noise(x / 4.0f, 0, 8, 29) * 0.3f;
                if (ny < -0.7f && depth < 3.5f && moss > m.ledge_cover) {
                    putpixel(tile, x, y, shade_colour(m.ledge, 1.05f - depth * 0.28f + (moss - 0.7f), x, y));
                    continue;
                }
                if (depth < 2.5f)
                    seam = 0;   // the glow shows in the rock, not on its skin
            }
            if (m.seam_glow.count && seam > 0.25f)
                putpixel(tile, x, y, shade_colour(m.seam_glow, seam, x, y));
            else
                putpixel(tile, x, y, shade_colour(m.rock, shade, x, y));
        }
    }
}

// Fissures of the enclosed variants: a dark groove whose lower lip catches the light.
static void draw_crack(BITMAP *tile, int seed, int steps, const Material &m)
{
    float x = 8 + hash3(seed, 1, 3) % 16, y = 8 + hash3(seed, 2, 3) % 16;
    float angle = (hash3(seed, 3, 3) % 628) / 100.0f;
    for (int i = 0; i < steps; i++) {
        int px = (int)x, py = (int)y;
        if (px < 2 || px > 29 || py < 2 || py > 28)
            break;
        putpixel(tile, px, py, m.crack_dark);
        putpixel(tile, px + 1, py, m.crack_dark);
        if (getpixel(tile, px, py + 1) != m.crack_dark)
            putpixel(tile, px, py + 1, m.crack_lip);
        angle += ((hash3(seed, i, 5) % 100) / 100.0f - 0.5f) * 1.2f;
        x += std::cos(angle);
        y += std::sin(angle);
    }
}

static void draw_rock_variant(BITMAP *tile, int variant, const Material &m)
{
    draw_rock(tile, {0, CUT_NONE}, m);
    switch (variant) {
    case 0:
        draw_crack(tile, 11, 22, m);
        break;
    case 1:
        draw_crack(tile, 12, 12, m);
        draw_crack(tile, 13, 10, m);
        break;
    case 2:   // a seam of crystal (or sulphur, or coal)
        for (int i = 0; i < 26; i++) {
            int x = 3 + i, y = 20 - (int)(std::sin(i / 4.0f) * 4) - i / 3;
            putpixel(tile, x, y, i % 5 == 2 ? m.crystal_glint : shade_colour(m.crystal, 0.55f + (i % 3) * 0.2f, x, y));
            putpixel(tile, x, y + 1, m.crystal.index[0]);
        }
        break;
    case 3:   // specks of ore
        for (int i = 0; i < 9; i++) {
            int x = 4 + hash3(i, 7, 31) % 24, y = 4 + hash3(i, 8, 31) % 24;
            putpixel(tile, x, y, m.specks[0]);
            putpixel(tile, x + 1, y, m.specks[1]);
            putpixel(tile, x, y + 1, m.specks[2]);
        }
        break;
    }
}

// ---- Metal ------------------------------------------------------------------------------------------------

static void draw_metal_block(BITMAP *tile, const Material &m)
{
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            float shade = 0.45f + (fractal_noise(x / 16.0f, y / 16.0f, 2, 51, 2) - 0.5f) * 0.15f - y * 0.004f;
            int edge = std::min(std::min(x, y), std::min(31 - x, 31 - y));
            if (edge == 0)
                shade = (x == 0 || y == 0) && x != 31 && y != 31 ? 0.95f : 0.08f;
            else if (edge == 1)
                shade = (x == 1 || y == 1) && x != 30 && y != 30 ? 0.75f : 0.22f;
            else if ((x == 15 || y == 15) && edge > 2)
                shade = 0.2f;   // panel seams
            else if ((x == 16 || y == 16) && edge > 2)
                shade = 0.62f;
            int colour = shade_colour(m.block, shade, x, y);
            if (edge > 1 && fractal_noise(x / 8.0f, y / 8.0f, 4, 77, 2) > 0.7f && (x + y) % 3)
                colour = m.rust[(x * 7 + y) % 2];   // rust
            putpixel(tile, x, y, colour);
        }
    for (int rx : {5, 26})
        for (int ry : {5, 26}) {   // rivets, or nails: always steel
            putpixel(tile, rx, ry, METAL_FIRST + 5);
            putpixel(tile, rx + 1, ry, METAL_FIRST + 3);
            putpixel(tile, rx, ry + 1, METAL_FIRST + 3);
            putpixel(tile, rx + 1, ry + 1, METAL_FIRST);
        }
}

// A girder along one side of the cell: a lit flange, a dark web with lightening holes, rivets; or a timber
// prop of the same outline bound with iron bands, so both collide alike.
static void draw_girder(BITMAP *tile, bool on_left, const Material &m)
{
    for (int y = 0; y < TILE; y++)
        for (int i = 0; i < GIRDER_WIDTH; i++) {
            int x = on_left ? i : TILE - 1 - i;
            int face = on_left ? GIRDER_WIDTH - 1 - i : i;   // 0 at the face toward the shaft
            float shade;
            if (face == 0)
                shade = on_left ? 0.55f : 0.85f;
            else if (face == 1 || face == GIRDER_WIDTH - 1)
                shade = 0.7f;
            else
                shade = 0.3f - (y % 16 == 0 ? 0.1f : 0.0f);
            // Girders stand on each other up a shaft: everything along them is periodic in 32 pixels, so
            // the wood's grain and the rust run on from one cell to the next.
            if (m.timber_props)
                shade = 0.62f - face * 0.05f +
                        (periodic_noise(x / 2.0f, 0, 16, 83) * 0.7f + fractal_noise(x / 4.0f, y / 4.0f, 8, 84, 2) * 0.3f - 0.5f) * 0.4f;
            int colour = shade_colour(m.girder, shade, x, y);
            int hole = (y + 8) % 16;
            if (face >= 2 && face <= 4 && hole >= 5 && hole <= 10 &&
                (face - 3) * (face - 3) + (hole - 7.5f) * (hole - 7.5f) / 4 < 2.2f)
                colour = COLOUR_BLACK;   // a hole: the wall behind shows through
            if (m.timber_props && y % 16 >= 6 && y % 16 <= 8)   // an iron band, clear of the holes
                colour = ramp_colour(METAL_RAMP, y % 16 == 6 ? 0.8f : 0.3f, x, y);
            else if (fractal_noise(x / 4.0f, y / 4.0f, 8, 81, 2) > 0.72f && face >= 1)
                colour = m.rust[(x + y) % 2];   // rust
            putpixel(tile, x, y, colour);
        }
    for (int ry : {3, 19}) {
        int rx = on_left ? GIRDER_WIDTH - 2 : TILE - GIRDER_WIDTH + 1;
        putpixel(tile, rx, ry, METAL_FIRST + 5);
        putpixel(tile, rx, ry + 1, METAL_FIRST);
    }
}

// ---- Landing pads -----------------------------------------------------------------------------------------
// A steel deck over two pillars. Pads are laid two or more cells wide, so the deck runs on across the cell's
// sides; the lamps in its face tell the refuel speed: one red (slow) to four cyan (instant).

constexpr int DECK_DEPTH = 10;

static void draw_lamp(BITMAP *tile, int cx, int cy, int colour)
{
    for (int y = -1; y <= 1; y++)
        for (int x = -1; x <= 2; x++)
            putpixel(tile, cx + x, cy + y, (std::abs(y) == 1 && (x == -1 || x == 2)) ? METAL_FIRST + 1 : colour);
    putpixel(tile, cx, cy - 1, COLOUR_WHITE);
    putpixel(tile, cx + 1, cy + 1, LAMP_OFF);
}

static void draw_pad(BITMAP *tile, int lamps, int lamp_colour, bool goal)
{
    for (int y = 0; y < DECK_DEPTH; y++)
        for (int x = 0; x < TILE; x++) {
            float shade;
            if (y == 0)
                shade = 1.0f;
            else if (y == 1)
                shade = 0.72f;
            else if (y == DECK_DEPTH - 1)
                shade = 0.05f;
            else
                shade = 0.42f - (y - 2) * 0.03f;
            int colour = ramp_colour(METAL_RAMP, shade, x, y);
            if (goal && y >= 2 && y < DECK_DEPTH - 1)
                colour = ((x / 4 + (y - 2) / 4) % 2) ? COLOUR_WHITE - 1 : METAL_FIRST;   // chequered goal deck
            putpixel(tile, x, y, colour);
        }
    for (int i = 0; i < lamps; i++)
        draw_lamp(tile, (2 * i + 1) * TILE / (2 * lamps) - 1, 5, lamp_colour);
    // Pillars, rounded by light from the left, with a cross brace between them.
    for (int px : {5, 23}) {
        for (int y = DECK_DEPTH; y < TILE; y++)
            for (int x = 0; x < 5; x++)
                putpixel(tile, px + x, y, ramp_colour(METAL_RAMP, 0.62f - x * 0.13f - (y - DECK_DEPTH) * 0.008f, px + x, y));
        for (int x = -1; x < 6; x++) {
            putpixel(tile, px + x, TILE - 2, METAL_FIRST + 3);
            putpixel(tile, px + x, TILE - 1, METAL_FIRST + 1);
        }
    }
    for (int i = 0; i < 13; i++) {
        putpixel(tile, 10 + i, 13 + i * 14 / 13, METAL_FIRST + 2);
        putpixel(tile, 22 - i, 13 + i * 14 / 13, METAL_FIRST + 1);
    }
}

// ---- Background wall and signs ----------------------------------------------------------------------------

static void draw_back_wall(BITMAP *tile, int variant, const Material &m)
{
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            float n = fractal_noise(x / 8.0f, y / 8.0f, 4, 91, 3);
            float lit = fractal_noise((x - 1) / 8.0f, (y - 1) / 8.0f, 4, 91, 3);
            float shade = 0.45f + (n - 0.5f) * 0.5f + (lit - n) * 3.0f;
            if (variant == 1)
                shade += (periodic_noise(x / 4.0f, y / 32.0f, 8, 93) - 0.5f) * 0.5f;   // columns of flowstone
            putpixel(tile, x, y, shade_colour(m.wall, shade, x, y));
        }
    if (variant == 2)
        for (int i = 0; i < 2; i++) {   // small clusters of dull crystal
            int cx = 7 + hash3(i, 1, 97) % 18, cy = 7 + hash3(i, 2, 97) % 18;
            for (int k = 0; k < 3; k++) {
                int x = cx + k * 2 - 2, length = 2 + (k == 1) * 2;
                for (int y = 0; y < length; y++)
                    putpixel(tile, x + (k - 1) * y / 3, cy - y, m.crystal.index[y == length - 1 ? 1 : 0]);
            }
        }
    if (variant == 3)
        for (int i = 0; i < 5; i++) {   // old drill holes
            int cx = 5 + hash3(i, 1, 99) % 22, cy = 5 + hash3(i, 2, 99) % 22;
            circlefill(tile, cx, cy, 1, m.wall.index[0]);
            putpixel(tile, cx + 1, cy + 1, m.wall.index[m.wall.count - 1]);
        }
}

enum SignSymbol { SYMBOL_ARROW, SYMBOL_PAD, SYMBOL_FUEL };

// A bolted plate; arrows point by `direction` (0 up, 1 right, 2 down, 3 left).
static void draw_sign(BITMAP *tile, SignSymbol symbol, int direction)
{
    const int left = 4, top = 5, right = 27, bottom = 26;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            bool frame = x <= left + 1 || x >= right - 1 || y <= top + 1 || y >= bottom - 1;
            bool corner = (x == left || x == right) && (y == top || y == bottom);
            if (corner)
                continue;
            int colour = frame ? ramp_colour(METAL_RAMP, (x == left || y == top) ? 0.7f : (x == right || y == bottom) ? 0.12f : 0.4f, x, y)
                               : WALL_FIRST;
            putpixel(tile, x, y, colour);
        }
    for (int bx : {left + 2, right - 2})
        for (int by : {top + 2, bottom - 2})
            putpixel(tile, bx, by, METAL_FIRST + 4);
    const int cx = 16, cy = 16;
    for (int y = -7; y <= 7; y++)
        for (int x = -7; x <= 7; x++) {
            // Work in the arrow's own frame: it points up, the sign turns it.
            int u = x, v = y;
            if (direction == 1) { u = y; v = -x; }
            else if (direction == 2) { u = -x; v = -y; }
            else if (direction == 3) { u = -y; v = x; }
            bool on = false;
            int colour = COLOUR_HIGHLIGHT;
            if (symbol == SYMBOL_ARROW)
                on = (v <= 0 && v >= -6 && std::abs(u) <= v + 6) || (v > 0 && v <= 6 && std::abs(u) <= 2);
            else if (symbol == SYMBOL_PAD) {
                on = (v >= 4 && v <= 5 && std::abs(u) <= 6) || (v >= -6 && v <= -2 && std::abs(u) <= 1)
                     || (v >= -2 && v <= 2 && std::abs(u) <= 2 - v);
                colour = LIGHT_GREEN;
            } else {
                float r = std::sqrt(float(u * u + (v - 2) * (v - 2)));
                on = (v >= 0 && r <= 4.5f) || (v < 0 && v >= -6 && std::abs(u) <= (v + 7) * 0.6f);
                colour = LIGHT_CYAN;
            }
            if (on)
                putpixel(tile, cx + x, cy + y, colour);
        }
}

// The legend of the pad lights: a plate with one pad kind's lamps over a gauge that fills as fast as that
// pad fills the tank (a quarter for slow, all of it at once for instant); the goal shows its deck under a flag.
static void draw_legend(BITMAP *tile, int lamps, int lamp_colour, bool goal)
{
    const int left = 2, top = 2, right = 29, bottom = 29;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            bool frame = x <= left + 1 || x >= right - 1 || y <= top + 1 || y >= bottom - 1;
            if ((x == left || x == right) && (y == top || y == bottom))
                continue;
            putpixel(tile, x, y, frame ? ramp_colour(METAL_RAMP, (x == left || y == top) ? 0.7f : (x == right || y == bottom) ? 0.12f : 0.4f, x, y)
                                       : WALL_FIRST);
        }
    // A short deck, as on the pads.
    for (int y = 6; y < 13; y++)
        for (int x = 5; x <= 26; x++) {
            int colour = ramp_colour(METAL_RAMP, y == 6 ? 1.0f : (y == 12 ? 0.05f : 0.42f), x, y);
            if (goal && y > 6 && y < 12)
                colour = ((x / 3 + (y - 7) / 3) % 2) ? COLOUR_WHITE - 1 : METAL_FIRST;
            putpixel(tile, x, y, colour);
        }
    if (goal) {
        for (int y = 14; y <= 26; y++)
            putpixel(tile, 9, y, COLOUR_WHITE);   // the flag's pole
        for (int y = 14; y <= 20; y++)
            for (int x = 10; x <= 22 - (y - 14) / 2; x++)
                putpixel(tile, x, y, ((x / 3 + (y - 14) / 3) % 2) ? COLOUR_WHITE : METAL_FIRST);
        return;
    }
    for (int i = 0; i < lamps; i++)
        draw_lamp(tile, 5 + (2 * i + 1) * 22 / (2 * lamps) - 1, 9, lamp_colour);
    // The gauge: a frame and a fill of `lamps` quarters.
    rect(tile, 6, 17, 25, 25, METAL_FIRST + 4);
    rectfill(tile, 7, 18, 24, 24, METAL_FIRST);
    int fill = 7 + lamps * 18 / 4 - 1;
    rectfill(tile, 7, 18, fill, 24, lamp_colour);
    for (int x = 7; x <= fill; x++)
        putpixel(tile, x, 18, COLOUR_WHITE);
}

// ---- Foreground -------------------------------------------------------------------------------------------

// One strand of a fringe, in column x: whether it hangs there, the row it starts at (0: it goes on up to the
// rock, through the top piece above) and its length. `moss_sides` (ROCK_EAST, ROCK_WEST bits) are the sides
// where the fringe goes on; toward the others the strands thin out, start lower and shorten within the
// cell's outer third, so the fringe grows out of the rock with no straight top or side.
struct Strand { bool hangs; int start, length; };
static Strand moss_strand(int x, int moss_sides)
{
    float taper = 1;
    if (!(moss_sides & ROCK_WEST))
        taper = std::min(taper, clampf((x - 1.0f) / (9.0f + hash3(x, 1, 64) % 4), 0, 1));
    if (!(moss_sides & ROCK_EAST))
        taper = std::min(taper, clampf((30.0f - x) / (9.0f + hash3(x, 2, 64) % 4), 0, 1));
    int length = 8 + (int)(fractal_noise(x / 4.0f, 0, 8, 61, 2) * 24) + (int)(hash3(x, 0, 62) % 5);
    length = std::max(3, (int)(length * taper * (2 - taper)));
    const bool hangs = taper >= 1 || (int)(hash3(x, 3, 68) % 100) < 2 + (int)(96 * taper * taper);
    const int start = (hash3(x, 4, 68) % 4 == 0 ? 1 + (int)(hash3(x, 5, 68) % 2) : 0) + (int)((1 - taper) * 8);
    return {hangs, start, length};
}

static int strand_colour(const Material &m, int x, int y, float fade)
{
    return shade_colour(m.fringe, 0.25f + fade * 0.6f + ((x + y / 3) % 3 == 0 ? 0.2f : 0.0f), x, y);
}

static void draw_hanging_moss(BITMAP *tile, int moss_sides, const Material &m)
{
    for (int x = 0; x < TILE; x++) {
        const Strand strand = moss_strand(x, moss_sides);
        if (!strand.hangs)
            continue;
        for (int y = 0; y < strand.length && strand.start + y < TILE; y++) {
            float fade = 1.0f - y / float(strand.length);
            if (hash3(x, y, 63) % 100 > 55 + fade * 45 && y > 3)
                continue;   // strands thin out toward their tips
            putpixel(tile, x, strand.start + y, strand_colour(m, x, y, fade));
        }
    }
}

// Fog lies on rock: toward a side without fog it is gone this far in, past the rock's ragged rim (at most
// 6.5 pixels where no stalactite hangs), so none of it hangs in the open cave beyond.
constexpr float FOG_CLEAR = 6.0f;

// How far in from there the fog thickens to its full bank: ragged, varying along the side, and periodic
// in 32 so that two edge cells side by side meet without a step.
static float fog_edge_depth(float along, int side)
{
    return 10.0f + (fractal_noise(along / 8.0f, side * 3.0f, 4, 91, 2) - 0.5f) * 14.0f;
}

// Soft banks of fog, screened through an ordered pattern; the banks repeat every cell, so fog cells join.
// `fog_sides` (ROCK_* bits) are the sides where fog goes on; toward the others the bank thins out raggedly.
static void draw_fog(BITMAP *tile, int fog_sides, const Material &m)
{
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            float bank = fractal_noise(x / 16.0f, y / 16.0f + x / 64.0f, 2, 71, 2);
            float density = 0.38f + (bank - 0.5f) * 0.8f;
            struct Side { int bit; float inward, along; };
            const Side sides[] = {{ROCK_NORTH, (float)y, (float)x}, {ROCK_EAST, 31.0f - x, (float)y},
                                  {ROCK_SOUTH, 31.0f - y, (float)x}, {ROCK_WEST, (float)x, (float)y}};
            float fade = 1;
            for (const Side &side : sides)
                if (!(fog_sides & side.bit))
                    fade = std::min(fade, clampf((side.inward - FOG_CLEAR) / fog_edge_depth(side.along, side.bit), 0, 1));
            density *= fade * (2 - fade);   // eases out toward the bank's edge
            if (density > bayer_threshold(x, y))
                putpixel(tile, x, y, m.haze.index[density > 0.5f + bayer_threshold(x + 2, y + 1) * 0.3f ? 1 : 0]);
        }
}

// A root winds down from the ceiling, thinning as it goes and putting out side roots.
static void draw_root(BITMAP *tile, float x, float width, int seed, int length, const Material &m)
{
    float y = 0, heading = 0;
    for (int step = 0; step < length && y < TILE; step++) {
        float w = width * (1 - step / float(length));
        for (int dx = -(int)(w + 0.5f); dx <= (int)(w + 0.5f); dx++) {
            int px = ((int)std::lround(x) + dx + TILE) % TILE;   // roots wrap, so root cells join sideways
            int colour = m.root[dx < 0 ? 0 : (dx == 0 ? 1 : 2)];
            if (w < 0.6f)
                colour = m.root[3];   // the hair-thin tips are pale
            putpixel(tile, px, (int)y, colour);
        }
        heading += ((hash3(seed, step, 65) % 100) / 100.0f - 0.5f) * 0.6f;
        heading = clampf(heading, -0.9f, 0.9f);
        x += heading;
        y += 1;
        if (step % 9 == 4 && width > 1.0f)
            draw_root(tile, x, width * 0.45f, seed * 31 + step, length / 2, m);
    }
}

static void draw_roots(BITMAP *tile, const Material &m)
{
    draw_root(tile, 5, 2.2f, 1, 31, m);
    draw_root(tile, 15, 1.4f, 2, 20, m);
    draw_root(tile, 25, 1.8f, 3, 27, m);
}
// Where the three roots leave the cell's top, and how wide (their top piece carries them up to the rock).
static const float root_tops[][2] = {{5, 2.2f}, {15, 1.4f}, {25, 1.8f}};

static void draw_drips(BITMAP *tile, const Material &m)
{
    struct Spike { int x, length, width; };
    static const Spike spikes[] = {{4, 14, 3}, {13, 22, 4}, {22, 9, 2}, {28, 17, 3}};
    for (const Spike &s : spikes) {
        for (int y = 0; y < s.length; y++) {
            float w = s.width * (1 - y / float(s.length));
            for (int dx = -(int)std::ceil(w); dx <= (int)std::ceil(w); dx++) {
                if (std::fabs(float(dx)) > w + 0.3f)
                    continue;
                float shade = 0.5f - dx / (w + 1) * 0.3f - y * 0.01f;
                putpixel(tile, s.x + dx, y, shade_colour(m.drip, shade, s.x + dx, y));
            }
        }
        int drop = s.length + 3 + s.x % 4;
        if (drop < TILE - 1) {
            putpixel(tile, s.x, drop, m.drop[0]);
            putpixel(tile, s.x, drop + 1, m.drop[1]);
        }
    }
}

// The top piece of a hanging detail: from a pixel inside the rock above down to the cell's bottom, only in
// the columns where the detail reaches its own top row (a strand of moss, a root, a stone spike), in the
// colours it has there; so it grows out of the rock's ragged underside, with no band of its own.
// `moss_sides` as for the moss the piece stands over.
static void draw_under_roof(BITMAP *tile, int hanging, const Material &m, int moss_sides = ROCK_EAST | ROCK_WEST)
{
    for (int x = 0; x < TILE; x++) {
        const int from = std::max(0, (int)std::floor(31 - margin(ROCK_SOUTH, (float)x)));
        if (hanging == TILE_FORE_DRIPS) {   // the stone spikes, as wide as at their tops
            static const int spikes[][2] = {{4, 3}, {13, 4}, {22, 2}, {28, 3}};
            for (const auto &spike : spikes)
                if (std::abs(x - spike[0]) <= spike[1])
                    for (int y = from; y < TILE; y++)
                        putpixel(tile, x, y, shade_colour(m.drip, 0.5f - (x - spike[0]) / (spike[1] + 1.0f) * 0.3f, x, y));
        } else if (hanging == TILE_FORE_ROOTS) {
            for (const auto &root : root_tops) {
                const int dx = x - (int)root[0], reach = (int)(root[1] + 0.5f);
                if (std::abs(dx) <= reach)
                    for (int y = from; y < TILE; y++)
                        putpixel(tile, x, y, m.root[dx < 0 ? 0 : (dx == 0 ? 1 : 2)]);
            }
        } else {
            const Strand strand = moss_strand(x, moss_sides);
            if (strand.hangs && strand.start == 0)
                for (int y = from; y < TILE; y++)
                    putpixel(tile, x, y, strand_colour(m, x, y, 1));
        }
    }
}

// ---- The sheet --------------------------------------------------------------------------------------------

static void place(BITMAP *tileset, BITMAP *tile, int slot)
{
    blit(tile, tileset, 0, 0, slot % COLUMNS * PITCH, slot / COLUMNS * PITCH, TILE, TILE);
    clear_bitmap(tile);
}

BITMAP *draw_tileset(int material)
{
    const Material m = make_material(material);
    BITMAP *tileset = create_bitmap_ex(8, COLUMNS * PITCH, ROWS * PITCH);
    clear_to_color(tileset, COLOUR_SEPARATOR);
    BITMAP *tile = create_bitmap_ex(8, TILE, TILE);
    clear_bitmap(tile);
    for (int slot = 0; slot < COLUMNS * ROWS; slot++)
        place(tileset, tile, slot);

    static const struct { int slot, lamps, colour; } pads[] = {
        {TILE_PAD_SLOW, 1, LIGHT_RED}, {TILE_PAD_MEDIUM, 2, LIGHT_AMBER},
        {TILE_PAD_FAST, 3, LIGHT_GREEN}, {TILE_PAD_INSTANT, 4, LIGHT_CYAN}};
    for (const auto &pad : pads) {
        draw_pad(tile, pad.lamps, pad.colour, false);
        place(tileset, tile, pad.slot);
    }
    draw_pad(tile, 2, LIGHT_GREEN, true);
    place(tileset, tile, TILE_PAD_GOAL);

    for (int mask = 0; mask < 16; mask++) {
        draw_rock(tile, {~mask & 15, CUT_NONE}, m);
        place(tileset, tile, TILE_ROCK + mask);
    }
    static const struct { int slot; CornerCut cut; } corners[] = {
        {TILE_ROCK_CORNER_NE, CUT_NE}, {TILE_ROCK_CORNER_SE, CUT_SE},
        {TILE_ROCK_CORNER_SW, CUT_SW}, {TILE_ROCK_CORNER_NW, CUT_NW}};
    for (const auto &corner : corners) {
        draw_rock(tile, {0, corner.cut}, m);
        place(tileset, tile, corner.slot);
    }
    for (int variant = 0; variant < TILE_ROCK_INNER_VARIANTS; variant++) {
        draw_rock_variant(tile, variant, m);
        place(tileset, tile, TILE_ROCK_INNER_VARIANT + variant);
    }
    for (int variant = 0; variant < TILE_ROCK_DEEP_VARIANTS; variant++) {
        deep_variant = variant + 1;
        draw_rock(tile, {0, CUT_NONE}, m);
        place(tileset, tile, TILE_ROCK_DEEP_VARIANT + variant);
    }
    deep_variant = 0;
    draw_metal_block(tile, m);
    place(tileset, tile, TILE_METAL);
    draw_girder(tile, true, m);
    place(tileset, tile, TILE_GIRDER_LEFT);
    draw_girder(tile, false, m);
    place(tileset, tile, TILE_GIRDER_RIGHT);

    for (int variant = 0; variant < TILE_BACK_WALL_VARIANTS; variant++) {
        draw_back_wall(tile, variant, m);
        place(tileset, tile, TILE_BACK_WALL + variant);
    }
    static const struct { int slot; SignSymbol symbol; int direction; } signs[] = {
        {TILE_SIGN_UP, SYMBOL_ARROW, 0}, {TILE_SIGN_RIGHT, SYMBOL_ARROW, 1}, {TILE_SIGN_DOWN, SYMBOL_ARROW, 2},
        {TILE_SIGN_LEFT, SYMBOL_ARROW, 3}, {TILE_SIGN_PAD, SYMBOL_PAD, 0}, {TILE_SIGN_FUEL, SYMBOL_FUEL, 0}};
    for (const auto &sign : signs) {
        draw_sign(tile, sign.symbol, sign.direction);
        place(tileset, tile, sign.slot);
    }

    for (int i = 0; i < 4; i++) {
        draw_legend(tile, pads[i].lamps, pads[i].colour, false);
        place(tileset, tile, TILE_LEGEND_SLOW + i);
    }
    draw_legend(tile, 2, LIGHT_GREEN, true);
    place(tileset, tile, TILE_LEGEND_GOAL);

    draw_hanging_moss(tile, ROCK_EAST | ROCK_WEST, m);
    place(tileset, tile, TILE_FORE_MOSS);
    for (int end = 0; end < 3; end++) {
        static const int moss_sides[] = {0, ROCK_EAST, ROCK_WEST};
        draw_hanging_moss(tile, moss_sides[end], m);
        place(tileset, tile, TILE_FORE_MOSS_END + end);
    }
    draw_fog(tile, ROCK_NORTH | ROCK_EAST | ROCK_SOUTH | ROCK_WEST, m);
    place(tileset, tile, TILE_FORE_FOG);
    for (int fog_sides = 0; fog_sides < 15; fog_sides++) {
        draw_fog(tile, fog_sides, m);
        place(tileset, tile, TILE_FORE_FOG_EDGE + fog_sides);
    }
    draw_roots(tile, m);
    place(tileset, tile, TILE_FORE_ROOTS);
    draw_drips(tile, m);
    place(tileset, tile, TILE_FORE_DRIPS);
    for (int hanging : {TILE_FORE_MOSS, TILE_FORE_ROOTS, TILE_FORE_DRIPS}) {
        draw_under_roof(tile, hanging, m);
        place(tileset, tile, TILE_FORE_UNDER_ROOF + hanging - TILE_FORE_MOSS);
    }
    for (int end = 0; end < 3; end++) {
        static const int moss_sides[] = {0, ROCK_EAST, ROCK_WEST};
        draw_under_roof(tile, TILE_FORE_MOSS, m, moss_sides[end]);
        place(tileset, tile, TILE_FORE_UNDER_MOSS_END + end);
    }
    destroy_bitmap(tile);
    return tileset;
}
