// make_board_runs GAME_DIR OUT_DIR -- real runs for the board's scripts and benchmark, flown through the game:
//   level01.run   cave 1 along its proven route       drop.txt, drop.vk   the drop, made by the level maker
//   drop.run      the drop, falling onto its pad      hover.run           the drop after a minute's hover
//                                                                         (endless fuel, cool engine)
//   long.run      the drop after 28 minutes' hover: the longest kind of run a verifier flies
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "board/board_runs.h"
#include "board/board_verify.h"
#include "level/cave_maker.h"

static bool write_bytes(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written && !bytes.empty();
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_board_runs GAME_DIR OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[2];
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    if (!start_verifier(argv[1]) || chdir(argv[1]) != 0)
        return 1;
    static Cave cave;
    static CaveTiles tiles;
    std::vector<std::string> errors;
    if (!make_cave(DROP_SOURCE, "drop", &cave, &tiles, &errors) || !write_level_file((out + "/drop.vk").c_str(), tiles)) {
        fprintf(stderr, "make_board_runs: the drop: %s\n", errors.empty() ? "not written" : errors[0].c_str());
        return 1;
    }
    const std::string drop = out + "/drop.vk";
    const unsigned drop_sum = bytes_checksum(file_bytes(drop));
    const Assists bare = {FULL_SPEED, 0, 0}, helped = {FULL_SPEED, 1, 1};
    const bool written =
        write_bytes(out + "/drop.txt", DROP_SOURCE) &&
        write_bytes(out + "/drop.run", run_file_of(RunHeader{OWN_CAVE, drop_sum, AVERAGE, bare},
                                                   flown_to_goal(drop, drop_steps(drop, 0), bare))) &&
        write_bytes(out + "/hover.run", run_file_of(RunHeader{OWN_CAVE, drop_sum, AVERAGE, helped},
                                                    flown_to_goal(drop, drop_steps(drop, 6000), helped))) &&
        write_bytes(out + "/long.run", run_file_of(RunHeader{OWN_CAVE, drop_sum, AVERAGE, helped},
                                                   flown_to_goal(drop, drop_steps(drop, 170000), helped))) &&
        write_bytes(out + "/level01.run", route_run(1));
    if (!written) {
        fprintf(stderr, "make_board_runs: cannot write the runs into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
