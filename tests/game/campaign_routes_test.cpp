// Every cave of the campaign is flown from its start pad to its goal pad through the real flight and
// motion code, on the compiled level and the built data file, with the heat under its limit and no crash.
// The pilot's keys are recorded and replayed alone; the same route without its first landing fails.
#include "game/play_fixture.h"
#include "game/route_pilot.h"

#include <cstdlib>
#include <string>

#include "level/campaign.h"

using CampaignRouteTest = GameFolderTest;

// Cell coordinates of the ship's centre for FLY; LAND takes the pad's middle column and its row.
// The negative control drops leg `dropped`, or with FIRST_LANDING the first landing and its wait.
enum { FIRST_LANDING = -1 };
struct CaveRoute {
    int level;
    int dropped;
    std::vector<Leg> legs;
};

static const CaveRoute routes[] = {
    {1, FIRST_LANDING, {fly(14, 4), fly(19, 6.5f, 0.6f), land(19.5f, 8)}},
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
};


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
    for (const CaveRoute &route : routes) {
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
        std::printf("level %2d  %-14s %6.1f s  fuel left %5.1f  lowest %5.1f  hottest %5.1f\n", route.level,
                    level_name(route.level), flown.steps / 100.0, flown.fuel_left, flown.lowest_fuel,
                    flown.highest_heat);

        // The keys alone fly the same flight.
        start_cave(route.level);
        RouteResult replayed = replay_keys(flown.keys);
        EXPECT_EQ(replayed.complete, flown.complete);
        EXPECT_EQ(replayed.steps, flown.steps);
        EXPECT_EQ(replayed.fuel_left, flown.fuel_left);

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
