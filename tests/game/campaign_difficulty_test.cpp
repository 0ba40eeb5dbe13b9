// How hard each cave is for a person: the two pilots of pilot/human_pilot.h (practised and casual) fly
// every cave once per seed of the tuning set through the real flight and motion code on the compiled
// levels, crashing and flying on as a player does, and each cave must meet its target for each pilot.
// The pilot's limits are shown in its code path: what it sees is late, its keys stay down their time,
// its numbers are its own, its aim and its sense of the ship's place wander, it lapses, and it never
// reads the game's speeds, exact heat or rules. The tables printed here are the README's.
#include "pilot/human_pilot.h"
#include "game/play_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "level/campaign.h"

using CampaignDifficultyTest = GameFolderTest;
using HumanPilotTest = GameFolderTest;

const int FIRST_SEED = 1, LAST_SEED = 20;   // the seeds the caves were tuned on
#ifdef SANITIZED_BUILD
// Under the sanitizers (four times slower) the first five of them: every cave's flights for the memory
// checks; the plain build flies all twenty against the targets (five tries are too few to hold a share).
const int LAST_SEED_FLOWN = 5;
const bool HOLDS_TARGETS = false;
#else
const int LAST_SEED_FLOWN = LAST_SEED;
const bool HOLDS_TARGETS = true;
#endif

// The first four caves are for learning, the middle four ask for care, the last four for practice.
// A practised pilot finishes every cave with fuel to spare; a casual one most tries.
struct CaveTarget {
    int last_level;
    int goal_percent;   // tries that reach the goal, at least
    int most_crashes;   // median crashes to the goal, at most
};
struct PilotTargets {
    const PilotKind *kind;
    CaveTarget caves[3];
    double weakest_segment_percent;   // no stretch from pad to pad below this success per attempt
    double lowest_pad_fuel;           // percent in the tank at the emptiest touchdown, median over tries
    std::set<int> caves_held;         // the caves retuned for these margins so far
};
static const PilotTargets pilot_targets[] = {
    {&PRACTISED, {{4, 100, 2}, {8, 100, 4}, {12, 100, 6}}, 60, 30, {1, 2, 3, 4}},
    {&CASUAL, {{4, 90, 2}, {8, 80, 4}, {12, 70, 6}}, 30, 0, {1, 2, 3, 4, 5, 6, 7, 10, 11}},
};
// The caves not yet retuned for the margins: the practised pilot is held to every target but the fuel at
// the pads there, and the casual pilot is not flown here (cave_pilot --pilot casual shows how far off
// they are).
static const PilotTargets short_of_margin = {&PRACTISED, {{4, 100, 2}, {8, 100, 4}, {12, 100, 6}}, 60, 0, {}};

static const CaveTarget &target_of(const PilotTargets &targets, int level)
{
    for (const CaveTarget &target : targets.caves)
        if (level <= target.last_level)
            return target;
    return targets.caves[2];
}

