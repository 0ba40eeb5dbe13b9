// make_data.cpp -- draws every picture, font image, palette and sound of data.dat into one folder.
// Usage: make_data <output-folder>. tools/pack_data.sh then packs the folder in the data file's order.
#include "data_art.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

// Set once in main, before the first save; output_path puts it in front of each file name.
static std::string output_folder;

// Returns a temporary string, so its c_str() is valid only until the end of the caller's full
// expression: pass it straight to a call, never keep the pointer.
static std::string output_path(const char *name)
{
    return output_folder + "/" + name;
}

// Takes ownership of the picture and frees it after writing, so callers can pass a drawing
// function's result directly and must not use it again. A null picture or a failed write ends the
// program with status 1, which is why main checks nothing after a save.
static void save_picture(const char *name, BITMAP *picture, const RGB *palette)
{
    if (!picture || save_pcx(output_path(name).c_str(), picture, palette) != 0) {
        fprintf(stderr, "make_data: cannot write %s\n", output_path(name).c_str());
        exit(1);
    }
    destroy_bitmap(picture);
}

// A 16 x 16 swatch of a palette: the palette entries are grabbed from its file.
static void save_palette(const char *name, const RGB *palette)
{
    // Eight bits deep, so that putpixel stores the palette index itself. The 16 x 16 pixels hold
    // all 256 entries row by row: entry 37 lands at x 5, y 2.
    BITMAP *swatch = create_bitmap_ex(8, 16, 16);
    for (int i = 0; i < PAL_SIZE; i++)
        putpixel(swatch, i % 16, i / 16, i);
    save_picture(name, swatch, palette);
}

int main(int argc, char **argv)
{
    // The program name and two folders make three. Wrong usage returns 2, while a failed picture
    // save exits with 1.
    if (argc != 3) {
        fprintf(stderr, "usage: make_data <output-folder> <font-folder>\n");
        return 2;
    }
    output_folder = argv[1];
    std::string fonts = argv[2];
    // SYSTEM_NONE runs Allegro without a display, which is enough for memory bitmaps. It has to
    // come before the first bitmap is created.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    // Must precede the drawing and saving below, which rely on game_palette.
    make_game_palette();
    set_palette(game_palette);

    save_picture("title.pcx", draw_title_picture(fonts.c_str()), game_palette);
    save_picture("marker.pcx", draw_selection_marker(), game_palette);
    static const char *debris_names[] = {"debris0.pcx", "debris1.pcx", "debris2.pcx",
                                         "debris3.pcx", "debris4.pcx", "debris5.pcx"};
    for (int piece = 0; piece < 6; piece++)
        save_picture(debris_names[piece], draw_debris(piece), game_palette);
    PALETTE intro_palette;
    // The palette is an array, so both calls get a pointer to the same entries. The drawing runs
    // as an argument, before save_picture's body, so the entries it fills in are the ones saved
    // here and again as a swatch below.
    save_picture("intro.pcx", draw_intro_picture(intro_palette), intro_palette);
    save_picture("ship_mask.pcx", draw_ship_collision(), game_palette);
    save_picture("ship_lower.pcx", draw_ship_lower(), game_palette);
    save_picture("ship_upper.pcx", draw_ship_upper(), game_palette);
    // A larger TILESET_MATERIALS needs more names here: entries without one would be null, and
    // output_path cannot append a null pointer.
    static const char *tileset_names[TILESET_MATERIALS] = {"tileset0.pcx", "tileset1.pcx", "tileset2.pcx",
                                                            "tileset3.pcx"};
    for (int material = 0; material < TILESET_MATERIALS; material++)
        save_picture(tileset_names[material], draw_tileset(material), game_palette);
    save_picture("title_font.pcx", draw_font_image((fonts + "/DejaVuSans-Bold.ttf").c_str(), 26), game_palette);
    save_picture("item_font.pcx", draw_font_image((fonts + "/DejaVuSans-Bold.ttf").c_str(), 16), game_palette);
    // Entries 15 and 16 are unused: one-pixel pictures keep the indices after them in place.
    for (const char *spare : {"spare0.pcx", "spare1.pcx"}) {
        BITMAP *dot = create_bitmap_ex(8, 1, 1);
        // A new bitmap's contents are undefined; clearing sets the pixel to index 0.
        clear_bitmap(dot);
        save_picture(spare, dot, game_palette);
    }
    save_palette("intro_palette.pcx", intro_palette);
    save_palette("game_palette.pcx", game_palette);
    write_explosion_sound(output_path("explosion.wav").c_str());
    write_thrust_sound(output_path("thrust.wav").c_str());
    write_touchdown_sound(output_path("touchdown.wav").c_str());
    write_refuel_tick_sound(output_path("refuel_tick.wav").c_str());
    write_goal_sound(output_path("goal.wav").c_str());
    write_warning_beep_sound(output_path("warning_beep.wav").c_str());
    write_menu_move_sound(output_path("menu_move.wav").c_str());
    write_menu_choice_sound(output_path("menu_choice.wav").c_str());
    return 0;
}
