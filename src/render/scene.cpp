// scene.cpp -- one game frame: the camera follows the ship, then sky, tiles, ship or wreck, HUD, screenshot.
#include "render/scene.h"

#include <allegro.h>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/replay.h"
#include "game/ship_flight.h"
#include "level/level.h"
#include "fx/particles.h"
#include "fx/stars.h"
#include "render/callouts.h"
#include "render/hud.h"
#include "render/piece_sprite.h"
#include "render/screenshot.h"

float camera_x = 0, camera_y = 0;
DebrisPiece (&debris)[DEBRIS_COUNT] = flown_ship.debris;
ShipPosition ghost_ships[GHOST_SHIPS_MAX];
int ghost_ship_count;

// The view may run past the level's right and bottom edges by the HUD strips' width and height.
static const int VIEW_LIMIT_X = LEVEL_SIZE * TILE_SIZE + 16;
static const int VIEW_LIMIT_Y = LEVEL_SIZE * TILE_SIZE + 48;

static const float TILE_PIXELS = TILE_SIZE;
static const float GRID_CELLS = LEVEL_SIZE;

static const int debris_sprite_entries[DEBRIS_COUNT] = {2, 2, 3, 3, 4, 5, 6, 7};

static const int GHOST_COLOUR = 15;           // the prompts' pale colour

static const float WRECK_BURN_RATE = 0.35f;   // fuel per 10 ms
static const float WRECK_FUEL_FLOOR = 0.0001f;
static const float WRECK_DRAG = 0.01f;        // share of the wreck's speed lost per 10 ms
static const float DEBRIS_SPREAD = 0.7f;      // a piece's own speed on top of the wreck's

// The ship stays within the middle third; outside it the camera jumps so that the ship sits on the edge.
static void follow(float ship, float *camera, int extent, int view_limit)
{
    const int near_edge = extent / 3, far_edge = 2 * extent / 3;
    const float d = ship - *camera;
    if (d < near_edge) {
        *camera = ship - near_edge;
        if (*camera < 0)
            *camera = 0;
    } else if (d > far_edge) {
        *camera = ship - far_edge;
        if (*camera > view_limit - extent)
            *camera = view_limit - extent;
    }
}

void update_camera()
{
    follow(ship_x, &camera_x, back_buffer->w, VIEW_LIMIT_X);
    follow(ship_y, &camera_y, back_buffer->h, VIEW_LIMIT_Y);
}

// First cell of the window: one before the first visible one, never below 0.
static int first_cell(float camera)
{
    const float cell = camera / TILE_PIXELS - 1;
    return cell <= 0 ? 0 : (int)cell;
}

static float cell_bound(float camera, int extent)
{
    const float bound = (extent + camera) / TILE_PIXELS;
    return bound < GRID_CELLS ? bound : GRID_CELLS;
}

static void draw_layer(const Layer *layer)
{
    if (!layer)
        return;
    const int row0 = first_cell(camera_y), col0 = first_cell(camera_x);
    const float row_bound = cell_bound(camera_y, back_buffer->h);
    const float col_bound = cell_bound(camera_x, back_buffer->w);
    for (int row = row0; row < row_bound; row++) {
        for (int col = col0; col < col_bound; col++) {
            const int tile = layer->rows[row][col];
            if (tile == 0 || !tile_bitmaps[tile])
                continue;
            draw_tile(back_buffer, tile, (int)(TILE_SIZE * col - camera_x), (int)(TILE_SIZE * row - camera_y));
        }
    }
}

void draw_tile_layers()
{
    if (!active_level)
        return;
    if (difficulty == WIMP)
        draw_layer(active_level->background);
    draw_layer(active_level->walking);
    if (difficulty == MASOCHIST)
        draw_layer(active_level->foreground);
}

