// The game's sound output rendered offline through the library's mixer and synthesizer: the music's dip
// under the engine on a chord that is already sounding, and the loudest mix at full volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fx/music.h"
#include "fx/offline_mix.h"
#include "fx/sounds.h"
#include "game/play_fixture.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/settings.h"

// Sound installed on the offline drivers in the game folder (its patch index and music), the built
// data.dat for the effects; everything is put back afterwards.
class OfflineMix : public testing::Test {
protected:
    char saved_directory[4096] = "";
    DATAFILE *saved_data = nullptr;
    float saved_delta = 0;
    std::vector<short> out;

    void SetUp() override
    {
        ASSERT_NE(getcwd(saved_directory, sizeof saved_directory), nullptr);
        ASSERT_EQ(chdir(GAME_DIR), 0);
        if (access(PATCH_INDEX, R_OK) != 0)
            GTEST_SKIP() << "no patch index: freepats is not installed";
        saved_data = GameData;
        saved_delta = frame_delta;
        frame_delta = 1;
        use_patch_index();
        ASSERT_TRUE(start_offline_sound()) << allegro_error;
        load_music();
        ASSERT_NE(music_pieces[MUSIC_CALM], nullptr);
    }
    void TearDown() override
    {
        free_music();
        stop_offline_sound();
        GameData = saved_data;
        frame_delta = saved_delta;
        sound_vol = music_vol = 100;
        sound_on = music_on = -1;
        lift_music_dip();
        EXPECT_EQ(chdir(saved_directory), 0);
    }
    void steps(int count)
    {
        for (int step = 0; step < count; step++)
            offline_step(out);
    }
    static size_t at_step(int step) { return (size_t)step * MIX_STEP_FRAMES * 2; }
};

// A chord of strings held for many seconds, compiled by the score compiler.
static MIDI *held_chord()
{
    char directory[] = "/tmp/vorlake-chord-XXXXXX";
    if (!mkdtemp(directory))
        return nullptr;
    std::string score = std::string(directory) + "/chord.txt", midi = std::string(directory) + "/chord.mid";
    std::ofstream(score) << "tempo 60\nmeter 4\ntrack pad channel 0 program 48 volume 127\nv100\n"
                            "a3+c4+e4:64 | r:16 |\n";
    std::string command = std::string(TOOLS_DIR) + "/make_music " + score + " " + midi;
    MIDI *chord = system(command.c_str()) == 0 ? load_midi(midi.c_str()) : nullptr;
    remove(score.c_str());
    remove(midi.c_str());
    rmdir(directory);
    return chord;
}

// A chord struck before the burn dips with it: the music is rendered twice from the same start, once with
// the engine burning for half a second, and compared 10 ms by 10 ms. Down 6 dB (give or take 1.5) within
// 50 ms of the burn, back to within 1 dB of the undisturbed chord within half a second of its end.
TEST_F(OfflineMix, MusicDipsOnAChordAlreadySounding)
{
    MIDI *chord = held_chord();
    ASSERT_NE(chord, nullptr);
    apply_volume(sound_vol, music_vol);
    enum { STRUCK = 100, BURN = 50, AFTER = 60 };   // steps: the chord settles, the burn, after it
    std::vector<short> heard[2];
    for (int burn = 0; burn < 2; burn++) {
        out.clear();
        lift_music_dip();
        use_patch_index();   // the synthesizer reads the patch set's index whenever a piece starts
        ASSERT_EQ(play_midi(chord, FALSE), 0);
        override_config_file(nullptr);
        for (int step = 0; step < STRUCK + BURN + AFTER; step++) {
            follow_engine(burn && step >= STRUCK && step < STRUCK + BURN);
            steps(1);
        }
        stop_midi();
        heard[burn] = out;
    }
    destroy_midi(chord);
    auto ratio_at = [&](int step) {   // dipped loudness over undisturbed loudness, over 10 ms
        return loudness(heard[1], at_step(step), at_step(step + 1)).rms /
               loudness(heard[0], at_step(step), at_step(step + 1)).rms;
    };
    EXPECT_GT(loudness(heard[0], at_step(STRUCK - 10), at_step(STRUCK)).rms, 300) << "the chord sounds";
    EXPECT_NEAR(ratio_at(STRUCK - 1), 1.0, 0.01) << "nothing dips before the burn";
    for (int step = STRUCK + 5; step < STRUCK + BURN; step++) {   // the synthesizer's volumes are whole numbers
        EXPECT_GT(ratio_at(step), 0.42) << (step - STRUCK) * 10 << " ms into the burn: no deeper than 7.5 dB";
        EXPECT_LT(ratio_at(step), 0.6) << (step - STRUCK) * 10 << " ms into the burn: at least 4.5 dB down";
    }
    EXPECT_GT(ratio_at(STRUCK + BURN + 20), 0.6) << "coming back 200 ms after the burn";
    EXPECT_LT(ratio_at(STRUCK + BURN + 20), 0.9) << "gradually, not at one step";
    for (int step = STRUCK + BURN + 50; step < STRUCK + BURN + AFTER; step++)
        EXPECT_NEAR(ratio_at(step), 1.0, 0.12) << (step - STRUCK - BURN) * 10 << " ms after the burn";
}

// Both volumes at the top: every piece whole, under the engine at full burn and a wreck's explosion with a
// menu choice struck together every second and a half, the engine and explosion panned hard to one side
// as at the edge of a cave. No sample reaches full scale: the loudest stays 1 dB under it.
TEST_F(OfflineMix, LoudestMixAtFullVolumesStaysBelowFullScale)
{
    GameData = built_game_data();
    ASSERT_NE(GameData, nullptr);
    SAMPLE *engine = effect_sample(DATA_THRUST), *explosion = effect_sample(DATA_EXPLOSION),
           *click = effect_sample(DATA_MENU_CHOICE);
    ASSERT_TRUE(engine && explosion && click);
    sound_vol = music_vol = 255;
    apply_volume(sound_vol, music_vol);
    int loudest = 0;
    for (int piece = 0; piece < MUSIC_PIECE_COUNT; piece++) {
        out.clear();
        play_music(piece);
        play_sample(engine, effect_volume, 0, 1350, TRUE);
        long last = 0;
        for (int step = 0; midi_pos >= 0 && midi_time >= last && step < 100 * 120; step++) {
            last = midi_time;
            if (step % 150 == 20) {
                play_sample(explosion, effect_volume, 0, 1000, FALSE);
                play_sample(click, effect_volume, CENTRE_PAN, 1000, FALSE);
            }
            steps(1);
        }
        stop_sample(engine);
        stop_midi();
        playing_piece = NO_MUSIC;
        const Loudness mix = loudness(out, 0, out.size());
        printf("piece %d at full volumes with every effect: %.1f s, peak %d (%.1f dBFS)\n", piece,
               out.size() / 2.0 / MIX_RATE, mix.peak, 20 * std::log10(mix.peak / 32768.0));
        EXPECT_GT(out.size(), at_step(300)) << "piece " << piece << " is played";
        loudest = std::max(loudest, mix.peak);
    }
    EXPECT_LT(loudest, 29205) << "1 dB under full scale";
}
