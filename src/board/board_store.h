// board_store.h -- the board's rows: players, caves and runs, in SQLite (board.sqlite in the data folder; WAL,
// full sync) or in PostgreSQL (a postgresql:// URL, shared by any number of servers). One schema, versioned and
// migrated at start; every statement prepared; every call safe from any thread (a small pool of connections).
#pragma once

#include <string>
#include <vector>

enum { SCHEMA_VERSION = 1 };

// `database` empty: SQLite in `data_folder`. False with the reason when the store cannot be opened.
bool open_store(const std::string &data_folder, const std::string &database, std::string *error);
void close_store();

enum StoreResult { STORE_DONE, STORE_TAKEN, STORE_FAILED };

StoreResult add_player(const std::string &name, const std::string &key_hash, long long now, long long *player);
// The player whose key hashes to `key_hash`; false when none.
bool find_player(const std::string &key_hash, long long *player, std::string *name);

struct StoredCave { std::string id, name, sharer, level, source, par, run; int campaign; };   // level and run: bytes
// A campaign cave (number > 0), added once whatever the number of servers that start.
bool add_campaign_cave(const std::string &id, int number, const std::string &level, long long now);
// A shared cave and its clearing run, accepted, as its sharer's first entry: one transaction.
StoreResult add_shared_cave(const StoredCave &cave, long long sharer, int steps, int crashes, long long now,
                            long long *run);
bool find_cave(const std::string &id, StoredCave *cave);   // every file, bytes decoded
bool cave_known(const std::string &id);

struct RunRow {
    long long id, player, at;
    std::string cave, status, reason;
    int steps, crashes, assisted;
};
long long add_run(long long player, const std::string &cave, const std::string &file, long long now);   // -1: failed
bool find_run(long long id, RunRow *run, std::string *file);   // file may be null
bool settle_run(long long id, bool accepted, const std::string &reason, int steps, int crashes, int assisted);
bool pending_runs(std::vector<long long> *ids);

// Every player's best accepted run on a cave's board since `since` (0: all time), best first: fewer steps,
// then fewer crashes, then the earlier.
struct StoredEntry { long long player, run, at; std::string name; int steps, crashes; };
bool read_board(const std::string &cave, int assisted, long long since, std::vector<StoredEntry> *entries);

struct CaveListing { std::string id, name, sharer; int campaign, entries, flown; long long at; };
bool list_caves(bool by_flown, std::vector<CaveListing> *caves);
