// flow.h -- one game: the ship's state machine, the game loop, the pause menu, respawn and level advance.
#pragma once

enum ShipState { flying = 0, destroyed = 1, level_complete = 4 };
enum GameMode { RESUME_GAME = 0, NEW_GAME = 1 };
enum Difficulty { WIMP = 0, AVERAGE = 1, MASOCHIST = 2 };

// ship_state, crash_count, the respawn point and the two waits are fields of the flown ship's record
// (ship_flight.h).
extern int &ship_state;
extern int current_level;
extern int &crash_count;
extern int difficulty;
extern int &start_x, &start_y;    // respawn point, top-left of the ship's box
extern int &destroyed_at;         // tick_count at the crash
extern int &level_done_at;        // tick_count when the ship settled on the goal pad
// A cave flown alone from the records: its records, medal and best run count, but the saved game that
// "Resume Last Game" continues and the campaign's clock are left as they were. PRACTICE_OVER: the key
// after its goal was pressed, and the game loop ends.
enum PracticeState { NO_PRACTICE, PRACTICE_FLYING, PRACTICE_OVER };
extern int practice_flight;

void run_game(int mode);
// One cave alone, from its start, at the saved game's difficulty, its crashes counted from 0.
void start_practice(int level);
// start_practice, then frames and the pause menu until the goal's key or End Game; New Game from its
// pause menu goes on as a new game.
void fly_practice(int level);
void start_level();
// A cave already in active_level, level_start_x/y and the tiles (the editor's): start_level without the file.
void start_level_in_memory();
void restart_game_loop();         // tick_count, last_tick and frame_delta to 0; empties the key buffer
int run_logic_steps();            // measures the frame and runs the whole steps due; returns how many
void compose_game_frame();        // runs the steps due and draws the scene into back_buffer
void run_game_frame();            // waits for a step, composes the frame, presents it
void update_respawn();            // destroyed: a key after one second brings the ship back
void update_level_advance();      // level complete: a key after one second loads the next level
