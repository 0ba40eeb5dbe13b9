// fills.cpp -- circles from a table of rows taken from circlefill, rectangles row by row.
#include "render/fills.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Row extents relative to the centre; left > right marks a row circlefill leaves empty.
struct CircleRow { signed char left, right; };

enum { TABLE_SIDE = 2 * CIRCLE_TABLE_RADIUS + 1 };

static CircleRow circle_rows[CIRCLE_TABLE_RADIUS + 1][TABLE_SIDE];
static bool circle_usable[CIRCLE_TABLE_RADIUS + 1];   // each row of this radius is one unbroken run
static bool circles_prepared = false;

// The rows come from circlefill itself, so the table cannot drift from the library's own rounding.
void prepare_circles()
{
    if (circles_prepared)
        return;
    BITMAP *scratch = create_bitmap_ex(8, TABLE_SIDE, TABLE_SIDE);
    if (!scratch)
        return;
    const int c = CIRCLE_TABLE_RADIUS;
    for (int radius = 0; radius <= CIRCLE_TABLE_RADIUS; radius++) {
        clear_bitmap(scratch);
        circlefill(scratch, c, c, radius, 1);
        bool usable = true;
        for (int y = 0; y < TABLE_SIDE; y++) {
            int left = TABLE_SIDE, right = -1, set = 0;
            for (int x = 0; x < TABLE_SIDE; x++)
                if (scratch->line[y][x]) {
                    left = left < x ? left : x;
                    right = x;
                    set++;
                }
            if (set && set != right - left + 1)
                usable = false;
            circle_rows[radius][y] = set ? CircleRow{(signed char)(left - c), (signed char)(right - c)}
                                         : CircleRow{1, 0};
        }
        circle_usable[radius] = usable;
    }
    destroy_bitmap(scratch);
    circles_prepared = true;
}

// Most rows are a few pixels long, where a call to memset costs more than the pixels: rows up to 32
// pixels are written as two overlapping stores.
static inline void fill_row(unsigned char *p, int n, int colour)
{
    const uint64_t eight = 0x0101010101010101ull * (unsigned char)colour;
    if (n > 32) {
        memset(p, colour, n);
    } else if (n >= 16) {
#ifdef __SSE2__
        const __m128i sixteen = _mm_set1_epi8((char)colour);
        _mm_storeu_si128((__m128i *)p, sixteen);
        _mm_storeu_si128((__m128i *)(p + n - 16), sixteen);
#else
        memset(p, colour, n);
#endif
    } else if (n >= 8) {
        memcpy(p, &eight, 8);
        memcpy(p + n - 8, &eight, 8);
    } else if (n >= 4) {
        const uint32_t four = (uint32_t)eight;
        memcpy(p, &four, 4);
        memcpy(p + n - 4, &four, 4);
    } else {
        p[0] = p[n - 1] = p[n / 2] = (unsigned char)colour;
    }
}

void fill_circle(BITMAP *target, int x, int y, int radius, int colour)
{
    if (!circles_prepared || radius < 0 || radius > CIRCLE_TABLE_RADIUS || !circle_usable[radius] ||
        !is_memory_bitmap(target) || bitmap_color_depth(target) != 8) {
        circlefill(target, x, y, radius, colour);
        return;
    }
    const int c = CIRCLE_TABLE_RADIUS;
    const int top = MAX(target->ct, y - radius), bottom = MIN(target->cb - 1, y + radius);
    for (int row = top; row <= bottom; row++) {
        const CircleRow extent = circle_rows[radius][row - y + c];
        const int from = MAX(target->cl, x + extent.left), to = MIN(target->cr - 1, x + extent.right);
        if (from <= to)
            fill_row(target->line[row] + from, to - from + 1, colour);
    }
}

void fill_rect(BITMAP *target, int x1, int y1, int x2, int y2, int colour)
{
    if (!is_memory_bitmap(target) || bitmap_color_depth(target) != 8) {
        rectfill(target, x1, y1, x2, y2, colour);
        return;
    }
    const int left = MAX(target->cl, MIN(x1, x2)), right = MIN(target->cr - 1, MAX(x1, x2));
    const int top = MAX(target->ct, MIN(y1, y2)), bottom = MIN(target->cb - 1, MAX(y1, y2));
    for (int row = top; left <= right && row <= bottom; row++)
        fill_row(target->line[row] + left, right - left + 1, colour);
}
