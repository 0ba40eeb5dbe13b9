// cave_folder.h -- the player's caves in caves/: NAME.vk with its source NAME.txt, its par times NAME.par and
// the run that cleared it, NAME.run; listed (a damaged file with its reason), opened and saved atomically.
#pragma once

#include <string>
#include <vector>

#include "level/cave_maker.h"

extern const char *cave_folder;   // "caves", under the game folder

struct CaveEntry {
    std::string name;     // the file name without .vk
    std::string path;     // caves/NAME.vk, or caves/NAME.txt for a source not yet a cave
    std::string damage;   // why it cannot be flown or opened; empty when it can
    bool cleared;         // its maker flew it from start to goal: the kept run, flown again, reaches it
    std::string refusal;  // why a run kept beside it does not clear it; empty when there is none or it does
    int author_ms;        // that flight's time
    unsigned checksum;    // of the level file
};

void list_caves(std::vector<CaveEntry> *entries);   // by name; never fails on a bad file
// The whole file when it is a regular file of at most `limit` bytes.
bool read_whole_file(const std::string &path, std::string *bytes, size_t limit);
unsigned bytes_checksum(const std::string &bytes);   // FNV-1a, as the campaign's level checksums
unsigned cave_file_checksum(const std::string &path);   // 0 when it cannot be read
std::string cave_path(const std::string &name, const char *extension);   // caves/NAME.extension
std::string next_cave_name();   // cave01, cave02, ...: the first not taken in caves/
bool valid_cave_name(const std::string &name);   // letters, digits, '-' and '_', 1 to 32 of them

// Opens a cave for editing: its source when there is one, else its level file (par times from NAME.par).
// A reason when neither serves.
const char *open_cave_file(const std::string &path, Cave *cave);
// Writes the source, and when the maker takes it the level file and par times, and the clearing run (or
// removes an old one). Returns the maker's first complaint, or "" when the cave was written whole.
std::string save_cave(const std::string &name, const Cave &cave, const unsigned char *run, int run_count);
// The kept clearing run of the cave file at `path`; false when there is none that fits it.
bool read_clearing_run(const std::string &path, unsigned char *steps, int capacity, int *count,
                       struct RunHeader *header = nullptr);
// Whether a run, flown again through the flight step from the cave's start, reaches its goal: what makes a
// kept run a clear. The game's level and tiles are lent for it and given back.
bool run_clears_cave(const Cave &cave, const unsigned char *steps, int count, const struct Assists &assists);

// A cave pack: a folder in caves/ with several caves and a pack.txt, whose first line is the pack's name
// and whose other lines name its caves (NAME for NAME.vk in the folder) in the order they are flown.
struct CavePack {
    std::string name;                 // the first line of pack.txt
    std::string folder;               // caves/FOLDER
    std::vector<std::string> caves;   // the level files, in order
    std::string damage;               // why it cannot be flown; empty when it can
    unsigned checksum;                // of all its level files, in order: what its records are kept by
};
void list_packs(std::vector<CavePack> *packs);   // by folder name; never fails on a bad pack
