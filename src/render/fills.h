// fills.h -- filled circles and rectangles as circlefill and rectfill draw them, written straight into
// 8-bit memory bitmaps; other bitmaps go to the library calls.
#pragma once

#include <allegro.h>

enum { CIRCLE_TABLE_RADIUS = 31 };   // larger circles go to circlefill

// Reads the row extents of every circle up to CIRCLE_TABLE_RADIUS off circlefill itself, once; later
// calls do nothing. Until then fill_circle simply calls circlefill.
void prepare_circles();
// Pixel for pixel what circlefill(target, x, y, radius, colour) draws in the solid drawing mode.
void fill_circle(BITMAP *target, int x, int y, int radius, int colour);
// Pixel for pixel what rectfill(target, x1, y1, x2, y2, colour) draws in the solid drawing mode: corners
// in either order, both inclusive, cut to the clipping rectangle.
void fill_rect(BITMAP *target, int x1, int y1, int x2, int y2, int colour);
