// Collision masks: what a build samples, and the overlap test across words, shifts and rows.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "game/masks.h"

using Pixels = std::vector<std::pair<int, int>>;

// Draws the listed points in colour 7 on an empty picture and samples it into the slot. The mask
// stays in collision_masks after the bitmap is gone, so tests read it there or pass the slot to
// masks_overlap. The default size, 64 by 27, is exactly the area a mask covers.
static void build_from_pixels(const Pixels &pixels, int slot, int width = 64, int height = 27)
{
    BITMAP *bitmap = create_bitmap(width, height);
    // create_bitmap leaves the memory uninitialised; without the clear, leftover values would show
    // up as solid pixels.
    clear_bitmap(bitmap);
    for (auto [x, y] : pixels)
        putpixel(bitmap, x, y, 7);
    build_mask(bitmap, slot);
    destroy_bitmap(bitmap);
}

TEST(Masks, BuildSetsBitsMostSignificantFirstAndTheExtents)
{
    // The extents come from different points: last_row 20 from (33, 20), last_column 40 from (40,
    // 12). Each has to be tracked on its own, not taken from the last pixel found.
    build_from_pixels({{0, 0}, {31, 3}, {40, 12}, {33, 20}}, MASK_AREA);
    const CollisionMask &mask = collision_masks[MASK_AREA];
    EXPECT_EQ(mask.bits[0][0], 0x80000000u);
    EXPECT_EQ(mask.bits[3][0], 0x00000001u);
    EXPECT_EQ(mask.bits[12][1], 0x00800000u);   // column 40 is bit 31 - 8
    EXPECT_EQ(mask.bits[20][1], 0x40000000u);
    EXPECT_EQ(mask.last_row, 20);
    EXPECT_EQ(mask.last_column, 40);
    EXPECT_EQ(mask.last_word, 1);
}

TEST(Masks, OnlyTheFirst64ColumnsAnd27RowsAreSampled)
{
    // Column 64 and row 27 are the first ones outside the mask, so an off-by-one limit in either
    // direction would set a bit or move an extent.
    build_from_pixels({{64, 3}, {10, 27}, {70, 30}}, MASK_AREA, 80, 32);
    const CollisionMask &mask = collision_masks[MASK_AREA];
    for (int row = 0; row < 27; row++)
        EXPECT_TRUE(mask.bits[row][0] == 0 && mask.bits[row][1] == 0) << "row " << row;
    // An empty mask has the same zero extents as one with only pixel (0, 0); only the bits tell
    // them apart.
    EXPECT_EQ(mask.last_row, 0);
    EXPECT_EQ(mask.last_column, 0);
    EXPECT_EQ(mask.last_word, 0);
}

// A rebuild forgets the previous picture.
TEST(Masks, RebuildStartsFromEmpty)
{
    build_from_pixels({{50, 25}}, MASK_AREA);
    // The second picture is smaller in both directions, so bits or maxima kept from the first
    // build would show.
    build_from_pixels({{1, 1}}, MASK_AREA);
    const CollisionMask &mask = collision_masks[MASK_AREA];
    EXPECT_EQ(mask.bits[25][1], 0u);
    EXPECT_EQ(mask.last_row, 1);
    EXPECT_EQ(mask.last_word, 0);
}

// Pixels a and b are relative to their own boxes, whose positions are (ax, ay) and (bx, by). The
// expected result is exactly -1 for a shared pixel and 0 for none.
struct OverlapCase {
    const char *name;
    Pixels a, b;
    int ax, ay, bx, by;
    int expected;
};

