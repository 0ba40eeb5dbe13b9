// title.cpp -- the intro zoom, hold and wipe, and the starry title backdrop behind the menus.
#include "ui/title.h"

#include <allegro.h>

#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "fx/stars.h"
#include "render/text_sprite.h"

// The title picture is mostly see-through: as a piece sprite its empty pieces cost nothing. Made again only
// when the picture changes; whoever frees the picture calls release_title_sprite first.
static BITMAP *title_source = nullptr;
static PieceSprite *title_sprite = nullptr;

void release_title_sprite()
{
    destroy_piece_sprite(title_sprite);
    title_sprite = nullptr;
    title_source = nullptr;
}

static PieceSprite *title_picture_sprite(BITMAP *picture)
{
    if (picture != title_source) {
        release_title_sprite();
        title_sprite = make_piece_sprite(picture);
        title_source = picture;
    }
    return title_sprite;
}

void draw_title_picture(BITMAP *target)
{
    BITMAP *picture = (BITMAP *)GameData[DATA_TITLE].dat;
    draw_piece_sprite(target, title_picture_sprite(picture), target->w / 2 - picture->w / 2,
                    target->h / 2 - picture->h / 2);
}

// The two lines under the picture never change: drawn once into sprites, kept for the program's life.
static const int BACKDROP_TEXT = 15;
static FONT *backdrop_lines_font = nullptr;
static PieceSprite *version_sprite = nullptr, *maker_sprite = nullptr;

static void prepare_backdrop_lines()
{
    if (backdrop_lines_font == font)
        return;
    destroy_piece_sprite(version_sprite);
    destroy_piece_sprite(maker_sprite);
    version_sprite = make_text_sprite(font, VERSION_TEXT, BACKDROP_TEXT);
    maker_sprite = make_text_sprite(font, MAKER_LINE, BACKDROP_TEXT);
    backdrop_lines_font = font;
}

void draw_title_backdrop()
{
    update_frame_clock();
    animate_transition_stars(transition_stars);
    draw_title_picture(back_buffer);
    prepare_backdrop_lines();
    draw_text_sprite(back_buffer, version_sprite, 3, back_buffer->h - 10);
    draw_text_sprite_right(back_buffer, maker_sprite, back_buffer->w, back_buffer->h - 10);
}

// Each phase polls for a key and returns at once: any key skips the whole intro and stays in the buffer.
// The picture builds up in back_buffer (nothing clears it between frames), shown after every change.
void play_intro()
{
    const int w = PICTURE_W, h = PICTURE_H;
    BITMAP *picture = (BITMAP *)GameData[DATA_INTRO].dat;

    set_palette((RGB *)GameData[DATA_INTRO_PALETTE].dat);
    clear_bitmap(back_buffer);
    present_frame();
    clear_keybuf();

    float zoom_w = 0, zoom_h = 0;
    while (zoom_w < w) {
        wait_for_frame();
        update_frame_clock();
        if (keypressed())
            return;
        stretch_blit(picture, back_buffer, 0, 0, w, h, (int)(w / 2 - 0.5f * zoom_w), (int)(h / 2 - 0.5f * zoom_h),
                     (int)zoom_w, (int)zoom_h);
        present_frame();
        zoom_w += w * frame_delta * 0.0055555557f;
        zoom_h += h * frame_delta * 0.0055555557f;
    }

    const int hold_start = tick_count;
    while (tick_count - hold_start < 500) {
        update_frame_clock();
        if (keypressed())
            return;
        rest(1);
    }

    float wipe = 0;
    while (wipe < h) {
        wait_for_frame();
        update_frame_clock();
        if (keypressed())
            return;
        const int y = (int)wipe;
        rectfill(back_buffer, 0, 0, w, y, 0);
        blit(picture, back_buffer, 0, 0, 0, y, w, (int)(h - wipe + 1));
        present_frame();
        wipe += 2 * frame_delta;
    }
}
