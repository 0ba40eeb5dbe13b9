// cave_folder.cpp -- the caves/ folder: listing through the checked reader, opening, and whole saves.
#include "level/cave_folder.h"

#include <allegro.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "game/assists.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/level.h"
#include "shell/datafile.h"
#include "shell/files.h"
#include "shell/settings.h"

const char *cave_folder = "caves";

enum { SOURCE_FILE_MAX = 1 << 20, PAR_FILE_MAX = 256, CAVE_RUN_FILE_MAX = 1 << 20 };

// Links are followed within the caves' folder; a file named from outside it (--cave, --edit) within its own.
static std::string containing_folder(const std::string &path)
{
    const std::string caves = std::string(cave_folder) + "/";
    if (path.compare(0, caves.size(), caves) == 0)
        return cave_folder;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

const char *read_cave_part(const std::string &path, std::string *bytes, size_t limit)
{
    return read_checked_file(path, containing_folder(path), (long)limit, *bytes);
}

bool read_whole_file(const std::string &path, std::string *bytes, size_t limit)
{
    return read_cave_part(path, bytes, limit) == nullptr;
}

unsigned bytes_checksum(const std::string &bytes)
{
    unsigned hash = 2166136261u;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

unsigned cave_file_checksum(const std::string &path)
{
    std::string bytes;
    return read_whole_file(path, &bytes, CAVE_FILE_MAX) ? bytes_checksum(bytes) : 0;
}

std::string cave_path(const std::string &name, const char *extension)
{
    return std::string(cave_folder) + "/" + name + "." + extension;
}

bool valid_cave_name(const std::string &name)
{
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!isalnum((unsigned char)c) && c != '-' && c != '_')
            return false;
    return true;
}

std::string next_cave_name()
{
    for (int number = 1;; number++) {
        char name[16];
        snprintf(name, sizeof name, "cave%02d", number);
        struct stat info;
        if (lstat(cave_path(name, "vk").c_str(), &info) != 0 && lstat(cave_path(name, "txt").c_str(), &info) != 0)
            return name;
    }
}

const char *read_cave_file(const std::string &path, Cave *cave, unsigned *checksum)
{
    static std::string bytes;
    const char *reason = read_cave_part(path, &bytes, CAVE_FILE_MAX);
    if (checksum)
        *checksum = reason ? 0 : bytes_checksum(bytes);
    return reason ? reason : read_cave_bytes(bytes, cave);
}

static std::string run_path_of(const std::string &level_path)
{
    return level_path.substr(0, level_path.size() - 3) + ".run";
}

// A run file's bytes as a clear of the level file with that checksum: a flight that needed endless fuel or
// a cool engine proves nothing of the cave.
static bool run_fits(const std::string &bytes, unsigned checksum, unsigned char *steps, int capacity, int *count,
                     RunHeader *header)
{
    *count = 0;
    return parse_run((const unsigned char *)bytes.data(), bytes.size(), OWN_CAVE, checksum, steps, capacity, count,
                     header) == nullptr &&
           !header->assists.endless_fuel && !header->assists.cool_engine;
}

bool read_clearing_run(const std::string &path, unsigned char *steps, int capacity, int *count, RunHeader *kept)
{
    *count = 0;
    const unsigned checksum = cave_file_checksum(path);
    std::string run;
    if (checksum == 0 || !read_whole_file(run_path_of(path), &run, CAVE_RUN_FILE_MAX))
        return false;
    RunHeader header = {};
    const bool fits = run_fits(run, checksum, steps, capacity, count, &header);
    if (kept)
        *kept = header;
    return fits;
}

bool run_clears_cave(const Cave &cave, const unsigned char *steps, int count, const Assists &assists)
{
    static CaveTiles tiles;
    build_cave_tiles(cave, &tiles);
    return run_clears_tiles(tiles, steps, count, assists);
}

bool run_clears_tiles(const CaveTiles &tiles, const unsigned char *steps, int count, const Assists &assists)
{
    static Level *proof_level;
    if (!GameData || tiles.tileset < 0 || tiles.tileset >= TILESET_COUNT || !GameData[tileset_entries[tiles.tileset]].dat)
        return false;   // no tiles to meet the rock with
    if (!proof_level)
        proof_level = new_level();
    Layer *layers[CAVE_LAYER_COUNT] = {proof_level->walking, proof_level->background, proof_level->foreground};
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++)
        memcpy(layers[layer]->cells, tiles.cells[layer], LEVEL_SIZE * LEVEL_SIZE);
    Level *const game_level = active_level;
    const int game_tileset = tileset_number;
    const bool tiles_differ = tile_bitmaps[1] == nullptr || tiles.tileset != game_tileset;
    if (tiles_differ)
        load_tileset(tiles.tileset);   // the ship meets the rock by its tiles' pixels
    active_level = proof_level;
    const bool reached = run_reaches_goal(steps, count, assists, tiles.start_x, tiles.start_y);
    active_level = game_level;
    if (tiles_differ) {
        tileset_number = game_tileset;
        load_tileset(game_tileset);
    }
    return reached;
}

