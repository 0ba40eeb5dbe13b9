// human_pilot.h -- a pilot with a person's limits that flies a cave's known route through the real game
// code, crashes and flies on as a player does, and the measure of a cave built on its tries.
// Shared by the cave_pilot tool and the campaign's difficulty test: one pilot, one measure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pilot/cave_routes.h"
#include "pilot/route_pilot.h"

// A kind of pilot: the ranges its limits are drawn from, per try. A person sees the ship late, knows the
// game's pull and push only roughly, keeps a key down a while once pressed, never aims quite true, and
// now and then lets go of a key late.
struct PilotKind {
    const char *name;
    int see_late_min, see_late_max;   // steps
    float factor_min, factor_max;     // each number it flies by, times the game's own
    int hold_min, hold_extra_max;     // steps every choice of keys stays down, plus 0..extra drawn per hold
    float aim_drift;                  // pixels its aim wanders off, at most
    int lapse_every;                  // one choice in this many lets its keys go late (0: never)
    int lapse_min, lapse_max;         // steps late
};
extern const PilotKind PRACTISED, CASUAL;
const PilotKind *pilot_kind_named(const char *name);   // null for an unknown name

// For both kinds: its sense of where the ship is wanders up to 1-2 pixels off (the bound drawn per try),
// and every wait it counts is up to a tenth long or short.
const float PLACE_ERROR_MIN = 1, PLACE_ERROR_MAX = 2;
const float WAIT_ERROR = 0.1f;
const int WRECK_WAIT_STEPS = 100;        // a second after it sees the wreck, it presses a key
const int TRY_STEPS = 8 * 60 * 100;      // a try ends after 8 minutes of game time
const int SPEED_WINDOW_STEPS = 30;       // speeds read from the last 300 ms seen
const int HUD_BAR_PIXELS = 640;          // heat and fuel as the bars show them

// One look at the game: what a player sees on the screen after a step.
struct PilotSight {
    float x, y;             // the ship where it is drawn: whole pixels
    bool landed, wrecked;   // resting on its feet; a wreck on the screen
    float heat, fuel;       // percent, to the HUD bars' pixel
};

// What the pilot believes of the ship now: its late sight carried on by its own keys and numbers.
struct PilotBelief {
    float x, y, vx, vy, push_x, heat;
    bool landed;
};

// A slow wander within a bound: the aim, and the sense of the ship's place.
struct Wander {
    float x = 0, y = 0, goal_x = 0, goal_y = 0;
    int goal_left = 0;
};

struct HumanPilot {
    const PilotKind *kind = nullptr;
    // Drawn per try: the numbers it flies by (the game's, each off by its own factor, never learned
    // better), how late it sees, how far off its sense of the ship's place may wander.
    FlightBelief known;
    int see_late_steps;
    float place_error;
    uint32_t random_state;
    // Its own memory: what it has seen and what it has pressed.
    std::vector<PilotSight> seen;        // seen[s]: the screen after s steps of this try
    std::vector<unsigned char> pressed;  // pressed[s]: the keys held in step s
    int since_respawn = 0;               // the step the current flight began (no speed across a respawn)
    int held = 0, hold_left = 0;         // the keys now down and how many steps they must stay
    int lapses = 0;                      // keys let go late, so far
    bool lapsing = false;                // the keys now down are held on by a lapse
    Wander aim, place;
    // The route.
    const std::vector<Leg> *legs = nullptr;
    size_t leg = 0;
    float target_x = 0, target_y = 0, carry_x = 0, carry_y = 0;
    int leg_steps = 0, settled = 0, wait_steps = 0;
    bool sinking = false, leg_started = false;
    int wreck_seen_at = -1, wreck_wait = 0;   // the step it first saw the wreck, and how long it lets it lie
    bool hands_off = false;              // it sees a wreck: no keys of its own
    bool press_any_key = false;          // the wreck has lain its second: a key brings the ship back
};

float pilot_draw(uint32_t &state);   // uniform in [0, 1) from the pilot's own generator
PilotSight look_at_game();           // the screen after a step: all the pilot ever reads of the game
void start_pilot(HumanPilot &pilot, const std::vector<Leg> &legs, uint32_t seed, const PilotKind &kind = PRACTISED);
PilotBelief believe_ship(const HumanPilot &pilot);   // where the ship is now, as far as it can tell
void drift(Wander &wander, float bound, uint32_t &random_state);   // one step of a wander
int pilot_keys(HumanPilot &pilot);   // the keys it wants next; moves it along the route
int press_keys(HumanPilot &pilot, int wanted);   // the keys actually down: held their time, lapses

// One segment of a cave: from a pad (or the start) to the next pad of the route.
struct SegmentCount {
    int attempts = 0, reached = 0;
    std::vector<float> fuel_out, fuel_in;   // percent in the tank as an attempt set out, and at the pad reached
};

struct PilotTry {
    bool goal = false;
    int crashes = 0;
    int steps = 0;
    float lowest_pad_fuel = 0;             // percent, the least at a touchdown on a pad (0: none touched)
    std::vector<SegmentCount> segments;
    std::vector<unsigned char> keys;       // the keys of every step, for the limits' checks
    std::vector<unsigned char> hands_on;   // 1 where the keys were the pilot's choice, 0 while it saw a wreck
    struct CrashPlace { float x, y, vx, vy, fuel, heat; int leg, cause; };
    std::vector<CrashPlace> crash_places;
};

// Run around each look at the game and choice of keys, so a test can disturb what the pilot must not
// read and put it back before the step.
extern void (*disturb_game)();        // before the look
extern void (*disturb_after_look)();  // between the look and the choice, which reads nothing of the game
extern void (*restore_game)();

int segment_count(const std::vector<Leg> &legs);

// One try at a cave from its start: the pilot flies until the goal or 8 minutes of game time, and after
// each crash presses a key once the wreck has lain its second and flies on from where the game puts it.
PilotTry fly_try(const CaveRoute &route, uint32_t seed, const PilotKind &kind = PRACTISED, HumanPilot *kept = nullptr,
                 int step_limit = TRY_STEPS);

// A cave's measure over a run of seeds: tries that reached the goal, the median crashes and time (a try
// that missed the goal counts as worse than any that made it), the weakest segment, and the median of
// each try's lowest fuel at a pad.
struct CaveMeasure {
    int tries = 0, goals = 0;
    int median_crashes = -1;        // -1: the median try missed the goal
    double median_seconds = -1;
    int weakest_segment = 0;        // index
    double weakest_percent = 100;   // reached per attempt
    double lowest_pad_fuel = 0;     // percent
    std::vector<SegmentCount> segments;
};

extern bool trace_crashes;   // prints where each try crashed

CaveMeasure measure_cave(const CaveRoute &route, int first_seed, int last_seed, const PilotKind &kind = PRACTISED);
