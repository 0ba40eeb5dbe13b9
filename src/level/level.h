// level.h -- the 128 x 128 level grid in three layers, the level file reader and the tilesets.
#pragma once

#include <allegro.h>

enum { LEVEL_SIZE = 128, TILE_SIZE = 32, TILE_COUNT = 256 };

struct Layer {
    unsigned char *cells;               // 16384 bytes, row-major
    unsigned char *rows[LEVEL_SIZE];    // rows[r] == cells + 128 * r
};

struct Level {
    Layer *background;   // drawn only at "Wimp"
    Layer *walking;      // the solid layer
    Layer *foreground;   // drawn only at "Masochist"
};

// A tile's quick form, made when the tileset is cut: no sprite means the tile is fully opaque and is
// blitted. source is the bitmap it was made from, so a tile swapped in from elsewhere is still seen.
struct TileForm {
    BITMAP *source;
    RLE_SPRITE *sprite;
};

extern Level *active_level;
extern BITMAP *tile_bitmaps[TILE_COUNT];
extern TileForm tile_forms[TILE_COUNT];   // moves with tile_bitmaps when the animation swaps slots
extern int level_start_x, level_start_y;
extern int past_last_level;   // -1 when the last load found no level file: every cave is flown
extern int tileset_number;

Layer *new_layer();
void clear_layer(Layer *layer);
void free_layer(Layer *layer);
Level *new_level();
void clear_level(Level *level);
void free_level(Level *level);

void load_level(int number);   // reads level%02d.vk into active_level
void load_tileset(int n);      // cuts data entry 12 + n into tile_bitmaps; fatal if it is no 1056 x 264 bitmap
void free_tiles();
void draw_tile(BITMAP *target, int tile, int x, int y);   // as draw_sprite of tile_bitmaps[tile], faster
