// vorlake.ini: defaults, the key-code range guard, the volume rules and what a quit stores.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fx/music.h"
#include "shell/clock.h"
#include "shell/settings.h"

static void use_settings_text(const char *text)
{
    use_settings_text(text, (long)strlen(text));
}

static std::string file_text(const std::string &path)
{
    std::string text;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return "(none)";
    for (int c; (c = fgetc(file)) != EOF;)
        text += (char)c;
    fclose(file);
    return text;
}

static void write_file(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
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
    // effect and midi: what the effects' voices and the synthesizer are given by the volume law (an
    // effect 67 and the title's MIDI volume 34.9 at the top, four fifths of that at 100), the effect
    // truncated and the MIDI volume rounded, or 0 for a part switched off. Neither volume touches the other.
    struct Case {
        int sound_on, music_on;
        float sound, music, delta, sound_rate, music_rate, sound_after, music_after;
        int effect, midi;
    };
    const Case cases[] = {
        {0, -1, 100, 100, 1.0f, -0.5f, 0.5f, 99.5f, 100.5f, 0, 28},    // switched off: only the effects get 0
        {0, -1, 100, 100, 100.0f, -0.5f, 0.5f, 50, 150, 0, 30},        // one second of F3 and F8
        {-1, -1, 10, 250, 100.0f, -0.5f, 0.5f, 0, 255, 0, 35},         // clamped at both ends
        {-1, -1, 300, -20, 0.0f, 0, 0, 255, 0, 67, 0},                 // out-of-range values read from the file
        {-1, -1, 100, 100, 0.0f, 5, 5, 100, 100, 53, 28},              // a frame of no time changes nothing
        {-1, 0, 99, 7, 1.0f, 0.7f, 0, 99.7f, 7, 53, 0},
        {1, 1, 20, 30, 2.0f, 0.25f, -0.25f, 20.5f, 29.5f, 10, 8},      // any non-zero switch is on
    };
    lift_music_dip();   // a flight before may have left the engine's dip on
    playing_piece = NO_MUSIC;   // and its piece, whose level is its own
    for (const Case &c : cases) {
        sound_on = c.sound_on;
        music_on = c.music_on;
        sound_vol = c.sound;
        music_vol = c.music;
        frame_delta = c.delta;
        change_volume(c.sound_rate, c.music_rate);
        EXPECT_FLOAT_EQ(sound_vol, c.sound_after);
        EXPECT_FLOAT_EQ(music_vol, c.music_after);
        EXPECT_EQ(effect_volume, c.effect) << "from sound " << c.sound;
        EXPECT_EQ(music_midi_volume(), c.midi) << "from music " << c.music;
        int digital = -1;
        get_volume(&digital, nullptr);
        EXPECT_EQ(digital, 255) << "the mixer itself stays at full";
    }
    sound_on = music_on = -1;
    // The law rises all the way: every step of the keys is heard, none falls back.
    for (float volume = 0; volume < 255; volume += 0.5f)
        EXPECT_LT(volume_share(volume), volume_share(volume + 0.5f)) << volume;
    EXPECT_EQ(volume_share(0), 0);
    EXPECT_EQ(volume_share(255), 1);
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

// Bytes a settings file never holds make the whole file damaged; real text in any language does not.
TEST(Settings, OnlyValidTextWithoutControlCharactersIsASettingsFile)
{
    struct Case { std::string bytes; bool sound; };
    const Case cases[] = {
        {"[sound]\r\nsound_vol = 40\t; quiet\n", true},
        {"[etc]\nname = J\xc3\xa9r\xc3\xb4me \xe2\x82\xac \xf0\x9f\x9a\x80\n", true},   // 2, 3 and 4 bytes
        {"", true},
        {"\xff\x8d\x8d\x8d\x8d\x8d\x8d\x8d", false},   // the library's reader never ends on this
        {"[\f\f\fsound]\n", false},                     // would be written back as a second [sound]
        {std::string("a = 1\0\n", 7), false},
        {"a = \x7f\n", false},
        {"a = \xc0\xaf\n", false},                     // overlong '/'
        {"a = \xed\xa0\x80\n", false},                 // a UTF-16 surrogate
        {"a = \xf4\x90\x80\x80\n", false},             // past U+10FFFF
        {"a = \xe2\x82", false},                        // cut inside a character
        {"a = \x8d\n", false},                          // a continuation byte alone
    };
    for (const Case &c : cases)
        EXPECT_EQ(settings_text_is_sound(c.bytes.data(), (long)c.bytes.size()), c.sound) << c.bytes;
}

TEST(Settings, ValuesOutOfRangeAreClampedWhenRead)
{
    use_settings_text("[sound]\nsound_vol = 2147483647\nmusic_vol = -5\nsound_on = 7\nmusic_on = 0\n"
                      "[etc]\nl = -3\nx = 2147483647\nd = 9\nc = 12\n");
    read_saved_game();
    read_sound_settings();
    EXPECT_EQ(sound_vol, 255.0f);
    EXPECT_EQ(music_vol, 0.0f);
    EXPECT_EQ(sound_on, -1);
    EXPECT_EQ(music_on, 0);
    EXPECT_EQ(saved_level, 1);
    EXPECT_LE(saved_crash_count, 1000000000) << "room left for the game to count on";
    EXPECT_EQ(saved_difficulty, 2);
    EXPECT_EQ(can_resume, -1);
    write_quit_settings();
    EXPECT_EQ(get_config_int("sound", "sound_vol", 0), 255);
    sound_on = music_on = -1;
}

// Saving writes every section the library holds as it stood (a repeated one too, as the library keeps it),
// and says when the file could not be written. (A full disk and a read-only folder are tried on the real
// program.)
TEST(Settings, SavingWritesEverySectionAndFailsWhereNoFileCanBeWritten)
{
    char folder[] = "/tmp/vorlake-settings-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/vorlake.ini";
    FILE *file = fopen(path.c_str(), "w");
    fputs("[sound]\nsound_vol = 40\n[records]\nbest = 9\n[sound]\nmusic_vol = 30\n", file);
    fclose(file);
    open_settings(path.c_str());
    store_setting("joystick", "axis", 2);
    store_setting("SOUND", "Sound_Vol", 41);   // the library's names match without regard to case
    ASSERT_TRUE(save_settings());
    EXPECT_EQ(file_text(path),
              "[sound]\nsound_vol = 41\n[records]\nbest = 9\n[sound]\nmusic_vol = 30\n\n[joystick]\naxis = 2\n");

    open_settings((std::string(folder) + "/missing/vorlake.ini").c_str());
    EXPECT_FALSE(save_settings()) << "no folder to write into";
    EXPECT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);
    use_settings_text("");
}

