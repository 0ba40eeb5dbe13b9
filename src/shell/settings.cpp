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
#include <unordered_map>
#include <utility>
#include <vector>

#include "fx/music.h"
#include "game/records.h"
#include "shell/clock.h"
#include "shell/files.h"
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
// Far beyond any settings the game writes: a longer "file" (a device that never ends) is no settings file.
enum { SETTINGS_FILE_MAX = 16 << 20 };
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

// The settings as the file holds them, line by line, kept beside the library's copy so that the whole text
// is written out in one pass and the game's own keys are found at once: the library finds a key by walking
// all of them, which made a save of many keys quadratic and every read as slow as the file is long. Comments
// and blank lines stay where they stood, as the library's own writer keeps them. Sections and keys match
// without regard to case, as the library matches them; the first of a repeated key is the one both read.
enum LineKind : unsigned char { TEXT_LINE, SECTION_LINE, KEY_LINE };
enum : size_t { NO_LINE = (size_t)-1 };
struct SettingsLine {
    LineKind kind;
    std::string name;    // the section's name without brackets, or the key's
    std::string value;   // the key's value; a comment or blank line as it stood
    size_t next;         // the line after it in the file: lines added later sit in the middle
};
static std::vector<SettingsLine> settings_lines;
static size_t first_line = NO_LINE, last_line = NO_LINE;
static std::unordered_map<std::string, size_t> section_index;   // by lower-case name: its first heading
// By lower-case section name, a newline and lower-case key name: the key's line.
static std::unordered_map<std::string, size_t> entry_index;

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

static std::string lower_case(const std::string &text)
{
    std::string lower;
    append_lower_case(lower, text);
    return lower;
}

// A new line after `after` (NO_LINE: at the top of the file); returns its place.
static size_t insert_line(size_t after, LineKind kind, std::string name, std::string value)
{
    const size_t line = settings_lines.size();
    const size_t next = after == NO_LINE ? first_line : settings_lines[after].next;
    settings_lines.push_back(SettingsLine{kind, std::move(name), std::move(value), next});
    if (after == NO_LINE)
        first_line = line;
    else
        settings_lines[after].next = line;
    if (next == NO_LINE)
        last_line = line;
    return line;
}

static bool is_empty_line(size_t line)
{
    return settings_lines[line].kind == TEXT_LINE && settings_lines[line].value.empty();
}

// Where the library's writer puts a key new to its section: a new section goes at the end of the file, after
// a blank line unless one is there; a key goes after its section's last line before the first empty line.
// (The library walks on over later headings when no empty line comes first, and so files the key in another
// section; here a heading ends the section too.) Keys outside any section go to the top, as there.
static size_t place_for_new_key(const std::string &section)
{
    if (section.empty())
        return NO_LINE;
    auto found = section_index.find(lower_case(section));
    size_t line;
    if (found != section_index.end()) {
        line = found->second;
    } else {
        if (last_line != NO_LINE && !settings_lines[last_line].value.empty() &&
            settings_lines[last_line].kind != SECTION_LINE)
            insert_line(last_line, TEXT_LINE, "", "");
        line = insert_line(last_line, SECTION_LINE, section, "");
        section_index.emplace(lower_case(section), line);
    }
    for (size_t next; (next = settings_lines[line].next) != NO_LINE &&
                      settings_lines[next].kind != SECTION_LINE && !is_empty_line(next);)
        line = next;
    return line;
}

