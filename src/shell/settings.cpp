// settings.cpp -- vorlake.ini and the volume operations every volume change goes through.
#include "shell/settings.h"

#include <allegro.h>
#include <cstdlib>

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

void read_saved_game()
{
    saved_level = get_config_int("etc", "l", 1);
    saved_crash_count = get_config_int("etc", "x", 0);
    saved_difficulty = get_config_int("etc", "d", 1);
    can_resume = get_config_int("etc", "c", 0);
    read_records();
}

void read_sound_settings()
{
    sound_vol = get_config_int("sound", "sound_vol", 100);
    music_vol = get_config_int("sound", "music_vol", 100);
    sound_on = get_config_int("sound", "sound_on", -1);
    music_on = get_config_int("sound", "music_on", -1);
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

bool save_settings()
{
    flush_config_file();
    return true;   // the library's writer reports no failure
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