// The sky and the rock behind the ship stand still while the camera does: they are drawn into a kept
// picture when anything they are made of changed, and copied from it otherwise. The key holds all of it:
// the camera, the difficulty (which layers show), the tiles (loads and animation), the cells in view,
// the stars and the clipping rectangle.
enum { VIEW_CELLS_MAX = 3 * (PICTURE_W / TILE_SIZE + 2) * (PICTURE_H / TILE_SIZE + 2) };
struct ViewKey {
    float camera_x, camera_y;
    int difficulty, tileset_loads, clip[4];
    const Level *level;
    BITMAP *tiles[TILE_COUNT];
    ParallaxStar stars[PARALLAX_STAR_COUNT];
    int cell_count;
    unsigned char cells[VIEW_CELLS_MAX];
};
static ViewKey view_key, drawn_view_key;
static BITMAP *view_picture = nullptr;
static bool view_drawn = false;
bool keep_view = true;

// Where this frame drew over the kept sky and rock, and where the frame before did. back_buffer holds
// the last frame whole while `trail_present` is the count of presents after that frame was presented:
// any other present in between (a menu, another screen) or a drawing outside the flight breaks the trail.
static DamageMask drawn_before;
static bool frame_marked = false;   // the frame in back_buffer was, and drawn_now holds where it drew
static bool frame_follows = false;  // ... and it put back only what the frame before had drawn
static bool view_used = false;      // this frame's sky and rock came from the kept picture
static int trail_present = -1;

bool marking_drawn = false;
DamageMask drawn_now;   // where this frame drew

void forget_kept_view()
{
    view_drawn = false;
    trail_present = -1;
}

static void add_view_cells(ViewKey *key, const Layer *layer)
{
    if (!layer)
        return;
    const int row0 = first_cell(camera_y), col0 = first_cell(camera_x);
    const float row_bound = cell_bound(camera_y, back_buffer->h);
    const float col_bound = cell_bound(camera_x, back_buffer->w);
    for (int row = row0; row < row_bound; row++)
        for (int col = col0; col < col_bound; col++)
            if (key->cell_count < VIEW_CELLS_MAX)
                key->cells[key->cell_count++] = layer->rows[row][col];
            else
                key->cell_count = VIEW_CELLS_MAX + 1;   // a view larger than the picture: never kept
}

static void make_view_key(ViewKey *key)
{
    memset(key, 0, sizeof *key);   // padding too: keys are compared byte by byte
    key->camera_x = camera_x;
    key->camera_y = camera_y;
    key->difficulty = difficulty;
    key->tileset_loads = tileset_loads;
    get_clip_rect(back_buffer, &key->clip[0], &key->clip[1], &key->clip[2], &key->clip[3]);
    key->level = active_level;
    memcpy(key->tiles, tile_bitmaps, sizeof key->tiles);
    memcpy(key->stars, parallax_stars, sizeof key->stars);
    if (active_level) {
        if (difficulty == WIMP)
            add_view_cells(key, active_level->background);
        add_view_cells(key, active_level->walking);
        if (difficulty == MASOCHIST)
            add_view_cells(key, active_level->foreground);
    }
}

// Whether the view now is the one `key` was made from, read in place: most frames keep their view, and
// comparing costs less than making a key (clearing, copying the stars and cells) to compare.
static bool same_view_cells(const ViewKey *key, int *at, const Layer *layer)
{
    if (!layer)
        return true;
    const int row0 = first_cell(camera_y), col0 = first_cell(camera_x);
    const float row_bound = cell_bound(camera_y, back_buffer->h);
    const float col_bound = cell_bound(camera_x, back_buffer->w);
    for (int row = row0; row < row_bound; row++) {
        const int count = col_bound > col0 ? (int)ceilf(col_bound) - col0 : 0;
        if (*at + count > key->cell_count || memcmp(key->cells + *at, &layer->rows[row][col0], count) != 0)
            return false;
        *at += count;
    }
    return true;
}

