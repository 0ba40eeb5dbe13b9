// board_verify.cpp -- the board's verifier: a level file and a run, both as bytes, flown through the game's
// own flight step from the cave's start; nothing the run file claims is believed beyond what that shows.
#include "board/board_verify.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/assists.h"
#include "game/masks.h"
#include "game/replay.h"
#include "level/cave_folder.h"
#include "level/cave_maker.h"
#include "level/level.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/settings.h"

// Decides whether a run truly clears a cave by flying it again with the game's own code, and
// whether a shared cave's files truly come from its source. start_verifier must succeed first, as
// it loads the game data and sets up the globals the flight needs. verify_run then passes the
// level through one scratch file into the game's level state and replays the run's steps there;
// verify_cave rebuilds the level from its source before handing over to verify_run. The scratch
// file, the step buffer and the active level are shared without a lock, so verifications must run
// one at a time.
static char scratch_folder[256];
static std::string scratch_level;   // the level file under test: the level reader reads files only
static unsigned char run_steps[RUN_MAX_STEPS];

// The file goes first, since rmdir removes only an empty folder.
static void remove_scratch()
{
    if (!scratch_level.empty())
        remove(scratch_level.c_str());
    if (scratch_folder[0])
        rmdir(scratch_folder);
}

bool start_verifier(const char *game_folder)
{
    const std::string data = std::string(game_folder) + "/data.dat";
    // Allegro keeps the password for each packfile opened afterwards, so it is cleared as soon as
    // the data file is loaded.
    packfile_password(data_file_password());
    GameData = load_datafile(data.c_str());
    packfile_password(nullptr);
    if (!GameData) {
        fprintf(stderr, "vorlake-board: no game data file %s\n", data.c_str());
        return false;
    }
    use_settings_text("", 0);   // settings in memory only
    ship_area_bitmap = create_bitmap(CAVE_SHIP_W, CAVE_SHIP_H);
    build_mask((BITMAP *)GameData[DATA_SHIP_MASK].dat, MASK_SHIP);
    // Static because key_bindings keeps pointing to it after this function has returned.
    static KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
    key_bindings = &bindings;
    run_folder = "/nonexistent";   // no best run is ever kept by a verifier
    return true;
}

// Made at the first verification, removed at exit.
static bool make_scratch()
{
    // A filled scratch_level means the folder exists, so the folder is made and the exit handler
    // registered just once.
    if (!scratch_level.empty())
        return true;
    const char *temp = getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so this buffer then holds the real folder name.
    snprintf(scratch_folder, sizeof scratch_folder, "%s/vorlake-board-XXXXXX", temp && *temp ? temp : "/tmp");
    if (!mkdtemp(scratch_folder)) {
        // Emptied so that no later step takes the unused template for a folder; the next
        // verification tries again.
        scratch_folder[0] = 0;
        return false;
    }
    scratch_level = std::string(scratch_folder) + "/cave.vk";
    atexit(remove_scratch);
    return true;
}

