// datafile.cpp -- loading data.dat with its password.
#include "shell/datafile.h"

#include <cstdlib>

DATAFILE *GameData = nullptr;

const char *data_file_password()
{
    return VORLAKE_DATA_PASSWORD;
}

void load_game_data()
{
    packfile_password(data_file_password());
    GameData = load_datafile("data.dat");
    if (!GameData) {
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("Error loading datafile!");
        allegro_exit();
        exit(1);
    }
    // Level files and screenshots are plain packfiles.
    packfile_password(nullptr);
}
