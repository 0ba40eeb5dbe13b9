// menu.cpp -- the modal menu widget.
#include "ui/menu.h"

#include <cstdlib>
#include <cstring>

#include "shell/clock.h"
#include "shell/program.h"
#include "shell/datafile.h"
#include "shell/joystick.h"
#include "render/screenshot.h"
#include "fx/sounds.h"

const char **unpack_texts(const char *packed, int count)
{
    const char **texts = (const char **)malloc(sizeof(const char *) * (count > 0 ? count : 1));
    if (!texts)
        fatal_error("Couldn't allocate text table");
    const char *p = packed;
    for (int i = 0; i < count; i++) {
        texts[i] = p;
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
    return selection;
}

static void draw_menu_frame(Backdrop backdrop, FONT *title_font, const char *title, int item_count,
                            FONT *item_font, const char **items, int selection)
{
    const int w = back_buffer->w, h = back_buffer->h;   // the screen's size
    const int white = makecol(255, 255, 255);
    const int title_height = text_height(title_font);
    const int item_height = text_height(item_font);
    BITMAP *marker = (BITMAP *)GameData[DATA_MARKER].dat;

    clear_bitmap(back_buffer);
    backdrop();
    textout_centre_ex(back_buffer, title_font, title, w / 2, h / 10, white, -1);
    for (int i = 0; i < item_count; i++)
        textout_centre_ex(back_buffer, item_font, items[i], w / 2, h / 6 + title_height + i * (item_height + 5),
                          white, -1);

    const int length = text_length(item_font, items[selection]);
    const int marker_y = h / 6 + title_height + selection * (item_height + 5) - 8;
    draw_sprite(back_buffer, marker, w / 2 - length / 2 - 64, marker_y);
    draw_sprite_h_flip(back_buffer, marker, w / 2 + length / 2 + 32, marker_y);
    blit(back_buffer, screen, 0, 0, 0, 0, w, h);
}

int run_menu(Backdrop backdrop, FONT *title_font, const char *title, int item_count,
             FONT *item_font, const char *packed_items)
{
    const char **items = unpack_texts(packed_items, item_count);
    int selection = 0;
    for (;;) {
        clear_keybuf();   // a key pass takes one key; anything typed ahead is dropped
        int scancode = 0;   // a pad's push or press stands for the key it acts as
        while (!keypressed() && !(scancode = poll_pad_menu())) {
            wait_for_frame();
            draw_menu_frame(backdrop, title_font, title, item_count, item_font, items, selection);
        }
        if (!scancode)
            scancode = readkey() >> 8;
        if (scancode == KEY_ENTER || scancode == KEY_ESC) {
            if (scancode == KEY_ENTER)
                play_effect(DATA_MENU_CHOICE);
            free(items);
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