const char *setting_text(const char *section, const char *name)
{
    auto found = entry_index.find(entry_key(section ? section : "", name));
    if (found == entry_index.end())
        return nullptr;
    return settings_lines[found->second].value.c_str();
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

// A comment or blank line is kept as it stands (without the line end's carriage returns); a line without
// "=" is a key with an empty value.
void use_settings_text(const char *text, long size)
{
    settings_lines.clear();
    section_index.clear();
    entry_index.clear();
    first_line = last_line = NO_LINE;
    settings_lines.reserve(size / 16);
    entry_index.reserve(size / 16);
    std::string section;   // the keys before any heading have none
    const char *end = text + size;
    for (const char *line = text; line < end;) {
        const char *line_end = (const char *)memchr(line, '\n', end - line);
        if (!line_end)
            line_end = end;
        const char *kept_end = line_end;
        while (kept_end > line && kept_end[-1] == '\r')
            kept_end--;
        std::string content = trimmed(line, kept_end);
        const char *from = line;
        line = line_end + 1;
        if (content.empty() || content[0] == '#') {
            insert_line(last_line, TEXT_LINE, "", std::string(from, kept_end));
        } else if (content[0] == '[') {
            size_t close = content.find(']');
            section = content.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            section_index.try_emplace(lower_case(section), insert_line(last_line, SECTION_LINE, section, ""));
        } else {
            size_t equals = content.find('=');
            std::string name = equals == std::string::npos ? content : trimmed(content.data(), content.data() + equals);
            std::string value = equals == std::string::npos
                                    ? std::string()
                                    : trimmed(content.data() + equals + 1, content.data() + content.size());
            std::string key = entry_key(section, name);
            entry_index.try_emplace(std::move(key), insert_line(last_line, KEY_LINE, std::move(name), std::move(value)));
        }
    }
    // The library reads the same settings, from the same text as it is written out.
    const std::string text_out = settings_text();
    set_config_data(text_out.data(), (int)text_out.size());
}

void store_setting(const char *section, const char *name, int value)
{
    store_setting_text(section, name, std::to_string(value).c_str());
}

void store_setting_text(const char *section, const char *name, const char *value)
{
    set_config_string(section, name, value);
    const std::string section_name = section ? section : "";
    auto [place, added] = entry_index.try_emplace(entry_key(section_name, name), NO_LINE);
    if (added)
        place->second = insert_line(place_for_new_key(section_name), KEY_LINE, name, "");
    settings_lines[place->second].value = value;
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

void open_settings(const char *path)
{
    settings_path = path;
    settings_writable = true;
    remove_unfinished_saves(settings_path);
    std::string text;
    const GameFileStatus status = read_game_file(path, SETTINGS_FILE_MAX, text);
    if (status == GAME_FILE_UNREADABLE) {   // there, but not for this account: left as it is
        settings_writable = false;
        allegro_message("%s cannot be read; the game starts with its default settings and leaves the file "
                        "as it is.", path);
    }
    // Some editors begin a UTF-8 file with a byte-order mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // A pipe, a device, a folder or a file too long to be settings is set aside like a damaged file.
    if (status == GAME_FILE_REFUSED || !settings_text_is_sound(text.data(), (long)text.size())) {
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

// Every line in its order: headings as "[name]", keys as "key = value", comments and blank lines as they stood.
std::string settings_text()
{
    std::string text;
    for (size_t at = first_line; at != NO_LINE; at = settings_lines[at].next) {
        const SettingsLine &line = settings_lines[at];
        if (line.kind == SECTION_LINE) {
            text += '[';
            text += line.name;
            text += ']';
        } else if (line.kind == KEY_LINE) {
            text += line.name;
            text += " = ";
            text += line.value;
        } else {
            text += line.value;
        }
        text += '\n';
    }
    return text;
}

// A new file beside the old one, flushed to the disk, then renamed over it: a reader (or the next run)
// sees the old file or the new one, never a cut one.
bool write_file_atomically(const std::string &path, const std::string &contents)
{
    std::string temporary = path + SAVING_SUFFIX + "XXXXXX";
    int file = mkstemp(&temporary[0]);
    if (file < 0)
        return false;
    // The file named is replaced, a link there too (never the file it points to): only a regular file's own
    // mode is kept, so a link's target never lends its mode to the new file.
    struct stat old_file;
    mode_t mode = lstat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode) ? (old_file.st_mode & 0777) : 0644;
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
// The default is a game's loudness (music about -23 LUFS, a flight about -19); the top, 1.9 dB over it, is
// as far as the loudest mix the game can make stays under full scale.
const float EFFECT_TOP = 67.0f;       // an effect's voice volume at the top of the range
const float DEFAULT_SHARE = 0.8f;     // of the top, at the default volume 100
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