static unsigned char listed_run[RUN_MAX_STEPS];

// ---- Listing ----

// Words of a file (a pack's name, the maker's complaint quoting a source) as the screen can show them:
// printable characters only, at most `longest`.
static std::string shown_text(const std::string &text, size_t longest)
{
    std::string shown;
    for (char c : text)
        if (shown.size() < longest)
            shown += c >= 32 && c < 127 ? c : '?';
    return shown;
}

// What a cave's two files prove, whatever their names: kept by the checksums of the level file and its run.
struct CaveCheck { std::string damage, refusal; bool cleared; int author_ms; };
struct CaveFilesKey {
    unsigned level, run;
    bool operator<(const CaveFilesKey &other) const { return level != other.level ? level < other.level : run < other.run; }
};
static std::map<CaveFilesKey, CaveCheck> proven;
enum { PROVEN_MAX = 20000, PROVEN_FILE_MAX = PROVEN_MAX * 40 };   // far more caves than a folder lists

const char *proven_caves_path = nullptr;
static bool proven_file_read, proven_file_behind;

int proven_caves_count() { return (int)proven.size(); }

void forget_proven_caves()
{
    proven.clear();
    proven_file_read = proven_file_behind = false;
}

// What a proof flies against besides the cave's two files: the tiles' pixels and the ship's collision
// picture. The file's clears stand only for the data they were flown with.
unsigned proof_data_checksum()
{
    unsigned hash = 2166136261u;
    auto add = [&hash](BITMAP *picture) {
        for (int y = 0; picture && y < picture->h; y++)
            for (int x = 0; x < picture->w; x++)
                hash = (hash ^ (unsigned)getpixel(picture, x, y)) * 16777619u;
    };
    for (int tileset = 0; GameData && tileset < TILESET_COUNT; tileset++)
        add((BITMAP *)GameData[tileset_entries[tileset]].dat);
    if (GameData)
        add((BITMAP *)GameData[DATA_SHIP_MASK].dat);
    return hash;
}

const char PROVEN_HEADER[] = "vorlake proven caves 1 %08x\n";   // the rules' version, the data's checksum

// The clears kept from earlier runs: "LEVEL RUN MS" a line, the two checksums in hex, under the header.
// Anything else in the file is passed over; a cave not found there is simply proved again.
static void read_proven_file()
{
    proven_file_read = true;
    std::string text;
    if (!proven_caves_path || read_game_file(proven_caves_path, PROVEN_FILE_MAX, text) != GAME_FILE_READ)
        return;
    char header[64];
    snprintf(header, sizeof header, PROVEN_HEADER, proof_data_checksum());
    if (text.compare(0, strlen(header), header) != 0)
        return;   // another version's rules or data: every cave is proved again, and the file written anew
    for (size_t start = strlen(header), end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        unsigned level, run;
        int author_ms, used;
        const std::string line = text.substr(start, end - start);
        if (line.size() < 40 && sscanf(line.c_str(), "%8x %8x %9d%n", &level, &run, &author_ms, &used) == 3 &&
            used == (int)line.size() && author_ms > 0 && author_ms <= RUN_MAX_STEPS * 10 && proven.size() < PROVEN_MAX)
            proven[{level, run}] = CaveCheck{"", "", true, author_ms};
    }
}

// After a listing that proved new clears: the file written whole again (the old one stays when that fails).
static void write_proven_file()
{
    if (!proven_caves_path || !proven_file_behind)
        return;
    char header[64];
    snprintf(header, sizeof header, PROVEN_HEADER, proof_data_checksum());
    std::string text = header;
    for (const auto &known : proven) {
        if (!known.second.cleared)
            continue;
        char line[40];
        snprintf(line, sizeof line, "%08x %08x %d\n", known.first.level, known.first.run, known.second.author_ms);
        text += line;
    }
    proven_file_behind = !write_file_atomically(proven_caves_path, text);
}

