// data_fonts.cpp -- renders glyphs 32..126 of a TrueType font, one colour, into Allegro's bitmap-font grid.
#include "data_art.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Turns TrueType outlines into pixels in two ways. draw_font_image makes two passes over the
// characters, the first to measure a box for each and so size the image, the second to draw into
// the boxes; both load glyphs alike, so the measurements hold. text_mask likewise measures a line
// and then renders it, but keeps grey coverage instead of single bits. FreeType holds one glyph
// per face at a time, so each is used before the next is loaded. A failed font opening or glyph
// rendering ends the program through fail.
constexpr int FIRST_GLYPH = 32, LAST_GLYPH = 126;
constexpr int GLYPHS_PER_ROW = 16;
constexpr int GRID_COLOUR = 255;    // what Allegro's font importer takes for the space between boxes
constexpr int GLYPH_COLOUR = COLOUR_HUD;  // any one colour: the font comes out monochrome

// The width already includes left_shift, the columns a glyph is moved right to stay inside its
// box.
struct GlyphBox { int width, left_shift; };

static void fail(const char *what, const char *path)
{
    fprintf(stderr, "make_data: %s: %s\n", what, path);
    exit(1);
}

static void load_glyph(FT_Face face, int c, const char *path)
{
    // Mono hinting snaps stems to whole pixels, which reads best once the glyph is one colour.
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        fail("cannot render a glyph of", path);
}

BITMAP *draw_font_image(const char *font_path, int pixel_size)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, font_path, 0, &face))
        fail("cannot open font", font_path);
    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    // FreeType's metrics count 64ths of a pixel and the descender is negative: 896 and -230 become
    // 14 and -4, a height of 18.
    const int ascent = (int)(face->size->metrics.ascender >> 6);
    const int height = ascent - (int)(face->size->metrics.descender >> 6);

    GlyphBox boxes[LAST_GLYPH + 1];
    // The 95 characters fill six rows of 16, within the eight entries. Each box adds one column
    // for the grid line beside it.
    int row_width[8] = {0};
    for (int c = FIRST_GLYPH; c <= LAST_GLYPH; c++) {
        load_glyph(face, c, font_path);
        FT_GlyphSlot g = face->glyph;
        // Adding 32 rounds to the nearest pixel: 672, or 10.5 pixels, becomes 11.
        int advance = (int)((g->advance.x + 32) >> 6);
        int shift = std::max(0, -g->bitmap_left);   // a glyph reaching left of its pen moves right
        boxes[c].left_shift = shift;
        // Wide enough for both the advance and the ink: left -2, advance 6 and bitmap width 9 give
        // shift 2 and width max(8, 9, 1) = 9.
        boxes[c].width = std::max({advance + shift, g->bitmap_left + shift + (int)g->bitmap.width, 1});
        row_width[(c - FIRST_GLYPH) / GLYPHS_PER_ROW] += boxes[c].width + 1;
    }
    const int rows = (LAST_GLYPH - FIRST_GLYPH) / GLYPHS_PER_ROW + 1;
    const int image_w = *std::max_element(row_width, row_width + rows) + 1;
    BITMAP *image = create_bitmap_ex(8, image_w, rows * (height + 1) + 1);
    clear_to_color(image, GRID_COLOUR);

    int x = 0;
    for (int c = FIRST_GLYPH; c <= LAST_GLYPH; c++) {
        int slot = c - FIRST_GLYPH;
        if (slot % GLYPHS_PER_ROW == 0)
            x = 0;
        // With a height of 20, 'A' is slot 33, in row 2, so its box starts at 2 * 21 + 1 = 43,
        // below the grid line.
        int top = (slot / GLYPHS_PER_ROW) * (height + 1) + 1;
        int left = x + 1;
        rectfill(image, left, top, left + boxes[c].width - 1, top + height - 1, COLOUR_BLACK);
        load_glyph(face, c, font_path);
        FT_GlyphSlot g = face->glyph;
        for (int gy = 0; gy < (int)g->bitmap.rows; gy++) {
            const unsigned char *line = g->bitmap.buffer + gy * g->bitmap.pitch;
            for (int gx = 0; gx < (int)g->bitmap.width; gx++) {
                // A mono bitmap packs eight pixels to a byte, leftmost in the highest bit: column
                // 10 is byte 1, mask 0x20.
                if (!(line[gx >> 3] & (0x80 >> (gx & 7))))
                    continue;
                int px = g->bitmap_left + boxes[c].left_shift + gx, py = ascent - g->bitmap_top + gy;
                // Ink outside the box is dropped, because a pixel on the grid line would break the
                // box's border.
                if (px >= 0 && px < boxes[c].width && py >= 0 && py < height)
                    putpixel(image, left + px, top + py, GLYPH_COLOUR);
            }
        }
        x += boxes[c].width + 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return image;
}

std::vector<float> text_mask(const char *font_path, int pixel_size, const char *text, int letter_spacing,
                             int &w, int &h)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, font_path, 0, &face))
        fail("cannot open font", font_path);
    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    const int ascent = (int)(face->size->metrics.ascender >> 6);
    h = ascent - (int)(face->size->metrics.descender >> 6);
    w = 0;
    for (const char *c = text; *c; c++) {
        FT_Load_Char(face, *c, FT_LOAD_DEFAULT);
        // The spacing is added after the last letter too, and the drawing loop moves its pen by
        // the same sum.
        w += (int)(face->glyph->advance.x >> 6) + letter_spacing;
    }
    std::vector<float> mask(w * h, 0.0f);
    int pen = 0;
    for (const char *c = text; *c; c++) {
        if (FT_Load_Char(face, *c, FT_LOAD_RENDER))
            fail("cannot render a glyph of", font_path);
        FT_GlyphSlot g = face->glyph;
        for (int gy = 0; gy < (int)g->bitmap.rows; gy++)
            for (int gx = 0; gx < (int)g->bitmap.width; gx++) {
                int x = pen + g->bitmap_left + gx, y = ascent - g->bitmap_top + gy;
                // Where neighbouring glyphs overlap the stronger coverage wins, so the value stays
                // within 0..1.
                if (x >= 0 && x < w && y >= 0 && y < h)
                    mask[y * w + x] = std::max(mask[y * w + x], g->bitmap.buffer[gy * g->bitmap.pitch + gx] / 255.0f);
            }
        pen += (int)(g->advance.x >> 6) + letter_spacing;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mask;
}
