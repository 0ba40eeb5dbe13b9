// cave_folder.h -- the player's caves in caves/: NAME.vk with its source NAME.txt, its par times NAME.par and
// the run that cleared it, NAME.run; listed (a damaged file with its reason), opened and saved whole.
// Every file of a cave or a pack goes through the checked reader (shell/files.h): a file given by another
// player can make the game neither wait, nor read a file outside the caves' folder, nor show its content.
#pragma once

#include <string>
#include <vector>

#include "level/cave_maker.h"

extern const char *cave_folder;   // "caves", under the game folder

enum { CAVE_FILE_MAX = 1 << 20, PACK_CAVES_MAX = 100 };

struct CaveEntry {
    std::string name;     // the file name without .vk
    std::string path;     // caves/NAME.vk, or caves/NAME.txt for a source not yet a cave
    std::string damage;   // why it cannot be flown or opened; empty when it can
    bool cleared;         // its maker flew it from start to goal: the kept run, flown again, reaches it
    std::string refusal;  // why it is not cleared when it could be; empty when cleared or nothing is kept
    int author_ms;        // that flight's time
    unsigned checksum;    // of the level file
};

// The caves of a folder (cave_folder when null), by name; never fails, waits or reads outside on a bad file.
void list_caves(std::vector<CaveEntry> *entries, const char *folder = nullptr);
// The whole file through the checked reader, links followed only within the caves' folder (or, for a file
// outside it, its own folder). False when it is missing or refused.
bool read_whole_file(const std::string &path, std::string *bytes, size_t limit);
// The same, with why not (null when read).
const char *read_cave_part(const std::string &path, std::string *bytes, size_t limit);
unsigned bytes_checksum(const std::string &bytes);   // FNV-1a, as the campaign's level checksums
unsigned cave_file_checksum(const std::string &path);   // 0 when it cannot be read
std::string cave_path(const std::string &name, const char *extension);   // caves/NAME.extension
std::string next_cave_name();   // cave01, cave02, ...: the first not taken in caves/
bool valid_cave_name(const std::string &name);   // letters, digits, '-' and '_', 1 to 32 of them
// A level file read through the checked reader into what its maker drew; why not, when it cannot be.
const char *read_cave_file(const std::string &path, Cave *cave, unsigned *checksum = nullptr);

// Opens a cave for editing: its source when there is one, else its level file (par times from NAME.par).
// A reason when neither serves.
const char *open_cave_file(const std::string &path, Cave *cave);

// A save is whole or nothing: every file is made in memory, written to a new name no link can redirect,
// synced, and only then a small list of the renames (NAME.save) is put in place and carried out. A save
// killed before that list leaves the old files, one killed after it is finished at the next start.
struct CaveSaveResult {
    bool saved;            // the new set is in place
    std::string fault;     // the maker's first complaint: saved as its source only (saved stays true)
    std::string failure;   // what was not saved and why, when saved is false
};
CaveSaveResult save_cave(const std::string &name, const Cave &cave, const unsigned char *run, int run_count);
// At start: saves a kill cut short after their list are finished, and every new file a killed save left
// is removed (NAME.EXT.saving-XXXXXX, by exact names only).
void finish_cave_saves();
// For the tests: the save's steps are counted (each file's create, write, sync; the list; each rename or
// removal); at save_stop_step the step fails, or with save_stop_kills the process ends there, as a kill.
extern int save_stop_step;
extern bool save_stop_kills;
extern int save_steps_taken;

// The kept clearing run of the cave file at `path`; false when there is none that fits it.
bool read_clearing_run(const std::string &path, unsigned char *steps, int capacity, int *count,
                       struct RunHeader *header = nullptr);
// Whether a run, flown again through the flight step from the cave's start, reaches its goal: what makes a
// kept run a clear. The game's level and tiles are lent for it and given back.
bool run_clears_cave(const Cave &cave, const unsigned char *steps, int count, const struct Assists &assists);
// The same on a level file's own tiles (the same walking layer and start the cave's read-back gives).
bool run_clears_tiles(const CaveTiles &tiles, const unsigned char *steps, int count, const struct Assists &assists);
// What listings have proved, kept by the checksums of a level file and its run: a cave listed again with
// the same two files is not flown again. The clears are kept between runs in proven_caves_path (the game
// folder's caves.proven, set at start; null: in memory only), a file of the game's own, never in caves/
// where another player's files come in.
extern const char *proven_caves_path;
// The file's first line: the version of the checks and flight a clear was proved by, and the checksum of
// the data it was flown against (tiles, ship); a file with another is passed over.
extern const char PROVEN_HEADER[];
unsigned proof_data_checksum();
int proven_caves_count();
void forget_proven_caves();   // as at start: nothing known, the file read again at the next listing

// A cave pack: a folder in caves/ with several caves and a pack.txt, whose first line is the pack's name
// and whose other lines name its caves (NAME for NAME.vk in the folder) in the order they are flown.
struct CavePack {
    std::string name;                 // the first line of pack.txt
    std::string folder;               // caves/FOLDER
    std::vector<std::string> caves;   // the level files, in order
    std::string damage;               // why it cannot be flown; empty when it can
    unsigned checksum;                // of all its level files, in order: what its records are kept by
};
// Packs of a folder (cave_folder when null) by folder name; at most PACK_CAVES_MAX caves a pack, each cave
// file checked once however often it is named. Never fails on a bad pack.
void list_packs(std::vector<CavePack> *packs, const char *folder = nullptr);