// What start-up makes of the file it finds: a byte-order mark skipped, damaged files kept under names that
// never replace an earlier copy, and the new files of saves that were killed removed (only those).
TEST(Settings, OpeningSkipsAMarkKeepsEveryDamagedCopyAndClearsUnfinishedSaves)
{
    char folder[] = "/tmp/vorlake-settings-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/vorlake.ini";

    write_file(path, "\xEF\xBB\xBF[records]\ntime_01 = 4200\n[etc]\nl = 3\n");
    open_settings(path.c_str());
    EXPECT_EQ(get_config_int("records", "time_01", 0), 4200);
    EXPECT_EQ(settings_text(), "[records]\ntime_01 = 4200\n[etc]\nl = 3\n") << "no junk key from the mark";

    const std::string first = "a = \x8d\n", second = "[\f]\n", third = "\xff";
    for (const std::string &damaged : {first, second, third}) {
        write_file(path, damaged);
        open_settings(path.c_str());
        EXPECT_EQ(settings_text(), "");
        EXPECT_EQ(file_text(path), "(none)") << "moved aside";
    }
    EXPECT_EQ(file_text(path + ".damaged"), first);
    EXPECT_EQ(file_text(path + ".damaged.2"), second);
    EXPECT_EQ(file_text(path + ".damaged.3"), third);

    write_file(path, "[etc]\nl = 4\n");
    write_file(path + ".saving-a1B2c3", "cut");
    write_file(path + ".saving-zzzzzz", "cut");
    write_file(path + ".backup", "the player's own");
    write_file(path + ".saving-long-name", "the player's own");
    open_settings(path.c_str());
    EXPECT_EQ(file_text(path + ".saving-a1B2c3"), "(none)");
    EXPECT_EQ(file_text(path + ".saving-zzzzzz"), "(none)");
    EXPECT_EQ(file_text(path + ".backup"), "the player's own");
    EXPECT_EQ(file_text(path + ".saving-long-name"), "the player's own");
    EXPECT_EQ(get_config_int("etc", "l", 0), 4);
    ASSERT_TRUE(save_settings());
    EXPECT_EQ(file_text(path), "[etc]\nl = 4\n");

    EXPECT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);
    use_settings_text("");
}

