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
#include "pilot/cave_routes.h"
#include "game/play_fixture.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/settings.h"

// Sound installed on the offline drivers in the game folder (its patch index and music), the built
// data.dat for the effects; everything is put back afterwards.
class OfflineMix : public GameFolderTest {
protected:
    float saved_delta = 0;
    std::vector<short> out;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        if (access(PATCH_INDEX, R_OK) != 0)
            GTEST_SKIP() << "no patch index: freepats is not installed";
        saved_delta = frame_delta;
        frame_delta = 1;
        use_patch_index();
        ASSERT_TRUE(start_offline_sound()) << allegro_error;
        load_music();
        ASSERT_NE(music_pieces[MUSIC_CALM], nullptr);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            stop_thrust_sound();
            free_music();
            stop_offline_sound();
            frame_delta = saved_delta;
        }
        sound_vol = music_vol = 100;
        sound_on = music_on = -1;
        apply_volume(sound_vol, music_vol);
        lift_music_dip();
        GameFolderTest::TearDown();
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

// The whole of `piece` once (a looping piece up to where it starts again, at most two minutes), with
// `each_step` called before every 10 ms.
template <typename EachStep>
static void play_whole_piece(int piece, std::vector<short> &out, EachStep each_step)
{
    play_music(piece);
    long last = 0;
    for (int step = 0; midi_pos >= 0 && midi_time >= last && step < 100 * 120; step++) {
        last = midi_time;
        each_step(step);
        offline_step(out);
    }
    stop_midi();
    playing_piece = NO_MUSIC;
}

static double decibels(double amplitude) { return 20 * std::log10(amplitude / 32768.0); }

// The meter itself: a 997 Hz sine at full scale on both channels reads 0 LUFS, 20 dB down -20 LUFS (the
// standard's calibration); silence gated away; a tone under 38 Hz weighs far less than one at 1 kHz.
TEST(LoudnessMeter, ReadsTheStandardsCalibrationTones)
{
    auto tone = [](double hz, double amplitude) {
        std::vector<short> samples(MIX_RATE * 2 * 3);
        for (size_t i = 0; i < samples.size(); i += 2)
            samples[i] = samples[i + 1] =
                (short)std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * (double)(i / 2) / (double)MIX_RATE));
        return samples;
    };
    const std::vector<short> full = tone(997, 1), quiet = tone(997, 0.1), low = tone(25, 1);
    EXPECT_NEAR(integrated_lufs(full, 0, full.size()), 0, 0.1);
    EXPECT_NEAR(integrated_lufs(quiet, 0, quiet.size()), -20, 0.1);
    EXPECT_NEAR(loudest_tenth_lufs(quiet, 0, quiet.size()), -20, 0.1);
    EXPECT_LT(integrated_lufs(low, 0, low.size()), -6);
    const std::vector<short> silence(MIX_RATE * 2);
    EXPECT_EQ(integrated_lufs(silence, 0, silence.size()), -70);
}

// At the default volumes every piece plays at about -23 LUFS (within 2 LU), a game's music level.
TEST_F(OfflineMix, EveryPieceAtTheDefaultsIsAtGameLoudness)
{
    apply_volume(sound_vol, music_vol);
    for (int piece = 0; piece < MUSIC_PIECE_COUNT; piece++) {
        out.clear();
        play_whole_piece(piece, out, [](int) {});
        const double lufs = integrated_lufs(out, 0, out.size());
        printf("piece %d at the defaults: %.1f LUFS over %.1f s\n", piece, lufs, out.size() / 2.0 / (double)MIX_RATE);
        EXPECT_NEAR(lufs, -23, 2) << "piece " << piece;
    }
}

// A cave flown whole by the route pilot, its keys replayed through the game's own steps with the mix
// rendered after every step (music, engine, touchdowns, refuelling, the goal): -20 to -18 LUFS at the
// defaults. Under the dip every thrust row stands at least 6 LU over the cave's music.
TEST_F(OfflineMix, AFlightIsAtGameLoudnessWithTheEngineOverTheMusic)
{
    apply_volume(sound_vol, music_vol);
    for (int cave : {1, 2}) {
        start_cave(cave);
        const std::vector<unsigned char> held = fly_route(routes[cave - 1].legs).keys;
        stop_thrust_sound();
        start_cave(cave);
        const int theme = flight_piece();
        play_music(theme);
        out.clear();
        RouteResult replayed;
        int burning = 0;
        for (unsigned char keys : held) {
            game_step(keys, replayed);
            burning += thrust_playing ? 1 : 0;
            offline_step(out);
        }
        stop_thrust_sound();
        EXPECT_EQ(ship_state, (int)level_complete) << "cave " << cave << " flown to its goal";
        const double lufs = integrated_lufs(out, 0, out.size());
        printf("cave %d flown: %.1f LUFS over %.1f s, the engine on %d%% of it\n", cave, lufs,
               out.size() / 2.0 / (double)MIX_RATE, burning * 100 / (int)held.size());
        EXPECT_GE(lufs, -20) << "cave " << cave;
        EXPECT_LE(lufs, -18) << "cave " << cave;

        stop_midi();
        playing_piece = NO_MUSIC;
        out.clear();
        play_music(theme);
        for (int step = 0; step < 1500; step++) {
            follow_engine(true);
            offline_step(out);
        }
        stop_midi();
        playing_piece = NO_MUSIC;
        const double dipped = integrated_lufs(out, at_step(100), out.size());
        SAMPLE *engine = effect_sample(DATA_THRUST);
        for (int frequency : {575, 646, 800, 1350}) {
            out.clear();
            play_sample(engine, effect_volume, CENTRE_PAN, frequency, TRUE);
            steps(200);
            stop_sample(engine);
            const double roar = integrated_lufs(out, 0, out.size());
            printf("cave %d: the engine at %d plays at %.1f LUFS, the dipped music at %.1f\n", cave, frequency, roar, dipped);
            EXPECT_GE(roar, dipped + 6) << "cave " << cave << ", the engine at " << frequency;
        }
    }
}

