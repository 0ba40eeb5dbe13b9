// text_sprite.cpp -- texts drawn once into sprites.
#include "render/text_sprite.h"

#include "shell/program.h"

#include <cstring>

// The canvas only lives during this call: the text is drawn on it, make_piece_sprite turns it into
// the sprite, and it is destroyed before the return.
PieceSprite *make_text_sprite(FONT *text_font, const char *text, int colour)
{
    const int length = text_length(text_font, text);
    // An empty text measures 0, so the canvas is kept at least one pixel wide.
    BITMAP *canvas = create_bitmap_ex(8, length > 0 ? length : 1, text_height(text_font));
    if (!canvas)
        fatal_error("Couldn't allocate text sprite");
    // A new bitmap's pixels are undefined, and textout_ex with background -1 writes only the
    // glyphs' own pixels, so the rest must be set to the mask colour first.
    clear_to_color(canvas, bitmap_mask_color(canvas));
    textout_ex(canvas, text_font, text, 0, 0, colour, -1);
    PieceSprite *sprite = make_piece_sprite(canvas);
    destroy_bitmap(canvas);
    return sprite;
}

void draw_text_sprite(BITMAP *target, const PieceSprite *sprite, int x, int y)
{
    draw_piece_sprite(target, sprite, x, y);
}

// textout_centre_ex starts at x less half the text's length, rounded as integer division does.
void draw_text_sprite_centre(BITMAP *target, const PieceSprite *sprite, int x, int y)
{
    // A sprite 7 wide at x = 100 starts at 100 - 3 = 97.
    draw_piece_sprite(target, sprite, x - sprite->w / 2, y);
}

void draw_text_sprite_right(BITMAP *target, const PieceSprite *sprite, int x, int y)
{
    draw_piece_sprite(target, sprite, x - sprite->w, y);
}

// Font, colour and text are the key the sprite was made for; the font is compared by address. A
// null sprite marks an unused slot.
struct TextSlot {
    FONT *text_font;
    int colour;
    char text[TEXT_SLOT_LENGTH];
    PieceSprite *sprite;
};

static TextSlot text_slots[TEXT_SLOT_COUNT];

void draw_text_slot_centre(int slot, BITMAP *target, FONT *text_font, const char *text, int x, int y, int colour)
{
    if (!*text)
        return;   // textout draws nothing either
    // At most 95 characters pass, which leaves room for the terminator in the strcpy below. Colour
    // 0 would vanish into the sprite's mask.
    if (slot < 0 || slot >= TEXT_SLOT_COUNT || strlen(text) >= TEXT_SLOT_LENGTH || colour == 0) {
        textout_centre_ex(target, text_font, text, x, y, colour, -1);
        return;
    }
    TextSlot &kept = text_slots[slot];
    if (!kept.sprite || kept.text_font != text_font || kept.colour != colour || strcmp(kept.text, text) != 0) {
        if (kept.sprite)
            destroy_piece_sprite(kept.sprite);
        kept.sprite = make_text_sprite(text_font, text, colour);
        kept.text_font = text_font;
        kept.colour = colour;
        strcpy(kept.text, text);
    }
    draw_text_sprite_centre(target, kept.sprite, x, y);
}

void free_text_slots()
{
    for (TextSlot &kept : text_slots) {
        destroy_piece_sprite(kept.sprite);
        // Nulling the sprite makes the next draw build a new one instead of using the destroyed
        // one.
        kept = TextSlot{};
    }
}
