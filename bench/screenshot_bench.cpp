// screenshot_bench.cpp -- what a held F12 adds to a frame: the PCX writer on a cave-like 640 x 480 picture,
// and a whole screenshot with the name chosen past many earlier ones. Linked into vorlake_bench, whose main
// sets up the library, back_buffer and the palette.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "render/screenshot.h"
#include "shell/program.h"

// 16 x 16 cells: a quarter plain sky, the rest rock with every other pixel from eight nearby colours. It
// packs to about two thirds of its size, as a screenshot of level 1 does.
static void paint_cave(BITMAP *bitmap)
{
    unsigned seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int cy = 0; cy < bitmap->h; cy += 16)
        for (int cx = 0; cx < bitmap->w; cx += 16) {
            const bool sky = next() % 4 == 0;
            const int base = 64 + next() % 128;
            for (int y = cy; y < cy + 16 && y < bitmap->h; y++)
                for (int x = cx; x < cx + 16 && x < bitmap->w; x++)
                    putpixel(bitmap, x, y, sky ? 1 : base + (next() % 2 ? 0 : next() % 8));
        }
}

static void BM_ScreenshotWrite(benchmark::State &state)
{
    BITMAP *picture = create_bitmap_ex(state.range(0), 640, 480);
    paint_cave(picture);
    PALETTE palette;
    get_palette(palette);
    for (auto _ : state)
        write_pcx("/dev/null", picture, palette);
    destroy_bitmap(picture);
}
BENCHMARK(BM_ScreenshotWrite)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// save_screenshot into a folder already holding `range(0)` screenshots; the new file is removed untimed.
static void BM_ScreenshotPastEarlierOnes(benchmark::State &state)
{
    char previous[4096], folder[] = "/tmp/vorlake-bench-shots-XXXXXX", name[64];
    if (!getcwd(previous, sizeof previous) || !mkdtemp(folder) || chdir(folder) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (int i = 0; i < state.range(0); i++) {
        snprintf(name, sizeof name, "VORL%04d.pcx", i);
        if (FILE *file = fopen(name, "w"))
            fclose(file);
    }
    paint_cave(back_buffer);
    snprintf(name, sizeof name, "VORL%04d.pcx", (int)state.range(0));
    for (auto _ : state) {
        save_screenshot("VORL");
        state.PauseTiming();
        remove(name);
        state.ResumeTiming();
    }
    for (int i = 0; i < state.range(0); i++) {
        snprintf(name, sizeof name, "VORL%04d.pcx", i);
        remove(name);
    }
    if (chdir(previous) != 0 || rmdir(folder) != 0)
        state.SkipWithError("scratch folder left behind");
}
BENCHMARK(BM_ScreenshotPastEarlierOnes)->Arg(0)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