// An explosion is the loudest thing in a flight: its loudest 100 ms at least 3 dB over a full burn's (the
// W row, main engine and both nozzles), at the lowest and highest pitch a wreck plays it, K-weighted and
// as plain root mean square.
TEST_F(OfflineMix, AnExplosionIsLouderThanAFullBurn)
{
    apply_volume(sound_vol, music_vol);
    SAMPLE *engine = effect_sample(DATA_THRUST), *explosion = effect_sample(DATA_EXPLOSION);
    ASSERT_TRUE(engine && explosion);
    auto loudest_rms = [&] {
        double loudest = 0;
        for (size_t from = 0; from + at_step(10) <= out.size(); from += at_step(1))
            loudest = std::max(loudest, loudness(out, from, from + at_step(10)).rms);
        return decibels(loudest);
    };
    out.clear();
    play_sample(engine, effect_volume, CENTRE_PAN, 1350, TRUE);
    steps(200);
    stop_sample(engine);
    const double burn = loudest_tenth_lufs(out, 0, out.size()), burn_rms = loudest_rms();
    for (int frequency : {750, 1249}) {
        out.clear();
        play_sample(explosion, effect_volume, CENTRE_PAN, frequency, FALSE);
        steps(150);
        const double bang = loudest_tenth_lufs(out, 0, out.size()), bang_rms = loudest_rms();
        printf("loudest 100 ms: the explosion at %d %.1f LUFS (%.1f dBFS), a full burn %.1f LUFS (%.1f dBFS)\n",
               frequency, bang, bang_rms, burn, burn_rms);
        EXPECT_GE(bang, burn + 3) << "at " << frequency;
        EXPECT_GE(bang_rms, burn_rms + 3) << "at " << frequency;
    }
}

// Both volumes at the top, every piece whole, under the worst the game can sound at once, the effects that
// follow the ship panned hard to one side as at the edge of a cave (the beep and the menu sit in the
// middle), taking turns every second and a half: the engine at its highest pitch (full burn and both side
// keys) with the warning beep twice a second and a touchdown; then a wreck's explosion at its highest pitch
// with a menu choice (the pause menu over the wreck). A wreck silences the engine at once, so the two never
// sound together. No sample reaches full scale: the loudest stays 0.5 dB under it. The volume law's top is
// what keeps it there.
TEST_F(OfflineMix, LoudestMixAtFullVolumesStaysBelowFullScale)
{
    SAMPLE *engine = effect_sample(DATA_THRUST), *explosion = effect_sample(DATA_EXPLOSION),
           *click = effect_sample(DATA_MENU_CHOICE), *beep = effect_sample(DATA_WARNING_BEEP),
           *touchdown = effect_sample(DATA_TOUCHDOWN);
    ASSERT_TRUE(engine && explosion && click && beep && touchdown);
    start_cave(1);
    RouteResult flown;
    game_step(HOLD_Q, flown);
    ASSERT_TRUE(thrust_playing);
    destroy_ship(CAUSE_SELF_DESTRUCTED);
    EXPECT_FALSE(thrust_playing) << "the wreck silences the engine";
    release_all_keys();
    sound_vol = music_vol = 255;
    apply_volume(sound_vol, music_vol);
    int loudest = 0;
    enum { TURN = 150 };   // steps of the engine's turn, then of the wreck's
    for (int piece = 0; piece < MUSIC_PIECE_COUNT; piece++) {
        out.clear();
        play_whole_piece(piece, out, [&](int step) {
            const int at = step % (2 * TURN);
            if (at == 0)
                play_sample(engine, effect_volume, 0, 1900, TRUE);
            if (at < TURN && at % 50 == 20)
                play_sample(beep, effect_volume, CENTRE_PAN, 1000, FALSE);
            if (at == 45)
                play_sample(touchdown, effect_volume, 0, 1000, FALSE);
            if (at == TURN)
                stop_sample(engine);
            if (at == TURN + 20) {
                play_sample(explosion, effect_volume, 0, 1249, FALSE);
                play_sample(click, effect_volume, CENTRE_PAN, 1000, FALSE);
            }
        });
        stop_sample(engine);
        const Loudness mix = loudness(out, 0, out.size());
        printf("piece %d at full volumes with every effect: peak %d (%.1f dBFS)\n", piece, mix.peak, decibels(mix.peak));
        EXPECT_GT(out.size(), at_step(300)) << "piece " << piece << " is played";
        loudest = std::max(loudest, mix.peak);
    }
    EXPECT_LT(loudest, 30934) << "0.5 dB under full scale";
}
