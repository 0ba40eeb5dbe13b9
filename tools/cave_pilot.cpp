// cave_pilot -- flies every cave of the campaign with a pilot of a person's limits, one try per seed,
// through the real flight and motion code on the compiled levels, and prints one line per cave:
//   cave 3: goal 19/20, median crashes 1, median time 48.2 s, weakest segment 62 %, lowest pad fuel 31 %
// Usage: cave_pilot [--pilot practised|casual] [--seeds A-B] [--cave N] [--segments] [--crashes] [--game DIR]
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "game/flow.h"
#include "pilot/human_pilot.h"
#include "game/masks.h"
#include "game/replay.h"
#include "level/level.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/settings.h"

static float median(std::vector<float> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

static int usage()
{
    std::fprintf(stderr, "usage: cave_pilot [--pilot practised|casual] [--seeds A-B] [--cave N] [--segments] [--crashes] [--game DIR]\n");
    return 2;
}

// The game folder as the game sees it at start-up: its data file, the ship's collision picture, the
// level files in the working directory, settings kept in memory, best runs kept nowhere.
static bool enter_game_folder(const char *folder)
{
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "cave_pilot: no game folder %s\n", folder);
        return false;
    }
    packfile_password(data_file_password());
    GameData = load_datafile("data.dat");
    packfile_password(nullptr);
    if (!GameData) {
        std::fprintf(stderr, "cave_pilot: no data.dat in %s\n", folder);
        return false;
    }
    use_settings_text("", 0);
    ship_area_bitmap = create_bitmap(33, 27);
    build_mask((BITMAP *)GameData[DATA_SHIP_MASK].dat, MASK_SHIP);
    static KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
    key_bindings = &bindings;
    run_folder = "/nonexistent";
    return true;
}

int main(int argc, char **argv)
{
    int first_seed = 1, last_seed = 20, only_cave = 0;
    bool segments = false;
    const char *folder = GAME_DIR;
    const PilotKind *kind = &PRACTISED;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d-%d", &first_seed, &last_seed) != 2 || first_seed > last_seed)
                return usage();
        } else if (!std::strcmp(argv[i], "--pilot") && i + 1 < argc) {
            if (!(kind = pilot_kind_named(argv[++i])))
                return usage();
        } else if (!std::strcmp(argv[i], "--cave") && i + 1 < argc) {
            only_cave = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--game") && i + 1 < argc) {
            folder = argv[++i];
        } else if (!std::strcmp(argv[i], "--segments")) {
            segments = true;
        } else if (!std::strcmp(argv[i], "--crashes")) {
            trace_crashes = true;
        } else if (!std::strcmp(argv[i], "--trace")) {
            trace_route = true;
        } else {
            return usage();
        }
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    install_keyboard();
    if (!enter_game_folder(folder))
        return 1;
    bool found = false;
    for (const CaveRoute &route : routes) {
        if (only_cave && route.level != only_cave)
            continue;
        found = true;
        CaveMeasure cave = measure_cave(route, first_seed, last_seed, *kind);
        char crashes[16] = "-", seconds[16] = "-";
        if (cave.median_crashes >= 0)
            std::snprintf(crashes, sizeof crashes, "%d", cave.median_crashes);
        if (cave.median_seconds >= 0)
            std::snprintf(seconds, sizeof seconds, "%.1f s", cave.median_seconds);
        std::printf("cave %d: goal %d/%d, median crashes %s, median time %s, weakest segment %.0f %%, lowest pad fuel %.0f %%\n",
                    route.level, cave.goals, cave.tries, crashes, seconds, cave.weakest_percent, cave.lowest_pad_fuel);
        if (segments)
            for (size_t i = 0; i < cave.segments.size(); i++)
                std::printf("  segment %zu: %d of %d attempts, fuel setting out %.0f %%, at the pad %.0f %% (medians)\n", i + 1,
                            cave.segments[i].reached, cave.segments[i].attempts, median(cave.segments[i].fuel_out),
                            median(cave.segments[i].fuel_in));
        std::fflush(stdout);
    }
    if (!found) {
        std::fprintf(stderr, "cave_pilot: no cave %d\n", only_cave);
        return 1;
    }
    return 0;
}
