// music.cpp -- loading the pieces, warming up their instruments and switching between them.
#include "fx/music.h"

#include <cstdio>
#include <cstring>

#include "game/flow.h"
#include "level/campaign.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/files.h"
#include "shell/settings.h"

MIDI *music_pieces[MUSIC_PIECE_COUNT];
int playing_piece = NO_MUSIC;
float music_duck = 1;

const float DUCK_DEPTH = 0.5f;      // 6 dB down under the engine
const float DUCK_FALL = 0.1f;       // per 10 ms: down in 50 ms
const float DUCK_RISE = 0.0125f;    // per 10 ms: back in 400 ms
// The MIDI volume of each piece at the top of the music range: the scores differ in loudness, and these
// bring every piece to about -23 LUFS at the default volume (measured by tests/fx/music_mix_test.cpp).
static const float piece_top[MUSIC_PIECE_COUNT] = {
    34.9f,   // title
    40.9f,   // calm
    35.6f,   // tense
    32.2f,   // deep
    44.9f,   // level done
    34.9f,   // ending
};

static bool have_midi_driver;   // false without a sound device or a patch set: every call stays silent

// The MIDI volume the synthesizer should have (music level times the dip), and the one it was last given.
// The library gives a new MIDI volume to sounding notes only when its player next reads an event, seconds
// later under a held chord; `midi_out` with no event makes it do so at once. It runs on the timer thread,
// where the player runs too, so the two never meet halfway through the voices.
static volatile int wanted_midi_volume = -1;
static volatile int given_midi_volume = -1;
static float music_share;   // the share of the top by the volume law, 0 with music off

static void give_midi_volume()
{
    const int wanted = wanted_midi_volume;
    if (wanted == given_midi_volume)
        return;
    static unsigned char no_event;
    set_volume(-1, wanted);   // -1 leaves the effects' volume alone
    midi_out(&no_event, 0);
    given_midi_volume = wanted;
}

const char PATCH_INDEX[] = "freepats.cfg";
// Far beyond any score or patch index the game has (a few KB); the library reads a whole MIDI file at once.
enum { MUSIC_FILE_MAX = 1 << 20 };

static const char *const piece_files[MUSIC_PIECE_COUNT] = {
    "music/title.mid", "music/calm.mid", "music/tense.mid", "music/deep.mid", "music/level_done.mid",
    "music/ending.mid",
};

// The synthesizer reads the `patches` setting whenever it starts a piece, and while an override is in
// force every settings write lands in it instead of vorlake.ini: so the override stands only around those
// calls.
static bool have_patch_index;
static char patch_override[64];   // "[sound]" "patches = freepats.cfg", made once

static void point_at_patch_index()
{
    if (have_patch_index)
        override_config_data(patch_override, (int)strlen(patch_override));
}

static void lift_patch_index()
{
    if (have_patch_index)
        override_config_file(nullptr);
}

void use_patch_index()
{
    // The synthesizer reads the index itself: a pipe of that name would hold it for ever.
    have_patch_index = check_game_file(PATCH_INDEX, MUSIC_FILE_MAX) == GAME_FILE_READ;
    snprintf(patch_override, sizeof patch_override, "[sound]\npatches = %s\n", PATCH_INDEX);
    point_at_patch_index();
}

void load_music()
{
    // A piece that is no regular file of a score's size (a pipe would hold the start for ever) stays silent.
    for (int piece = 0; piece < MUSIC_PIECE_COUNT; piece++)
        music_pieces[piece] = check_game_file(piece_files[piece], MUSIC_FILE_MAX) == GAME_FILE_READ
                                  ? load_midi(piece_files[piece]) : nullptr;
    have_midi_driver = midi_driver->id != MIDI_NONE;
    if (have_midi_driver) {
        // The synthesizer reads a piece's instruments from disk the first time it plays it; doing that
        // now, muted, keeps the disk off every later change of piece. apply_volume sets the volume after.
        set_volume(-1, 0);
        for (MIDI *piece : music_pieces)
            if (piece) {
                play_midi(piece, FALSE);
                stop_midi();
            }
        given_midi_volume = 0;
        wanted_midi_volume = 0;
        install_int_ex(give_midi_volume, MSEC_TO_TIMER(5));
    }
    lift_patch_index();
}

void free_music()
{
    if (have_midi_driver) {
        remove_int(give_midi_volume);
        stop_midi();
    }
    playing_piece = NO_MUSIC;
    for (MIDI *&piece : music_pieces) {
        if (piece)
            destroy_midi(piece);
        piece = nullptr;
    }
}

static void apply_duck()
{
    const float top = piece_top[playing_piece == NO_MUSIC ? MUSIC_TITLE : playing_piece];
    wanted_midi_volume = (int)(top * music_share * music_duck + 0.5f);
}

void set_music_volume(float volume)
{
    music_share = volume_share(volume);
    apply_duck();
}

int music_midi_volume()
{
    return wanted_midi_volume;
}

void follow_engine(bool burning)
{
    float target = burning ? DUCK_DEPTH : 1;
    if (music_duck == target)
        return;
    if (burning)
        music_duck = music_duck - DUCK_FALL * frame_delta > target ? music_duck - DUCK_FALL * frame_delta : target;
    else
        music_duck = music_duck + DUCK_RISE * frame_delta < target ? music_duck + DUCK_RISE * frame_delta : target;
    apply_duck();
}

void lift_music_dip()
{
    if (music_duck != 1) {
        music_duck = 1;
        apply_duck();
    }
}

void play_music(int piece)
{
    if (piece == playing_piece)
        return;
    playing_piece = piece;
    music_duck = 1;
    apply_duck();   // the new piece's own level
    if (!have_midi_driver)
        return;
    point_at_patch_index();
    play_midi(music_pieces[piece], piece != MUSIC_LEVEL_DONE);
    lift_patch_index();
}

int flight_piece()
{
    if (ship_state == level_complete)
        return MUSIC_LEVEL_DONE;
    if (level_file_state == LEVEL_PAST_LAST)   // the campaign is over, not a level file missing
        return MUSIC_ENDING;
    static const int theme_pieces[] = {MUSIC_CALM, MUSIC_TENSE, MUSIC_DEEP};   // by FlightTheme
    return theme_pieces[level_theme(current_level)];
}