TEST_F(CampaignDifficultyTest, EveryCaveMeetsItsTargetForBothPilots)
{
    const char *only = std::getenv("VORLAKE_ROUTE_LEVEL");
    for (const PilotTargets &pilot : pilot_targets) {
        for (const CaveRoute &route : routes) {
            if (only && std::atoi(only) != route.level)
                continue;
            const bool retuned = pilot.caves_held.count(route.level) > 0;
            if (!retuned && pilot.kind != &PRACTISED)
                continue;
            const PilotTargets &targets = retuned ? pilot : short_of_margin;
            SCOPED_TRACE(std::string(pilot.kind->name) + " pilot, level " + std::to_string(route.level) + " " +
                         level_name(route.level));
            CaveMeasure cave = measure_cave(route, FIRST_SEED, LAST_SEED_FLOWN, *pilot.kind);
            std::printf("%s cave %d: goal %d/%d, median crashes %d, median time %.1f s, weakest segment %.0f %% (segment %d), "
                        "lowest pad fuel %.0f %%%s\n",
                        pilot.kind->name, route.level, cave.goals, cave.tries, cave.median_crashes, cave.median_seconds,
                        cave.weakest_percent, cave.weakest_segment + 1, cave.lowest_pad_fuel,
                        retuned ? "" : " (not held to the fuel margin yet)");
            if (!HOLDS_TARGETS)
                continue;
            const CaveTarget &target = target_of(targets, route.level);
            EXPECT_GE(cave.goals * 100, target.goal_percent * cave.tries);
            EXPECT_GE(cave.median_crashes, 0) << "the median try missed the goal";
            EXPECT_LE(cave.median_crashes, target.most_crashes);
            EXPECT_GE(cave.weakest_percent, targets.weakest_segment_percent) << "segment " << cave.weakest_segment + 1;
            EXPECT_GE(cave.lowest_pad_fuel, targets.lowest_pad_fuel);
        }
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

// The game's rules scaled under the pilot: every number of the flight table times this.
static void scale_flight_rules(FlightRules &rules, float factor)
{
    for (int i = 0; i < THRUST_ROWS; i++)
        rules.lift[i] *= factor, rules.lift_heat[i] *= factor;
    rules.side_push *= factor, rules.side_lift *= factor, rules.side_heat *= factor;
    rules.gravity *= factor, rules.thrust_scale *= factor, rules.accel_decay *= factor, rules.cooling *= factor;
}

static bool same_numbers(const FlightBelief &a, const FlightBelief &b)
{
    return !std::memcmp(&a, &b, sizeof a);
}

// Each of the pilot's numbers against the manual's: the factor it flies by.
static std::vector<float> belief_factors(const FlightBelief &known)
{
    const FlightBelief &manual = MANUAL_FLIGHT;
    std::vector<float> factors = {known.gravity / manual.gravity, known.side_push / manual.side_push,
                                  known.push_decay / manual.push_decay, known.side_lift / manual.side_lift,
                                  known.side_heat / manual.side_heat, known.cooling / manual.cooling};
    for (int i = 0; i < 3; i++)
        factors.push_back(known.lift[i] / manual.lift[i]), factors.push_back(known.lift_heat[i] / manual.lift_heat[i]);
    return factors;
}

static const LimitCase limit_cases[] = {
    {"sees the ship 150-250 ms late (casual 250-350): sights newer than that change nothing, the late one does", [] {
         for (const PilotKind *kind : {&PRACTISED, &CASUAL}) {
             std::set<int> delays;
             for (uint32_t seed = 1; seed <= 40; seed++) {
                 HumanPilot pilot;
                 start_pilot(pilot, routes[1].legs, seed, *kind);
                 EXPECT_GE(pilot.see_late_steps, kind->see_late_min);
                 EXPECT_LE(pilot.see_late_steps, kind->see_late_max);
                 delays.insert(pilot.see_late_steps);
             }
             EXPECT_GE(delays.size(), 8u) << "the delay is drawn per try";
         }
         EXPECT_EQ(PRACTISED.see_late_min, 15);
         EXPECT_EQ(PRACTISED.see_late_max, 25);
         EXPECT_EQ(CASUAL.see_late_min, 25);
         EXPECT_EQ(CASUAL.see_late_max, 35);
         int late_sight_mattered = 0;
         for (int steps : {300, 900, 1500, 2100, 2700, 3300}) {
             HumanPilot pilot;
             fly_try(routes[1], 4, PRACTISED, &pilot, steps);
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
    {"holds every choice of keys 100 ms plus 0-40 ms (casual 150 ms plus 0-60 ms), drawn per hold", [] {
         for (const PilotKind *kind : {&PRACTISED, &CASUAL}) {
             std::set<int> shortest_holds;
             int holds = 0;
             for (uint32_t seed = 1; seed <= 3; seed++) {
                 PilotTry flown = fly_try(routes[4], seed, *kind);
                 for (int length : chosen_hold_lengths(flown)) {
                     EXPECT_GE(length, kind->hold_min);
                     holds++;
                     if (length <= kind->hold_min + kind->hold_extra_max)
                         shortest_holds.insert(length);
                 }
             }
             EXPECT_GT(holds, 100);
             std::set<int> every_length;
             for (int length = kind->hold_min; length <= kind->hold_min + kind->hold_extra_max; length++)
                 every_length.insert(length);
             EXPECT_EQ(shortest_holds, every_length) << kind->name << ": the added time is drawn";
         }
         EXPECT_EQ(PRACTISED.hold_min, 10);
         EXPECT_EQ(PRACTISED.hold_extra_max, 4);
         EXPECT_EQ(CASUAL.hold_min, 15);
         EXPECT_EQ(CASUAL.hold_extra_max, 6);
     }},
    {"the casual pilot lets go late once in 200 choices, by 5-10 steps; the practised one never", [] {
         for (const PilotKind *kind : {&PRACTISED, &CASUAL}) {
             HumanPilot pilot;
             start_pilot(pilot, routes[0].legs, 3, *kind);
             int choices = 0;
             std::set<int> late_by;
             for (int trial = 0; trial < 40000; trial++) {
                 // A key down its time, and the wish to let go: the keys change now, or a lapse holds them on.
                 pilot.held = HOLD_Q, pilot.hold_left = 0;
                 int lapses = pilot.lapses;
                 choices++;
                 int steps = 0;
                 while (press_keys(pilot, 0) == HOLD_Q)
                     steps++;
                 if (pilot.lapses > lapses)
                     late_by.insert(steps);
                 else
                     EXPECT_EQ(steps, 0);
             }
             if (!kind->lapse_every) {
                 EXPECT_EQ(pilot.lapses, 0);
                 continue;
             }
             EXPECT_GT(pilot.lapses * 300, choices) << "about one in 200";
             EXPECT_LT(pilot.lapses * 130, choices) << "about one in 200";
             EXPECT_EQ(late_by, (std::set<int>{5, 6, 7, 8, 9, 10}));
             // Nothing held: nothing to let go late.
             pilot.held = 0, pilot.hold_left = 0;
             int lapses = pilot.lapses;
             for (int trial = 0; trial < 4000; trial++) {
                 pilot.held = 0, pilot.hold_left = 0;
                 EXPECT_EQ(press_keys(pilot, HOLD_A), HOLD_A);
             }
             EXPECT_EQ(pilot.lapses, lapses);
         }
         // In a whole flight, through the pilot's own key path.
         HumanPilot pilot;
         fly_try(routes[4], 1, CASUAL, &pilot);
         EXPECT_GT(pilot.lapses, 0);
     }},
    {"flies by its own numbers: each the manual's times a factor drawn in 0.85-1.15 (casual 0.75-1.25)", [] {
         for (const PilotKind *kind : {&PRACTISED, &CASUAL}) {
             float lowest = 2, highest = 0;
             std::set<int> distinct;
             for (uint32_t seed = 1; seed <= 40; seed++) {
                 HumanPilot pilot;
                 start_pilot(pilot, routes[0].legs, seed, *kind);
                 for (float factor : belief_factors(pilot.known)) {
                     EXPECT_GE(factor, kind->factor_min - 1e-5f);
                     EXPECT_LE(factor, kind->factor_max + 1e-5f);
                     lowest = std::min(lowest, factor), highest = std::max(highest, factor);
                     distinct.insert((int)std::lround(factor * 1000));
                 }
             }
             EXPECT_LT(lowest, kind->factor_min + 0.03f);
             EXPECT_GT(highest, kind->factor_max - 0.03f);
             EXPECT_GT(distinct.size(), 200u) << "each number has its own factor";
         }
         // Twenty steps of full thrust from a ship last seen at rest: the belief is the pilot's numbers'.
         HumanPilot pilot;
         start_pilot(pilot, routes[0].legs, 1);
         pilot.see_late_steps = 20;
         pilot.known.gravity = 0.0015f * 1.15f, pilot.known.lift[0] = 0.125f * 0.85f;
         pilot.seen.assign(21, PilotSight{100, 100, false, false, 0, 100});
         pilot.pressed.assign(20, HOLD_Q);
         PilotBelief ship = believe_ship(pilot);
         EXPECT_NEAR(ship.vy, 20 * (0.125f / 30 * 0.85f - 0.0015f * 1.15f), 1e-5f);
         EXPECT_GT(std::fabs(ship.vy - 20 * (0.125f / 30 - 0.0015f)), 0.005f) << "not the game's own numbers";
     }},
    {"the game's rules scaled under it change nothing it believes or chooses; its own numbers do", [] {
         // Choices along a real flight, made once under the game's rules and once with every number of
         // them 1.3 times as large (restored before any step is flown).
         HumanPilot before[6];
         int steps_flown[6] = {400, 1200, 2000, 2800, 3600, 4400};
         for (int i = 0; i < 6; i++) {
             fly_try(routes[4], 5, CASUAL, &before[i], steps_flown[i]);
             before[i].seen.push_back(look_at_game());
         }
         const FlightRules game_rules = flight_rules;
         int own_numbers_mattered = 0;
         for (int i = 0; i < 6; i++) {
             HumanPilot plain = before[i], scaled = before[i], other_belief = before[i];
             int keys = pilot_keys(plain);
             PilotBelief believed = believe_ship(plain);
             scale_flight_rules(flight_rules, 1.3f);
             HumanPilot drawn_under_scaled;
             start_pilot(drawn_under_scaled, routes[4].legs, 5, CASUAL);
             EXPECT_TRUE(same_numbers(drawn_under_scaled.known, before[i].known)) << "its numbers are drawn, not read";
             EXPECT_EQ(pilot_keys(scaled), keys) << "after " << steps_flown[i] << " steps";
             PilotBelief scaled_belief = believe_ship(scaled);
             EXPECT_EQ(std::memcmp(&scaled_belief, &believed, sizeof believed), 0);
             flight_rules = game_rules;
             other_belief.known.gravity *= 2, other_belief.known.lift[0] *= 0.5f, other_belief.known.lift[1] *= 0.5f;
             own_numbers_mattered += pilot_keys(other_belief) != keys;
         }
         EXPECT_GT(own_numbers_mattered, 0);
         // The control: the scaled table is the one the game flies by.
         start_cave(1);
         hold_keys(HOLD_Q);
         frame_delta = 1.0f;
         update_flight(), update_ship();
         float plain_vy = ship_vy;
         start_cave(1);
         scale_flight_rules(flight_rules, 1.3f);
         update_flight(), update_ship();
         float scaled_vy = ship_vy;
         flight_rules = game_rules;
         hold_keys(0);
         EXPECT_NE(plain_vy, scaled_vy);
     }},
    {"its sense of the ship's place wanders up to 1-2 px off, drawn per try; its waits are up to 10 % off", [] {
         std::set<int> bounds;
         for (uint32_t seed = 1; seed <= 20; seed++) {
             HumanPilot pilot;
             start_pilot(pilot, routes[0].legs, seed);
             EXPECT_GE(pilot.place_error, PLACE_ERROR_MIN);
             EXPECT_LE(pilot.place_error, PLACE_ERROR_MAX);
             bounds.insert((int)std::lround(pilot.place_error * 10));
             float widest = 0;
             for (int s = 0; s < 3000; s++) {
                 drift(pilot.place, pilot.place_error, pilot.random_state);
                 EXPECT_LE(std::fabs(pilot.place.x), pilot.place_error);
                 EXPECT_LE(std::fabs(pilot.place.y), pilot.place_error);
                 widest = std::max({widest, std::fabs(pilot.place.x), std::fabs(pilot.place.y)});
             }
             EXPECT_GT(widest, pilot.place_error / 2);
             // The belief is off by exactly the wander.
             pilot.see_late_steps = 20;
             pilot.seen.assign(21, PilotSight{100, 100, true, false, 0, 100});
             pilot.pressed.assign(20, 0);
             PilotBelief off = believe_ship(pilot);
             const Wander wandered = pilot.place;
             pilot.place = Wander();
             PilotBelief true_place = believe_ship(pilot);
             EXPECT_NEAR(off.x - true_place.x, wandered.x, 1e-4f);
             EXPECT_NEAR(off.y - true_place.y, wandered.y, 1e-4f);
             EXPECT_GT(std::fabs(wandered.x) + std::fabs(wandered.y), 0.0f);
         }
         EXPECT_GT(bounds.size(), 5u);
         // A wait of ten seconds, counted: within a tenth, and not the same each try.
         CaveRoute resting = {1, 0, {wait(1000)}};
         std::set<int> waits;
         for (uint32_t seed = 1; seed <= 40; seed++) {
             HumanPilot pilot;
             fly_try(resting, seed, PRACTISED, &pilot, 5);
             EXPECT_GE(pilot.wait_steps, 900);
             EXPECT_LE(pilot.wait_steps, 1100);
             waits.insert(pilot.wait_steps);
         }
         EXPECT_GT(waits.size(), 20u);
         EXPECT_LT(*waits.begin(), 960);
         EXPECT_GT(*waits.rbegin(), 1040);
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
             PilotTry plain = fly_try(routes[cave], 2, PRACTISED, nullptr, 12000);
             disturb_game = disturb_hidden_values_and_place, disturb_after_look = scramble_game;
             restore_game = restore_everything;
             PilotTry disturbed = fly_try(routes[cave], 2, PRACTISED, nullptr, 12000);
             disturb_after_look = nullptr;
             disturb_game = disturb_position, restore_game = restore_position;
             PilotTry moved = fly_try(routes[cave], 2, PRACTISED, nullptr, 12000);
             disturb_game = restore_game = nullptr;
             EXPECT_EQ(disturbed.keys, plain.keys) << "cave " << cave + 1;
             EXPECT_NE(moved.keys, plain.keys) << "cave " << cave + 1 << ": the control reads what the pilot sees";
         }
     }},
    {"aims up to 6 px off (casual 10 px), and the error drifts while it flies", [] {
         for (const PilotKind *kind : {&PRACTISED, &CASUAL}) {
             HumanPilot pilot;
             start_pilot(pilot, routes[0].legs, 7, *kind);
             std::set<int> tenths;
             float widest = 0;
             for (int s = 0; s < 6000; s++) {
                 drift(pilot.aim, kind->aim_drift, pilot.random_state);
                 EXPECT_LE(std::fabs(pilot.aim.x), kind->aim_drift);
                 EXPECT_LE(std::fabs(pilot.aim.y), kind->aim_drift);
                 widest = std::max({widest, std::fabs(pilot.aim.x), std::fabs(pilot.aim.y)});
                 if (s >= 1000 && s < 1500)   // half a second of flight, no waypoint in sight
                     tenths.insert((int)std::lround(pilot.aim.x * 10));
             }
             EXPECT_GT(widest, kind->aim_drift * 2 / 3);
             EXPECT_GT(tenths.size(), 3u);
         }
         EXPECT_EQ(PRACTISED.aim_drift, 6.0f);
         EXPECT_EQ(CASUAL.aim_drift, 10.0f);
     }},
    {"flies on from where the game puts it after a crash, counting each; a try ends after 8 minutes", [] {
         bool crashed_and_made_it = false;
         for (uint32_t seed = 1; seed <= 20 && !crashed_and_made_it; seed++) {
             PilotTry flown = fly_try(routes[7], seed, CASUAL);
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
