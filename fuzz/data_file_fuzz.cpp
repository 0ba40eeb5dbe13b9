// The data file check and the library's loader on any unpacked data file: what the check passes, the
// loader reads without running past the file, and everything it made is freed again.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "shell/datafile.h"

static std::string file_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    char directory[] = "/tmp/vorlake-fuzz-data-XXXXXX";
    if (!mkdtemp(directory))
        abort();
    file_path = std::string(directory) + "/data.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (!data_layout_fits(data, (long)size))
        return 0;
    // An unpacked packfile: its mark, then the bytes as they are; no password.
    FILE *file = fopen(file_path.c_str(), "wb");
    if (!file)
        abort();
    fwrite("slh.", 1, 4, file);   // F_NOPACK_MAGIC, big-endian
    fwrite(data, 1, size, file);
    fclose(file);
    packfile_password(nullptr);
    DATAFILE *loaded = load_datafile(file_path.c_str());
    if (!loaded)
        abort();   // the check passed a file the loader refuses: the two disagree
    unload_datafile(loaded);
    return 0;
}
