// settings_bench.cpp -- a settings file of a megabyte read at start-up and written back at a quit (the same
// save runs when a record is beaten in flight): target under 100 ms each. Linked into vorlake_bench.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "shell/joystick.h"
#include "shell/settings.h"

// About 1 MB: the game's own keys, then KEYS_PER_SECTION keys in each of as many sections as it takes.
static std::string big_settings(int keys_per_section)
{
    std::string text = "[sound]\nsound_vol = 80\n[etc]\nl = 3\n[records]\ntime_01 = 4200\n";
    for (int n = 0; text.size() < 1000000; n++) {
        if (n % keys_per_section == 0)
            text += "[section" + std::to_string(n) + "]\n";
        text += "key" + std::to_string(n) + " = " + std::to_string(n * 7) + "\n";
    }
    return text;
}

static std::string bench_settings_file(const std::string &text)
{
    char folder[] = "/tmp/vorlake-bench-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    const std::string path = std::string(folder) + "/vorlake.ini";
    FILE *file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

// Range: keys per section (80 000 keys in one section, or 40 000 sections of two).
static void BM_SettingsLoad(benchmark::State &state)
{
    const std::string path = bench_settings_file(big_settings((int)state.range(0)));
    for (auto _ : state) {
        open_settings(path.c_str());
        read_saved_game();
        free_key_bindings(read_key_bindings());
        read_pad_mapping();
        read_sound_settings();
    }
    std::system(("rm -rf " + path.substr(0, path.rfind('/'))).c_str());
    use_settings_text("", 0);
}
BENCHMARK(BM_SettingsLoad)->Arg(1000000)->Arg(2)->Unit(benchmark::kMillisecond);

static void BM_SettingsSave(benchmark::State &state)
{
    const std::string path = bench_settings_file(big_settings((int)state.range(0)));
    open_settings(path.c_str());
    for (auto _ : state) {
        write_quit_settings();
        if (!save_settings())
            state.SkipWithError("not saved");
    }
    std::system(("rm -rf " + path.substr(0, path.rfind('/'))).c_str());
    use_settings_text("", 0);
}
BENCHMARK(BM_SettingsSave)->Arg(1000000)->Arg(2)->Unit(benchmark::kMillisecond);
