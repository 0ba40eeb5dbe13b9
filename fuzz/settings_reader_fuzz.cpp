// The settings reader on any file: a file it takes is read, clamped and written back, and what it writes
// it takes again unchanged (a saved file never turns into a damaged one, nor drifts from save to save).
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "shell/settings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const char *text = (const char *)data;
    if (!settings_text_is_sound(text, (long)size))
        return 0;
    use_settings_text(text, (long)size);
    read_saved_game();
    read_sound_settings();
    free_key_bindings(read_key_bindings());
    if (sound_vol < 0 || sound_vol > 255 || music_vol < 0 || music_vol > 255 || saved_difficulty < 0 ||
        saved_difficulty > 2 || (sound_on != 0 && sound_on != -1))
        abort();
    write_quit_settings();
    const std::string saved = settings_text();
    if (!settings_text_is_sound(saved.data(), (long)saved.size()))
        abort();
    use_settings_text(saved.data(), (long)saved.size());
    if (settings_text() != saved)
        abort();
    return 0;
}
