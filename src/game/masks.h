// masks.h -- pixel collision masks: up to 64 x 27 bits, compared a 32-bit word at a time.
#pragma once

#include <allegro.h>
#include <cstdint>

enum MaskSlot { MASK_SHIP = 0, MASK_AREA = 1 };

struct CollisionMask {
    int32_t last_row;      // greatest row with a solid pixel, 0 when none
    int32_t last_column;   // greatest column with a solid pixel, 0 when none
    int32_t last_word;     // greatest word (0 or 1) with a solid pixel, 0 when none
    uint32_t bits[27][2];  // column x is bit 31 - x % 32 of word x / 32
};

extern CollisionMask collision_masks[2];

void build_mask(BITMAP *bitmap, int slot);
int masks_overlap(int a, int ax, int ay, int b, int bx, int by);   // -1 or 0
