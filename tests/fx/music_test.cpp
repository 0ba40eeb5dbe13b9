// Which piece the game starts: a frame of flight asks for its cave's theme, the level-complete screen
// for the fanfare, the empty cave after the last level for the ending. No MIDI driver is needed: the
// module records the piece it was asked for.
#include "game/play_fixture.h"

#include <cstdlib>

#include "fx/music.h"
#include "fx/stars.h"
#include "game/flow.h"
#include "level/campaign.h"

class MusicFlightTest : public GameFolderTest {
protected:
    BITMAP *saved_back_buffer = nullptr, *saved_screen = nullptr;
    TransitionStar *saved_stars = nullptr;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        saved_back_buffer = back_buffer;
        saved_screen = screen;
        saved_stars = transition_stars;
        back_buffer = create_bitmap(640, 480);
        screen = create_bitmap(640, 480);
        transition_stars = (TransitionStar *)calloc(TRANSITION_STAR_COUNT, sizeof(TransitionStar));
        playing_piece = MUSIC_TITLE;   // as the main menu leaves it
    }

    void TearDown() override
    {
        free(transition_stars);
        transition_stars = saved_stars;
        destroy_bitmap(back_buffer);
        destroy_bitmap(screen);
        back_buffer = saved_back_buffer;
        screen = saved_screen;
        playing_piece = NO_MUSIC;
        GameFolderTest::TearDown();
    }
};

TEST_F(MusicFlightTest, GameFramesSwitchFromTheTitleToTheCaveThePhraseAndTheEnding)
{
    static const int by_theme[] = {MUSIC_CALM, MUSIC_TENSE, MUSIC_DEEP};
    for (int level : {1, 3}) {   // a calm cave and a tense one, both shipped
        current_level = level;
        start_level();
        run_game_frame();
        EXPECT_EQ(playing_piece, by_theme[level_theme(level)]) << "level " << level;
    }

    ship_state = level_complete;
    level_done_at = tick_count;
    run_game_frame();
    EXPECT_EQ(playing_piece, MUSIC_LEVEL_DONE);

    current_level = 99;   // no such file: the empty cave after the last level
    start_level();
    run_game_frame();
    EXPECT_EQ(playing_piece, MUSIC_ENDING);
}
