// board_main.cpp -- vorlake-board: the board server and its verifier on the command line.
//   vorlake-board serve [--listen ADDR:PORT] [--data DIR] [--database URL] [--workers N] [--game DIR]
//   vorlake-board verify CAVE.vk RUN.run [--game DIR]
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "board/board_verify.h"
#include "level/cave_folder.h"
#include "level/level.h"
#include "game/replay.h"

// The game folder: data.dat and the campaign's level files. The build's own when it is there, else the
// installed game's.
static const char *default_game_folder()
{
    if (access(BOARD_GAME_DIR "/data.dat", R_OK) == 0)
        return BOARD_GAME_DIR;
    return "/usr/share/games/vorlake";
}

static int usage()
{
    fprintf(stderr, "usage: vorlake-board serve [--listen ADDR:PORT] [--data DIR] [--database URL] [--workers N] "
                    "[--game DIR]\n"
                    "       vorlake-board verify CAVE.vk RUN.run [--game DIR]\n");
    return 2;
}

static int verify_command(int argc, char **argv)
{
    const char *game = default_game_folder();
    const char *files[2] = {};
    int given = 0;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--game") && i + 1 < argc)
            game = argv[++i];
        else if (given < 2 && argv[i][0] != '-')
            files[given++] = argv[i];
        else
            return usage();
    }
    if (given != 2)
        return usage();
    std::string level, run;
    if (!read_whole_file(files[0], &level, LEVEL_FILE_MAX)) {
        printf("rejected: the cave cannot be read (no file, or larger than any level file)\n");
        return 1;
    }
    if (!read_whole_file(files[1], &run, RUN_FILE_MAX)) {
        printf("rejected: the run cannot be read (no file, or larger than any run file)\n");
        return 1;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    if (!start_verifier(game))
        return 2;
    const Verdict verdict = verify_run(level, run);
    if (verdict.accepted)
        printf("accepted: %d steps, %d crashes%s\n", verdict.steps, verdict.crashes,
               verdict.assisted ? ", assisted" : "");
    else
        printf("rejected: %s\n", verdict.reason.c_str());
    return verdict.accepted ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc >= 2 && !strcmp(argv[1], "verify"))
        return verify_command(argc, argv);
    return usage();
}
