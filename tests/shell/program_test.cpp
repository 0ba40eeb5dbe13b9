// The two ways out of the program: a declined quit changes nothing; a fatal error ends with status 1 and
// still stores the settings the run had changed.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/screen_fixture.h"

using Quit = MenuScreenTest;

TEST_F(Quit, DecliningAsksReallyQuitAndReturnsWithoutStoringOrReleasingAnything)
{
    // Two ways to say no: Esc, or Down from Yes to No and then Enter.
    const std::vector<std::vector<int>> answers = {{KEY_ESC}, {KEY_DOWN, KEY_ENTER}};
    for (const std::vector<int> &keys : answers) {
        frames_drawn = 0;
        bool asked = false;
        frame_script = [&](int frame) {
            // Frame 0 is on the screen by frame 1, before any key is fed. The texts are centred on
            // x = 320 in 8-pixel characters: the question has 12, so it starts 48 to the left.
            if (frame == 1)
                asked = shows_text(screen, font, "Really Quit?", 320 - 48, 48, makecol(255, 255, 255)) &&
                        shows_text(screen, font, "Yes", 320 - 12, 88, makecol(255, 255, 255)) &&
                        shows_text(screen, font, "No", 320 - 8, 101, makecol(255, 255, 255));
            // One key a frame: for the second answer frame 1 feeds Down and frame 2 Enter.
            if (frame >= 1 && frame - 1 < (int)keys.size())
                feed_key(keys[frame - 1]);
        };
        BITMAP *buffer = back_buffer;
        quit_program(scripted_backdrop);
        EXPECT_TRUE(asked) << keys.size() << " keys";
        EXPECT_EQ(back_buffer, buffer);
        EXPECT_EQ(GameData, data);
        // 9 is the default passed in, so getting it back means the key is absent.
        EXPECT_EQ(get_config_int("sound", "sound_on", 9), 9) << "nothing stored";
        EXPECT_EQ(get_config_int("etc", "l", 9), 9) << "nothing stored";
    }
}

TEST(ProgramDeathTest, FatalErrorEndsWithStatusOneAndStoresTheSettingsChangedInMemory)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorlake_fatal_" + std::to_string(getpid()) + ".ini")).string();
    std::remove(path.c_str());
    // The statement runs in a child process, so its changes in memory never reach this one and the
    // file has to carry the result. The path is built beforehand, so both use the same name.
    EXPECT_EXIT(
        {
            open_settings(path.c_str());
            store_setting("keys", "max_accel", KEY_P);    // as the key customization stores it
            back_buffer = create_bitmap(8, 8);
            GameData = nullptr;                           // a fatal error may come before the data file
            fatal_error("Tileset dimensions are incorrect.");
        },
        testing::ExitedWithCode(1), "");
    // The current configuration is set aside for the file and put back for later tests.
    push_config_state();
    set_config_file(path.c_str());
    EXPECT_EQ(get_config_int("keys", "max_accel", 0), KEY_P);
    pop_config_state();
    std::remove(path.c_str());
}