// Two pixels meet when box position plus pixel agree on both axes. In "diagonal offset" that is
// 100 + 40 = 137 + 3 across and 50 + 20 = 68 + 2 down. In "shift 7, across a's word edge" column
// 35 of a, in word 1, meets column 28 of b, in word 0, since 7 + 28 = 35. In "far positions" the
// boxes are 4000000000 apart, more than a 32-bit int holds, and must still count as apart.
static const OverlapCase overlap_cases[] = {
    {"aligned, same pixel", {{5, 5}}, {{5, 5}}, 0, 0, 0, 0, -1},
    {"aligned, neighbouring pixels", {{5, 5}}, {{6, 5}, {5, 6}}, 0, 0, 0, 0, 0},
    {"aligned, second word", {{45, 9}}, {{45, 9}}, 0, 0, 0, 0, -1},
    {"both empty", {}, {}, 0, 0, 0, 0, 0},
    {"one empty", {{0, 0}}, {}, 0, 0, 0, 0, 0},
    {"b 32 right of a", {{32, 5}}, {{0, 5}}, 0, 0, 32, 0, -1},
    {"b 31 right of a", {{32, 5}}, {{0, 5}}, 0, 0, 31, 0, 0},
    {"b 33 right of a", {{32, 5}}, {{0, 5}}, 0, 0, 33, 0, 0},
    {"a 32 right of b", {{0, 5}}, {{32, 5}}, 32, 0, 0, 0, -1},
    {"a 31 right of b", {{0, 5}}, {{32, 5}}, 31, 0, 0, 0, 0},
    {"a 33 right of b", {{0, 5}}, {{32, 5}}, 33, 0, 0, 0, 0},
    // Shifted passes: word 0 against word 0, then a word boundary on one side, then word 1.
    {"shift 7, first stretch", {{20, 4}}, {{13, 4}}, 0, 0, 7, 0, -1},
    {"shift 7, across a's word edge", {{35, 4}}, {{28, 4}}, 0, 0, 7, 0, -1},
    {"shift 7, across b's word edge", {{28, 4}}, {{35, 4}}, 7, 0, 0, 0, -1},
    {"shift 7, second words", {{60, 4}}, {{53, 4}}, 0, 0, 7, 0, -1},
    {"shift 7 the other way", {{53, 4}}, {{60, 4}}, 7, 0, 0, 0, -1},
    {"shift 7, one column off", {{35, 4}}, {{29, 4}}, 0, 0, 7, 0, 0},
    {"b 64 right of a", {{63, 0}}, {{0, 0}}, 0, 0, 64, 0, 0},
    {"a 64 right of b", {{0, 0}}, {{63, 0}}, 64, 0, 0, 0, 0},
    {"b 64 right of a, nothing wraps into the next row", {{0, 1}}, {{0, 0}}, 0, 0, 64, 0, 0},
    {"b 200 right of a", {{63, 0}}, {{0, 0}}, 0, 0, 200, 0, 0},
    {"row 26 in both", {{10, 26}}, {{10, 26}}, 0, 0, 0, 0, -1},
    {"b 7 rows below a", {{5, 10}}, {{5, 3}}, 0, 0, 0, 7, -1},
    {"b 6 rows below a", {{5, 10}}, {{5, 3}}, 0, 0, 0, 6, 0},
    {"a 7 rows below b", {{5, 3}}, {{5, 10}}, 0, 7, 0, 0, -1},
    {"rows beyond b's last row", {{5, 20}}, {{5, 2}}, 0, 0, 0, 0, 0},
    {"27 rows apart", {{5, 26}}, {{5, 0}}, 0, 0, 0, 27, 0},
    {"diagonal offset", {{40, 20}}, {{3, 2}}, 100, 50, 137, 68, -1},
    {"far positions", {{0, 0}}, {{0, 0}}, 2000000000, 0, -2000000000, 0, 0},
};

TEST(Masks, OverlapCases)
{
    for (const OverlapCase &c : overlap_cases) {
        build_from_pixels(c.a, MASK_SHIP);
        build_from_pixels(c.b, MASK_AREA);
        EXPECT_EQ(masks_overlap(MASK_SHIP, c.ax, c.ay, MASK_AREA, c.bx, c.by), c.expected) << c.name;
    }
}

