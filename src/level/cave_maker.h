// cave_maker.h -- caves from what their maker draws: the source reader, the autotiling, the checks and the
// writers of the level maker, shared by the maker's command and the cave editor.
#pragma once

#include <string>
#include <vector>

enum { CAVE_GRID = 128, CAVE_CELL = 32, CAVE_SHIP_W = 33, CAVE_SHIP_H = 27 };
enum CaveLayer { CAVE_WALKING, CAVE_BACKGROUND, CAVE_FOREGROUND, CAVE_LAYER_COUNT };   // the file's block order

// Cell values beyond the 256 tile slots: kinds whose tile the maker chooses by the neighbours or the place.
enum { CAVE_ROCK = 256, CAVE_WALL = 257 };

// A layer's map: its top-left cell and its size. Walking cells beyond the walking map are rock; the other
// layers are empty beyond theirs. width or height 0: no map.
struct CaveMap { int col, row, width, height; };

// A cave as its maker sees it, before any tile is chosen: rock is CAVE_ROCK wherever it stands.
struct Cave {
    short cells[CAVE_LAYER_COUNT][CAVE_GRID][CAVE_GRID];
    CaveMap maps[CAVE_LAYER_COUNT];
    int tileset;
    bool start_marked;           // the '@': the ship stands on the pad right under this cell
    int marker_col, marker_row;
    bool start_given;            // 'start X Y': the ship's box's top-left in level pixels
    int start_x, start_y;
    bool par_given;
    int par_ms[3];               // gold, silver, bronze
};

// What a level file holds.
struct CaveTiles {
    unsigned char cells[CAVE_LAYER_COUNT][CAVE_GRID][CAVE_GRID];
    CaveMap blocks[CAVE_LAYER_COUNT];   // the rectangle each layer's block stores
    int start_x, start_y, tileset;
};

// What keeps a cave from being one, in the maker's words, and where: a cell, the start, or the cave as a
// whole (its walking map).
enum ProblemPlace { AT_CELL, AT_START, AT_WALKING_MAP };
struct CaveProblem {
    int place;
    int col, row;     // the cell, for AT_CELL; the start's cell for AT_START
    std::string message;
};

bool is_pad_tile(int value);
bool is_solid_cell(int value);   // rock or metal: what rock edges look at

void clear_cave(Cave *cave);    // no cells, all walking rock, no maps, no start, tileset 0
// The checks the maker makes on a drawn cave, in its order; it stops at the first stage that fails.
// Empty when the cave can be flown.
void check_cave(const Cave &cave, std::vector<CaveProblem> *problems);
// The start's box position, from the marker or as given; false when the marker stands over no pad.
bool cave_start(const Cave &cave, int *x, int *y);
int choose_cave_tile(const Cave &cave, int layer, int col, int row);   // one cell's tile, as the maker picks it
void build_cave_tiles(const Cave &cave, CaveTiles *tiles);

// A source read and placed on the grid, with no checks of the cave yet: errors in the source's own terms.
bool parse_cave_source(const std::string &source, const char *source_name, Cave *cave,
                       std::vector<std::string> *errors);
// The maker's whole way from source text to level: parse, place, check, build. Errors as
// "NAME:LINE:COLUMN: message"; true when there are none.
bool make_cave(const std::string &source, const char *source_name, Cave *cave, CaveTiles *tiles,
               std::vector<std::string> *errors);
// The source that make_cave turns into this cave's level file.
std::string cave_source_text(const Cave &cave, const char *title);
// A level file's bytes (read whole by the checked reader) back into what its maker drew; a reason when they
// are no level file. file_tiles, when given, receives the file's own tiles, start and tileset.
const char *read_cave_bytes(const std::string &file, Cave *cave, CaveTiles *file_tiles = nullptr);

std::string level_file_bytes(const CaveTiles &tiles);   // an Allegro packed file, made in memory
bool write_level_file(const char *path, const CaveTiles &tiles);   // those bytes, for the maker's command
// "level07.vk" -> "level07.par"; the text of that file ("par G S B" in milliseconds).
std::string par_file_path(const std::string &level_path);
std::string par_file_text(const Cave &cave);