static bool write_scratch(const std::string &bytes)
{
    if (!make_scratch())
        return false;
    FILE *file = fopen(scratch_level.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes the
    // buffer, so a full disk may show only here.
    return fclose(file) == 0 && written;
}

static Verdict refused(const std::string &reason)
{
    return Verdict{false, 0, 0, false, reason};
}

Verdict verify_run(const std::string &level_file, const std::string &run_file)
{
    if (level_file.empty() || level_file.size() > LEVEL_FILE_MAX)
        return refused("the cave is no level file (its size)");
    if (run_file.size() > RUN_FILE_MAX)
        return refused("the run is no run file (its size)");
    if (!write_scratch(level_file))
        return refused("the server could not read the cave");
    // The thorough reader first: it refuses a damaged file or a tileset the game has not, which the level
    // loader would meet with the game's fatal error.
    static Cave cave;
    // A null result means the file is sound; otherwise it is the reason, passed on in the verdict.
    if (const char *damage = read_cave_file(scratch_level.c_str(), &cave))
        return refused(std::string("the cave: ") + damage);
    // Made at the first run and reused: each later load goes into the same level.
    if (!active_level)
        active_level = new_level();
    load_level_file(scratch_level.c_str());
    // The loader reports through this global and not through a return value.
    if (level_file_state != LEVEL_READ)
        return refused(level_file_state == LEVEL_BLOCKED_START ? "the cave: its start is in rock"
                                                               : "the cave: it is cut short or damaged");
    const unsigned char *data = (const unsigned char *)run_file.data();
    int level;
    unsigned stated_checksum;
    if (!run_file_cave(data, run_file.size(), &level, &stated_checksum))
        return refused("the run: it is no run file");
    // Ties the run to the exact bytes of the level: the checksum the run states must be the one
    // computed here, so a cave changed by a single tile normally refuses its older runs.
    if (stated_checksum != bytes_checksum(level_file))
        return refused("the run was flown in another cave, or in another version of this one");
    int count = 0;
    RunHeader header;
    // Like the cave reader, it returns null for success and a reason otherwise.
    if (const char *refusal = parse_run(data, run_file.size(), level, stated_checksum, run_steps, RUN_MAX_STEPS,
                                        &count, &header))
        return refused(std::string("the run: ") + refusal);
    int crashes = 0;
    // Flown from the start position of the level just loaded, so load_level_file has to come
    // before. Crashes are counted by the flight and not taken from the file.
    const int goal_step = run_goal_step(run_steps, count, header.assists, level_start_x, level_start_y, &crashes);
    if (goal_step == 0)
        return refused("the run never reaches the goal");
    // Steps after the goal are refused, so the count in the verdict is exactly the step that
    // reached it: a run of 900 steps that arrives at 880 does not pass.
    if (goal_step != count) {
        char text[128];
        snprintf(text, sizeof text, "the run reaches the goal at step %d, not at its last step %d", goal_step, count);
        return refused(text);
    }
    return Verdict{true, count, crashes, any_assist(header.assists), ""};
}

Verdict verify_cave(const std::string &level_file, const std::string &source, const std::string &par,
                    const std::string &run_file)
{
    static Cave cave;
    static CaveTiles tiles;
    std::vector<std::string> errors;
    // Of several errors only the first is passed on.
    if (!make_cave(source, "cave", &cave, &tiles, &errors))
        return refused("the level maker refuses the source: " + (errors.empty() ? std::string("?") : errors[0]));
    if (!make_scratch() || !write_level_file(scratch_level.c_str(), tiles))
        return refused("the server could not write the cave");
    std::string made;
    // The level is made anew and must match byte for byte; otherwise the source shown with a cave
    // could describe a different one.
    if (!read_whole_file(scratch_level, &made, LEVEL_FILE_MAX) || made != level_file)
        return refused("the level maker makes another level file from the source");
    // A source without par times requires an empty par text, so times cannot be added beside it.
    if (par != (cave.par_given ? par_file_text(cave) : std::string()))
        return refused("the par times are not the source's");
    const unsigned char *data = (const unsigned char *)run_file.data();
    int level, count;
    unsigned stated_checksum;
    RunHeader header;
    // Only looks for the two assists a clearing run may not use. A run that cannot be parsed falls
    // through here, and verify_run below refuses it with the fitting reason.
    if (run_file_cave(data, run_file.size(), &level, &stated_checksum) &&
        !parse_run(data, run_file.size(), level, stated_checksum, run_steps, RUN_MAX_STEPS, &count, &header) &&
        (header.assists.endless_fuel || header.assists.cool_engine))
        return refused("the clearing run was flown with endless fuel or a cool engine");
    Verdict verdict = verify_run(level_file, run_file);
    if (!verdict.accepted)
        verdict.reason = "the clearing run: " + verdict.reason;
    return verdict;
}
