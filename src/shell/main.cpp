// main.cpp -- the program entry: start up, then the main menu for ever. `--edit FILE` opens a cave file in
// the cave editor first, `--cave FILE` flies one; anything else on the command line is ignored.
#include <allegro.h>
#include <cstring>

#include "shell/program.h"
#include "ui/editor.h"

// The window's icon (drawn at build time by tools/make_icon.cpp) and the library's X11 hook for it, read
// when the library makes its window in allegro_init.
extern const char *window_icon_xpm[];
extern "C" void *allegro_icon;

int main(int argc, char **argv)
{
    allegro_icon = window_icon_xpm;
    start_up();
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "--edit") == 0) {
            edit_cave_file(argv[++i]);
            break;
        }
        if (strcmp(argv[i], "--cave") == 0) {
            fly_cave_file(argv[++i]);
            break;
        }
    }
    main_menu_loop();
    return 0;
}
END_OF_MAIN()
