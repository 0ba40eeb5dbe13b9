// How hard each cave is for a person: the pilot of human_pilot.h flies every cave once per seed of the
// tuning set through the real flight and motion code on the compiled levels, crashing and flying on as a
// player does, and each cave must meet its target. The pilot's limits are shown in its code path: what
// it sees is late, its keys stay down their time, its numbers are rough, its aim wanders, and it never
// reads the game's speeds or exact heat. The table printed here is the README's.
#include "game/human_pilot.h"
#include "game/play_fixture.h"

#include <cstdlib>
#include <set>
#include <string>

#include "level/campaign.h"

using CampaignDifficultyTest = GameFolderTest;
using HumanPilotTest = GameFolderTest;

const int FIRST_SEED = 1, LAST_SEED = 20;   // the seeds the caves were tuned on
#ifdef SANITIZED_BUILD
// Under the sanitizers (four times slower) the first five of them: every cave's flights for the memory
// checks; the plain build flies all twenty against the targets.
const int LAST_SEED_FLOWN = 5;
#else
const int LAST_SEED_FLOWN = LAST_SEED;
#endif

// The first four caves are for learning, the middle four ask for care, the last four for practice.
struct CaveTarget {
    int last_level;
    int goal_percent;   // tries that reach the goal, at least
    int most_crashes;   // median crashes to the goal, at most
};
static const CaveTarget cave_targets[] = {{4, 95, 2}, {8, 90, 5}, {12, 80, 8}};
const double WEAKEST_SEGMENT_PERCENT = 30;   // no stretch from pad to pad below this success per attempt

static const CaveTarget &target_of(int level)
{
    for (const CaveTarget &target : cave_targets)
        if (level <= target.last_level)
            return target;
    return cave_targets[2];
}

TEST_F(CampaignDifficultyTest, EveryCaveMeetsItsTargetForAPersonsLimits)
{
    const char *only = std::getenv("VORLAKE_ROUTE_LEVEL");
    for (const CaveRoute &route : routes) {
        if (only && std::atoi(only) != route.level)
            continue;
        SCOPED_TRACE(std::string("level ") + std::to_string(route.level) + " " + level_name(route.level));
        CaveMeasure cave = measure_cave(route, FIRST_SEED, LAST_SEED_FLOWN);
        std::printf("cave %d: goal %d/%d, median crashes %d, median time %.1f s, weakest segment %.0f %% (segment %d)\n",
                    route.level, cave.goals, cave.tries, cave.median_crashes, cave.median_seconds,
                    cave.weakest_percent, cave.weakest_segment + 1);
        const CaveTarget &target = target_of(route.level);
        EXPECT_GE(cave.goals * 100, target.goal_percent * cave.tries);
        EXPECT_GE(cave.median_crashes, 0) << "the median try missed the goal";
        EXPECT_LE(cave.median_crashes, target.most_crashes);
        EXPECT_GE(cave.weakest_percent, WEAKEST_SEGMENT_PERCENT) << "segment " << cave.weakest_segment + 1;
    }
}

// The lengths of the runs of the same keys that the pilot began and ended by its own choice: not the
// idle start of the try or of a flight after a respawn, nor a run cut by the wreck or the end of the try.
static std::vector<int> chosen_hold_lengths(const PilotTry &flown)
{
    std::vector<int> lengths;
    size_t start = 0;
    const size_t count = flown.keys.size();
    auto hands_on_across = [&](size_t s) { return s > 0 && s < count && flown.hands_on[s - 1] && flown.hands_on[s]; };
    for (size_t s = 1; s <= count; s++) {
        if (s < count && flown.keys[s] == flown.keys[s - 1] && flown.hands_on[s] == flown.hands_on[s - 1])
            continue;
        if (hands_on_across(start) && hands_on_across(s) && flown.keys[s] != flown.keys[s - 1])
            lengths.push_back((int)(s - start));
        start = s;
    }
    return lengths;
}