// A level file and the run beside it, read once each: the maker's checks, then the run flown again.
static CaveCheck check_cave_files(const std::string &path, unsigned *checksum)
{
    CaveCheck check = {"", "", false, 0};
    static std::string level, run;
    *checksum = 0;
    if (const char *reason = read_cave_part(path, &level, CAVE_FILE_MAX)) {
        check.damage = reason;
        return check;
    }
    *checksum = bytes_checksum(level);
    const bool has_run = read_whole_file(run_path_of(path), &run, CAVE_RUN_FILE_MAX);
    const CaveFilesKey key = {*checksum, has_run ? bytes_checksum(run) : 0};
    if (!proven_file_read)
        read_proven_file();
    const auto known = proven.find(key);
    if (known != proven.end())
        return known->second;
    static Cave cave;
    static CaveTiles tiles;   // the file's own: the cave's walking layer and start, as the maker would choose them
    if (const char *reason = read_cave_bytes(level, &cave, &tiles)) {
        check.damage = reason;
    } else {
        std::vector<CaveProblem> problems;
        check_cave(cave, &problems);
        if (!problems.empty())
            check.damage = problems[0].message;
    }
    int count = 0;
    RunHeader header = {};
    if (check.damage.empty() && has_run) {
        if (!run_fits(run, *checksum, listed_run, RUN_MAX_STEPS, &count, &header))
            check.refusal = "its clearing run does not reach the goal";   // kept beside another version
        else if (!(check.cleared = run_clears_tiles(tiles, listed_run, count, header.assists)))
            check.refusal = "its clearing run does not reach the goal";
        else
            check.author_ms = count * 10;
    }
    if (proven.size() >= PROVEN_MAX)
        proven.clear();
    proven[key] = check;
    proven_file_behind = proven_file_behind || check.cleared;
    return check;
}

// The names in a folder, sorted, each with whether it is a folder itself (not a link to one).
static void read_folder(const std::string &folder, std::vector<std::pair<std::string, bool>> *names)
{
    names->clear();
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (struct dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        const bool is_folder = lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        names->push_back({name, is_folder});
    }
    closedir(listing);
    std::sort(names->begin(), names->end());
}

static bool ends_with(const std::string &name, const char *suffix)
{
    const size_t length = strlen(suffix);
    return name.size() > length && name.compare(name.size() - length, length, suffix) == 0;
}

void list_caves(std::vector<CaveEntry> *entries, const char *folder_name)
{
    const std::string folder = folder_name ? folder_name : cave_folder;
    entries->clear();
    std::vector<std::pair<std::string, bool>> names;
    read_folder(folder, &names);
    std::vector<std::string> levels;
    for (const auto &name : names)
        if (ends_with(name.first, ".vk"))
            levels.push_back(name.first);
    for (const auto &name : names) {
        const std::string &file = name.first;
        const bool level_file = ends_with(file, ".vk");
        if (!level_file && !ends_with(file, ".txt"))
            continue;
        CaveEntry entry = {};
        entry.name = file.substr(0, file.rfind('.'));
        entry.path = folder + "/" + file;
        // A source saved while its cave still had a fault has no level file yet: listed to be opened again.
        if (!level_file && std::binary_search(levels.begin(), levels.end(), entry.name + ".vk"))
            continue;
        if (!valid_cave_name(entry.name)) {
            entry.damage = "its name is not one the game gives (letters, digits, - and _)";
        } else if (level_file) {
            const CaveCheck check = check_cave_files(entry.path, &entry.checksum);
            entry.damage = check.damage;
            entry.refusal = check.refusal;
            entry.cleared = check.cleared;
            entry.author_ms = check.author_ms;
        } else {
            std::string source;
            std::vector<std::string> errors;
            static Cave parsed;
            static CaveTiles tiles;
            if (const char *reason = read_cave_part(entry.path, &source, SOURCE_FILE_MAX))
                entry.damage = reason;
            else if (!make_cave(source, file.c_str(), &parsed, &tiles, &errors))
                entry.damage = errors.empty() ? "not yet a cave: its source has a fault" : shown_text(errors[0], 160);
            else
                entry.refusal = "no level file yet: Enter opens it, Ctrl+S saves it";
        }
        entries->push_back(entry);
    }
    write_proven_file();
}

