// settings.cpp -- vorlake.ini and the volume operations every volume change goes through.
#include "shell/settings.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/records.h"
#include "shell/clock.h"
#include "shell/joystick.h"
#include "shell/program.h"

KeyBindings *key_bindings = nullptr;

int sound_on = -1, music_on = -1;
float sound_vol = 100, music_vol = 100;

int saved_level = 1, saved_crash_count = 0, saved_difficulty = 1, can_resume = 0;

struct KeySetting { const char *name; int KeyBindings::*field; int default_code; };
static const KeySetting key_settings[] = {
    {"max_accel",    &KeyBindings::max_accel,    KEY_Q},
    {"med_accel",    &KeyBindings::med_accel,    KEY_A},
    {"min_accel",    &KeyBindings::min_accel,    KEY_Z},
    {"left_accel",   &KeyBindings::left_accel,   KEY_LEFT},
    {"right_accel",  &KeyBindings::right_accel,  KEY_RIGHT},
    {"max_lr_accel", &KeyBindings::max_lr_accel, KEY_W},
};

static int clamp_int(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// Any non-zero flag counts as true, and is stored as the game writes true.
static int read_flag(const char *section, const char *name, int default_value)
{
    return get_config_int(section, name, default_value) ? -1 : 0;
}

// Counts stay far enough below INT_MAX that the game's own additions cannot overflow.
enum { MAX_STORED_COUNT = 1000000000 };

void read_saved_game()
{
    saved_level = clamp_int(get_config_int("etc", "l", 1), 1, MAX_STORED_COUNT);
    saved_crash_count = clamp_int(get_config_int("etc", "x", 0), 0, MAX_STORED_COUNT);
    saved_difficulty = clamp_int(get_config_int("etc", "d", 1), 0, 2);
    can_resume = read_flag("etc", "c", 0);
    read_records();
}

void read_sound_settings()
{
    // Clamped as whole numbers: a float beyond int's range would not convert back when saved.
    sound_vol = clamp_int(get_config_int("sound", "sound_vol", 100), 0, 255);
    music_vol = clamp_int(get_config_int("sound", "music_vol", 100), 0, 255);
    sound_on = read_flag("sound", "sound_on", -1);
    music_on = read_flag("sound", "music_on", -1);
}

KeyBindings *read_key_bindings()
{
    KeyBindings *bindings = (KeyBindings *)malloc(sizeof(KeyBindings));
    if (!bindings)
        fatal_error("Couldn't allocate key bindings");
    for (const KeySetting &setting : key_settings) {
        int code = get_config_int("keys", setting.name, setting.default_code);
        // The code indexes key[]: one the library does not have falls back to the default.
        if (code < 1 || code >= KEY_MAX)
            code = setting.default_code;
        bindings->*setting.field = code;
    }
    return bindings;
}

void free_key_bindings(KeyBindings *bindings)
{
    free(bindings);
}

void write_quit_settings()
{
    set_config_int("sound", "sound_on", sound_on);
    set_config_int("sound", "music_on", music_on);
    set_config_int("sound", "sound_vol", (int)sound_vol);
    set_config_int("sound", "music_vol", (int)music_vol);
    set_config_int("etc", "x", saved_crash_count);
    set_config_int("etc", "l", saved_level);
    set_config_int("etc", "d", saved_difficulty);
    write_pad_mapping();
}

// The file the settings came from and go back to, empty until open_settings. The library never writes it
// itself (it only holds a copy of the text): its writer rewrites the file in place, and a full disk cuts it.
static std::string settings_path;

// Bytes a settings file never holds: the library's reader loops for ever on some broken UTF-8 sequences, and
// a control character inside a section name makes it write a second section that hides the first.
bool settings_text_is_sound(const char *chars, long size)
{
    const unsigned char *text = (const unsigned char *)chars;
    long i = 0;
    while (i < size) {
        unsigned char c = text[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
                return false;
            i++;
            continue;
        }
        // Shortest-form UTF-8 only: the length from the lead byte, and each following byte 10xxxxxx.
        int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (!length || size - i < length)
            return false;
        unsigned long code = c & (0x7F >> length);
        for (int k = 1; k < length; k++) {
            if ((text[i + k] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (text[i + k] & 0x3F);
        }
        static const unsigned long shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

static bool read_whole_file(const char *path, std::string &contents)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        contents.append(block, got);
    bool whole = !ferror(file);
    fclose(file);
    return whole;
}

void open_settings(const char *path)
{
    settings_path = path;
    std::string text;
    if (read_whole_file(path, text) && !settings_text_is_sound(text.data(), (long)text.size())) {
        const std::string kept = settings_path + ".damaged";
        text.clear();
        if (rename(path, kept.c_str()) == 0)
            allegro_message("%s was damaged and is kept as %s; the game starts with its default settings.",
                            path, kept.c_str());
        else
            allegro_message("%s is damaged; the game starts with its default settings.", path);
    }
    set_config_data(text.data(), (int)text.size());
}

// Every section the library holds (the nameless one first), each key once, as "key = value" lines.
std::string settings_text()
{
    std::string text;
    const char **sections = nullptr;
    int section_count = list_config_sections(&sections);
    for (int s = -1; s < section_count; s++) {
        const char *section = s < 0 ? nullptr : sections[s];
        const char **names = nullptr;
        int name_count = list_config_entries(section, &names);
        std::string lines;
        for (int n = 0; n < name_count; n++) {
            bool repeated = false;
            for (int m = 0; m < n; m++)
                repeated = repeated || strcmp(names[m], names[n]) == 0;
            if (!repeated)
                lines = lines + names[n] + " = " + get_config_string(section, names[n], "") + "\n";
        }
        free_config_entries(&names);
        if (section)
            text = text + (text.empty() ? "" : "\n") + section + "\n";
        text += lines;
    }
    free_config_entries(&sections);
    return text;
}

static bool write_all(int file, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(file, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}

// A new file beside the old one, flushed to the disk, then renamed over it: a reader (or the next run)
// sees the old file or the new one, never a cut one.
bool write_file_atomically(const std::string &path, const std::string &contents)
{
    std::string temporary = path + ".XXXXXX";
    int file = mkstemp(&temporary[0]);
    if (file < 0)
        return false;
    struct stat old_file;
    mode_t mode = stat(path.c_str(), &old_file) == 0 ? (old_file.st_mode & 0777) : 0644;
    bool saved = fchmod(file, mode) == 0 && write_all(file, contents) && fsync(file) == 0;
    saved = close(file) == 0 && saved;
    if (saved && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

bool save_settings()
{
    if (settings_path.empty())
        return false;
    return write_file_atomically(settings_path, settings_text());
}

void apply_volume(float sound, float music)
{
    set_volume(sound_on ? (int)sound : 0, music_on ? (int)music : 0);
}

static float clamp_volume(float volume)
{
    if (volume < 0)
        return 0;
    if (volume > 255)
        return 255;
    return volume;
}

void change_volume(float sound_rate, float music_rate)
{
    sound_vol = clamp_volume(sound_vol + frame_delta * sound_rate);
    music_vol = clamp_volume(music_vol + frame_delta * music_rate);
    apply_volume(sound_vol, music_vol);
}
