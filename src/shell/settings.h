// settings.h -- vorlake.ini: sound switches and volumes, the six control keys, the saved game.
#pragma once

#include <string>

struct KeyBindings {
    int max_accel, med_accel, min_accel, left_accel, right_accel, max_lr_accel;
};

extern KeyBindings *key_bindings;   // the one record, from read_key_bindings at start-up

extern int sound_on, music_on;      // -1 on, 0 off
extern float sound_vol, music_vol;  // 0..255, fractions from the volume keys

extern int saved_level, saved_crash_count, saved_difficulty, can_resume;

// Reads the settings file into the library's settings; a damaged one (bytes such a file never holds) is
// moved aside to PATH.damaged (then PATH.damaged.2, ...: a kept copy is never replaced), the player is told,
// and the defaults are used; so is anything there that is no regular file (a pipe, a device, a folder) or
// longer than 16 MB. A file there that cannot be read is told of once and never saved over. A leading
// byte-order mark is skipped; new files a killed save left behind are removed.
void open_settings(const char *path);
// Takes TEXT as the settings held in memory, both the library's and the copy they are written out from,
// comments and blank lines included: a save keeps them where they stood, as the library's own writer does.
void use_settings_text(const char *text, long size);
// Every setting the game changes goes through here (not the library's set_config_* alone), so that it is
// written out with the rest.
void store_setting(const char *section, const char *name, int value);
// A text value (one line, as the library keeps it): the caller keeps line ends and leading spaces out.
void store_setting_text(const char *section, const char *name, const char *value);
// The game's own keys are read here, found at once: the text of a key (null when missing), and a number
// as the library's get_config_int reads one.
const char *setting_text(const char *section, const char *name);
int read_setting_int(const char *section, const char *name, int default_value);
bool settings_text_is_sound(const char *text, long size);   // valid UTF-8 without control characters
std::string settings_text();   // the settings held in memory, as the file's text

void read_saved_game();        // section "etc": l, x, d, c
void read_sound_settings();    // section "sound": volumes, then switches
// Section "keys"; a code outside 1 .. KEY_MAX - 1 gets that key's default.
KeyBindings *read_key_bindings();
void free_key_bindings(KeyBindings *bindings);
void write_quit_settings();    // the seven keys a confirmed quit stores
// Writes the settings held in memory to the file now (a record must survive a kill right after): a new
// file beside it, flushed, renamed over it. False when that failed; the old file is then untouched. A file
// that could not be read at start is left alone (true: nothing was to be done).
bool save_settings();
// The same for any file of the game folder: the old file or the new one stays, never a cut one. A link of
// that name is replaced by the file (the file it pointed to is left alone), made with mode 644 unless a
// regular file of the name had its own.
bool write_file_atomically(const std::string &path, const std::string &contents);

extern int effect_volume;   // 0..255: the volume every effect is played at, 0 with sound off
// The volume law of both ranges: the share (0..1) of the top level a volume of 0..255 gives. It rises
// evenly to 4/5 at the default 100 and on to the top at 255; the tops are set so that the loudest mix the
// game can make at full volumes stays below full scale.
float volume_share(float volume);
// Gives the sound volume to the effects and the music volume to the synthesizer, each by that law.
void apply_volume(float sound, float music);
void change_volume(float sound_rate, float music_rate);   // rates per 10 ms, clamped 0..255