const char *open_cave_file(const std::string &path, Cave *cave)
{
    const std::string stem = ends_with(path, ".vk") ? path.substr(0, path.size() - 3)
                             : ends_with(path, ".txt") ? path.substr(0, path.size() - 4)
                                                       : path;
    std::string source;
    std::vector<std::string> errors;
    const char *source_reason = read_cave_part(stem + ".txt", &source, SOURCE_FILE_MAX);
    if (!source_reason && parse_cave_source(source, (stem + ".txt").c_str(), cave, &errors))
        return nullptr;
    const char *reason = read_cave_file(stem + ".vk", cave);
    if (reason == NO_SUCH_FILE && source_reason && source_reason != NO_SUCH_FILE)
        return source_reason;   // the source is what is there, and what is wrong
    if (reason)
        return reason;
    std::string par;
    ParTimes times;
    if (read_whole_file(stem + ".par", &par, PAR_FILE_MAX) && strlen(par.c_str()) == par.size() &&
        parse_par_times(par.c_str(), &times)) {
        cave->par_given = true;
        cave->par_ms[0] = times.gold_ms;
        cave->par_ms[1] = times.silver_ms;
        cave->par_ms[2] = times.bronze_ms;
    }
    return nullptr;
}

// ---- Saving whole ----

int save_stop_step = -1;
bool save_stop_kills = false;
int save_steps_taken = 0;

static const char *const SAVED_EXTENSIONS[] = {"txt", "vk", "par", "run"};
static const char TEMPORARY_MARK[] = ".saving-";
static const char MANIFEST_EXTENSION[] = "save";

// Asked before each step of a save: false when the tests stop the save here, as a failure of that step.
static bool may_step()
{
    if (save_steps_taken++ == save_stop_step) {
        if (save_stop_kills)
            _exit(0);
        errno = EIO;
        return false;
    }
    return true;
}

static bool is_temporary_tail(const char *tail)
{
    if (strlen(tail) != 6)
        return false;
    for (int i = 0; i < 6; i++)
        if (!isalnum((unsigned char)tail[i]))
            return false;
    return true;
}

// A new file of its own beside PATH: PATH.saving-XXXXXX, created only where no file (and no link) is.
static int create_temporary(const std::string &path, std::string *temporary)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long counter;
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned long mix = (unsigned long)getpid() * 2654435761u ^ (unsigned long)time(nullptr) ^ (++counter * 40503u);
        char tail[7];
        for (int i = 0; i < 6; i++, mix /= 62)
            tail[i] = letters[mix % 62];
        tail[6] = '\0';
        *temporary = path + TEMPORARY_MARK + tail;
        const int file = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    return -1;
}

// The bytes under a new name, on the disk: false (and nothing left) when any step fails.
static bool write_temporary(const std::string &path, const std::string &bytes, std::string *temporary)
{
    const int file = may_step() ? create_temporary(path, temporary) : -1;
    if (file < 0)
        return false;
    bool written = may_step() && write_all(file, bytes) && may_step() && fsync(file) == 0;
    const int error = errno;
    written = close(file) == 0 && written;
    if (!written) {
        unlink(temporary->c_str());
        errno = error ? error : EIO;
    }
    return written;
}

static void sync_folder(const std::string &folder)
{
    const int file = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file >= 0) {
        fsync(file);
        close(file);
    }
}

static std::string file_name(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The list's lines, "put NAME.EXT NAME.EXT.saving-XXXXXX" or "remove NAME.EXT", then "end": carried out
// whole. Only the cave's own names are taken, so no list can rename or remove any other file.
static bool carry_out_list(const std::string &folder, const std::string &name, const std::string &list)
{
    std::vector<std::pair<std::string, std::string>> moves;   // (file, its new bytes' name; "" to remove)
    static const char HEADER[] = "vorlake cave save\n";
    if (list.compare(0, strlen(HEADER), HEADER) != 0)
        return false;
    size_t start = strlen(HEADER);
    bool ended = false;
    while (start < list.size() && !ended) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            return false;
        const std::string line = list.substr(start, end - start);
        start = end + 1;
        if (line == "end") {
            ended = true;
            break;
        }
        const bool put = line.compare(0, 4, "put ") == 0, remove_line = line.compare(0, 7, "remove ") == 0;
        if (!put && !remove_line)
            return false;
        const std::string rest = line.substr(put ? 4 : 7);
        const std::string file = put ? rest.substr(0, rest.find(' ')) : rest;
        const std::string temporary = put && rest.find(' ') != std::string::npos ? rest.substr(rest.find(' ') + 1) : "";
        bool own = false;
        for (const char *extension : SAVED_EXTENSIONS)
            own = own || file == name + "." + extension;
        if (!own || (put && (temporary.compare(0, file.size() + strlen(TEMPORARY_MARK), file + TEMPORARY_MARK) != 0 ||
                             !is_temporary_tail(temporary.c_str() + file.size() + strlen(TEMPORARY_MARK)))))
            return false;
        moves.push_back({file, put ? temporary : ""});
    }
    if (!ended)
        return false;
    bool whole = true;
    for (const auto &move : moves) {
        const std::string path = folder + "/" + move.first;
        struct stat info;
        if (!move.second.empty()) {
            const std::string from = folder + "/" + move.second;
            // Gone already: this rename was made before the save was cut short.
            if (lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                whole = may_step() && rename(from.c_str(), path.c_str()) == 0 && whole;
        } else if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            whole = may_step() && unlink(path.c_str()) == 0 && whole;
        }
    }
    sync_folder(folder);
    return whole;
}

