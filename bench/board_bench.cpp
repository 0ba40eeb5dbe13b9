// board_bench.cpp -- what the board's verifier costs: a run flown again through the game's flight step in its
// cave, as a worker does for every submission, on one core. The one-minute run is the drop held in the air for a
// minute (6106 steps); the route is cave 1's proven route (1481 steps).
//   cmake --build build --target board_bench && ./build/board_bench
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <unistd.h>

#include "board/board_runs.h"
#include "board/board_verify.h"
#include "level/cave_maker.h"

static std::string drop_level, minute_run, route_level, route_file;

static void verify_bench(benchmark::State &state, const std::string &level, const std::string &run)
{
    int steps = 0;
    for (auto _ : state) {
        const Verdict verdict = verify_run(level, run);
        if (!verdict.accepted) {
            state.SkipWithError(verdict.reason.c_str());
            break;
        }
        steps = verdict.steps;
    }
    state.SetItemsProcessed(state.iterations());   // runs a second
    state.counters["steps"] = steps;
    state.counters["steps_per_second"] = benchmark::Counter((double)steps * state.iterations(), benchmark::Counter::kIsRate);
}

static void BM_verify_one_minute_run(benchmark::State &state)
{
    verify_bench(state, drop_level, minute_run);
}
BENCHMARK(BM_verify_one_minute_run)->Unit(benchmark::kMillisecond);

static void BM_verify_cave_1_route(benchmark::State &state)
{
    verify_bench(state, route_level, route_file);
}
BENCHMARK(BM_verify_cave_1_route)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    if (!start_verifier(GAME_DIR) || chdir(GAME_DIR) != 0)
        return 1;
    static Cave cave;
    static CaveTiles tiles;
    std::vector<std::string> errors;
    char drop_path[] = "/tmp/vorlake-board-bench-XXXXXX";
    const int fd = mkstemp(drop_path);
    if (fd < 0 || !make_cave(DROP_SOURCE, "drop", &cave, &tiles, &errors) || !write_level_file(drop_path, tiles))
        return 1;
    close(fd);
    drop_level = file_bytes(drop_path);
    const Assists helped = {FULL_SPEED, 1, 1};
    minute_run = run_file_of(RunHeader{OWN_CAVE, bytes_checksum(drop_level), AVERAGE, helped},
                             flown_to_goal(drop_path, drop_steps(drop_path, 6000), helped));
    remove(drop_path);
    route_level = file_bytes("level01.vk");
    route_file = route_run(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
