// piece_sprite.h -- 8-bit sprites kept as their non-empty eight-pixel pieces, each drawn in one blend:
// for pictures and texts that stand still on screen. Same pixels as draw_sprite of the source bitmap.
#pragma once

#include <allegro.h>
#include <cstdint>

// pixels holds the piece's opaque pixels and 0 elsewhere; mask is 0xFF over its opaque pixels.
struct SpritePiece {
    uint16_t x, y;
    uint64_t mask, pixels;
};

struct PieceSprite {
    int w, h;
    int piece_count;       // -1: no pieces (source not 8-bit, or narrower than a piece); rle draws it
    SpritePiece *pieces;
    RLE_SPRITE *rle;       // for a target the sprite does not lie wholly inside, or not 8-bit memory
};

// Fatal when memory runs out, as the other start-up allocations are.
PieceSprite *make_piece_sprite(BITMAP *source);
void destroy_piece_sprite(PieceSprite *sprite);
void draw_piece_sprite(BITMAP *target, const PieceSprite *sprite, int x, int y);
