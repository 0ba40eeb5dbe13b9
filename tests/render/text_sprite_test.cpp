// Texts drawn once into sprites draw exactly what textout draws, in the shipped fonts and the library's.
#include "game/play_fixture.h"

#include "render/text_sprite.h"
#include "ui/title.h"
#include "render/pattern.h"

using TextSpriteTest = GameFolderTest;

TEST_F(TextSpriteTest, SpritesDrawPixelForPixelAsTextoutInEveryAlignmentAndClippedAtEachEdge)
{
    // The last one is the library's own built-in font.
    FONT *fonts[] = {(FONT *)GameData[DATA_TITLE_FONT].dat, (FONT *)GameData[DATA_ITEM_FONT].dat, font};
    const char *texts[] = {"VORLAKE", "Resume Last Game", "High Score", "Quit", "Now Approaching Level 3",
                           VERSION_TEXT, MAKER_LINE, "", "A line long enough to run past both edges of the screen"};
    const int colours[] = {255, 15, 1};
    // x as textout would be given it; y at the top, the middle and past the bottom.
    const int places[][2] = {{320, 48}, {3, 470}, {640, 240}, {-40, -6}, {600, 475}};
    // `quick` takes the sprites and `plain` the library's text; each comparison is between these
    // two.
    BITMAP *quick = create_bitmap(640, 480), *plain = create_bitmap(640, 480);
    for (FONT *text_font : fonts)
        for (const char *text : texts)
            for (int colour : colours) {
                // One sprite serves all three alignments and all five places, so drawing it must
                // leave it unchanged.
                PieceSprite *sprite = make_text_sprite(text_font, text, colour);
                // Both start from the same pattern. Background -1 makes textout leave the pixels
                // between the strokes alone, so a sprite that painted its whole box would show as
                // differing rows.
                fill_pattern(quick);
                fill_pattern(plain);
                // The places mean something else for each alignment: at x = 640 a left-aligned
                // text is wholly off the screen, a centred one is cut in half and a right-aligned
                // one ends at the edge.
                for (const auto &place : places) {
                    draw_text_sprite(quick, sprite, place[0], place[1]);
                    textout_ex(plain, text_font, text, place[0], place[1], colour, -1);
                }
                EXPECT_EQ(differing_rows(quick, plain), 0) << "left: " << text << " in colour " << colour;
                // A fresh background keeps the texts of the last alignment from hiding a pixel
                // missed in this one.
                fill_pattern(quick);
                fill_pattern(plain);
                for (const auto &place : places) {
                    draw_text_sprite_centre(quick, sprite, place[0], place[1]);
                    textout_centre_ex(plain, text_font, text, place[0], place[1], colour, -1);
                }
                EXPECT_EQ(differing_rows(quick, plain), 0) << "centre: " << text << " in colour " << colour;
                fill_pattern(quick);
                fill_pattern(plain);
                for (const auto &place : places) {
                    draw_text_sprite_right(quick, sprite, place[0], place[1]);
                    textout_right_ex(plain, text_font, text, place[0], place[1], colour, -1);
                }
                EXPECT_EQ(differing_rows(quick, plain), 0) << "right: " << text << " in colour " << colour;
                destroy_piece_sprite(sprite);
            }
    destroy_bitmap(quick);
    destroy_bitmap(plain);
}

// A slot redraws its kept sprite only while font, text and colour stay; any change shows at once.
TEST_F(TextSpriteTest, SlotsShowTheTextAskedForNowAsTextoutCentreDoes)
{
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat, *item_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    struct Ask { FONT *text_font; const char *text; int colour; };
    // The second ask repeats the first, so the kept sprite can serve. The next three change only
    // the text, only the font and only the colour, so a slot that forgot to compare one of them
    // would draw the old text. The empty text must then leave nothing of its predecessor.
    const Ask asks[] = {{title_font, "Now Approaching Level 2", 15}, {title_font, "Now Approaching Level 2", 15},
                        {title_font, "Now Approaching Level 3", 15}, {item_font, "Now Approaching Level 3", 15},
                        {item_font, "Now Approaching Level 3", 1},   {item_font, "", 1},
                        {font, "Time: 0:41.27   New record!", 1}};
    BITMAP *quick = create_bitmap(640, 480), *plain = create_bitmap(640, 480);
    for (const Ask &ask : asks) {
        fill_pattern(quick);
        fill_pattern(plain);
        // The slot number stays 2 throughout, so each ask meets the sprite kept from the one
        // before.
        draw_text_slot_centre(2, quick, ask.text_font, ask.text, 320, 25, ask.colour);
        textout_centre_ex(plain, ask.text_font, ask.text, 320, 25, ask.colour, -1);
        EXPECT_EQ(differing_rows(quick, plain), 0) << ask.text << " in colour " << ask.colour;
    }
    // Sprites kept in slots outlive the loop and have no pointer here to destroy them by, so they
    // are released together.
    free_text_slots();
    destroy_bitmap(quick);
    destroy_bitmap(plain);
}
