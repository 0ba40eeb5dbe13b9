// piece_sprite.cpp -- a picture cut into eight-pixel pieces; see-through pieces are left out.
#include "render/piece_sprite.h"

#include <cstdlib>
#include <cstring>

#include "shell/program.h"

enum { PIECE_WIDTH = 8 };

// A row is covered by pieces at 0, 8, 16, ...; the last one is moved left to end at the row's end, so no
// piece reaches past the sprite. It only takes the pixels the pieces before it left.
static int piece_x(int n, int w)
{
    return MIN(n * PIECE_WIDTH, w - PIECE_WIDTH);
}

// Fills the piece from the source row; false when none of its own pixels is opaque.
static bool cut_piece(BITMAP *source, int n, int y, SpritePiece *piece)
{
    const int x = piece_x(n, source->w), first_own = n * PIECE_WIDTH;
    const int mask_colour = bitmap_mask_color(source);
    unsigned char mask[PIECE_WIDTH] = {}, pixels[PIECE_WIDTH] = {};
    bool any = false;
    for (int i = 0; i < PIECE_WIDTH; i++) {
        const int colour = source->line[y][x + i];
        if (x + i >= first_own && colour != mask_colour) {
            mask[i] = 0xFF;
            pixels[i] = (unsigned char)colour;
            any = true;
        }
    }
    piece->x = (uint16_t)x;
    piece->y = (uint16_t)y;
    memcpy(&piece->mask, mask, PIECE_WIDTH);
    memcpy(&piece->pixels, pixels, PIECE_WIDTH);
    return any;
}

PieceSprite *make_piece_sprite(BITMAP *source)
{
    PieceSprite *sprite = (PieceSprite *)calloc(1, sizeof(PieceSprite));
    if (!sprite || !(sprite->rle = get_rle_sprite(source)))
        fatal_error("Couldn't allocate sprite");
    sprite->w = source->w;
    sprite->h = source->h;
    sprite->piece_count = -1;
    if (bitmap_color_depth(source) != 8 || !is_memory_bitmap(source) || source->w < PIECE_WIDTH ||
        source->w > UINT16_MAX || source->h > UINT16_MAX)
        return sprite;
    const int per_row = (source->w + PIECE_WIDTH - 1) / PIECE_WIDTH;
    SpritePiece piece;
    int count = 0;
    for (int y = 0; y < source->h; y++)
        for (int n = 0; n < per_row; n++)
            count += cut_piece(source, n, y, &piece);
    sprite->pieces = (SpritePiece *)malloc(sizeof(SpritePiece) * (count > 0 ? count : 1));
    if (!sprite->pieces)
        fatal_error("Couldn't allocate sprite");
    sprite->piece_count = 0;
    for (int y = 0; y < source->h; y++)
        for (int n = 0; n < per_row; n++)
            if (cut_piece(source, n, y, &piece))
                sprite->pieces[sprite->piece_count++] = piece;
    return sprite;
}

void destroy_piece_sprite(PieceSprite *sprite)
{
    if (!sprite)
        return;
    destroy_rle_sprite(sprite->rle);
    free(sprite->pieces);
    free(sprite);
}

void draw_piece_sprite(BITMAP *target, const PieceSprite *sprite, int x, int y)
{
    if (sprite->piece_count < 0 || !is_memory_bitmap(target) || bitmap_color_depth(target) != 8 ||
        x < target->cl || y < target->ct || x + sprite->w > target->cr || y + sprite->h > target->cb) {
        draw_rle_sprite(target, sprite->rle, x, y);
        return;
    }
    for (int i = 0; i < sprite->piece_count; i++) {
        const SpritePiece &piece = sprite->pieces[i];
        unsigned char *at = target->line[y + piece.y] + (x + piece.x);
        uint64_t under;
        memcpy(&under, at, PIECE_WIDTH);
        under = (under & ~piece.mask) | piece.pixels;
        memcpy(at, &under, PIECE_WIDTH);
    }
}
