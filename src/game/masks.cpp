// masks.cpp -- pixel collision masks: building them from bitmaps and testing two for a shared pixel.
#include "game/masks.h"

#include <cstring>

CollisionMask collision_masks[2];

enum { MASK_ROWS = 27, MASK_WORDS = 2, WORD_BITS = 32, MASK_COLUMNS = MASK_WORDS * WORD_BITS };

static bool valid_slot(int slot) { return slot == MASK_SHIP || slot == MASK_AREA; }

// The values getpixel would give for the first width pixels of row y, read straight from the row.
static void read_row(BITMAP *bitmap, int y, int width, int *pixels)
{
    const uintptr_t row = bmp_read_line(bitmap, y);
    switch (bitmap_color_depth(bitmap)) {
    case 8:
        for (int x = 0; x < width; x++) pixels[x] = bmp_read8(row + x);
        break;
    case 15:
    case 16:
        for (int x = 0; x < width; x++) pixels[x] = bmp_read16(row + 2 * x);
        break;
    case 24:
        for (int x = 0; x < width; x++) pixels[x] = bmp_read24(row + 3 * x);
        break;
    default:
        for (int x = 0; x < width; x++) pixels[x] = (int)bmp_read32(row + 4 * x);
        break;
    }
    bmp_unwrite_line(bitmap);
}

// Samples the bitmap's first 64 columns and 27 rows; what lies outside the bitmap stays empty, and so
// does a pixel value of 0 or below.
void build_mask(BITMAP *bitmap, int slot)
{
    if (!valid_slot(slot))
        return;
    CollisionMask *mask = &collision_masks[slot];
    std::memset(mask, 0, sizeof *mask);
    const int rows = bitmap->h < MASK_ROWS ? bitmap->h : MASK_ROWS;
    const int width = bitmap->w < MASK_COLUMNS ? bitmap->w : MASK_COLUMNS;
    int pixels[MASK_COLUMNS];
    for (int y = 0; y < rows; y++) {
        read_row(bitmap, y, width, pixels);
        for (int x = 0; x < width; x++) {
            if (pixels[x] <= 0)
                continue;
            const int word = x / WORD_BITS;
            mask->bits[y][word] |= 1u << (WORD_BITS - 1 - x % WORD_BITS);
            if (mask->last_word < word) mask->last_word = word;
            mask->last_row = y;
            if (mask->last_column < x) mask->last_column = x;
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
