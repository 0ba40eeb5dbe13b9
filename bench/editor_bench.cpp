// editor_bench.cpp -- the cave editor's work for one frame of painting: a 64-cell rectangle filled (its
// tiles chosen, the cave checked), undone, and the view drawn; target within one 10 ms frame. Linked
// into vorlake_bench.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include "shell/program.h"
#include "ui/editor.h"

static void BM_EditorFillAndUndo(benchmark::State &state)
{
    // The biggest campaign cave, open across the grid: every check walks all 128 x 128 cells.
    if (editor_open("level12.vk", "bench") != nullptr) {
        state.SkipWithError("no level12.vk");
        return;
    }
    edit_layer = CAVE_WALKING;
    edit_item[CAVE_WALKING] = 0;   // rock
    view_x = 40 * 32;
    view_y = 40 * 32;
    for (auto _ : state) {
        editor_fill(45, 44, 52, 51, false);   // 8 x 8 cells
        draw_editor(back_buffer);
        editor_undo();
        draw_editor(back_buffer);
    }
}
BENCHMARK(BM_EditorFillAndUndo)->Unit(benchmark::kMicrosecond);

// ---- Listing the player's caves ----

#include <cstdlib>
#include <string>
#include <vector>

#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "game/replay.h"
#include "level/cave_folder.h"
#include "shell/clock.h"

// 2,000 cleared caves in a folder of their own, each another file (a rock moved) with the run that cleared
// it: a real flight from a start over the goal down onto it, kept beside it.
static std::string many_caves_folder()
{
    static std::string folder;
    if (!folder.empty())
        return folder;
    char name[] = "/tmp/vorlake-bench-caves-XXXXXX";
    if (!mkdtemp(name))
        return "";
    folder = name;
    const char *kept_folder = cave_folder;
    cave_folder = folder.c_str();
    editor_new_cave("probe");
    edit_cave.start_marked = false;   // two pixels over the goal: the ship sinks onto it
    edit_cave.start_given = true;
    edit_cave.start_x = 21 * CAVE_CELL + (2 * CAVE_CELL - CAVE_SHIP_W) / 2;
    edit_cave.start_y = 11 * CAVE_CELL - CAVE_SHIP_H - 2;
    begin_test_flight(false);
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    for (int step = 0; step < 500 && ship_state != level_complete; step++) {
        before_logic_step();
        frame_delta = 1.0f;
        update_flight();
        update_ship();
        after_logic_step();
    }
    int count = 0;
    const unsigned char *recorded = recorded_steps(&count);
    const std::vector<unsigned char> steps(recorded, recorded + count);
    end_test_flight();
    for (int i = 0; i < 2000; i++) {
        static Cave cave;
        cave = edit_cave;
        cave.cells[CAVE_WALKING][3 + i / 20 % 4][3 + i % 20] = CAVE_ROCK;   // 80 places, times 25 below
        cave.cells[CAVE_WALKING][8 + i / 80 / 20][3 + i / 80 % 20] = CAVE_ROCK;
        char cave_name[16];
        snprintf(cave_name, sizeof cave_name, "c%04d", i);
        save_cave(cave_name, cave, steps.data(), (int)steps.size());
    }
    cave_folder = kept_folder;
    return folder;
}

// /0: every listing proves every cave again (the very first visit); /1: what an earlier listing of the run
// proved is kept (every later visit); /2: the first visit of a new run, with the clears kept in the file.
// The figures the README gives.
static void BM_ListTwoThousandCaves(benchmark::State &state)
{
    const std::string folder = many_caves_folder();
    const std::string kept = folder + ".proven";
    proven_caves_path = state.range(0) == 0 ? nullptr : kept.c_str();
    std::vector<CaveEntry> entries;
    forget_proven_caves();
    list_caves(&entries, folder.c_str());
    int cleared = 0;
    for (const CaveEntry &entry : entries)
        cleared += entry.cleared;
    if (cleared != 2000 || proven_caves_count() != 2000) {
        state.SkipWithError("the caves are not 2,000 cleared caves, each another file");
        return;
    }
    for (auto _ : state) {
        if (state.range(0) != 1)
            forget_proven_caves();
        list_caves(&entries, folder.c_str());
    }
    proven_caves_path = nullptr;
}
BENCHMARK(BM_ListTwoThousandCaves)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
