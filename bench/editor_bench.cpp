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
