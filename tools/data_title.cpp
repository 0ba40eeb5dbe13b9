// data_title.cpp -- the title picture behind the menus and the menu's selection marker.
#include "data_art.h"

BITMAP *draw_title_picture()
{
    BITMAP *picture = create_bitmap_ex(8, 640, 480);
    clear_bitmap(picture);
    rectfill(picture, 100, 340, 540, 440, ROCK_FIRST + 3);
    return picture;
}

BITMAP *draw_selection_marker()
{
    BITMAP *marker = create_bitmap_ex(8, 32, 35);
    clear_bitmap(marker);
    triangle(marker, 4, 9, 4, 25, 28, 17, COLOUR_HIGHLIGHT);
    return marker;
}
