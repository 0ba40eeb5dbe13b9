// The level maker on any source text: it reports errors or writes a level file, and never crashes.
#define main make_level_main
#include "make_level.cpp"
#undef main

#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    char directory[] = "/tmp/vorlake-fuzz-maker-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0)
        abort();
    return 0;
}

// The maker runs once per process: everything it keeps goes back to its start values.
static void reset_maker()
{
    errors.clear();
    for (SourceLayer &layer : layers)
        layer = SourceLayer();
    tileset = 0;
    start_given = false;
    start_where = Where();
    start_x = start_y = 0;
    pad_placements.clear();
    par_given = false;
    memset(par_ms, 0, sizeof par_ms);
    marker_where = Where();
    marker_col = marker_row = 0;
    memset(cells, 0, sizeof cells);
    memset(walking_source, 0, sizeof walking_source);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    FILE *source = fopen("source.txt", "wb");
    fwrite(data, 1, size, source);
    fclose(source);
    reset_maker();
    char program[] = "make_level", source_name[] = "source.txt", output[] = "level.vk";
    char *arguments[] = {program, source_name, output, nullptr};
    make_level_main(3, arguments);
    return 0;
}