static std::string list_path(const std::string &name)
{
    return cave_path(name, MANIFEST_EXTENSION);
}

CaveSaveResult save_cave(const std::string &name, const Cave &cave, const unsigned char *run, int run_count)
{
    CaveSaveResult result = {false, "", ""};
    save_steps_taken = 0;
    mkdir(cave_folder, 0755);
    // Everything is made first: a save that cannot be made whole writes nothing.
    std::string contents[4];
    bool keep[4] = {true, false, false, false};
    contents[0] = cave_source_text(cave, name.c_str());
    static Cave made;
    static CaveTiles tiles;
    std::vector<std::string> errors;
    if (!make_cave(contents[0], (name + ".txt").c_str(), &made, &tiles, &errors)) {
        // What was flown before is no longer this cave: no level file that says otherwise.
        result.fault = errors.empty() ? "the cave has a fault" : errors[0];
    } else {
        contents[1] = level_file_bytes(tiles);
        keep[1] = true;
        if ((keep[2] = made.par_given))
            contents[2] = par_file_text(made);
        if ((keep[3] = run && run_count > 0)) {
            contents[3] = run_file_bytes(RunHeader{OWN_CAVE, bytes_checksum(contents[1]), saved_difficulty,
                                                   {FULL_SPEED, 0, 0}},
                                         run, run_count);
        }
    }
    std::string list = "vorlake cave save\n", temporaries[4];   // the header carry_out_list asks for
    for (int i = 0; i < 4; i++) {
        const std::string path = cave_path(name, SAVED_EXTENSIONS[i]);
        if (keep[i] && !write_temporary(path, contents[i], &temporaries[i])) {
            result.failure = "Not saved: " + file_name(path) + " could not be written (" + strerror(errno) +
                             "); the files in " + cave_folder + "/ are as they were.";
            for (int j = 0; j < i; j++)
                if (keep[j])
                    unlink(temporaries[j].c_str());
            return result;
        }
        list += keep[i] ? "put " + file_name(path) + " " + file_name(temporaries[i]) + "\n"
                        : "remove " + file_name(path) + "\n";
    }
    list += "end\n";
    // The list in place is the moment the save counts: before it the old set stands, after it the new one.
    std::string list_temporary;
    const bool listed = write_temporary(list_path(name), list, &list_temporary) &&
                        may_step() && rename(list_temporary.c_str(), list_path(name).c_str()) == 0;
    if (!listed) {
        result.failure = std::string("Not saved: the list of its files could not be written (") + strerror(errno) +
                         "); the files in " + cave_folder + "/ are as they were.";
        unlink(list_temporary.c_str());
        for (int i = 0; i < 4; i++)
            if (keep[i])
                unlink(temporaries[i].c_str());
        return result;
    }
    sync_folder(cave_folder);
    if (!carry_out_list(cave_folder, name, list)) {
        result.failure = "Not saved whole: the new files could not all be put in place; the game finishes "
                         "this save when it next starts.";
        return result;
    }
    if (may_step() && unlink(list_path(name).c_str()) == 0)
        sync_folder(cave_folder);
    result.saved = true;
    return result;
}

