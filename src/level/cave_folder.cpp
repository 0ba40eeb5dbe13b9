// cave_folder.cpp -- the caves/ folder: listing, opening and atomic saving of the player's caves.
#include "level/cave_folder.h"

#include <allegro.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "game/assists.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/level.h"
#include "shell/datafile.h"
#include "shell/settings.h"

const char *cave_folder = "caves";

enum { CAVE_FILE_MAX = 1 << 20, SOURCE_FILE_MAX = 1 << 20 };

bool read_whole_file(const std::string &path, std::string *bytes, size_t limit)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (size_t)info.st_size > limit)
        return false;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->assign((size_t)info.st_size, '\0');
    const size_t got = fread(&(*bytes)[0], 1, bytes->size(), file);
    fclose(file);
    return got == bytes->size();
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
        if (!exists(cave_path(name, "vk").c_str()) && !exists(cave_path(name, "txt").c_str()))
            return name;
    }
}

bool read_clearing_run(const std::string &path, unsigned char *steps, int capacity, int *count, RunHeader *kept)
{
    const unsigned checksum = cave_file_checksum(path);
    if (checksum == 0)
        return false;
    std::string run = path.substr(0, path.size() - 3) + ".run";
    RunHeader header;
    // A flight that needed endless fuel or a cool engine proves nothing of the cave.
    const bool fits = read_run_file(run.c_str(), OWN_CAVE, checksum, steps, capacity, count, &header) == nullptr &&
                      !header.assists.endless_fuel && !header.assists.cool_engine;
    if (kept)
        *kept = header;
    return fits;
}

bool run_clears_cave(const Cave &cave, const unsigned char *steps, int count, const Assists &assists)
{
    static CaveTiles tiles;
    static Level *proof_level;
    build_cave_tiles(cave, &tiles);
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

static void add_entry(std::vector<CaveEntry> *entries, const std::string &file, bool level_file)
{
    CaveEntry entry = {};
    entry.name = file.substr(0, file.rfind('.'));
    entry.path = std::string(cave_folder) + "/" + file;
    if (!valid_cave_name(entry.name))
        entry.damage = "its name is not one the game gives (letters, digits, - and _)";
    static Cave cave;
    if (entry.damage.empty() && level_file) {
        const char *reason = read_cave_file(entry.path.c_str(), &cave);
        if (reason) {
            entry.damage = reason;
        } else {
            std::vector<CaveProblem> problems;
            check_cave(cave, &problems);
            if (!problems.empty())
                entry.damage = problems[0].message;
        }
        int count = 0;
        RunHeader header;
        entry.checksum = cave_file_checksum(entry.path);
        if (entry.damage.empty() && read_clearing_run(entry.path, listed_run, RUN_MAX_STEPS, &count, &header)) {
            entry.cleared = run_clears_cave(cave, listed_run, count, header.assists);
            if (!entry.cleared)
                entry.refusal = "its clearing run does not reach the goal";
        }
        entry.author_ms = count * 10;
    } else if (entry.damage.empty()) {
        entry.damage = "not yet a cave: its source has a fault";
        std::string source;
        std::vector<std::string> errors;
        Cave *parsed = &cave;
        static CaveTiles tiles;
        if (read_whole_file(entry.path, &source, SOURCE_FILE_MAX) &&
            !make_cave(source, file.c_str(), parsed, &tiles, &errors) && !errors.empty())
            entry.damage = errors[0];
    }
    entries->push_back(entry);
}

void list_caves(std::vector<CaveEntry> *entries)
{
    entries->clear();
    std::vector<std::string> levels, sources;
    al_ffblk found;
    const std::string pattern = std::string(cave_folder) + "/*";
    if (al_findfirst(pattern.c_str(), &found, FA_RDONLY | FA_ARCH) == 0) {
        do {
            const std::string name = found.name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".vk") == 0)
                levels.push_back(name);
            else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                sources.push_back(name);
        } while (al_findnext(&found) == 0);
        al_findclose(&found);
    }
    std::sort(levels.begin(), levels.end());
    std::sort(sources.begin(), sources.end());
    for (const std::string &file : levels)
        add_entry(entries, file, true);
    // A source saved while its cave still had a fault has no level file yet: listed to be opened again.
    for (const std::string &file : sources) {
        const std::string level = file.substr(0, file.size() - 4) + ".vk";
        if (!std::binary_search(levels.begin(), levels.end(), level))
            add_entry(entries, file, false);
    }
    std::sort(entries->begin(), entries->end(),
              [](const CaveEntry &a, const CaveEntry &b) { return a.name < b.name; });
}