// What the pilot must not read, disturbed around every look and choice and put back before the step:
// the speeds, the thrust still acting, and heat and fuel within the HUD bar's pixel they show.
static float saved_vx, saved_vy, saved_accel_x, saved_accel_y, saved_heat, saved_fuel;
static uint32_t disturbance = 12345;
static float within_bar_pixel(float value, float full)
{
    if (value <= 0)
        return value;
    float pixel = (float)(int)(HUD_BAR_PIXELS / full * value);
    float inside = pixel + 0.05f + 0.9f * pilot_draw(disturbance);
    float moved = inside * full / HUD_BAR_PIXELS;
    return (int)(HUD_BAR_PIXELS / full * moved) == (int)pixel ? moved : value;
}
static void disturb_hidden_values()
{
    saved_vx = ship_vx, saved_vy = ship_vy, saved_accel_x = accel_x, saved_accel_y = accel_y;
    saved_heat = heat, saved_fuel = fuel;
    ship_vx = 3 * pilot_draw(disturbance) - 1.5f;
    ship_vy = 3 * pilot_draw(disturbance) - 1.5f;
    accel_x = pilot_draw(disturbance) - 0.5f;
    accel_y = pilot_draw(disturbance) - 0.5f;
    heat = within_bar_pixel(heat, heat_limit);
    fuel = within_bar_pixel(fuel, fuel_capacity);
}
static void restore_hidden_values()
{
    ship_vx = saved_vx, ship_vy = saved_vy, accel_x = saved_accel_x, accel_y = saved_accel_y;
    heat = saved_heat, fuel = saved_fuel;
}
// Once the pilot has looked, the game may hold anything: its choice reads only what it saw.
static void scramble_game()
{
    ship_x = 4000 * pilot_draw(disturbance), ship_y = 4000 * pilot_draw(disturbance);
    ship_vx = 3 * pilot_draw(disturbance) - 1.5f, ship_vy = 3 * pilot_draw(disturbance) - 1.5f;
    accel_x = pilot_draw(disturbance) - 0.5f, accel_y = pilot_draw(disturbance) - 0.5f;
    heat = 100 * pilot_draw(disturbance), fuel = 100 * pilot_draw(disturbance);
    landed = pilot_draw(disturbance) < 0.5f ? -1 : 0;
}
static float saved_ship_x, saved_ship_y;
static int saved_landed;
static void disturb_hidden_values_and_place()
{
    disturb_hidden_values();
    saved_ship_x = ship_x, saved_ship_y = ship_y, saved_landed = landed;
}
static void restore_everything()
{
    restore_hidden_values();
    ship_x = saved_ship_x, ship_y = saved_ship_y, landed = saved_landed;
}

// The control: a value the pilot does read (where the ship is drawn), moved by a few pixels.
static float saved_x;
static void disturb_position() { saved_x = ship_x, ship_x += 3; }
static void restore_position() { ship_x = saved_x; }

struct LimitCase {
    const char *limit;
    void (*check)();
};

