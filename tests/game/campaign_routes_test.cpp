// Every cave of the campaign is flown from its start pad to its goal pad through the real flight and
// motion code, on the compiled level and the built data file, with the heat under its limit and no crash.
// The pilot's keys are recorded and replayed alone; the same route without its first landing fails.
// The route's flight time is the proof the cave's gold par stands on.
#include "pilot/cave_routes.h"
#include "game/play_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/medals.h"
#include "level/campaign.h"

using CampaignRouteTest = GameFolderTest;

// How far above the proven time gold may lie: a tenth of it, or a second for a short cave.
static int gold_margin_ms(int proof_ms) { return std::max(proof_ms / 10, 1000); }

// The legs without leg `dropped`, or without the first landing and the wait that follows it.
static std::vector<Leg> shortened_route(const std::vector<Leg> &legs, int dropped_leg)
{
    std::vector<Leg> shorter;
    bool dropped = false;
    for (size_t i = 0; i < legs.size(); i++) {
        if (dropped_leg >= 0 ? (int)i == dropped_leg : !dropped && legs[i].kind == LAND) {
            dropped = true;
            if (legs[i].kind == LAND && i + 1 < legs.size() && legs[i + 1].kind == WAIT)
                i++;
            continue;
        }
        shorter.push_back(legs[i]);
    }
    return shorter;
}

TEST_F(CampaignRouteTest, EveryCaveIsFlownToItsGoal)
{
    const char *only = std::getenv("VORLAKE_ROUTE_LEVEL");
    trace_route = std::getenv("VORLAKE_ROUTE_TRACE") != nullptr;
    read_par_times();
    for (int i = 0; i < route_count; i++) {
        const CaveRoute &route = routes[i];
        if (only && std::atoi(only) != route.level)
            continue;
        SCOPED_TRACE(std::string("level ") + std::to_string(route.level) + " " + level_name(route.level));
        start_cave(route.level);
        RouteResult flown = fly_route(route.legs);
        EXPECT_TRUE(flown.complete) << "stopped in leg " << flown.leg_reached << " after " << flown.steps
                                    << " steps at (" << ship_x << ", " << ship_y << "), fuel " << fuel
                                    << (flown.crashed ? ", crashed" : "");
        EXPECT_FALSE(flown.crashed);
        EXPECT_EQ(crash_count, 0);
        EXPECT_LE(flown.highest_heat, heat_limit);
        // The hardest difficulty's foreground hides walls, never the ship on its way.
        EXPECT_EQ(flown.steps_under_foreground, 0);
        std::printf("level %2d  %-14s %6.1f s  fuel left %5.1f  lowest %5.1f  hottest %5.1f\n", route.level,
                    level_name(route.level), flown.steps / 100.0, flown.fuel_left, flown.lowest_fuel,
                    flown.highest_heat);

        // A retuned cave or route moves its proof: the par line of its source must follow.
        const int proof_ms = flown.steps * STEP_MS;
        const ParTimes &par = cave_pars[route.level];
        EXPECT_TRUE(par.gold_ms >= proof_ms && par.gold_ms <= proof_ms + gold_margin_ms(proof_ms))
            << "gold par " << par.gold_ms / 1000.0 << " s; the route flies it in " << proof_ms / 1000.0
            << " s, so gold must lie from there to " << (proof_ms + gold_margin_ms(proof_ms)) / 1000.0 << " s";

        // The keys alone fly the same flight.
        start_cave(route.level);
        RouteResult replayed = replay_keys(flown.keys);
        EXPECT_EQ(replayed.complete, flown.complete);
        EXPECT_EQ(replayed.steps, flown.steps);
        EXPECT_EQ(replayed.fuel_left, flown.fuel_left);
        EXPECT_EQ(replayed.highest_heat, flown.highest_heat);

        // Without its first landing, or one leg that keeps it clear of the rock, the route fails.
        start_cave(route.level);
        RouteResult shortened = fly_route(shortened_route(route.legs, route.dropped));
        EXPECT_FALSE(shortened.complete) << "the route passes without leg " << route.dropped;
        std::printf("          without %s: %s after %.1f s, fuel %.1f\n",
                    route.dropped == FIRST_LANDING ? "its first landing" : ("leg " + std::to_string(route.dropped)).c_str(),
                    shortened.crashed ? "crashed" : shortened.complete ? "complete" : "stuck", shortened.steps / 100.0,
                    shortened.fuel_left);
    }
}

// A cave without a proven route would ship untested: every level file in the game folder has one, and
// the campaign's table names each of them.
TEST_F(CampaignRouteTest, EveryLevelFileHasARoute)
{
    char name[32];
    int files = 0;
    while (snprintf(name, sizeof name, "level%02d.vk", files + 1), exists(name))
        files++;
    ASSERT_EQ(files, route_count);
    for (int i = 0; i < files; i++) {
        EXPECT_EQ(routes[i].level, i + 1);
        EXPECT_STRNE(level_name(i + 1), ("Cave " + std::to_string(i + 1)).c_str());
    }
}

// The girders of the chimney leave 50 open pixels between their faces: a ship and a half of 33.
TEST_F(CampaignRouteTest, GirdersNarrowTheChimneyToAShipAndAHalf)
{
    start_cave(3);
    const int row = 20, middle = 15 * 32;   // the chimney is columns 14 and 15
    auto open = [&](int x) {
        int tile = active_level->walking->rows[row][x / 32];
        return !tile || getpixel(tile_bitmaps[tile], x % 32, 16) == 0;
    };
    int left = middle, right = middle;
    while (open(left - 1))
        left--;
    while (open(right))
        right++;
    EXPECT_EQ(right - left, 50);
}
