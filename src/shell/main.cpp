// main.cpp -- the program entry: start up, then the main menu for ever. The command line is ignored.
#include <allegro.h>

#include "shell/program.h"

// The window's icon (drawn at build time by tools/make_icon.cpp) and the library's X11 hook for it, read
// when the library makes its window in allegro_init.
extern const char *window_icon_xpm[];
extern "C" void *allegro_icon;

int main()
{
    allegro_icon = window_icon_xpm;
    start_up();
    main_menu_loop();
    return 0;
}
END_OF_MAIN()
