// music.h -- the game's own music: MIDI pieces loaded at start-up, played by the library's MIDI driver.
#pragma once

#include <allegro.h>

enum MusicPiece {
    MUSIC_TITLE, MUSIC_CALM, MUSIC_TENSE, MUSIC_DEEP, MUSIC_LEVEL_DONE, MUSIC_ENDING, MUSIC_PIECE_COUNT
};
enum { NO_MUSIC = -1 };

extern MIDI *music_pieces[MUSIC_PIECE_COUNT];   // music/<name>.mid; null where a file is missing
extern int playing_piece;                       // the piece last started, NO_MUSIC before the first
extern float music_duck;                        // the share of the music volume the mixer gets: 1, less
                                                // while the engine burns

extern const char PATCH_INDEX[];                // "freepats.cfg", the instrument index of the game folder

// Before install_sound: points the synthesizer at the game's patch index when the folder has one (as an
// override of the settings, never stored in vorlake.ini).
void use_patch_index();
// After install_sound: reads every piece and loads its instruments now, so no change of piece waits on disk.
void load_music();
void free_music();

// The music volume (0..255, 0 with music off) by the volume law; the synthesizer gets it, dipped under the
// engine, within 5 ms, sounding notes included.
void set_music_volume(float volume);
int music_midi_volume();   // the MIDI volume the synthesizer is being given

// Once per 10 ms step of a game: the music dips while the engine burns, so the roar cuts through, and
// comes back within half a second after.
void follow_engine(bool burning);
// The music back at its full volume at once: a new piece, or a pause with the engine silent.
void lift_music_dip();

// Starts `piece` unless it is already the one playing; everything loops but the level-done phrase.
// A new piece starts at the full music volume.
void play_music(int piece);
// The piece a game frame calls for: the phrase on the level-complete screen, the ending past the last
// level, else the mood of the current level.
int flight_piece();
