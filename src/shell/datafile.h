// datafile.h -- data.dat: every picture, font, palette and sound, addressed by fixed index.
#pragma once

#include <allegro.h>

enum DataEntry {
    DATA_TITLE = 0,          // title picture
    DATA_MARKER = 1,         // menu selection marker
    DATA_DEBRIS_FIRST = 2,   // wreck fragment sprites, entries 2..7
    DATA_INTRO = 8,          // intro picture, 640 x 480
    DATA_SHIP_MASK = 9,      // ship collision picture
    DATA_SHIP_LOWER = 10,    // ship sprite under the flames
    DATA_SHIP_UPPER = 11,    // ship sprite over the flames
    DATA_TILESET_FIRST = 12, // tileset 0, the cave rock; the others follow the sound effects
    DATA_TITLE_FONT = 13,
    DATA_ITEM_FONT = 14,
    DATA_INTRO_PALETTE = 17,
    DATA_GAME_PALETTE = 18,
    DATA_EXPLOSION = 19,
    DATA_THRUST = 20,
    DATA_ENTRY_COUNT = 21,   // the entries every data file has
    // Sound effects appended later; an older data.dat ends before them, and they are then not played.
    DATA_TOUCHDOWN = 21,
    DATA_REFUEL_TICK = 22,
    DATA_GOAL = 23,
    DATA_WARNING_BEEP = 24,
    DATA_MENU_MOVE = 25,
    DATA_MENU_CHOICE = 26,
    DATA_EFFECT_END = 27,
    // Tilesets 1 to 3, appended later still; a level naming one that an older data.dat lacks is refused.
    DATA_TILESET_ICE = 27,
    DATA_TILESET_BASALT = 28,
    DATA_TILESET_MINE = 29
};

// The data entry of tileset n, for every tileset the game has: the loader, the level maker and the checks
// of the data file all go by this list.
enum { TILESET_COUNT = 4 };
inline constexpr int tileset_entries[TILESET_COUNT] = {DATA_TILESET_FIRST, DATA_TILESET_ICE, DATA_TILESET_BASALT,
                                                       DATA_TILESET_MINE};

extern DATAFILE *GameData;

// Loads data.dat with the build's password; on failure text mode, a message and exit status 1.
void load_game_data();
// The unpacked file's layout is whole: every entry of the game's 21 at its index with its kind, every count
// and size within the file; entries after them may be of any kind but must be whole too.
bool data_layout_fits(const unsigned char *bytes, long size);
// The password data.dat was packed with (a build setting, not a literal in the source).
const char *data_file_password();
