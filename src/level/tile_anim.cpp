// tile_anim.cpp -- the per-tileset animation lists and the 10 Hz slot rotation.
#include "level/tile_anim.h"

#include "level/level.h"
#include "shell/clock.h"

#include <utility>

// No tileset animates yet: each list is its terminator alone. Phases are rewritten as tiles cycle.
TileAnim tile_anim_table[TILE_ANIM_TILESETS][TILE_ANIM_LIST_SIZE] = {
    {{-1, 0, 0}},
    {{-1, 0, 0}},
    {{-1, 0, 0}},
};

// Swapping pointers instead of copying pixels changes every cell of the tile at once.
void animate_tiles()
{
    if (!tile_anim_due)
        return;
    if (tileset_number >= 0 && tileset_number < TILE_ANIM_TILESETS) {
        TileAnim *list = tile_anim_table[tileset_number];
        for (int i = 0; i < TILE_ANIM_LIST_SIZE && list[i].first_tile != -1; i++) {
            TileAnim &anim = list[i];
            int other = anim.first_tile + anim.phase;
            if (anim.first_tile < 0 || other < 0 || other >= TILE_COUNT || anim.first_tile >= TILE_COUNT)
                continue;   // a record reaching outside the 256 slots is ignored, not followed
            std::swap(tile_bitmaps[anim.first_tile], tile_bitmaps[other]);
            std::swap(tile_forms[anim.first_tile], tile_forms[other]);
            anim.phase++;
            if (anim.phase > anim.frame_count - 1)
                anim.phase = 1;
        }
    }
    tile_anim_due = 0;
}
