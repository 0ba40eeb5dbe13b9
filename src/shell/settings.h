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
// moved aside to PATH.damaged, the player is told, and the defaults are used.
void open_settings(const char *path);
bool settings_text_is_sound(const char *text, long size);   // valid UTF-8 without control characters
std::string settings_text();   // the settings held in memory, as the file's text

void read_saved_game();        // section "etc": l, x, d, c
void read_sound_settings();    // section "sound": volumes, then switches
// Section "keys"; a code outside 1 .. KEY_MAX - 1 gets that key's default.
KeyBindings *read_key_bindings();
void free_key_bindings(KeyBindings *bindings);
void write_quit_settings();    // the seven keys a confirmed quit stores
// Writes the settings held in memory to the file now (a record must survive a kill right after): a new
// file beside it, flushed, renamed over it. False when that failed; the old file is then untouched.
bool save_settings();
// The same for any file of the game folder: the old file or the new one stays, never a cut one.
bool write_file_atomically(const std::string &path, const std::string &contents);

void apply_volume(float sound, float music);
void change_volume(float sound_rate, float music_rate);   // rates per 10 ms, clamped 0..255
