// The level reader on any level file: packed (the usual way) or raw bytes (a damaged or foreign file).
// The tileset byte is forced to 0, the one tileset the fuzzing data file has: another number ends the
// program on purpose ("Tileset %d is not in the data file."). A file cut before it is refused as damaged.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "level/level.h"
#include "shell/datafile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    char directory[] = "/tmp/vorlake-fuzz-level-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0)
        abort();
    static DATAFILE entries[DATA_TILESET_FIRST + 2] = {};
    for (int i = 0; i < DATA_TILESET_FIRST; i++)
        entries[i].type = DAT_DATA;
    entries[DATA_TILESET_FIRST].type = DAT_BITMAP;
    entries[DATA_TILESET_FIRST].dat = create_bitmap(1056, 264);
    entries[DATA_TILESET_FIRST + 1].type = DAT_END;
    GameData = entries;
    active_level = new_level();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (size < 6)
        return 0;
    std::vector<unsigned char> level(data + 1, data + size);
    level[4] = 0;
    bool packed = data[0] & 1;
    if (packed) {
        PACKFILE *file = pack_fopen("level01.vk", "wp");
        pack_fwrite(level.data(), (long)level.size(), file);
        pack_fclose(file);
    } else {
        FILE *file = fopen("level01.vk", "wb");
        fwrite(level.data(), 1, level.size(), file);
        fclose(file);
    }
    clear_level(active_level);
    load_level(1);
    return 0;
}