const char *open_cave_file(const std::string &path, Cave *cave)
{
    const std::string stem = path.size() > 3 && path.compare(path.size() - 3, 3, ".vk") == 0
                                 ? path.substr(0, path.size() - 3)
                                 : path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0
                                       ? path.substr(0, path.size() - 4)
                                       : path;
    std::string source;
    std::vector<std::string> errors;
    if (read_whole_file(stem + ".txt", &source, SOURCE_FILE_MAX) &&
        parse_cave_source(source, (stem + ".txt").c_str(), cave, &errors))
        return nullptr;
    const char *reason = read_cave_file((stem + ".vk").c_str(), cave);
    if (reason)
        return reason;
    std::string par;
    ParTimes times;
    if (read_whole_file(stem + ".par", &par, 256) && parse_par_times(par.c_str(), &times)) {
        cave->par_given = true;
        cave->par_ms[0] = times.gold_ms;
        cave->par_ms[1] = times.silver_ms;
        cave->par_ms[2] = times.bronze_ms;
    }
    return nullptr;
}

// The maker writes a packed file itself; its bytes are then written again the atomic way.
static bool write_cave_level(const std::string &path, const CaveTiles &tiles, std::string *bytes)
{
    const std::string packing = path + ".packing";
    const bool made = write_level_file(packing.c_str(), tiles) && read_whole_file(packing, bytes, CAVE_FILE_MAX);
    remove(packing.c_str());
    return made && write_file_atomically(path, *bytes);
}

std::string save_cave(const std::string &name, const Cave &cave, const unsigned char *run, int run_count)
{
    mkdir(cave_folder, 0755);
    const std::string source = cave_source_text(cave, name.c_str());
    const std::string level = cave_path(name, "vk"), par = cave_path(name, "par"), run_path = cave_path(name, "run");
    if (!write_file_atomically(cave_path(name, "txt"), source))
        return "the source could not be written to " + cave_path(name, "txt");
    static Cave made;
    static CaveTiles tiles;
    std::vector<std::string> errors;
    if (!make_cave(source, (name + ".txt").c_str(), &made, &tiles, &errors)) {
        // What was flown before is no longer this cave: no level file that says otherwise.
        remove(level.c_str());
        remove(par.c_str());
        remove(run_path.c_str());
        return errors.empty() ? "the cave has a fault" : errors[0];
    }
    std::string bytes;
    if (!write_cave_level(level, tiles, &bytes))
        return "the cave could not be written to " + level;
    if (made.par_given)
        write_file_atomically(par, par_file_text(made));
    else
        remove(par.c_str());
    if (run && run_count > 0)
        write_run_file(run_path.c_str(), RunHeader{OWN_CAVE, bytes_checksum(bytes), saved_difficulty, {FULL_SPEED, 0, 0}},
                       run, run_count);
    else
        remove(run_path.c_str());
    return "";
}

static void read_pack(const std::string &folder_name, CavePack *pack)
{
    pack->folder = std::string(cave_folder) + "/" + folder_name;
    pack->name = folder_name;
    pack->checksum = 2166136261u;
    std::string text;
    if (!read_whole_file(pack->folder + "/pack.txt", &text, SOURCE_FILE_MAX)) {
        pack->damage = "its pack.txt cannot be read";
        return;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line = line.substr(0, line.find(';'));
        while (!line.empty() && isspace((unsigned char)line.back()))
            line.pop_back();
        while (!line.empty() && isspace((unsigned char)line.front()))
            line.erase(0, 1);
        if (!line.empty())
            lines.push_back(line);
    }
    if (lines.size() < 2) {
        pack->damage = "its pack.txt names no caves (a name, then one cave a line)";
        return;
    }
    pack->name = lines[0].substr(0, 48);
    static Cave cave;
    for (size_t i = 1; i < lines.size() && pack->damage.empty(); i++) {
        const std::string path = pack->folder + "/" + lines[i] + ".vk";
        const char *reason = valid_cave_name(lines[i]) ? read_cave_file(path.c_str(), &cave) : "no cave name";
        std::vector<CaveProblem> problems;
        if (!reason)
            check_cave(cave, &problems);
        int steps = 0;
        RunHeader header;
        if (reason || !problems.empty())
            pack->damage = lines[i] + ": " + (reason ? reason : problems[0].message.c_str());
        else if (!read_clearing_run(path, listed_run, RUN_MAX_STEPS, &steps, &header))
            pack->damage = lines[i] + ": not cleared (no run of its maker's beside it)";
        else if (!run_clears_cave(cave, listed_run, steps, header.assists))
            pack->damage = lines[i] + ": not cleared (its clearing run does not reach the goal)";
        pack->caves.push_back(path);
        pack->checksum = (pack->checksum ^ cave_file_checksum(path)) * 16777619u;
    }
}

void list_packs(std::vector<CavePack> *packs)
{
    packs->clear();
    std::vector<std::string> folders;
    al_ffblk found;
    const std::string pattern = std::string(cave_folder) + "/*";
    if (al_findfirst(pattern.c_str(), &found, FA_DIREC | FA_RDONLY | FA_ARCH) == 0) {
        do {
            const std::string name = found.name;
            if ((found.attrib & FA_DIREC) && name != "." && name != ".." &&
                exists((std::string(cave_folder) + "/" + name + "/pack.txt").c_str()))
                folders.push_back(name);
        } while (al_findnext(&found) == 0);
        al_findclose(&found);
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string &folder : folders) {
        CavePack pack = {};
        read_pack(folder, &pack);
        packs->push_back(pack);
    }
}
