// files.h -- the game's files read safely: only a regular file (or a link to one), never past a size; and the
// leftovers of writes that were killed, swept at start.
#pragma once

#include <string>

enum GameFileStatus {
    GAME_FILE_READ,         // there, regular and within its size: read whole
    GAME_FILE_MISSING,      // no such file (or a link to none)
    GAME_FILE_UNREADABLE,   // there, but it could not be opened or read (errno says why)
    GAME_FILE_REFUSED,      // a pipe, a device, a folder, or longer than the format allows
};

// Opened without waiting (a named pipe would block an ordinary open until a writer comes), then taken only
// when it is a regular file of at most max_size bytes.
GameFileStatus read_game_file(const char *path, long max_size, std::string &contents);
// The same test, for a file the library opens and reads itself.
GameFileStatus check_game_file(const char *path, long max_size);

// A file another player may have made (a cave, a pack, a cave named on the command line): read only when it
// is a regular file, or a link to one inside `folder` (any depth), of at most max_size bytes. Null when read;
// else why not, in words about the file's kind, never its content. NO_SUCH_FILE when it is missing.
const char *read_checked_file(const std::string &path, const std::string &folder, long max_size,
                              std::string &contents);
extern const char *const NO_SUCH_FILE;

// Every byte written to an open file or pipe, through interrupted and short writes; false on any failure.
bool write_all(int file, const std::string &bytes);

// A save writes PATH.saving-XXXXXX and renames it over PATH: one killed halfway leaves that file. Such files of
// PATH go (regular files with exactly such names only).
void remove_unfinished_saves(const std::string &path);
// At start: the same for every best run in run_folder (levelNN.run.saving-XXXXXX), and the screenshots a kill
// left before their rename into place (VORLnnnn.pcx.part).
void sweep_leftovers(const char *run_folder);