// The text kept beside the library's copy is the text it reads: the same keys, the first of a repeated one
// read whatever its case, as the library reads it, and written out it reads back the same.
TEST(Settings, TheWrittenTextIsWhatTheLibraryReads)
{
    use_settings_text("# note\ntop = 1\n  [Sound]  \r\nsound_vol = 12 \nSOUND_VOL = 13\nbare\n[keys\nmax_accel=5\n"
                      "[sound]\nmusic_vol =\t7\n");
    const std::string text = settings_text();
    EXPECT_EQ(text, "# note\ntop = 1\n[Sound]\nsound_vol = 12\nSOUND_VOL = 13\nbare = \n[keys]\nmax_accel = 5\n"
                    "[sound]\nmusic_vol = 7\n");
    EXPECT_EQ(get_config_int(nullptr, "top", 0), 1);
    EXPECT_EQ(get_config_int("sound", "sound_vol", 0), 12);
    EXPECT_EQ(get_config_int("sound", "music_vol", 0), 7);
    EXPECT_EQ(get_config_int("keys", "max_accel", 0), 5);
    use_settings_text(text.data(), (long)text.size());
    EXPECT_EQ(settings_text(), text);
    use_settings_text("");
}

// The player's comments and blank lines survive a save where they stood, and the keys the game changes or
// adds land where the library's own writer puts them: the same file as the library makes of a copy.
TEST(Settings, ASaveKeepsCommentsAndBlankLinesAsTheLibraryWriterDoes)
{
    char folder[] = "/tmp/vorlake-settings-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/vorlake.ini", copy = std::string(folder) + "/copy.ini";
    const std::string before = "# my note\n\n[sound]\n# quieter at night\nsound_vol = 100\n  #  indented   \n\n"
                               "music_vol = 20\n\n# records below\n[records]\ntime_01 = 4200\n\n[etc]\nl = 2\n";
    write_file(path, before);
    write_file(copy, before);
    struct Change { const char *section, *name; int value; };
    const Change changes[] = {
        {"sound", "sound_vol", 55},   // changed in place
        {"sound", "sound_on", 0},     // new: after the section's lines, before its first empty line
        {"etc", "l", 3},
        {"joystick", "stick", 1},     // a new section at the end
    };
    open_settings(path.c_str());
    for (const Change &change : changes)
        store_setting(change.section, change.name, change.value);
    ASSERT_TRUE(save_settings());

    set_config_file(copy.c_str());
    for (const Change &change : changes)
        set_config_int(change.section, change.name, change.value);
    flush_config_file();
    EXPECT_EQ(file_text(path), file_text(copy));
    EXPECT_NE(file_text(path).find("# quieter at night\nsound_vol = 55\n  #  indented   \nsound_on = 0\n\n"),
              std::string::npos) << file_text(path);

    // Without an empty line after it the library would file a new key in the next section; here the
    // heading ends the section.
    use_settings_text("[sound]\nsound_vol = 1\n[etc]\nl = 2\n");
    store_setting("sound", "music_vol", 9);
    EXPECT_EQ(settings_text(), "[sound]\nsound_vol = 1\nmusic_vol = 9\n[etc]\nl = 2\n");

    EXPECT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);
    use_settings_text("");
}

// A write replaces the file the player named: a link there becomes a file of the game's usual mode, and
// the file it pointed to (here of another mode) is left as it was. A regular file keeps its own mode.
TEST(Settings, AWriteOverALinkReplacesTheLinkNotItsTarget)
{
    char folder[] = "/tmp/vorlake-settings-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/vorlake.ini", target = std::string(folder) + "/elsewhere";
    write_file(target, "[etc]\nl = 9\n");
    ASSERT_EQ(chmod(target.c_str(), 0700), 0);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_TRUE(write_file_atomically(path, "[etc]\nl = 2\n"));
    struct stat written, left;
    ASSERT_EQ(lstat(path.c_str(), &written), 0);
    ASSERT_EQ(stat(target.c_str(), &left), 0);
    EXPECT_TRUE(S_ISREG(written.st_mode)) << "the link is replaced";
    EXPECT_EQ(written.st_mode & 0777, 0644u);
    EXPECT_EQ(left.st_mode & 0777, 0700u);
    EXPECT_EQ(file_text(target), "[etc]\nl = 9\n");
    EXPECT_EQ(file_text(path), "[etc]\nl = 2\n");

    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(write_file_atomically(path, "[etc]\nl = 3\n"));
    ASSERT_EQ(lstat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600u) << "the player's own file keeps its mode";
    EXPECT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);
}