static bool view_is(const ViewKey *key)
{
    int clip[4];
    get_clip_rect(back_buffer, &clip[0], &clip[1], &clip[2], &clip[3]);
    if (memcmp(&key->camera_x, &camera_x, sizeof camera_x) != 0 || memcmp(&key->camera_y, &camera_y, sizeof camera_y) != 0 ||
        key->difficulty != difficulty || key->tileset_loads != tileset_loads || memcmp(key->clip, clip, sizeof clip) != 0 ||
        key->level != active_level || memcmp(key->tiles, tile_bitmaps, sizeof key->tiles) != 0 ||
        memcmp(key->stars, parallax_stars, sizeof key->stars) != 0)
        return false;
    int at = 0;
    if (active_level && !((difficulty != WIMP || same_view_cells(key, &at, active_level->background)) &&
                          same_view_cells(key, &at, active_level->walking) &&
                          (difficulty != MASOCHIST || same_view_cells(key, &at, active_level->foreground))))
        return false;
    return at == key->cell_count;
}

// The kept picture's blocks marked in `mask`, within the clipping rectangle, over back_buffer.
static void put_back_kept_blocks(const DamageMask *mask, int left, int top, int right, int bottom)
{
    const int bytes = (bitmap_color_depth(back_buffer) + 7) / 8;
    for (int band = 0; band < DAMAGE_BANDS; band++) {
        const int y0 = band * DAMAGE_BLOCK > top ? band * DAMAGE_BLOCK : top;
        const int y1 = band * DAMAGE_BLOCK + DAMAGE_BLOCK - 1 < bottom ? band * DAMAGE_BLOCK + DAMAGE_BLOCK - 1 : bottom;
        if (y0 > y1)
            continue;
        BlockRun runs[DAMAGE_COLUMNS];
        const int run_count = damaged_runs(mask, band, runs);
        for (int i = 0; i < run_count; i++) {
            const int x0 = runs[i].from * DAMAGE_BLOCK > left ? runs[i].from * DAMAGE_BLOCK : left;
            const int x1 = runs[i].to * DAMAGE_BLOCK - 1 < right ? runs[i].to * DAMAGE_BLOCK - 1 : right;
            for (int y = y0; x0 <= x1 && y <= y1; y++)
                memcpy(back_buffer->line[y] + x0 * bytes, view_picture->line[y] + x0 * bytes, (x1 - x0 + 1) * bytes);
        }
    }
}

// Stars and tile layers over the whole clipped part of back_buffer, whatever it held before: the kept
// copy covers all of it, and without one the part is cleared first. The game loop need not clear. Over
// the frame before it (the trail), only the blocks that frame drew over are put back.
static void draw_sky_and_rock()
{
    // The trail holds only from one flying frame of the game loop to the next with nothing between.
    const bool trail = trail_present == present_calls && back_buffer->w == PICTURE_W && back_buffer->h == PICTURE_H;
    trail_present = -1;
    frame_follows = false;
    view_used = false;
    const bool kept = view_drawn && keep_view && is_memory_bitmap(back_buffer) && view_is(&drawn_view_key);
    if (keep_view && is_memory_bitmap(back_buffer) && !kept)
        make_view_key(&view_key);
    const ViewKey &key = kept ? drawn_view_key : view_key;
    if (!keep_view || !is_memory_bitmap(back_buffer) || key.cell_count > VIEW_CELLS_MAX) {
        clear_bitmap(back_buffer);
        draw_parallax_stars();
        draw_tile_layers();
        return;
    }
    if (!view_picture || view_picture->w != back_buffer->w || view_picture->h != back_buffer->h ||
        bitmap_color_depth(view_picture) != bitmap_color_depth(back_buffer)) {
        if (view_picture)
            destroy_bitmap(view_picture);
        view_picture = create_bitmap_ex(bitmap_color_depth(back_buffer), back_buffer->w, back_buffer->h);
        view_drawn = false;
    }
    const int left = key.clip[0], top = key.clip[1], right = key.clip[2], bottom = key.clip[3];
    if (view_picture && (!view_drawn || !kept)) {
        BITMAP *kept_back_buffer = back_buffer;
        back_buffer = view_picture;
        clear_bitmap(view_picture);
        set_clip_rect(view_picture, left, top, right, bottom);
        draw_parallax_stars();
        draw_tile_layers();
        back_buffer = kept_back_buffer;
        if (!kept)
            drawn_view_key = view_key;
        view_drawn = true;
    } else if (view_picture && trail) {
        put_back_kept_blocks(&drawn_before, left, top, right, bottom);
        frame_follows = view_used = true;
        return;
    }
    if (view_picture) {
        blit(view_picture, back_buffer, left, top, left, top, right - left + 1, bottom - top + 1);
        view_used = true;
    } else {
        clear_bitmap(back_buffer);
        draw_parallax_stars();
        draw_tile_layers();
    }
}