void finish_cave_saves()
{
    std::vector<std::pair<std::string, bool>> names;
    read_folder(cave_folder, &names);
    for (const auto &entry : names) {
        const std::string &file = entry.first;
        const std::string name = file.substr(0, file.rfind('.'));
        if (entry.second || !ends_with(file, ".save") || !valid_cave_name(name))
            continue;
        std::string list;
        const std::string path = std::string(cave_folder) + "/" + file;
        if (read_checked_file(path, cave_folder, 4096, list) == nullptr && carry_out_list(cave_folder, name, list))
            unlink(path.c_str());
    }
    // The new files of saves that never reached their list, and lists that never reached their name.
    read_folder(cave_folder, &names);
    for (const auto &entry : names) {
        const std::string &file = entry.first;
        const size_t mark = file.find(TEMPORARY_MARK);
        if (entry.second || mark == std::string::npos || !is_temporary_tail(file.c_str() + mark + strlen(TEMPORARY_MARK)))
            continue;
        const std::string saved = file.substr(0, mark), name = saved.substr(0, saved.rfind('.'));
        bool own = valid_cave_name(name) && saved == name + "." + MANIFEST_EXTENSION;
        for (const char *extension : SAVED_EXTENSIONS)
            own = own || (valid_cave_name(name) && saved == name + "." + extension);
        struct stat info;
        const std::string path = std::string(cave_folder) + "/" + file;
        if (own && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(path.c_str());
    }
}

// ---- Packs ----

// Lines without comments and the blanks around them; stops after `most` lines.
static void pack_lines(const std::string &text, std::vector<std::string> *lines, size_t most)
{
    size_t start = 0;
    while (start < text.size() && lines->size() < most) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, std::min(end - start, (size_t)256));
        start = end + 1;
        line = line.substr(0, line.find(';'));
        while (!line.empty() && isspace((unsigned char)line.back()))
            line.pop_back();
        while (!line.empty() && isspace((unsigned char)line.front()))
            line.erase(0, 1);
        if (!line.empty())
            lines->push_back(line);
    }
}

static void read_pack(const std::string &folder, const std::string &folder_name, CavePack *pack,
                      std::map<std::string, std::pair<CaveCheck, unsigned>> *checked)
{
    pack->folder = folder + "/" + folder_name;
    pack->name = folder_name;
    pack->checksum = 2166136261u;
    std::string text;
    if (const char *reason = read_checked_file(pack->folder + "/pack.txt", folder, SOURCE_FILE_MAX, text)) {
        pack->damage = std::string("its pack.txt: ") + reason;
        return;
    }
    std::vector<std::string> lines;
    pack_lines(text, &lines, PACK_CAVES_MAX + 2);
    if (lines.size() < 2) {
        pack->damage = "its pack.txt names no caves (a name, then one cave a line)";
        return;
    }
    pack->name = shown_text(lines[0], 48);
    if (lines.size() > PACK_CAVES_MAX + 1) {
        pack->damage = "it names more than " + std::to_string(PACK_CAVES_MAX) + " caves";
        return;
    }
    // Every cave is taken (the first fault names the pack's damage); one named again is not checked again.
    for (size_t i = 1; i < lines.size(); i++) {
        const std::string path = pack->folder + "/" + lines[i] + ".vk";
        const std::string shown = shown_text(lines[i], 32);
        if (!valid_cave_name(lines[i])) {
            pack->damage = shown + ": no cave name";
            break;
        }
        if (!pack->damage.empty()) {
            pack->caves.push_back(path);
            continue;
        }
        auto known = checked->find(path);
        if (known == checked->end()) {
            unsigned checksum = 0;
            const CaveCheck check = check_cave_files(path, &checksum);
            known = checked->insert({path, {check, checksum}}).first;
        }
        const CaveCheck &check = known->second.first;
        if (!check.damage.empty())
            pack->damage = shown + ": " + check.damage;
        else if (!check.cleared && check.refusal.empty())
            pack->damage = shown + ": not cleared (no run of its maker's beside it)";
        else if (!check.cleared)
            pack->damage = shown + ": not cleared (" + check.refusal + ")";
        pack->caves.push_back(path);
        pack->checksum = (pack->checksum ^ known->second.second) * 16777619u;
    }
}

void list_packs(std::vector<CavePack> *packs, const char *folder_name)
{
    const std::string folder = folder_name ? folder_name : cave_folder;
    packs->clear();
    std::vector<std::pair<std::string, bool>> names;
    read_folder(folder, &names);
    std::map<std::string, std::pair<CaveCheck, unsigned>> checked;   // this listing's caves, each checked once
    for (const auto &name : names) {
        struct stat info;
        if (!name.second || lstat((folder + "/" + name.first + "/pack.txt").c_str(), &info) != 0)
            continue;
        CavePack pack = {};
        read_pack(folder, name.first, &pack, &checked);
        packs->push_back(pack);
    }
    write_proven_file();
}
