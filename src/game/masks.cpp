// masks.cpp -- pixel collision masks: building them from bitmaps and testing two for a shared pixel.
#include "game/masks.h"

#include <cstring>

CollisionMask collision_masks[2];

enum { MASK_ROWS = 27, MASK_WORDS = 2, WORD_BITS = 32 };

static bool valid_slot(int slot) { return slot == MASK_SHIP || slot == MASK_AREA; }

// Samples the bitmap's first 64 columns and 27 rows; getpixel gives -1 outside it, which stays empty.
void build_mask(BITMAP *bitmap, int slot)
{
    if (!valid_slot(slot))
        return;
    CollisionMask *mask = &collision_masks[slot];
    std::memset(mask, 0, sizeof *mask);
    for (int y = 0; y < MASK_ROWS; y++) {
        for (int word = 0; word < MASK_WORDS; word++) {
            for (int x = word * WORD_BITS; x < (word + 1) * WORD_BITS; x++) {
                if (getpixel(bitmap, x, y) <= 0)
                    continue;
                mask->bits[y][word] |= 1u << (WORD_BITS - 1 - x % WORD_BITS);
                if (mask->last_word < word) mask->last_word = word;
                if (mask->last_row < y) mask->last_row = y;
                if (mask->last_column < x) mask->last_column = x;
            }
        }
    }
}

int masks_overlap(int a, int ax, int ay, int b, int bx, int by)
{
    if (!valid_slot(a) || !valid_slot(b))
        return 0;
    const CollisionMask &mask_a = collision_masks[a];
    const CollisionMask &mask_b = collision_masks[b];

    // Wide arithmetic: far-apart positions must not overflow into a false nearness.
    long long dx = (long long)ax - bx, dy = (long long)ay - by;
    long long offset_xa = dx > 0 ? dx : 0, offset_xb = dx > 0 ? 0 : -dx;
    long long offset_ya = dy > 0 ? dy : 0, offset_yb = dy > 0 ? 0 : -dy;

    long long word_a = offset_xb / WORD_BITS, word_b = offset_xa / WORD_BITS;
    int shift_a = (int)(offset_xb % WORD_BITS), shift_b = (int)(offset_xa % WORD_BITS);

    while (word_b <= mask_b.last_word && word_a <= mask_a.last_word) {
        for (long long row_a = offset_yb; row_a <= mask_a.last_row; row_a++) {
            long long row_b = row_a + offset_ya - offset_yb;
            if (row_b > mask_b.last_row)
                break;
            if ((mask_a.bits[row_a][word_a] << shift_a) & (mask_b.bits[row_b][word_b] << shift_b))
                return -1;
        }
        // The next pass takes the next stretch of columns; at most one of the shifts is ever non-zero.
        if (shift_a == 0 && shift_b == 0) {
            word_a++;
            word_b++;
        } else if (shift_a == 0) {
            word_b++;
            shift_a = WORD_BITS - shift_b;
            shift_b = 0;
        } else {
            word_a++;
            shift_b = WORD_BITS - shift_a;
            shift_a = 0;
        }
    }
    return 0;
}
