// main.cpp -- the program entry: start up, then the main menu for ever. `--edit FILE` opens a cave file in
// the cave editor first, `--cave FILE` flies one; anything else on the command line is ignored.
#include <allegro.h>
#include <cstring>

#include "shell/program.h"
#include "ui/editor.h"

int main(int argc, char **argv)
{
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
