// board_main.cpp -- vorlake-board: the board server and its verifier on the command line.
//   vorlake-board serve [--listen ADDR:PORT] [--data DIR] [--database URL] [--workers N] [--game DIR]
//   vorlake-board verify CAVE.vk RUN.run [--game DIR]
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "board/board_api.h"
#include "board/board_codec.h"
#include "board/board_http.h"
#include "board/board_store.h"
#include "board/board_verify.h"
#include "board/board_workers.h"
#include "level/cave_folder.h"
#include "level/level.h"
#include "game/replay.h"

// The game folder: data.dat and the campaign's level files. The build's own when it is there, else the
// installed game's.
static const char *default_game_folder()
{
    // BOARD_GAME_DIR must be a string literal, since it is joined to the file name at compile
    // time. Only data.dat is probed; a folder without level files is noticed later, in
    // serve_command.
    if (access(BOARD_GAME_DIR "/data.dat", R_OK) == 0)
        return BOARD_GAME_DIR;
    return "/usr/share/games/vorlake";
}

static int usage()
{
    // The result is the exit status for a wrong command line, so callers can return this call
    // directly.
    fprintf(stderr, "usage: vorlake-board serve [--listen ADDR:PORT] [--data DIR] [--database URL] [--workers N]\n"
                    "                           [--game DIR] [--budget-ms MS] [--queue N] [--runs-per-minute N]\n"
                    "                           [--players-per-hour N]\n"
                    "       vorlake-board verify CAVE.vk RUN.run [--game DIR]\n");
    return 2;
}

// $XDG_DATA_HOME/vorlake-board, else ~/.local/share/vorlake-board.
static std::string default_data_folder()
{
    const char *data_home = getenv("XDG_DATA_HOME");
    // The XDG rules demand an absolute path, so a relative value is ignored like an unset one.
    if (data_home && *data_home == '/')
        return std::string(data_home) + "/vorlake-board";
    const char *home = getenv("HOME");
    // Without a HOME the folder is placed under the current directory.
    return std::string(home && *home ? home : ".") + "/.local/share/vorlake-board";
}

static bool number_option(const char *text, int low, int high, int *value)
{
    char *end;
    const long number = strtol(text, &end, 10);
    // The whole text must be a number, so "10x" and an empty text fail. A number too large for
    // long comes back as LONG_MAX and fails the range check. `value` is written only on success,
    // leaving the default otherwise.
    if (*text == 0 || *end != 0 || number < low || number > high)
        return false;
    *value = (int)number;
    return true;
}

