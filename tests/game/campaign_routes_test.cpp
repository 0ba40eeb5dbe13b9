// Every cave of the campaign is flown from its start pad to its goal pad through the real flight and
// motion code, on the compiled level and the built data file, with the heat under its limit and no crash.
// The pilot's keys are recorded and replayed alone; the same route without its first landing fails.
// The route's flight time is the proof the cave's gold par stands on.
#include "game/play_fixture.h"
#include "game/cave_routes.h"
#include "game/route_pilot.h"

#include <cstdlib>
#include <string>

#include "game/medals.h"
#include "level/campaign.h"

using CampaignRouteTest = GameFolderTest;

// How far above the proven time gold may lie: a tenth of it, or a second for a short cave.
static int gold_margin_ms(int proof_ms) { return std::max(proof_ms / 10, 1000); }

const CaveRoute routes[] = {
    {1, 0, {fly(14, 4), fly(19, 6.5f, 0.6f), land(19.5f, 8)}},
    {2, 1, {fly(6, 9, 0.6f, 8), fly(22, 9, 0.8f, 12), fly(27, 6.5f, 0.8f), fly(28, 6.5f, 0.5f, 6), land(28, 8), wait(600),
         fly(31, 6), fly(35.5f, 11, 0.6f, 10), land(35.5f, 14)}},
    {3, 0, {fly(15, 33.5f, 0.6f, 4), fly(15, 10, 0.7f, 10), fly(8.5f, 9, 0.6f), land(8.5f, 12)}},
    {4, FIRST_LANDING, {fly(12, 6, 1.2f, 24), fly(21, 5.5f, 1.2f, 24), fly(35, 8, 1.2f, 24), fly(44, 8, 0.8f, 10), land(44, 10), wait(1200),
         fly(52.5f, 5.3f, 1.2f, 24), fly(66.5f, 8.3f, 1.2f, 24), fly(79.5f, 8, 0.8f, 10), land(79.5f, 10)}},
    {5, 11, {fly(7.5f, 12, 0.6f, 8), fly(8, 19.5f, 0.5f, 6), fly(21, 19.5f, 1.0f, 16), fly(23, 20.3f, 0.5f, 6),
         land(23, 22), wait(700), fly(35, 19.5f, 1.0f, 16), fly(44.8f, 19, 0.8f, 6), fly(45, 20, 0.4f, 3),
         fly(45, 32.5f, 0.5f, 6), fly(42, 33, 0.5f, 6), land(42, 35), wait(10), fly(45, 32.5f, 0.5f, 4),
         fly(45, 18, 0.8f, 8), fly(55, 13.5f, 1.0f, 12), fly(64.5f, 14, 0.6f, 8), land(64.5f, 16)}},
    {6, FIRST_LANDING, {fly(11.5f, 78, 0.6f, 8), fly(11.5f, 48, 1.5f, 12), fly(18, 48, 0.6f, 6), land(18, 50), wait(1400),
         fly(17.5f, 20, 1.5f, 12), fly(12, 20, 0.6f, 6), land(12, 22), wait(800), fly(7.5f, 19.5f, 0.8f, 10), fly(7.5f, 5.5f, 1.2f, 10), fly(18.5f, 6, 0.8f, 8),
         land(18.5f, 8)}},
    {7, FIRST_LANDING, {fly(8, 3.5f, 0.6f, 8), fly(21, 3.5f, 1.0f, 16), fly(21.5f, 4, 0.5f, 6), fly(21.5f, 11, 0.5f, 8),
         fly(17, 11, 0.5f, 6), land(17, 13), wait(800), fly(4.5f, 10.5f, 1.0f, 6), fly(4.5f, 17.5f, 0.5f, 8),
         fly(13, 18, 0.8f, 6), land(13, 20), wait(1000), fly(21, 17.5f, 1.0f, 12), fly(21, 17.5f, 0.4f, 4),
         fly(21, 24.5f, 0.4f, 6), fly(15, 25, 1.0f, 6), land(15, 27), wait(10), fly(5, 24.5f, 1.0f, 12),
         fly(5, 24.5f, 0.4f, 4), fly(5, 34, 0.4f, 6), fly(20.5f, 34, 0.8f, 8), land(20.5f, 36)}},
    {8, FIRST_LANDING, {fly(10, 4.5f, 0.6f, 8), fly(15, 5, 0.8f, 6), fly(15, 25.5f, 1.0f, 6), fly(20, 26, 0.5f, 6),
         land(20, 28), wait(10), fly(15, 26, 0.5f, 4), fly(15, 48, 0.8f, 6), fly(10, 50, 0.6f, 6), land(10, 53),
         wait(800), fly(21, 50, 0.8f, 4), fly(21, 75, 0.8f, 6), fly(26, 76, 0.6f, 6), land(26, 79), wait(800), fly(14, 75, 0.8f, 6), fly(14, 88, 0.6f, 6),
         fly(23.5f, 88, 0.6f, 6), land(23.5f, 90)}},
    {9, FIRST_LANDING, {fly(16, 33, 0.6f, 4), fly(16, 11, 0.7f, 8), fly(24, 6, 0.6f, 6), land(24, 8), wait(1500),
         fly(27, 6.5f, 0.5f, 6), fly(40, 7.5f, 0.8f, 8), fly(44, 7.5f, 0.6f, 8), fly(47, 8, 0.5f, 4),
         fly(50, 7.5f, 0.5f, 6), fly(53, 7, 0.5f, 4), fly(56, 7.3f, 0.5f, 4), land(56, 9), wait(600),
         fly(59, 7.5f, 0.5f, 4), fly(59, 33, 0.6f, 6), fly(55, 34, 0.6f, 6),
         land(55, 37), wait(300), fly(45.5f, 34, 0.8f, 6), land(45.5f, 37)}},
    {10, FIRST_LANDING, {fly(15.5f, 3.5f, 0.8f, 8), fly(15.5f, 9.5f, 0.6f, 6), fly(9.5f, 9.5f, 0.6f, 6),
         fly(9.5f, 21.5f, 0.8f, 6), fly(10, 21.8f, 0.4f, 4), land(10, 23), wait(800), fly(21.5f, 21.5f, 0.8f, 6),
         fly(21.5f, 9.5f, 0.8f, 6), fly(28, 9.5f, 0.6f, 4), land(28, 11), wait(1000), fly(33.5f, 9.5f, 0.6f, 6),
         fly(33.5f, 27.5f, 0.8f, 6), land(34, 29), wait(10), fly(27.5f, 27.5f, 0.6f, 6), fly(27.5f, 33.5f, 0.6f, 6),
         fly(33.5f, 33.5f, 0.6f, 6), land(33.5f, 35)}},
    {11, FIRST_LANDING, {fly(8, 17, 0.6f, 8), fly(14, 15.5f, 0.8f, 8), fly(20, 13.5f, 1.0f, 12), fly(31, 13.5f, 1.0f, 12), fly(37, 15.5f, 0.6f, 6),
         land(37, 18), wait(1700), fly(43, 14, 0.6f, 8), fly(43, 8.5f, 0.6f, 8), fly(55, 7.5f, 1.0f, 12),
         fly(63, 8.5f, 1.0f, 12), fly(70, 9, 1.0f, 12), fly(78, 9, 0.8f, 12), fly(83, 10.5f, 0.6f, 6), land(83, 13),
         wait(10), fly(86, 10.5f, 0.6f, 8), fly(88, 21, 0.6f, 6), fly(118.5f, 21, 1.0f, 12), land(118.5f, 24)}},
    {12, FIRST_LANDING, {fly(10, 5, 0.6f, 8), fly(20, 4.5f, 1.0f, 12), fly(28.5f, 4.5f, 1.0f, 12), fly(37, 6, 0.6f, 6),
         land(37, 8), wait(700), fly(46.5f, 6.3f, 1.0f, 10), fly(55, 5.5f, 1.0f, 12), fly(63, 12, 0.6f, 6), land(63, 15),
         wait(1000), fly(65, 12, 0.5f, 4), fly(67, 12, 0.5f, 4), fly(67, 44, 0.8f, 6), fly(71, 48, 0.6f, 6), land(71, 51),
         wait(10), fly(52, 46, 0.8f, 6), fly(46, 46, 0.6f, 6), land(46, 48), wait(600), fly(40.5f, 46.8f, 0.6f, 4),
         fly(35, 46, 0.6f, 6), fly(30.5f, 45, 0.6f, 4), fly(22, 46, 0.8f, 8), fly(9, 53, 0.6f, 6), land(9, 57),
         wait(1600), fly(15, 53, 0.6f, 4), fly(15, 88, 0.8f, 6), fly(25, 90, 1.0f, 8), land(25, 95), wait(800),
         fly(63, 91, 1.0f, 8), land(63, 95), wait(10), fly(58, 91, 0.6f, 4), fly(58, 58, 1.2f, 6),
         fly(48.5f, 58, 0.6f, 6), land(48.5f, 61)}},
};
const int route_count = sizeof routes / sizeof routes[0];


static void start_cave(int level)
{
    current_level = level;
    start_level();
    reset_particles();
    crash_count = 0;
    tick_count = 0;
}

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
