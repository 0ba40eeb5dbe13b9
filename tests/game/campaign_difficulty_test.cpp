// How hard each cave is for a person: a pilot with human limits (it sees the ship 150 ms late, holds each
// choice of keys at least 100 ms and aims every waypoint up to 6 px off) flies every cave's proven route
// ten times, one seed a flight, through the real flight and motion code on the compiled levels. The
// caves must stay within the curve a player can climb; the table printed here is the one in
// levels/README.md.
#include "game/campaign_routes.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "level/campaign.h"

using CampaignDifficultyTest = GameFolderTest;

const int SEEDS = 10;
// A person lands anywhere near the pad's middle, drifting slowly: the aimed point is at most 6 px off it,
// and 8 px more still leaves both feet on a pad of two cells.
const PilotLimits HUMAN = {15, 10, 6.0f, 0, 8.0f, 0.07f, 2.0f};

// The least number of the ten flights that must reach the goal, by cave: the first four are for
// learning, the middle four ask for care, the last four for practice.
static int flights_needed(int level) { return level <= 4 ? 9 : level <= 8 ? 7 : 5; }


struct CaveDifficulty {
    int completed = 0;
    float lowest_pad_fuel = 1e9f;   // percent of the tank at the emptiest touchdown of any flight
    float peak_heat = 0;            // percent of the heat limit, hottest of any flight
    int narrowest_gap = INT_MAX;    // pixels, narrowest of any flight
    double seconds = 0;             // mean time of the completed flights
};

static CaveDifficulty measure_cave(const CaveRoute &route)
{
    CaveDifficulty cave;
    start_cave(route.level);
    measure_rock_distance();
    for (int seed = 1; seed <= SEEDS; seed++) {
        start_cave(route.level);
        PilotLimits limits = HUMAN;
        limits.seed = (uint32_t)seed;
        trace_route = seed == (std::getenv("VORLAKE_TRACE_SEED") ? std::atoi(std::getenv("VORLAKE_TRACE_SEED")) : 1) && std::getenv("VORLAKE_ROUTE_TRACE") != nullptr;
        RouteResult flown = fly_route(route.legs, limits);
        trace_route = false;
        // The pilot's hands are as slow as promised: no choice of keys lasts less than 100 ms.
        size_t run_start = 0;
        for (size_t s = 1; s < flown.keys.size(); s++)
            if (flown.keys[s] != flown.keys[s - 1]) {
                EXPECT_GE(s - run_start, (size_t)HUMAN.hold_steps) << "keys changed at step " << s;
                run_start = s;
            }
        bool done = flown.complete && !flown.crashed && crash_count == 0;
        cave.completed += done;
        if (done)
            cave.seconds += flown.steps / 100.0;
        for (float tank : flown.fuel_at_pads)
            cave.lowest_pad_fuel = std::min(cave.lowest_pad_fuel, 100 * tank / fuel_capacity);
        cave.peak_heat = std::max(cave.peak_heat, 100 * flown.highest_heat / heat_limit);
        cave.narrowest_gap = std::min(cave.narrowest_gap, flown.narrowest_gap);
        if (std::getenv("VORLAKE_ROUTE_TRACE"))
            std::printf("  seed %2d: %s after %.1f s, leg %d at (%.0f, %.0f), fuel %.1f, heat %.1f\n", seed,
                        done ? "goal" : flown.crashed ? "crashed" : "stuck", flown.steps / 100.0, flown.leg_reached, ship_x, ship_y,
                        flown.fuel_left, flown.highest_heat);
    }
    rock_distance.distance.clear();
    if (cave.completed)
        cave.seconds /= cave.completed;
    return cave;
}

TEST_F(CampaignDifficultyTest, EveryCaveStaysWithinTheCurve)
{
    const char *only = std::getenv("VORLAKE_ROUTE_LEVEL");
    std::printf("| Level | Name | Goal reached | Time (s) | Emptiest touchdown (%% fuel) | Peak heat (%%) | Narrowest gap (px) |\n"
                "|---|---|---|---|---|---|---|\n");
    int completed_before = SEEDS;
    for (const CaveRoute &route : routes) {
        if (only && std::atoi(only) != route.level)
            continue;
        SCOPED_TRACE(std::string("level ") + std::to_string(route.level) + " " + level_name(route.level));
        CaveDifficulty cave = measure_cave(route);
        std::printf("| %d | %s | %d/%d | %.1f | %.1f | %.1f | %d |\n", route.level, level_name(route.level),
                    cave.completed, SEEDS, cave.seconds, cave.lowest_pad_fuel, cave.peak_heat, cave.narrowest_gap);
        EXPECT_GE(cave.completed, flights_needed(route.level));
        EXPECT_GE(cave.completed, completed_before - 3) << "a step up from the cave before";
        if (route.level <= 4) {
            EXPECT_LE(cave.peak_heat, 70.0f);
            EXPECT_GE(cave.lowest_pad_fuel, 25.0f);
        }
        completed_before = cave.completed;
    }
}
