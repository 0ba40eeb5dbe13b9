// settings.cpp -- vorlake.ini and the volume operations every volume change goes through.
#include "shell/settings.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fx/music.h"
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
    return read_setting_int(section, name, default_value) ? -1 : 0;
}

// Counts stay far enough below INT_MAX that the game's own additions cannot overflow.
enum { MAX_STORED_COUNT = 1000000000 };

enum { MAX_KEPT_COPIES = 999 };
// A save's new file is named PATH.saving-XXXXXX until it is renamed over PATH.
static const char SAVING_SUFFIX[] = ".saving-";

void read_saved_game()
{
    saved_level = clamp_int(read_setting_int("etc", "l", 1), 1, MAX_STORED_COUNT);
    saved_crash_count = clamp_int(read_setting_int("etc", "x", 0), 0, MAX_STORED_COUNT);
    saved_difficulty = clamp_int(read_setting_int("etc", "d", 1), 0, 2);
    can_resume = read_flag("etc", "c", 0);
    read_records();
}

void read_sound_settings()
{
    // Clamped as whole numbers: a float beyond int's range would not convert back when saved.
    sound_vol = clamp_int(read_setting_int("sound", "sound_vol", 100), 0, 255);
    music_vol = clamp_int(read_setting_int("sound", "music_vol", 100), 0, 255);
    sound_on = read_flag("sound", "sound_on", -1);
    music_on = read_flag("sound", "music_on", -1);
}

