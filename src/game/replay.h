// replay.h -- runs: what the rules see per 10 ms step, recorded in every flight, kept as a cave's best run
// in replays/levelNN.run, flown again as a ghost beside the ship or watched on its own.
#pragma once

#include <cstddef>
#include <string>

#include "game/assists.h"

// One step's byte. Bit n is the n-th control of KeyBindings (max, medium, min, left, right, all), held
// on its key or the pad; the two top bits are what reaches the rules from outside the flight keys.
enum {
    REPLAY_MAX = 1, REPLAY_MEDIUM = 2, REPLAY_MIN = 4, REPLAY_LEFT = 8, REPLAY_RIGHT = 16, REPLAY_ALL = 32,
    REPLAY_RESPAWN = 64,    // the wreck's wait ended with a key in this step
    REPLAY_BLOW_UP = 128,   // "Get Blowed Up" was chosen before this step
};

// Steps played back through the game loop. Past its end a recording holds nothing.
struct Replay {
    const unsigned char *steps;
    int step_count;
    int next_step;   // the step the next logic step takes its inputs from
};

enum { RUN_MAX_STEPS = 180000 };   // half an hour; a longer flight is not kept
// A step takes at most twelve bits (a byte of its own, a run of one); a larger file is no run file.
enum { RUN_FILE_HEADER_SIZE = 26, RUN_FILE_MAX = RUN_FILE_HEADER_SIZE + RUN_MAX_STEPS * 20 / 8 + 1 };

extern Replay *replay;           // while set, each logic step takes its inputs from the next recorded step
extern const char *run_folder;   // where best runs are kept, under the game folder: "replays"
extern int ghost_shown;          // the ghost is drawn; settings key [etc] ghost, G in flight
extern const char *run_refusal;  // why the current cave's kept run was refused, or nullptr
extern int watching_run;         // a kept run is being watched: the scene shows the cave to its goal, and says so

// The loop's two points: before a step the inputs are fed or noted, after it the step is kept and the
// ghost takes its own step.
void before_logic_step();
void after_logic_step();
// Once a frame, after its steps: G, and a best run written as the level-complete screen starts.
void update_runs();

void start_run_recording();       // a cave starts: an empty recording, and its kept run as the ghost
void note_blow_up();              // the pause menu destroyed the ship between two steps
// The rules ask whether the wreck's wait ended with a key; a played run answers for itself.
bool replayed_respawn(bool live);

// Non-zero when a kept run for that cave (of the assisted records, or the others) fits its level file and
// its record. Reads the run and the level file: ask when a screen opens, not every frame.
int has_best_run(int level, bool assisted = false);
// The kept run through the game loop, with the difficulty and assists it was flown with, until any key, or
// its goal and a moment's look at it.
void watch_best_run(int level, bool assisted = false);
struct RunHeader;
// The same for any run of that campaign cave already read and checked (a world board's).
void watch_run(int level, const unsigned char *steps, int count, const RunHeader &header);
// The next cave started flies this run as its ghost instead of its kept one (a world board's run).
void offer_ghost_run(const unsigned char *steps, int count, const Assists &assists);

// The goal step of a recorded flight: a new best time's run is written first, beside the old one, then the
// records, then the new run takes the old one's place; a run that cannot be kept is said in last_result.
void keep_goal_result();

// What a run file says besides its steps: where and how it was flown.
struct RunHeader {
    int level;
    unsigned level_checksum;   // of the level file it was flown in
    int difficulty;            // the layers it was seen with
    Assists assists;
};

// The file: header with a checksum of the whole file, then runs of equal steps. The reader takes nothing
// on trust; a reason when refused. Files of the first format, which had no checksum, are refused.
bool write_run_file(const char *path, const RunHeader &header, const unsigned char *steps, int count);
std::string run_file_bytes(const RunHeader &header, const unsigned char *steps, int count);   // what it writes
const char *parse_run(const unsigned char *data, size_t size, int level, unsigned checksum,
                      unsigned char *steps, int capacity, int *count, RunHeader *header = nullptr);
const char *read_run_file(const char *path, int level, unsigned checksum, unsigned char *steps, int capacity,
                          int *count, RunHeader *header = nullptr);
void run_file_path(char *path, int size, int level, bool assisted = false);
// The check a run file carries: of every byte but its own four, which it is written into.
unsigned run_file_checksum(const unsigned char *data, size_t size);
void put_run_file_checksum(unsigned char *data, size_t size);
// The steps of the flight in progress so far: what the cave editor keeps of its maker's clearing flight.
const unsigned char *recorded_steps(int *count);
// The ghost of a cave flown from memory (a cave of the player's own), given after the cave has started.
void use_ghost_run(const unsigned char *steps, int count);
// A run flown again through the flight step from (start_x, start_y) of the cave in active_level, on a
// record of its own as the ghost is: true when it reaches the goal. Nothing of the player's flight changes.
bool run_reaches_goal(const unsigned char *steps, int count, const Assists &assists, int start_x, int start_y);
// The same flight, all of it: the step (1..count) at which it reached the goal, 0 when it never did, and the
// crashes on the way. What the board server believes of a run.
int run_goal_step(const unsigned char *steps, int count, const Assists &assists, int start_x, int start_y,
                  int *crashes);
// The cave a run file names: its number and its level file's checksum; false when it is no run file.
bool run_file_cave(const unsigned char *data, size_t size, int *level, unsigned *level_checksum);