static BITMAP *data_bitmap(int entry)
{
    return (BITMAP *)GameData[entry].dat;
}

static void draw_marked_sprite(BITMAP *sprite, int x, int y)
{
    draw_sprite(back_buffer, sprite, x, y);
    mark_drawn(x, y, sprite->w, sprite->h);
}

// The flames lie between the ship's two pictures.
static void draw_ship()
{
    draw_marked_sprite(data_bitmap(DATA_SHIP_LOWER), (int)(ship_x - camera_x + 1), (int)(ship_y - camera_y));
    update_particles(ship_particles);
    draw_marked_sprite(data_bitmap(DATA_SHIP_UPPER), (int)(ship_x - camera_x), (int)(ship_y - camera_y + 12));
}

// The ship's two pictures as one, every other pixel in one pale colour and the rest clear: a ghost
// reads as an outline of the ship at a glance and never as the ship itself. Made once, and kept as
// its pieces: the ghost is drawn in every frame it flies, and should cost next to nothing.
static const PieceSprite *ghost_picture()
{
    static PieceSprite *sprite = nullptr;
    if (sprite)
        return sprite;
    BITMAP *picture;
    BITMAP *lower = data_bitmap(DATA_SHIP_LOWER), *upper = data_bitmap(DATA_SHIP_UPPER);
    const int w = lower->w + 1 > upper->w ? lower->w + 1 : upper->w;
    const int h = lower->h > upper->h + 12 ? lower->h : upper->h + 12;
    picture = create_bitmap_ex(bitmap_color_depth(back_buffer), w, h);
    if (!picture)
        return nullptr;
    const int clear = bitmap_mask_color(picture);
    clear_to_color(picture, clear);
    draw_sprite(picture, lower, 1, 0);
    draw_sprite(picture, upper, 0, 12);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (getpixel(picture, x, y) != clear)
                putpixel(picture, x, y, (x + y) % 2 ? clear : GHOST_COLOUR);
    sprite = make_piece_sprite(picture);
    destroy_bitmap(picture);
    return sprite;
}

static void draw_ghost_ships()
{
    for (int i = 0; i < ghost_ship_count; i++)
        if (const PieceSprite *picture = ghost_picture()) {
            const int x = (int)(ghost_ships[i].x - camera_x), y = (int)(ghost_ships[i].y - camera_y);
            draw_piece_sprite(back_buffer, picture, x, y);
            mark_drawn(x, y, picture->w, picture->h);
        }
}