KeyBindings *read_key_bindings()
{
    KeyBindings *bindings = (KeyBindings *)malloc(sizeof(KeyBindings));
    if (!bindings)
        fatal_error("Couldn't allocate key bindings");
    for (const KeySetting &setting : key_settings) {
        int code = read_setting_int("keys", setting.name, setting.default_code);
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
    store_setting("sound", "sound_on", sound_on);
    store_setting("sound", "music_on", music_on);
    store_setting("sound", "sound_vol", (int)sound_vol);
    store_setting("sound", "music_vol", (int)music_vol);
    store_setting("etc", "x", saved_crash_count);
    store_setting("etc", "l", saved_level);
    store_setting("etc", "d", saved_difficulty);
    write_pad_mapping();
}

// The file the settings came from and go back to, empty until open_settings. The library never writes it
// itself (it only holds a copy of the text): its writer rewrites the file in place, and a full disk cuts it.
static std::string settings_path;
// False when the file exists but could not be read: it is then never saved over.
static bool settings_writable = true;

// The settings as the file holds them, kept beside the library's copy so that the whole text is written out
// in one pass and the game's own keys are found at once: the library finds a key by walking all of them,
// which made a save of many keys quadratic and every read as slow as the file is long. Sections and keys
// match without regard to case, as the library matches them; the first of a repeated key is the one both
// read.
struct SettingsSection {
    std::string name;   // without brackets; empty for the keys before any section
    std::vector<std::pair<std::string, std::string>> entries;
};
static std::vector<SettingsSection> settings_sections;
static std::unordered_map<std::string, size_t> section_index;   // by lower-case name
// By lower-case section name, a newline and lower-case key name: the section and the place in it.
static std::unordered_map<std::string, std::pair<size_t, size_t>> entry_index;

static void append_lower_case(std::string &to, const std::string &text)
{
    for (char c : text)
        to += c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

static std::string entry_key(const std::string &section, const std::string &name)
{
    std::string key;
    key.reserve(section.size() + name.size() + 1);
    append_lower_case(key, section);
    key += '\n';
    append_lower_case(key, name);
    return key;
}

static size_t settings_section(const std::string &name)
{
    if (settings_sections.empty() && !name.empty())
        settings_section("");   // the nameless section's keys come first in the file, before any heading
    std::string key;
    append_lower_case(key, name);
    auto [place, added] = section_index.try_emplace(std::move(key), settings_sections.size());
    if (added)
        settings_sections.push_back(SettingsSection{name, {}});
    return place->second;
}

// Adds the key, or with replace changes a key already there.
static void put_setting(size_t section, const std::string &name, const std::string &value, bool replace)
{
    std::vector<std::pair<std::string, std::string>> &entries = settings_sections[section].entries;
    auto [place, added] = entry_index.try_emplace(entry_key(settings_sections[section].name, name),
                                                  section, entries.size());
    if (added)
        entries.emplace_back(name, value);
    else if (replace)
        settings_sections[place->second.first].entries[place->second.second].second = value;
}

const char *setting_text(const char *section, const char *name)
{
    auto found = entry_index.find(entry_key(section ? section : "", name));
    if (found == entry_index.end())
        return nullptr;
    return settings_sections[found->second.first].entries[found->second.second].second.c_str();
}

// As the library's get_config_int reads a number: any base C knows, the default when empty or missing.
int read_setting_int(const char *section, const char *name, int default_value)
{
    const char *text = setting_text(section, name);
    return text && *text ? (int)strtol(text, nullptr, 0) : default_value;
}

static std::string trimmed(const char *from, const char *to)
{
    while (from < to && (*from == ' ' || *from == '\t' || *from == '\r'))
        from++;
    while (to > from && (to[-1] == ' ' || to[-1] == '\t' || to[-1] == '\r'))
        to--;
    return std::string(from, to);
}

// Comments and blank lines go; a line without "=" is a key with an empty value.
void use_settings_text(const char *text, long size)
{
    settings_sections.clear();
    section_index.clear();
    entry_index.clear();
    entry_index.reserve(size / 16);
    size_t section = settings_section("");
    const char *end = text + size;
    for (const char *line = text; line < end;) {
        const char *line_end = (const char *)memchr(line, '\n', end - line);
        if (!line_end)
            line_end = end;
        std::string content = trimmed(line, line_end);
        line = line_end + 1;
        if (content.empty() || content[0] == '#')
            continue;
        if (content[0] == '[') {
            size_t close = content.find(']');
            section = settings_section(content.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        size_t equals = content.find('=');
        if (equals == std::string::npos)
            put_setting(section, content, "", false);
        else
            put_setting(section, trimmed(content.data(), content.data() + equals),
                        trimmed(content.data() + equals + 1, content.data() + content.size()), false);
    }
    // The library reads the same settings, from the same text as it is written out.
    const std::string text_out = settings_text();
    set_config_data(text_out.data(), (int)text_out.size());
}

void store_setting(const char *section, const char *name, int value)
{
    set_config_int(section, name, value);
    put_setting(settings_section(section ? section : ""), name, std::to_string(value), true);
}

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
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        contents.append(block, got);
    bool whole = !ferror(file);
    fclose(file);
    return whole;
}

// Moves a damaged file aside under the first free name of PATH.damaged, PATH.damaged.2, ...: an earlier
// kept copy stays. Empty when it could not be kept.
static std::string keep_damaged(const char *path)
{
    struct stat taken;
    for (int n = 1; n <= MAX_KEPT_COPIES; n++) {
        std::string kept = std::string(path) + ".damaged" + (n > 1 ? "." + std::to_string(n) : "");
        if (lstat(kept.c_str(), &taken) == 0)
            continue;
        return rename(path, kept.c_str()) == 0 ? kept : "";
    }
    return "";
}

// A save cut short (the program killed between writing and renaming) leaves its new file behind.
static void remove_unfinished_saves(const std::string &path)
{
    size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + SAVING_SUFFIX;
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (struct dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((folder + "/" + name).c_str());
    }
    closedir(listing);
}

void open_settings(const char *path)
{
    settings_path = path;
    settings_writable = true;
    remove_unfinished_saves(settings_path);
    std::string text;
    errno = 0;
    if (!read_whole_file(path, text)) {
        text.clear();
        if (errno != ENOENT) {   // there, but not for this account (or not a file): left as it is
            settings_writable = false;
            allegro_message("%s cannot be read; the game starts with its default settings and leaves the file "
                            "as it is.", path);
        }
    }
    // Some editors begin a UTF-8 file with a byte-order mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (!settings_text_is_sound(text.data(), (long)text.size())) {
        text.clear();
        const std::string kept = keep_damaged(path);
        if (!kept.empty())
            allegro_message("%s was damaged and is kept as %s; the game starts with its default settings.",
                            path, kept.c_str());
        else
            allegro_message("%s is damaged; the game starts with its default settings.", path);
    }
    use_settings_text(text.data(), (long)text.size());
}

// Every section (the nameless one first), each key once, as "key = value" lines.
std::string settings_text()
{
    std::string text;
    for (const SettingsSection &section : settings_sections) {
        if (!section.name.empty()) {
            if (!text.empty())
                text += '\n';
            text += '[';
            text += section.name;
            text += "]\n";
        }
        for (const auto &[name, value] : section.entries) {
            text += name;
            text += " = ";
            text += value;
            text += '\n';
        }
    }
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
    std::string temporary = path + SAVING_SUFFIX + "XXXXXX";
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
    if (!settings_writable)
        return true;   // the player was told at start that this file is left alone
    if (settings_path.empty())
        return false;
    return write_file_atomically(settings_path, settings_text());
}

// The mixer's own volume stays at full: the effects carry the sound volume on their voices (play_sample
// with effect_volume) and the synthesizer the music volume, so neither scales the other.
const float EFFECT_TOP = 66;          // an effect's voice volume at the top of the range
const float DEFAULT_SHARE = 0.75f;    // of the top, at the default volume 100
int effect_volume = (int)(EFFECT_TOP * DEFAULT_SHARE);

float volume_share(float volume)
{
    if (!(volume > 0))
        return 0;
    if (volume <= 100)
        return volume / 100 * DEFAULT_SHARE;
    return volume >= 255 ? 1 : DEFAULT_SHARE + (volume - 100) / 155 * (1 - DEFAULT_SHARE);
}

void apply_volume(float sound, float music)
{
    effect_volume = sound_on ? (int)(EFFECT_TOP * volume_share(sound)) : 0;
    int mixer = -1;
    get_volume(&mixer, nullptr);
    if (mixer != 255)
        set_volume(255, -1);   // once: the library reallocates a table of every voice at each call
    set_music_volume(music_on ? music : 0);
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
