// menu.cpp -- the modal menu widget.
#include "ui/menu.h"

#include <cstdlib>
#include <cstring>

#include "shell/clock.h"
#include "shell/program.h"
#include "shell/datafile.h"
#include "shell/joystick.h"
#include "render/screenshot.h"
#include "render/text_sprite.h"
#include "fx/sounds.h"
#include "shell/display.h"

// Runs two modal screens that redraw over the caller's backdrop until a key settles them: a menu
// that answers with a row number, and a one-line text entry. run_menu splits the packed texts,
// turns title, items and marker into sprites, then alternates between drawing frames while no
// input waits and applying one key or pad action. It has a single way out, which frees both the
// sprites and the table. The table's entries point into the packed string, so that string must
// outlive the menu. type_line allocates no sprites and draws its box afresh each frame.
const char **unpack_texts(const char *packed, int count)
{
    // A count of 0 still asks for one slot: malloc(0) may return null, which would be taken for a
    // failed allocation.
    const char **texts = (const char **)malloc(sizeof(const char *) * (count > 0 ? count : 1));
    if (!texts)
        fatal_error("Couldn't allocate text table");
    const char *p = packed;
    for (int i = 0; i < count; i++) {
        texts[i] = p;
        // Steps over the text and its NUL: in "Play\0Quit" the second entry starts at offset 5.
        // Only count ends the walk, so packed must hold at least that many texts.
        p += strlen(p) + 1;
    }
    return texts;
}

int move_selection(int selection, int scancode, int count)
{
    if (scancode == KEY_UP && selection > 0)
        return selection - 1;
    if (scancode == KEY_DOWN && selection < count - 1)
        return selection + 1;
    // Other keys, and moves past an end, give the selection back unchanged; callers compare the
    // two to decide whether the move sound plays. With count 3, Down on row 2 returns 2.
    return selection;
}

// A menu's texts and marker stand still while it is open: they are drawn once into sprites when it
// opens and released when it returns.
struct MenuSprites {
    PieceSprite *title;
    PieceSprite **items;
    PieceSprite *marker, *flipped_marker;
};

static PieceSprite *marker_sprite(BITMAP *marker, bool flipped)
{
    BITMAP *canvas = create_bitmap_ex(8, marker->w, marker->h);
    if (!canvas)
        fatal_error("Couldn't allocate menu marker");
    // A new bitmap's contents are undefined and the sprite calls skip the marker's masked pixels,
    // so without this fill stray pixels would surround the marker.
    clear_to_color(canvas, bitmap_mask_color(canvas));
    if (flipped)
        draw_sprite_h_flip(canvas, marker, 0, 0);
    else
        draw_sprite(canvas, marker, 0, 0);
    PieceSprite *sprite = make_piece_sprite(canvas);
    destroy_bitmap(canvas);
    return sprite;
}

static MenuSprites make_menu_sprites(FONT *title_font, const char *title, int item_count, FONT *item_font,
                                     const char **items)
{
    const int white = makecol(255, 255, 255);
    MenuSprites sprites;
    sprites.title = make_text_sprite(title_font, title, white);
    sprites.items = (PieceSprite **)malloc(sizeof(PieceSprite *) * (item_count > 0 ? item_count : 1));
    if (!sprites.items)
        fatal_error("Couldn't allocate menu texts");
    for (int i = 0; i < item_count; i++)
        sprites.items[i] = make_text_sprite(item_font, items[i], white);
    BITMAP *marker = (BITMAP *)GameData[DATA_MARKER].dat;
    sprites.marker = marker_sprite(marker, false);
    sprites.flipped_marker = marker_sprite(marker, true);
    return sprites;
}

// item_count must be the one given to make_menu_sprites, as the array does not carry its length.
// The items go before the array that holds their pointers.
static void release_menu_sprites(MenuSprites *sprites, int item_count)
{
    destroy_piece_sprite(sprites->title);
    for (int i = 0; i < item_count; i++)
        destroy_piece_sprite(sprites->items[i]);
    free(sprites->items);
    destroy_piece_sprite(sprites->marker);
    destroy_piece_sprite(sprites->flipped_marker);
}

