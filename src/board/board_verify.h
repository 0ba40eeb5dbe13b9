// board_verify.h -- a run counts only when the game's own step, flying it again, reaches the goal.
#pragma once
#include <string>

struct Verdict {
    bool accepted;
    int steps, crashes;   // the flight's, as the server flew it
    bool assisted;        // flown with an assist: its own boards
    std::string reason;   // why it was refused; empty when accepted
};

// The game's data file and the ship's mask from `game_folder`, once the library is up (no system driver);
// false with a message on stderr when the folder holds no game. The level files are read from a scratch
// folder of the process's own, made at the first verification.
bool start_verifier(const char *game_folder);
// One flight at a time per process: the flight code keeps its state in module-level globals.
Verdict verify_run(const std::string &level_file, const std::string &run_file);
// A shared cave: the level maker remakes the identical level file and par text from its source, and its
// clearing run, flown without endless fuel or a cool engine, reaches the goal.
Verdict verify_cave(const std::string &level_file, const std::string &source, const std::string &par,
                    const std::string &run_file);