// The pieces spread at the wreck's velocity plus their own; the wreck burns its fuel and drifts to a stop.
static void draw_wreck()
{
    const float fd = frame_delta;
    update_particles(ship_particles);

    for (int i = 0; i < DEBRIS_COUNT; i++) {
        DebrisPiece *piece = &debris[i];
        piece->angle += piece->spin * fd;
        const fixed rotation = ftofix(piece->angle);
        const fixed direction = ftofix(piece->direction);
        piece->y += fixtof(fixsin(direction)) * (ship_vy + DEBRIS_SPREAD) * fd;
        piece->x += fixtof(fixcos(direction)) * (ship_vx + DEBRIS_SPREAD) * fd;
        BITMAP *sprite = data_bitmap(debris_sprite_entries[i]);
        const int x = (int)(piece->x - camera_x), y = (int)(piece->y - camera_y);
        rotate_sprite(back_buffer, sprite, x, y, rotation);
        // Turned about its centre, the piece stays within the circle through its corners.
        const int reach = (int)ceilf(sqrtf((float)(sprite->w * sprite->w + sprite->h * sprite->h)) / 2) + 1;
        mark_drawn(x + sprite->w / 2 - reach, y + sprite->h / 2 - reach, 2 * reach + 1, 2 * reach + 1);
    }

    emit_particles(ship_particles, (int)(fuel * 0.1f), (int)(ship_x + 16), (int)(ship_y + 13),
                   (float)(rand() % 256));

    fuel -= WRECK_BURN_RATE * fd;
    if (fuel < 0)
        fuel = WRECK_FUEL_FLOOR;

    ship_vy -= ship_vy * WRECK_DRAG * fd;
    ship_vx -= ship_vx * WRECK_DRAG * fd;
    ship_x += ship_vx * fd;
    ship_y -= ship_vy * fd;
}

// While a menu stands over the scene, the lamp legend's words are left out: the menu's title and items
// would lie over them, and the two texts garble each other. They come back with the flight.
static bool scene_under_menu;

void draw_scene()
{
    update_frame_clock();
    scene_under_menu = true;
    draw_scene_picture();
    scene_under_menu = false;
}

// Every pixel of the picture is drawn, whatever back_buffer held: the flight's sky and rock and the HUD's
// strips cover it whole, and the other screens start from a clear picture.
void draw_scene_picture()
{
    frame_marked = false;
    if (ship_state == level_complete && !watching_run) {   // a run watched ends on its goal, in the cave
        clear_bitmap(back_buffer);
        draw_level_complete_screen();
    } else if (level_file_state != LEVEL_READ) {
        clear_bitmap(back_buffer);
        draw_empty_cave_screen();   // nothing to fly in: the ending, or the file that is missing
    } else {
        update_camera();
        // Nothing is drawn under the HUD's strips: they cover it whole.
        int left, top, right, bottom;
        get_clip_rect(back_buffer, &left, &top, &right, &bottom);
        const int scene_right = back_buffer->w - HUD_RIGHT_STRIP - 1, scene_bottom = back_buffer->h - HUD_BOTTOM_STRIP - 1;
        set_clip_rect(back_buffer, left, top, right < scene_right ? right : scene_right,
                      bottom < scene_bottom ? bottom : scene_bottom);
        draw_sky_and_rock();
        clear_damage(&drawn_now);
        marking_drawn = view_used;
        if (!scene_under_menu)
            draw_lamp_legend_words(back_buffer);
        draw_ghost_ships();
        if (ship_state == destroyed)
            draw_wreck();
        else
            draw_ship();
        draw_ship_callouts(back_buffer);
        set_clip_rect(back_buffer, left, top, right, bottom);
        if (marking_drawn)
            draw_hud_changes(frame_follows);
        else
            draw_hud();
        if (watching_run)
            draw_replay_banner(back_buffer);
        frame_marked = marking_drawn;
        marking_drawn = false;
    }

    // Held, not pressed: one file per frame while F12 is down.
    if (key[KEY_F12])
        save_screenshot("VORL");
}

bool game_frame_changes(DamageMask *changed)
{
    if (!frame_marked || !frame_follows)
        return false;
    *changed = drawn_now;
    add_damage(changed, &drawn_before);
    return true;
}

void present_game_frame()
{
    DamageMask changed;
    if (game_frame_changes(&changed))
        present_frame_within(&changed);
    else
        present_frame();
    if (frame_marked) {
        drawn_before = drawn_now;
        trail_present = present_calls;
    }
}