static int serve_command(int argc, char **argv)
{
    std::string listen_at = "127.0.0.1:8620", data = default_data_folder(), database;
    const char *game = default_game_folder();
    int workers = (int)sysconf(_SC_NPROCESSORS_ONLN), budget_ms = 10000;
    for (int i = 2; i < argc; i++) {
        // An option that comes last without its value matches no branch and ends in usage(). So
        // does a number out of range: number_option fails, and the remaining comparisons fail too.
        const bool has_value = i + 1 < argc;
        if (!strcmp(argv[i], "--listen") && has_value)
            listen_at = argv[++i];
        else if (!strcmp(argv[i], "--data") && has_value)
            data = argv[++i];
        else if (!strcmp(argv[i], "--database") && has_value)
            database = argv[++i];
        else if (!strcmp(argv[i], "--game") && has_value)
            game = argv[++i];
        else if (!strcmp(argv[i], "--workers") && has_value && number_option(argv[i + 1], 1, 256, &workers))
            i++;
        else if (!strcmp(argv[i], "--budget-ms") && has_value && number_option(argv[i + 1], 1, 600000, &budget_ms))
            i++;
        else if (!strcmp(argv[i], "--queue") && has_value && number_option(argv[i + 1], 1, 10000000, &queue_max))
            i++;
        else if (!strcmp(argv[i], "--runs-per-minute") && has_value &&
                 number_option(argv[i + 1], 1, 1000000, &rate_limits.runs_per_minute))
            i++;
        else if (!strcmp(argv[i], "--players-per-hour") && has_value &&
                 number_option(argv[i + 1], 1, 1000000, &rate_limits.players_per_hour))
            i++;
        else
            return usage();
    }
    std::string error;
    // The store must be open before the steps below, which add the campaign's caves to it and read
    // the pending runs from it.
    if (!open_store(data, database, &error)) {
        fprintf(stderr, "vorlake-board: %s\n", error.c_str());
        return 1;
    }
    // The campaign's caves: the shipped level files, known by their SHA-256 like any other cave.
    const long long now = (long long)time(nullptr);
    // Numbering must have no gaps, as the first file that cannot be read ends the loop: with
    // level01 to level12 and level14 present, 12 caves are stored and level14 is ignored.
    for (int number = 1; number <= 99; number++) {
        char path[4096];
        snprintf(path, sizeof path, "%s/level%02d.vk", game, number);
        std::string level;
        if (!read_whole_file(path, &level, LEVEL_FILE_MAX))
            break;
        // Pushed in order, so campaign_caves[0] is level01 and the entry at n - 1 is level n.
        campaign_caves.push_back(sha256_hex(level));
        if (!add_campaign_cave(campaign_caves.back(), number, level, now)) {
            fprintf(stderr, "vorlake-board: the campaign's caves cannot be stored\n");
            return 1;
        }
    }
    // Both parts of the game folder are checked before any worker starts, so a wrong --game ends
    // with a message here.
    if (campaign_caves.empty() || access((std::string(game) + "/data.dat").c_str(), R_OK) != 0) {
        fprintf(stderr, "vorlake-board: no game in %s (data.dat and level01.vk)\n", game);
        return 1;
    }
    char program[4096];
    // readlink adds no terminator, so one byte is held back for the zero written below. The path
    // is that of this very program, whose "worker" mode in main() is what the worker processes
    // run.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        fprintf(stderr, "vorlake-board: cannot find its own program\n");
        return 1;
    }
    program[length] = 0;
    start_workers(workers, program, game, budget_ms);
    // Runs acknowledged before a stop and not yet verified.
    std::vector<long long> pending;
    // Read before the server listens, so no run sent to this process can be in the list yet. The
    // workers have been started by then.
    if (pending_runs(&pending))
        for (long long id : pending)
            queue_run(id, true);
    if (!pending.empty())
        fprintf(stderr, "vorlake-board: %zu runs left pending are verified now\n", pending.size());
    // serve_http returns only when it cannot listen; otherwise the server runs until the process
    // is ended.
    if (!serve_http(listen_at, &error)) {
        fprintf(stderr, "vorlake-board: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Checks one run in this process, without store or workers. The exit status tells scripts the
// outcome: 0 accepted, 1 rejected or a file that cannot be read, 2 a wrong command line or a
// verifier that did not start.
static int verify_command(int argc, char **argv)
{
    const char *game = default_game_folder();
    const char *files[2] = {};
    int given = 0;
    for (int i = 2; i < argc; i++) {
        // The two files go by position, cave first, and --game may stand before, between or after
        // them. A third file or another word starting with '-' leads to usage().
        if (!strcmp(argv[i], "--game") && i + 1 < argc)
            game = argv[++i];
        else if (given < 2 && argv[i][0] != '-')
            files[given++] = argv[i];
        else
            return usage();
    }
    if (given != 2)
        return usage();
    std::string level, run;
    if (!read_whole_file(files[0], &level, LEVEL_FILE_MAX)) {
        printf("rejected: the cave cannot be read (no file, or larger than any level file)\n");
        return 1;
    }
    if (!read_whole_file(files[1], &run, RUN_FILE_MAX)) {
        printf("rejected: the run cannot be read (no file, or larger than any run file)\n");
        return 1;
    }
    // SYSTEM_NONE sets Allegro up without a system driver, so the command also works on a machine
    // with no display.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    if (!start_verifier(game))
        return 2;
    const Verdict verdict = verify_run(level, run);
    if (verdict.accepted)
        printf("accepted: %d steps, %d crashes%s\n", verdict.steps, verdict.crashes,
               verdict.assisted ? ", assisted" : "");
    else
        printf("rejected: %s\n", verdict.reason.c_str());
    return verdict.accepted ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc >= 2 && !strcmp(argv[1], "verify"))
        return verify_command(argc, argv);
    // The mode word must come first; both commands read their own options from argv[2] on.
    if (argc >= 2 && !strcmp(argv[1], "serve"))
        return serve_command(argc, argv);
    // The server's own worker processes: requests on stdin, verdicts on stdout.
    if (argc == 4 && !strcmp(argv[1], "worker") && !strcmp(argv[2], "--game"))
        return run_worker(argv[3]);
    // Reached with no mode, an unknown one, or a "worker" call that is not exactly "worker --game
    // DIR".
    return usage();
}
