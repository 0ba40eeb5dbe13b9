// make_level.cpp -- compiles a level source (text maps of the three layers) into a packed levelNN.vk file.
//
// Usage: make_level SOURCE OUTPUT
// The source format is described in levels/README.md. Errors are printed as "file:line:column: message"
// and leave no output file behind. A source with a `par` line also gets its par times written beside the
// level, in OUTPUT with .par for .vk; the level file's format stays as the game reads it. The reading,
// the tile choices, the checks and the writing are the game's own (level/cave_maker), which the cave
// editor uses too.
#include "level/cave_maker.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static Cave cave;
static CaveTiles tiles;

// The par times beside the level: "level07.vk" gets "level07.par". A source without them leaves no
// side file from an earlier build, so a cave whose par was taken out shows no medals.
static bool write_par_times(const char *level_path)
{
    const std::string path = par_file_path(level_path);
    if (!cave.par_given) {
        remove(path.c_str());
        return true;
    }
    FILE *file = fopen(path.c_str(), "w");
    bool written = file && fputs(par_file_text(cave).c_str(), file) >= 0;
    if (file && fclose(file) != 0)
        written = false;
    if (!written) {
        remove(path.c_str());
        remove(level_path);   // a level without the par its source gives is no finished output
        fprintf(stderr, "%s: cannot write\n", path.c_str());
    }
    return written;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s SOURCE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        fprintf(stderr, "%s: cannot read: %s\n", argv[1], strerror(errno));
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> errors;
    if (!make_cave(source, argv[1], &cave, &tiles, &errors)) {
        for (const std::string &message : errors)
            fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "make_level: cannot start Allegro\n");
        return 1;
    }
    packfile_password(nullptr);
    if (!write_level_file(argv[2], tiles)) {
        fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return write_par_times(argv[2]) ? 0 : 1;
}
