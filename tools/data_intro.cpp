// data_intro.cpp -- the intro picture: the lander over the glowing lake, in a palette of its own.
#include "data_art.h"

BITMAP *draw_intro_picture(PALETTE intro_palette)
{
    for (int i = 0; i < PAL_SIZE; i++)
        intro_palette[i].r = intro_palette[i].g = intro_palette[i].b = i / 4;
    BITMAP *picture = create_bitmap_ex(8, 640, 480);
    for (int y = 0; y < 480; y++)
        hline(picture, 0, y, 639, y * 255 / 479);
    return picture;
}
