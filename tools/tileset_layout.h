// tileset_layout.h -- where each kind of tile stands in every tileset: the art maker draws these slots,
// the level maker places them. Slot i is at column i % 32, row i / 32 of the 32 x 8 grid.
#pragma once

enum TileSlot {
    TILE_EMPTY = 0,

    // Landing pads, as the game reads them (walking layer). Solid plate across the cell's top rows.
    TILE_PAD_SLOW = 14,      // slow refuel
    TILE_PAD_MEDIUM = 15,    // medium refuel
    TILE_PAD_FAST = 16,      // fast refuel
    TILE_PAD_INSTANT = 17,   // instant refuel
    TILE_PAD_GOAL = 18,      // ends the level

    // Rock chosen by its four neighbours: TILE_ROCK + mask, mask bits below (a set bit = rock there).
    TILE_ROCK = 32,          // 32..47
    ROCK_NORTH = 1, ROCK_EAST = 2, ROCK_SOUTH = 4, ROCK_WEST = 8,

    // Fully enclosed rock with one empty diagonal neighbour: a small inner corner is cut there.
    TILE_ROCK_CORNER_NE = 48,
    TILE_ROCK_CORNER_SE = 49,
    TILE_ROCK_CORNER_SW = 50,
    TILE_ROCK_CORNER_NW = 51,
    TILE_ROCK_INNER_VARIANT = 52,   // 52..55: enclosed rock with cracks and veins, for variety
    TILE_ROCK_INNER_VARIANTS = 4,
    // More enclosed rock, its fine grain and glowing joints drawn another way each, so a wide wall of deep
    // rock shows no grid of repeated cells; the maker scatters them with the variants above.
    TILE_ROCK_DEEP_VARIANT = 112,   // 112..123
    TILE_ROCK_DEEP_VARIANTS = 12,
    TILE_METAL = 56,                // a riveted metal block (solid)
    // A steel girder bolted up a shaft's side, 7 pixels of the cell: two facing girders leave 50 pixels,
    // a ship and a half, of a two-cell shaft.
    TILE_GIRDER_LEFT = 57,          // on the cell's left side
    TILE_GIRDER_RIGHT = 58,         // on the cell's right side
    GIRDER_WIDTH = 7,

    // Background layer ("Wimp" only, never collides): dim cave wall and helping signs.
    TILE_BACK_WALL = 64,            // 64..67 dim wall variants
    TILE_BACK_WALL_VARIANTS = 4,
    TILE_SIGN_UP = 72,
    TILE_SIGN_RIGHT = 73,
    TILE_SIGN_DOWN = 74,
    TILE_SIGN_LEFT = 75,
    TILE_SIGN_PAD = 76,             // "land here"
    TILE_SIGN_FUEL = 77,
    // The pad lights explained: the lamps of one pad kind over a gauge of how fast it fills the tank.
    TILE_LEGEND_SLOW = 88,          // 88..91 slow, medium, fast, instant
    TILE_LEGEND_GOAL = 92,          // the chequered goal deck under a flag

    // Foreground layer ("Masochist" only, never collides): things that hide the way.
    TILE_FORE_MOSS = 80,            // hanging moss
    TILE_FORE_FOG = 81,             // drifting fog
    TILE_FORE_ROOTS = 82,           // roots
    TILE_FORE_DRIPS = 83,           // dripping stone
    // Fog at the edge of a bank: TILE_FORE_FOG_EDGE + mask of the neighbours that are fog too (ROCK_* bits,
    // 0..14); it thins out raggedly toward every other side. Fog on all four sides is TILE_FORE_FOG.
    TILE_FORE_FOG_EDGE = 96,        // 96..110
    // Under a roof the rock ends a few pixels above its cell's bottom. Over the rock cell above a hanging
    // moss, roots or drips cell, the maker lays that detail's top piece (TILE_FORE_UNDER_ROOF + the
    // detail's slot - TILE_FORE_MOSS; fog has none), which fills the gap, so it hangs from the rock itself.
    TILE_FORE_UNDER_ROOF = 124,     // 124 moss, 126 roots, 127 drips
    // Moss whose strands shorten raggedly toward a side with no moss beside it, so a fringe ends softly
    // rather than in a cell's straight side: moss on neither side, on the east only, on the west only.
    // Moss on both sides is TILE_FORE_MOSS.
    TILE_FORE_MOSS_END = 128,       // 128..130
    // The top pieces over those ends (as TILE_FORE_UNDER_ROOF over moss), whose strands thin out alike.
    TILE_FORE_UNDER_MOSS_END = 131, // 131..133
};
