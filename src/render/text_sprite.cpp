// text_sprite.cpp -- texts drawn once into RLE sprites.
#include "render/text_sprite.h"

#include "shell/program.h"

RLE_SPRITE *make_text_sprite(FONT *text_font, const char *text, int colour)
{
    const int length = text_length(text_font, text);
    BITMAP *canvas = create_bitmap_ex(8, length > 0 ? length : 1, text_height(text_font));
    if (!canvas)
        fatal_error("Couldn't allocate text sprite");
    clear_to_color(canvas, bitmap_mask_color(canvas));
    textout_ex(canvas, text_font, text, 0, 0, colour, -1);
    RLE_SPRITE *sprite = get_rle_sprite(canvas);
    destroy_bitmap(canvas);
    if (!sprite)
        fatal_error("Couldn't allocate text sprite");
    return sprite;
}

void draw_text_sprite(BITMAP *target, const RLE_SPRITE *sprite, int x, int y)
{
    draw_rle_sprite(target, sprite, x, y);
}

// textout_centre_ex starts at x less half the text's length, rounded as integer division does.
void draw_text_sprite_centre(BITMAP *target, const RLE_SPRITE *sprite, int x, int y)
{
    draw_rle_sprite(target, sprite, x - sprite->w / 2, y);
}

void draw_text_sprite_right(BITMAP *target, const RLE_SPRITE *sprite, int x, int y)
{
    draw_rle_sprite(target, sprite, x - sprite->w, y);
}
