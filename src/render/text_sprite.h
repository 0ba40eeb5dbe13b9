// text_sprite.h -- a line of text drawn once into a sprite, for texts that stand still frame after
// frame: drawing the sprite gives the same pixels as textout with that font and colour, for less.
#pragma once

#include <allegro.h>

#include "render/piece_sprite.h"

// The text in the font and colour (an 8-bit colour other than 0, the see-through one), as wide as
// text_length and as high as text_height. The caller destroys it with destroy_piece_sprite.
PieceSprite *make_text_sprite(FONT *text_font, const char *text, int colour);
// Where textout_ex, textout_centre_ex and textout_right_ex start the text at x.
void draw_text_sprite(BITMAP *target, const PieceSprite *sprite, int x, int y);
void draw_text_sprite_centre(BITMAP *target, const PieceSprite *sprite, int x, int y);
void draw_text_sprite_right(BITMAP *target, const PieceSprite *sprite, int x, int y);

// Lines that stay on screen for many frames but are not known in advance (a level's name, a time): each
// slot keeps the sprite of the text it last drew and makes a new one only when the font, text or colour
// changes. Drawn as textout_centre_ex draws them. A text too long for a slot is drawn with textout.
enum { TEXT_SLOT_COUNT = 10, TEXT_SLOT_LENGTH = 96 };
void draw_text_slot_centre(int slot, BITMAP *target, FONT *text_font, const char *text, int x, int y, int colour);
void free_text_slots();
