// pattern.h -- for tests that hold a quick drawing to the library's plain call: a background with every
// colour in it, so a pixel wrongly left out or put in shows, and a count of the rows that differ.
#pragma once

#include <allegro.h>

#include <cstring>

inline void fill_pattern(BITMAP *bitmap)
{
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x < bitmap->w; x++)
            putpixel(bitmap, x, y, (x * 7 + y * 13) % 256);
}

// Both 8-bit memory bitmaps of one size.
inline int differing_rows(BITMAP *a, BITMAP *b)
{
    int differing = 0;
    for (int y = 0; y < a->h; y++)
        differing += memcmp(a->line[y], b->line[y], a->w) != 0;
    return differing;
}