// Only the two slots exist; any other number is no mask at all rather than a read past the table.
TEST(Masks, SlotsOutsideTheTableAreIgnored)
{
    build_from_pixels({{5, 5}}, MASK_SHIP);
    build_from_pixels({{5, 5}}, MASK_AREA);
    // Pixel (9, 9) differs from the (5, 5) in the real slots, so a build that landed in one of
    // them would change its last_row from 5 to 9.
    build_from_pixels({{9, 9}}, 2);
    build_from_pixels({{9, 9}}, -1);
    EXPECT_EQ(masks_overlap(MASK_SHIP, 0, 0, 2, 0, 0), 0);
    EXPECT_EQ(masks_overlap(-1, 0, 0, MASK_AREA, 0, 0), 0);
    EXPECT_EQ(collision_masks[MASK_SHIP].last_row, 5);
    EXPECT_EQ(collision_masks[MASK_AREA].last_row, 5);
}

// build_mask reads rows straight from the bitmap; the reference is the plain getpixel sampling, where a
// value of 0 or below (or a point outside the bitmap) is empty. Noise pictures of every colour depth,
// smaller and larger than the mask, with 32-bit values that read as negative.
TEST(Masks, RowReadingGivesTheSameMaskAsGetpixel)
{
    struct Case { int depth, width, height; };
    // The sizes fall short of the mask, match it or exceed it, separately in width and height; 33
    // columns put just one into the second word.
    const Case cases[] = {{8, 33, 27}, {8, 70, 30}, {8, 10, 5}, {8, 64, 27}, {15, 40, 20},
                          {16, 64, 27}, {24, 50, 27}, {32, 64, 27}, {32, 20, 40}};
    unsigned seed = 12345;   // its own numbers: the game's rand sequence stays untouched
    // The shift leaves 24 bits, so the int is never negative and the remainders below stay in
    // range.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (int)(seed >> 8); };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "-bit " << c.width << " x " << c.height);
        BITMAP *bitmap = create_bitmap_ex(c.depth, c.width, c.height);
        // The number of values drawn from at each depth; 32-bit pictures also start with 24-bit
        // values.
        const int top = c.depth == 8 ? 256 : c.depth == 15 ? 1 << 15 : c.depth == 16 ? 1 << 16 : 1 << 24;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                int value = next() % 3 == 0 ? next() % top : 0;
                // This can also hit a pixel of value 0, which then is non-zero in memory yet still
                // empty, so testing for non-zero alone would give a wrong mask.
                if (c.depth == 32 && next() % 4 == 0)
                    value |= (int)0x80000000u;   // negative as getpixel gives it: empty
                putpixel(bitmap, x, y, value);
            }

        CollisionMask expected = {};
        // The loops cover the whole mask even for a smaller bitmap: getpixel gives -1 outside it,
        // which the test below skips.
        for (int y = 0; y < 27; y++)
            for (int x = 0; x < 64; x++) {
                if (getpixel(bitmap, x, y) <= 0)
                    continue;
                expected.bits[y][x / 32] |= 1u << (31 - x % 32);
                expected.last_word = std::max(expected.last_word, x / 32);
                expected.last_row = std::max(expected.last_row, y);
                expected.last_column = std::max(expected.last_column, x);
            }

        build_mask(bitmap, MASK_AREA);
        const CollisionMask &built = collision_masks[MASK_AREA];
        EXPECT_EQ(built.last_row, expected.last_row);
        EXPECT_EQ(built.last_column, expected.last_column);
        EXPECT_EQ(built.last_word, expected.last_word);
        // Compares all rows and both words, so stray bits beyond the picture or left from the
        // previous case fail too.
        EXPECT_EQ(memcmp(built.bits, expected.bits, sizeof expected.bits), 0);
        destroy_bitmap(bitmap);
    }
}
