// tile_anim.h -- animated tiles: ten times a second, cycle tile slots by swapping bitmap pointers.
#pragma once

#include <cstdint>

struct TileAnim {
    int32_t first_tile;    // slot whose picture cycles; -1 ends a list
    int32_t frame_count;   // slots first_tile .. first_tile + frame_count - 1
    int32_t phase;         // offset of the slot swapped in at the next tick
};

enum { TILE_ANIM_TILESETS = 3, TILE_ANIM_LIST_SIZE = 256 };

extern TileAnim tile_anim_table[TILE_ANIM_TILESETS][TILE_ANIM_LIST_SIZE];

void animate_tiles();
