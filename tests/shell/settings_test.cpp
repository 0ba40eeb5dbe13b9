// vorlake.ini: defaults, the key-code range guard, the volume rules and what a quit stores.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "shell/clock.h"
#include "shell/settings.h"

static void use_settings_text(const char *text)
{
    set_config_data(text, (int)strlen(text));
}

TEST(Settings, NoFileGivesEveryDefault)
{
    use_settings_text("");
    read_saved_game();
    read_sound_settings();
    KeyBindings *keys = read_key_bindings();
    EXPECT_EQ(saved_level, 1);
    EXPECT_EQ(saved_crash_count, 0);
    EXPECT_EQ(saved_difficulty, 1);
    EXPECT_EQ(can_resume, 0);
    EXPECT_EQ(sound_on, -1);
    EXPECT_EQ(music_on, -1);
    EXPECT_EQ(sound_vol, 100.0f);
    EXPECT_EQ(music_vol, 100.0f);
    const int expected[6] = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
    const int read[6] = {keys->max_accel, keys->med_accel, keys->min_accel,
                         keys->left_accel, keys->right_accel, keys->max_lr_accel};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(read[i], expected[i]) << "binding " << i;
    free_key_bindings(keys);
}

TEST(Settings, StoredValuesAreReadBack)
{
    use_settings_text("[etc]\nl = 7\nx = 12\nd = 2\nc = -1\n"
                      "[sound]\nsound_on = 0\nmusic_on = 1\nsound_vol = 300\nmusic_vol = 40\n");
    read_saved_game();
    read_sound_settings();
    EXPECT_EQ(saved_level, 7);
    EXPECT_EQ(saved_crash_count, 12);
    EXPECT_EQ(saved_difficulty, 2);
    EXPECT_EQ(can_resume, -1);
    EXPECT_EQ(sound_on, 0);
    EXPECT_EQ(music_on, -1);        // any non-zero flag is true
    EXPECT_EQ(sound_vol, 255.0f);   // clamped when read
    EXPECT_EQ(music_vol, 40.0f);
}

// A key code outside the key array would index past it: that key takes its default instead.
TEST(Settings, KeyCodesOutsideTheKeyArrayFallBackToTheDefault)
{
    use_settings_text("[keys]\nmax_accel = 0\nmed_accel = -4\nmin_accel = 127\n"
                      "left_accel = 99999\nright_accel = 126\nmax_lr_accel = 1\n");
    KeyBindings *keys = read_key_bindings();
    EXPECT_EQ(KEY_MAX, 127);
    EXPECT_EQ(keys->max_accel, KEY_Q);
    EXPECT_EQ(keys->med_accel, KEY_A);
    EXPECT_EQ(keys->min_accel, KEY_Z);
    EXPECT_EQ(keys->left_accel, KEY_LEFT);
    EXPECT_EQ(keys->right_accel, KEY_CAPSLOCK);   // 126, the last code the library has
    EXPECT_EQ(keys->max_lr_accel, KEY_A);         // 1
    free_key_bindings(keys);
    free_key_bindings(nullptr);
}

TEST(Settings, VolumeChangesScaleWithFrameTimeAndStayInRange)
{
    // digital and midi: what the mixer was given, the volume truncated or 0 for a switched-off channel.
    struct Case {
        int sound_on, music_on;
        float sound, music, delta, sound_rate, music_rate, sound_after, music_after;
        int digital, midi;
    };
    const Case cases[] = {
        {0, -1, 100, 100, 1.0f, -0.5f, 0.5f, 99.5f, 100.5f, 0, 100},   // switched off: only the mixer gets 0
        {0, -1, 100, 100, 100.0f, -0.5f, 0.5f, 50, 150, 0, 150},       // one second of F3 and F8
        {0, -1, 10, 250, 100.0f, -0.5f, 0.5f, 0, 255, 0, 255},         // clamped at both ends
        {0, -1, 300, -20, 0.0f, 0, 0, 255, 0, 0, 0},                   // out-of-range values read from the file
        {0, -1, 100, 100, 0.0f, 5, 5, 100, 100, 0, 100},               // a frame of no time changes nothing
        {-1, 0, 99, 7, 1.0f, 0.7f, 0, 99.7f, 7, 99, 0},
        {1, 1, 20, 30, 2.0f, 0.25f, -0.25f, 20.5f, 29.5f, 20, 29},     // any non-zero switch is on
    };
    for (const Case &c : cases) {
        sound_on = c.sound_on;
        music_on = c.music_on;
        sound_vol = c.sound;
        music_vol = c.music;
        frame_delta = c.delta;
        set_volume(222, 222);
        change_volume(c.sound_rate, c.music_rate);
        EXPECT_FLOAT_EQ(sound_vol, c.sound_after);
        EXPECT_FLOAT_EQ(music_vol, c.music_after);
        int digital = -1, midi = -1;
        get_volume(&digital, &midi);
        EXPECT_EQ(digital, c.digital) << "from sound " << c.sound;
        EXPECT_EQ(midi, c.midi) << "from music " << c.music;
    }
    sound_on = music_on = -1;
}

TEST(Settings, QuitStoresTheSevenKeysWithVolumesTruncated)
{
    use_settings_text("");
    sound_on = 0;
    music_on = -1;
    sound_vol = 99.7f;
    music_vol = 0.9f;
    saved_crash_count = 3;
    saved_level = 5;
    saved_difficulty = 2;
    write_quit_settings();
    EXPECT_EQ(get_config_int("sound", "sound_on", 9), 0);
    EXPECT_EQ(get_config_int("sound", "music_on", 9), -1);
    EXPECT_EQ(get_config_int("sound", "sound_vol", 9), 99);
    EXPECT_EQ(get_config_int("sound", "music_vol", 9), 0);
    EXPECT_EQ(get_config_int("etc", "x", 9), 3);
    EXPECT_EQ(get_config_int("etc", "l", 9), 5);
    EXPECT_EQ(get_config_int("etc", "d", 9), 2);
    EXPECT_EQ(get_config_int("etc", "c", 9), 9);   // only a new game writes "c"
}
