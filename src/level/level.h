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

// A tile's quick form, made when the tileset is cut: a byte mask of its opaque pixels (0xFF) and what each
// row holds, so a row is skipped, copied whole or blended eight pixels at a time into an 8-bit memory
// bitmap. source is the bitmap it was made from, so a tile swapped in from elsewhere is still seen and
// drawn the plain way.
enum TileRowKind { TILE_ROW_EMPTY, TILE_ROW_SOLID, TILE_ROW_MIXED };
struct TileForm {
    BITMAP *source;
    bool solid;   // every row TILE_ROW_SOLID
    unsigned char row_kind[TILE_SIZE];
    unsigned char mask[TILE_SIZE][TILE_SIZE];
};

extern Level *active_level;
extern BITMAP *tile_bitmaps[TILE_COUNT];
extern TileForm tile_forms[TILE_COUNT];   // moves with tile_bitmaps when the animation swaps slots
extern int level_start_x, level_start_y;
extern int tileset_number;
extern int tileset_loads;   // counts the loads and frees of the tiles: their pixels may have changed

// What the last load_level found: an empty cave left by a load that read no file says why it is empty.
enum LevelFileState {
    LEVEL_READ = 0,     // the file was read
    LEVEL_PAST_LAST,    // the number lies beyond the highest level file: every cave is flown
    LEVEL_MISSING,      // no file of that number, though a later one exists (or no level file at all)
    LEVEL_UNREADABLE,   // the file exists but is no packed file, or is cut before its blocks
    LEVEL_BLOCKED_START // the ship's box at the file's start position is not all empty cells
};
extern int level_file_state;
extern int last_level;              // highest level number with a file in the folder at the last load; 0: none
extern char level_file_name[32];    // the file the last load looked for, such as "level02.vk"

Layer *new_layer();
void clear_layer(Layer *layer);
void free_layer(Layer *layer);
Level *new_level();
void clear_level(Level *level);
void free_level(Level *level);

// The longest level file: its fields and three blocks of the whole grid, packed at worst (every eight bytes
// stored as they are take a ninth that says so) behind the packing's mark, with a little room to spare.
enum { LEVEL_DATA_MAX = 2 + 2 + 1 + 4 + 1 + 3 * (8 + LEVEL_SIZE * LEVEL_SIZE),
       LEVEL_FILE_MAX = LEVEL_DATA_MAX + LEVEL_DATA_MAX / 8 + 64 };

void load_level(int number);   // reads level%02d.vk into active_level
// Reads the level file at `path` into active_level, as load_level does a numbered one (level_file_state
// says how it went): the board server's verifier reads caves that have no number.
void load_level_file(const char *path);
unsigned level_file_checksum(int number);   // of level%02d.vk's bytes; 0 when it cannot be read
// The ship's 33 x 27 box with its top-left corner at (x, y), in level pixels, lies on empty cells (tile 0)
// of the grid only.
enum { SHIP_BOX_WIDTH = 33, SHIP_BOX_HEIGHT = 27 };
bool start_box_is_clear(const Layer *walking, int x, int y);
int find_last_level();         // the highest level number whose file is in the working folder; 0 for none
void load_tileset(int n);      // cuts data entry tileset_entries[n] into tile_bitmaps; fatal unless a 1056 x 264 bitmap
void free_tiles();
void draw_tile(BITMAP *target, int tile, int x, int y);   // as draw_sprite of tile_bitmaps[tile], faster
