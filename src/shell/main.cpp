// main.cpp -- the program entry: start up, then the main menu for ever. The command line is ignored.
#include <allegro.h>

#include "shell/program.h"

int main()
{
    start_up();
    main_menu_loop();
    return 0;
}
END_OF_MAIN()