static void draw_menu_frame(Backdrop backdrop, FONT *title_font, int item_count, FONT *item_font,
                            const char **items, const MenuSprites *sprites, int selection)
{
    const int w = back_buffer->w, h = back_buffer->h;   // the screen's size
    const int title_height = text_height(title_font);
    const int item_height = text_height(item_font);

    clear_bitmap(back_buffer);
    backdrop();
    draw_text_sprite_centre(back_buffer, sprites->title, w / 2, h / 10);
    for (int i = 0; i < item_count; i++)
        draw_text_sprite_centre(back_buffer, sprites->items[i], w / 2,
                                h / 6 + title_height + i * (item_height + 5));

    // The markers are placed from the selected text's measured width, so they hug each row: with w
    // 640 and a length of 100 they stand at x 206 and 402.
    const int length = text_length(item_font, items[selection]);
    // The same row formula as the texts above, less 8 pixels; change both together or the marker
    // drifts off its row.
    const int marker_y = h / 6 + title_height + selection * (item_height + 5) - 8;
    draw_piece_sprite(back_buffer, sprites->marker, w / 2 - length / 2 - 64, marker_y);
    draw_piece_sprite(back_buffer, sprites->flipped_marker, w / 2 + length / 2 + 32, marker_y);
    present_frame();
}

int run_menu(Backdrop backdrop, FONT *title_font, const char *title, int item_count,
             FONT *item_font, const char *packed_items)
{
    const char **items = unpack_texts(packed_items, item_count);
    MenuSprites sprites = make_menu_sprites(title_font, title, item_count, item_font, items);
    int selection = 0;
    for (;;) {
        clear_keybuf();   // a key pass takes one key; anything typed ahead is dropped
        int scancode = 0;   // a pad's push or press stands for the key it acts as
        // The keyboard is tested first, so a waiting key leaves the pad unpolled in that pass.
        while (!keypressed() && !(scancode = poll_pad_menu())) {
            wait_for_frame();
            draw_menu_frame(backdrop, title_font, item_count, item_font, items, &sprites, selection);
        }
        // Zero means a key ended the wait, so readkey returns at once; after a pad action it would
        // block until a key was pressed. The scancode is in the high byte, hence the shift.
        if (!scancode)
            scancode = readkey() >> 8;
        if (scancode == KEY_ENTER || scancode == KEY_ESC) {
            if (scancode == KEY_ENTER)
                play_effect(DATA_MENU_CHOICE);
            release_menu_sprites(&sprites, item_count);
            free(items);
            // The caller cannot tell Escape from Enter on the last row: with four items both
            // return 3.
            return scancode == KEY_ENTER ? selection : item_count - 1;
        }
        if (scancode == KEY_F12)
            save_screenshot("VORL");
        int moved_to = move_selection(selection, scancode, item_count);
        if (moved_to != selection)
            play_effect(DATA_MENU_MOVE);
        selection = moved_to;
    }
}

bool type_line(const char *prompt, std::string *text, size_t longest, Backdrop backdrop, const LineBox &box)
{
    // Editing a copy that starts from the current text lets Escape leave *text untouched.
    std::string typed = *text;
    clear_keybuf();
    for (;;) {
        wait_for_frame();
        clear_bitmap(back_buffer);
        backdrop();
        const int y = PICTURE_H / 2 - 30, x = box.margin + 12;
        rectfill(back_buffer, box.margin, y, PICTURE_W - box.margin, y + 60, 0);
        rect(back_buffer, box.margin, y, PICTURE_W - box.margin, y + 60, box.frame_colour);
        textout_ex(back_buffer, font, prompt, x, y + 10, box.text_colour, -1);
        textout_ex(back_buffer, font, (typed + "_").c_str(), x, y + 28, box.typed_colour, -1);
        textout_ex(back_buffer, font, "Enter: take it   Escape: leave it", x, y + 46, box.text_colour, -1);
        present_frame();
        // Takes all waiting keys before the next frame, so fast typing is not held to one
        // character per frame.
        while (keypressed()) {
            int scancode;
            const int c = ureadkey(&scancode);
            if (scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) {
                *text = typed;
                return true;
            }
            if (scancode == KEY_ESC)
                return false;
            // Backspace on an empty line falls to the next test, where its character fails the
            // range check, so nothing is added. With longest 16, a 17th character is dropped.
            if (scancode == KEY_BACKSPACE && !typed.empty())
                typed.pop_back();
            else if (c >= 32 && c < 127 && typed.size() < longest)
                typed += (char)c;
        }
    }
}