static const LimitCase limit_cases[] = {
    {"sees the ship 150-250 ms late: sights newer than that change nothing, the late one does", [] {
         std::set<int> delays;
         for (uint32_t seed = 1; seed <= 40; seed++) {
             HumanPilot pilot;
             start_pilot(pilot, routes[1].legs, seed);
             EXPECT_GE(pilot.see_late_steps, 15);
             EXPECT_LE(pilot.see_late_steps, 25);
             delays.insert(pilot.see_late_steps);
         }
         EXPECT_GE(delays.size(), 8u) << "the delay is drawn per try";
         int late_sight_mattered = 0;
         for (int steps : {300, 900, 1500, 2100, 2700, 3300}) {
             HumanPilot pilot;
             fly_try(routes[1], 4, &pilot, steps);
             pilot.seen.push_back(look_at_game());
             HumanPilot newer_junk = pilot, late_moved = pilot;
             int late = std::max((int)pilot.pressed.size() - pilot.see_late_steps, pilot.since_respawn);
             for (int s = late + 1; s < (int)newer_junk.seen.size(); s++)
                 newer_junk.seen[(size_t)s] = {9999, -9999, true, false, 99, 1};
             late_moved.seen[(size_t)late].x += 40;
             int keys = pilot_keys(pilot);
             EXPECT_EQ(pilot_keys(newer_junk), keys) << "after " << steps << " steps";
             late_sight_mattered += pilot_keys(late_moved) != keys;
         }
         EXPECT_GT(late_sight_mattered, 0);
     }},
    {"holds every choice of keys at least 100 ms, plus 0-40 ms drawn per hold", [] {
         std::set<int> shortest_holds;
         int holds = 0;
         for (uint32_t seed = 1; seed <= 3; seed++) {
             PilotTry flown = fly_try(routes[4], seed);
             for (int length : chosen_hold_lengths(flown)) {
                 EXPECT_GE(length, HOLD_MIN_STEPS);
                 holds++;
                 if (length <= HOLD_MIN_STEPS + HOLD_EXTRA_MAX_STEPS)
                     shortest_holds.insert(length);
             }
         }
         EXPECT_GT(holds, 100);
         EXPECT_EQ(shortest_holds, (std::set<int>{10, 11, 12, 13, 14})) << "the added 0-40 ms is drawn";
     }},
    {"predicts with the game's gravity and thrust times its own factor in 0.85-1.15", [] {
         float lowest = 2, highest = 0;
         for (uint32_t seed = 1; seed <= 40; seed++) {
             HumanPilot pilot;
             start_pilot(pilot, routes[0].legs, seed);
             for (float factor : {pilot.gravity_factor, pilot.thrust_factor}) {
                 EXPECT_GE(factor, 0.85f);
                 EXPECT_LE(factor, 1.15f);
                 lowest = std::min(lowest, factor), highest = std::max(highest, factor);
             }
         }
         EXPECT_LT(lowest, 0.9f);
         EXPECT_GT(highest, 1.1f);
         // Twenty steps of full thrust from a ship last seen at rest: the belief is the pilot's numbers'.
         HumanPilot pilot;
         start_pilot(pilot, routes[0].legs, 1);
         pilot.see_late_steps = 20;
         pilot.gravity_factor = 1.15f, pilot.thrust_factor = 0.85f;
         pilot.seen.assign(21, PilotSight{100, 100, false, false, 0, 100});
         pilot.pressed.assign(20, HOLD_Q);
         PilotBelief ship = believe_ship(pilot);
         EXPECT_NEAR(ship.vy, 20 * (0.125f / 30 * 0.85f - 0.0015f * 1.15f), 1e-5f);
         EXPECT_GT(std::fabs(ship.vy - 20 * (0.125f / 30 - 0.0015f)), 0.005f) << "not the game's own numbers";
     }},
    {"reads speeds from seen positions, heat and fuel from the HUD's bars: the game's values never", [] {
         // The look itself: heat and fuel within one pixel of their bars look the same, a pixel apart not.
         heat = 50.01f, fuel = 30.01f;
         PilotSight sight = look_at_game();
         heat = 50.14f, fuel = 30.14f;
         EXPECT_EQ(look_at_game().heat, sight.heat);
         EXPECT_EQ(look_at_game().fuel, sight.fuel);
         heat = 50.17f, fuel = 30.17f;
         EXPECT_NE(look_at_game().heat, sight.heat);
         EXPECT_NE(look_at_game().fuel, sight.fuel);
         // Whole flights: speeds, push and the heat and fuel within their bars' pixel disturbed before
         // every look, and everything scrambled between the look and the choice: the same keys.
         for (int cave : {1, 4, 7}) {
             PilotTry plain = fly_try(routes[cave], 2, nullptr, 12000);
             disturb_game = disturb_hidden_values_and_place, disturb_after_look = scramble_game;
             restore_game = restore_everything;
             PilotTry disturbed = fly_try(routes[cave], 2, nullptr, 12000);
             disturb_after_look = nullptr;
             disturb_game = disturb_position, restore_game = restore_position;
             PilotTry moved = fly_try(routes[cave], 2, nullptr, 12000);
             disturb_game = restore_game = nullptr;
             EXPECT_EQ(disturbed.keys, plain.keys) << "cave " << cave + 1;
             EXPECT_NE(moved.keys, plain.keys) << "cave " << cave + 1 << ": the control reads what the pilot sees";
         }
     }},
    {"aims up to 6 px off, and the error drifts while it flies", [] {
         HumanPilot pilot;
         start_pilot(pilot, routes[0].legs, 7);
         std::set<int> tenths;
         float widest = 0;
         for (int s = 0; s < 6000; s++) {
             drift_aim(pilot);
             EXPECT_LE(std::fabs(pilot.aim_x), AIM_DRIFT_PX);
             EXPECT_LE(std::fabs(pilot.aim_y), AIM_DRIFT_PX);
             widest = std::max({widest, std::fabs(pilot.aim_x), std::fabs(pilot.aim_y)});
             if (s >= 1000 && s < 1500)   // half a second of flight, no waypoint in sight
                 tenths.insert((int)std::lround(pilot.aim_x * 10));
         }
         EXPECT_GT(widest, 4.0f);
         EXPECT_GT(tenths.size(), 3u);
     }},
    {"flies on from where the game puts it after a crash, counting each; a try ends after 8 minutes", [] {
         bool crashed_and_made_it = false;
         for (uint32_t seed = 1; seed <= 20 && !crashed_and_made_it; seed++) {
             PilotTry flown = fly_try(routes[7], seed);
             EXPECT_EQ(flown.crashes, crash_count);
             crashed_and_made_it = flown.goal && flown.crashes > 0;
         }
         EXPECT_TRUE(crashed_and_made_it);
         CaveRoute resting = {1, 0, {wait(TRY_STEPS * 2)}};
         PilotTry flown = fly_try(resting, 1);
         EXPECT_FALSE(flown.goal);
         EXPECT_EQ(flown.steps, TRY_STEPS);
     }},
};

TEST_F(HumanPilotTest, EachLimitIsRealInThePilotsCodePath)
{
    for (const LimitCase &c : limit_cases) {
        SCOPED_TRACE(c.limit);
        c.check();
    }
}
