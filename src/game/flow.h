// flow.h -- one game: the ship's state machine, the game loop, the pause menu, respawn and level advance.
#pragma once

enum ShipState { flying = 0, destroyed = 1, level_complete = 4 };
enum GameMode { RESUME_GAME = 0, NEW_GAME = 1 };
enum Difficulty { WIMP = 0, AVERAGE = 1, MASOCHIST = 2 };

extern int ship_state;
extern int current_level;
extern int crash_count;
extern int difficulty;
extern int start_x, start_y;      // respawn point, top-left of the ship's box
extern int destroyed_at;          // tick_count at the crash
extern int level_done_at;         // tick_count when the ship settled on the goal pad

void run_game(int mode);
void start_level();
void restart_game_loop();         // tick_count, last_tick and frame_delta to 0; empties the key buffer
int run_logic_steps();            // measures the frame and runs the whole steps due; returns how many
void run_game_frame();            // waits for a step, runs the steps, draws the scene, blits
void update_respawn();            // destroyed: a key after one second brings the ship back
void update_level_advance();      // level complete: a key after one second loads the next level
