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

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    FILE *source = fopen("source.txt", "wb");
    fwrite(data, 1, size, source);
    fclose(source);
    char program[] = "make_level", source_name[] = "source.txt", output[] = "level.vk";
    char *arguments[] = {program, source_name, output, nullptr};
    make_level_main(3, arguments);
    return 0;
}
