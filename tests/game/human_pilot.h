// human_pilot.h -- a pilot with a person's limits that flies a cave's known route through the real game
// code, crashes and flies on as a player does, and the measure of a cave built on its tries.
// Shared by the cave_pilot tool and the campaign's difficulty test: one pilot, one measure.
#pragma once

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/campaign_routes.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "game/route_pilot.h"
#include "shell/clock.h"

// The limits, each drawn or applied per try. A person sees the ship late, knows the game's pull and
// push only roughly, keeps a key down a while once pressed and never aims quite true.
const int SEE_LATE_MIN_STEPS = 15, SEE_LATE_MAX_STEPS = 25;       // 150-250 ms
const float MODEL_FACTOR_MIN = 0.85f, MODEL_FACTOR_MAX = 1.15f;    // its gravity and thrust, times the game's
const int HOLD_MIN_STEPS = 10, HOLD_EXTRA_MAX_STEPS = 4;           // 100 ms, plus 0-40 ms each hold
const float AIM_DRIFT_PX = 6;                                      // the aim wanders this far off
const int TRY_STEPS = 8 * 60 * 100;                                // a try ends after 8 minutes of game time
const int SPEED_WINDOW_STEPS = 30;                                 // speeds read from the last 300 ms seen
const int HUD_BAR_PIXELS = 640;                                    // heat and fuel as the bars show them

// How the pilot chooses to fly within those limits: no faster than this, braking sideways this gently,
// and no sideways speed-up once the heat bar shows this much.
const float HUMAN_TOP_SPEED = 0.8f, HUMAN_BRAKE_SIDE = 0.002f, WARM_ENGINE = 70, WARM_SINK_SPEED = 0.25f;
const int LONGEST_REST_STEPS = 6000;   // a minute on a pad at most
// A drift this much off the wanted one is let be: a person does not chase what it can hardly see.
const float SIDE_DEAD_BAND = 0.03f;

inline int human_side_key(const ShipView &ship, float want_vx)
{
    float coming = ship.vx + ship.accel_x * 0.1f * PILOT_SCALE;
    if (want_vx - coming > SIDE_DEAD_BAND)
        return HOLD_RIGHT;
    if (want_vx - coming < -SIDE_DEAD_BAND)
        return HOLD_LEFT;
    return 0;
}

// One look at the game: what a player sees on the screen after a step.
struct PilotSight {
    int x, y;               // the ship where it is drawn: whole pixels
    bool landed, wrecked;   // resting on its feet; a wreck on the screen
    float heat, fuel;       // percent, to the HUD bars' pixel
};

// What the pilot believes of the ship now: its late sight carried on by its own keys and rough numbers.
struct PilotBelief {
    float x, y, vx, vy, push_x, heat;
    bool landed;
};

struct HumanPilot {
    // Drawn per try. The factors are the pilot's error about the game's pull and push: it flies by the
    // game's numbers times these and never learns the true ones.
    int see_late_steps;
    float gravity_factor, thrust_factor;
    uint32_t random_state;
    // Its own memory: what it has seen and what it has pressed.
    std::vector<PilotSight> seen;        // seen[s]: the screen after s steps of this try
    std::vector<unsigned char> pressed;  // pressed[s]: the keys held in step s
    int since_respawn = 0;               // the step the current flight began (no speed across a respawn)
    int held = 0, hold_left = 0;         // the keys now down and how many steps they must stay
    float aim_x = 0, aim_y = 0, aim_goal_x = 0, aim_goal_y = 0;
    int aim_goal_left = 0;
    // The route.
    const std::vector<Leg> *legs = nullptr;
    size_t leg = 0;
    float target_x = 0, target_y = 0, carry_x = 0, carry_y = 0;
    int leg_steps = 0, settled = 0;
    bool sinking = false, leg_started = false;
    int wreck_seen_at = -1;              // the step it first saw the wreck, while it sees one
    bool hands_off = false;              // it sees a wreck: no keys of its own
    bool press_any_key = false;          // the wreck has lain its second: a key brings the ship back
};

// A uniform draw in [0, 1) from the pilot's own xorshift generator.
inline float pilot_draw(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float)(state >> 8) / (float)(1 << 24);
}

inline float hud_bar(float value, float full)
{
    return (float)(int)(HUD_BAR_PIXELS / full * std::max(value, 0.0f)) * 100.0f / HUD_BAR_PIXELS;
}

// The screen after a step. This is all the pilot ever reads of the game.
inline PilotSight look_at_game()
{
    return {(int)ship_x, (int)ship_y, landed != 0, ship_state == destroyed, hud_bar(heat, heat_limit),
            hud_bar(fuel, fuel_capacity)};
}

inline void start_pilot(HumanPilot &pilot, const std::vector<Leg> &legs, uint32_t seed)
{
    pilot = HumanPilot();
    pilot.random_state = seed * 2654435761u + 0x9e3779b9u;
    for (int i = 0; i < 4; i++)
        pilot_draw(pilot.random_state);
    pilot.see_late_steps = SEE_LATE_MIN_STEPS + (int)(pilot_draw(pilot.random_state) * (SEE_LATE_MAX_STEPS - SEE_LATE_MIN_STEPS + 1));
    pilot.gravity_factor = MODEL_FACTOR_MIN + (MODEL_FACTOR_MAX - MODEL_FACTOR_MIN) * pilot_draw(pilot.random_state);
    pilot.thrust_factor = MODEL_FACTOR_MIN + (MODEL_FACTOR_MAX - MODEL_FACTOR_MIN) * pilot_draw(pilot.random_state);
    pilot.legs = &legs;
}

// The pilot's own sense of one step of its keys: the game's rules with its rough numbers.
inline void believe_step(const HumanPilot &pilot, PilotBelief &ship, int keys)
{
    float lift = keys & HOLD_Q ? 0.125f : keys & HOLD_A ? 0.075f : keys & HOLD_Z ? 0.025f : 0;
    float heat_rate = keys & HOLD_Q ? 0.2f : keys & HOLD_A ? 0.12f : keys & HOLD_Z ? 0.04f : 0;
    int sides = (keys & HOLD_LEFT ? 1 : 0) + (keys & HOLD_RIGHT ? 1 : 0);
    ship.heat = std::max(ship.heat + (heat_rate + 0.16f * sides - 0.1f) * pilot.thrust_factor, 0.0f);
    if (ship.landed && !(lift || sides))
        return;
    ship.landed = false;
    ship.push_x += keys & HOLD_LEFT ? -0.1f : 0;
    ship.push_x += keys & HOLD_RIGHT ? 0.1f : 0;
    ship.vy += (-PILOT_GRAVITY * pilot.gravity_factor) + (lift + 0.035f * sides) * PILOT_SCALE * pilot.thrust_factor;
    ship.vx += ship.push_x * PILOT_SCALE * pilot.thrust_factor;
    ship.push_x *= 0.1f;
    ship.x += ship.vx;
    ship.y -= ship.vy;
}

// Where the ship is now, as far as the pilot can tell: a line through the positions it saw in the last
// 300 ms of its late sight gives a place and a speed at the window's middle, then its own keys since then
// carry that on, by its own numbers.
inline PilotBelief believe_ship(const HumanPilot &pilot)
{
    int now = (int)pilot.pressed.size();
    int last = std::max(now - pilot.see_late_steps, pilot.since_respawn);
    int first = std::max(last - SPEED_WINDOW_STEPS, pilot.since_respawn);
    const PilotSight &sight = pilot.seen[(size_t)last];
    PilotBelief ship = {sight.x + 0.5f, sight.y + 0.5f, 0, 0, 0, sight.heat, sight.landed};
    int from = last;
    if (!sight.landed && last > first) {
        float mean_t = 0, mean_x = 0, mean_y = 0;
        int count = last - first + 1;
        for (int s = first; s <= last; s++) {
            mean_t += s, mean_x += pilot.seen[(size_t)s].x, mean_y += pilot.seen[(size_t)s].y;
        }
        mean_t /= count, mean_x /= count, mean_y /= count;
        float var = 0, cov_x = 0, cov_y = 0;
        for (int s = first; s <= last; s++) {
            float dt = s - mean_t;
            var += dt * dt;
            cov_x += dt * (pilot.seen[(size_t)s].x - mean_x);
            cov_y += dt * (pilot.seen[(size_t)s].y - mean_y);
        }
        from = (first + last) / 2;
        ship.vx = cov_x / var;
        ship.vy = -cov_y / var;
        ship.x = mean_x + 0.5f + ship.vx * (from - mean_t);
        ship.y = mean_y + 0.5f - ship.vy * (from - mean_t);
        // The side push still dying away from the keys just before.
        for (int s = std::max(from - 3, 0); s < from; s++) {
            int keys = pilot.pressed[(size_t)s];
            ship.push_x = (ship.push_x + (keys & HOLD_LEFT ? -0.1f : 0) + (keys & HOLD_RIGHT ? 0.1f : 0)) * 0.1f;
        }
    }
    for (int s = from; s < now; s++) {
        float heat_before = ship.heat;
        believe_step(pilot, ship, pilot.pressed[(size_t)s]);
        if (s < last)   // the heat bar was read at the late sight: the steps before it are in it already
            ship.heat = heat_before;
    }
    return ship;
}

inline ShipView as_view(const PilotBelief &ship)
{
    return {ship.x, ship.y, ship.vx, ship.vy, ship.push_x, ship.heat, ship.landed ? -1 : 0};
}

// The aim wanders: it drifts toward a point up to AIM_DRIFT_PX off and picks a new one now and then.
inline void drift_aim(HumanPilot &pilot)
{
    if (pilot.aim_goal_left-- <= 0) {
        pilot.aim_goal_x = AIM_DRIFT_PX * (2 * pilot_draw(pilot.random_state) - 1);
        pilot.aim_goal_y = AIM_DRIFT_PX * (2 * pilot_draw(pilot.random_state) - 1);
        pilot.aim_goal_left = 100 + (int)(200 * pilot_draw(pilot.random_state));
    }
    pilot.aim_x += std::clamp(pilot.aim_goal_x - pilot.aim_x, -0.03f, 0.03f);
    pilot.aim_y += std::clamp(pilot.aim_goal_y - pilot.aim_y, -0.03f, 0.03f);
}

// The leg the pilot flies next after the ship reappears: the one after the landing on the pad it stands
// on (the nearest landing of the route to the respawn point), or the first leg at the cave's start.
inline size_t leg_after_respawn(const std::vector<Leg> &legs, float x, float y)
{
    size_t resume = 0;
    float best = std::hypot(x - level_start_x, y - level_start_y);
    for (size_t i = 0; i < legs.size(); i++) {
        if (legs[i].kind != LAND)
            continue;
        float pad_x = legs[i].col * 32 - 16.5f, pad_y = legs[i].row * 32 - 27;
        float distance = std::hypot(x - pad_x, y - pad_y);
        if (distance < best) {
            best = distance;
            resume = i + 1;
        }
    }
    while (resume < legs.size() && legs[resume].kind == WAIT)
        resume++;
    return resume;
}

inline void begin_leg(HumanPilot &pilot, const PilotBelief &ship)
{
    const std::vector<Leg> &legs = *pilot.legs;
    const Leg &leg = legs[pilot.leg];
    pilot.leg_started = true;
    pilot.leg_steps = 0;
    pilot.settled = 0;
    pilot.sinking = false;
    pilot.target_x = leg.col * 32;
    pilot.target_y = leg.row * 32;
    pilot.carry_x = pilot.carry_y = 0;
    // A point on the way to a next one further in the same direction is passed without stopping.
    if (leg.kind == FLY && pilot.leg + 1 < legs.size() && legs[pilot.leg + 1].kind == FLY) {
        float next_dx = (legs[pilot.leg + 1].col - leg.col) * 32, next_dy = (leg.row - legs[pilot.leg + 1].row) * 32;
        bool level_run = std::fabs(next_dy) < 48 && std::fabs(ship_centre_y(as_view(ship)) - pilot.target_y) < 48;
        bool straight_drop = std::fabs(next_dx) < 48 && std::fabs(ship_centre_x(as_view(ship)) - pilot.target_x) < 48;
        if (level_run && next_dx != 0 && (next_dx > 0) == (pilot.target_x > ship_centre_x(as_view(ship))))
            pilot.carry_x = next_dx;
        if (straight_drop && next_dy != 0 && (next_dy > 0) == (ship_centre_y(as_view(ship)) > pilot.target_y))
            pilot.carry_y = next_dy;
    }
}

// How a steady hand flies a leg, from the pilot's belief: the keys it would want now.
inline int wanted_keys(HumanPilot &pilot, const PilotBelief &belief)
{
    const Leg &leg = (*pilot.legs)[pilot.leg];
    const ShipView ship = as_view(belief);
    const int hold = HOLD_MIN_STEPS;
    float tx = pilot.target_x + pilot.aim_x, ty = pilot.target_y + (leg.kind == FLY ? pilot.aim_y : 0);
    float dx = tx - ship_centre_x(ship), dy = ship_centre_y(ship) - ty;   // dy > 0: the target is above
    int keys = 0;
    if (leg.kind == FLY) {
        // A person flies a little slower than the route's steady hand and brakes earlier, and with the
        // engine warm it only pushes sideways to slow down.
        float want_vx = approach_speed(dx + pilot.carry_x, HUMAN_BRAKE_SIDE, std::min(leg.speed, HUMAN_TOP_SPEED));
        keys = human_side_key(ship, want_vx);
        if (ship.heat > WARM_ENGINE && std::fabs(want_vx) > std::fabs(ship.vx) && (want_vx > 0) == (ship.vx >= 0))
            keys = 0;
        // Down, with a warm engine, slowly: what is not braked later need not be cooled.
        bool down = dy + pilot.carry_y < 0;
        float top_vy = std::min(leg.speed, down && ship.heat > WARM_ENGINE ? WARM_SINK_SPEED : HUMAN_TOP_SPEED);
        float want_vy = approach_speed(dy + pilot.carry_y, down ? BRAKE_DOWN : BRAKE_UP, top_vy);
        if (ship.landed) {
            keys = 0;   // resting on a pad: lift off straight up first
            want_vy = 0.3f;
        }
        // The side thrusters lift too: when the ship must stop rising, the sideways push waits.
        if (ship.vy > 0 && ship.vy * ship.vy / (2 * (PILOT_GRAVITY - SIDE_LIFT_RATE)) > dy + 4 && (std::fabs(dx) < 2 || dy < 96))
            keys = 0;
        if (ship.heat > 100 - 12)
            keys = 0;
        return keys | lift_key(ship, want_vy, keys != 0, hold);
    }
    // LAND: over the pad's middle, slow sideways, then sink onto it.
    keys = human_side_key(ship, approach_speed(dx, HUMAN_BRAKE_SIDE, 0.5f));
    // It starts down once over the pad's middle and slow sideways, and goes on down while both feet
    // would still meet the pad.
    pilot.sinking = pilot.sinking ? std::fabs(ship.vx) < 0.08f && std::fabs(dx) < 14
                                  : std::fabs(ship.vx) < 0.06f && std::fabs(dx) < 10;
    float height = ty - (ship.y + 27);   // from the ship's feet down to the plate
    float sink = std::min(0.6f, std::max(TOUCHDOWN_SPEED, std::sqrt(2 * BRAKE_UP * std::max(height, 0.0f))));
    return keys | lift_key(ship, pilot.sinking ? -sink : 0.0f, keys != 0, hold);
}

// The keys for the next step, from what the pilot has seen and pressed only. Also moves it along the
// route: legs reached, pads rested on, waits done, a wreck seen.
inline int pilot_keys(HumanPilot &pilot)
{
    const int now = (int)pilot.pressed.size();
    const int late_index = std::max(now - pilot.see_late_steps, pilot.since_respawn);
    const PilotSight &late = pilot.seen[(size_t)late_index];
    drift_aim(pilot);
    if (late.wrecked) {
        // A crash: hands off until a key may bring the ship back, a second after the wreck is seen.
        if (pilot.wreck_seen_at < 0)
            pilot.wreck_seen_at = now;
        pilot.hands_off = true;
        pilot.press_any_key = now - pilot.wreck_seen_at > 100;
        return 0;
    }
    if (pilot.wreck_seen_at >= 0) {
        // The ship is back where the game put it: fly on from the route's leg after that pad.
        pilot.wreck_seen_at = -1;
        pilot.press_any_key = false;
        pilot.since_respawn = late_index;
        pilot.leg = leg_after_respawn(*pilot.legs, (float)late.x, (float)late.y);
        pilot.leg_started = false;
    }
    pilot.hands_off = false;
    if (pilot.leg >= pilot.legs->size())
        return 0;
    PilotBelief ship = believe_ship(pilot);
    for (int guard = 0; guard < 4 && pilot.leg < pilot.legs->size(); guard++) {
        const Leg &leg = (*pilot.legs)[pilot.leg];
        if (!pilot.leg_started)
            begin_leg(pilot, ship);
        bool done = false;
        if (leg.kind == WAIT) {
            // Rest until the tank shows full and the engine cool, or the planned wait is over.
            const PilotSight &hud = late;
            done = (pilot.leg_steps >= leg.steps && hud.heat <= 30) || pilot.leg_steps >= LONGEST_REST_STEPS ||
                   (hud.fuel >= 99.5f && hud.heat <= 10 && pilot.leg_steps > pilot.see_late_steps);
            if (!done) {
                pilot.leg_steps++;
                return 0;
            }
        } else if (leg.kind == FLY) {
            float dx = pilot.target_x + pilot.aim_x - ship_centre_x(as_view(ship));
            float dy = ship_centre_y(as_view(ship)) - (pilot.target_y + pilot.aim_y);
            done = std::fabs(dx) < leg.reach && std::fabs(dy) < leg.reach;
        } else if (late.landed) {
            // Rest until the ship is seen to stay down; keys let go late still touch the engine.
            if (++pilot.settled > 2)
                done = true;
            else
                return 0;
        }
        if (!done)
            break;
        pilot.leg++;
        pilot.leg_started = false;
    }
    if (pilot.leg >= pilot.legs->size())
        return 0;
    pilot.leg_steps++;
    if (trace_route && pilot.pressed.size() % 25 == 0)
        std::printf("  step %5zu leg %2zu  ship %7.1f %7.1f v %6.3f %6.3f  believed %7.1f %7.1f v %6.3f %6.3f heat %5.1f fuel %5.1f\n",
                    pilot.pressed.size(), pilot.leg, ship_x, ship_y, ship_vx, ship_vy, ship.x, ship.y, ship.vx, ship.vy, heat, fuel);
    return wanted_keys(pilot, ship);
}

// The keys actually down in the next step: a new choice only when the last one has been held its time.
inline int press_keys(HumanPilot &pilot, int wanted)
{
    if (pilot.hands_off) {
        pilot.held = pilot.hold_left = 0;
        return 0;
    }
    if (pilot.hold_left > 0) {
        pilot.hold_left--;
        return pilot.held;
    }
    if (wanted != pilot.held) {
        pilot.held = wanted;
        pilot.hold_left = HOLD_MIN_STEPS + (int)(pilot_draw(pilot.random_state) * (HOLD_EXTRA_MAX_STEPS + 1)) - 1;
    }
    return pilot.held;
}

// One segment of a cave: from a pad (or the start) to the next pad of the route.
struct SegmentCount {
    int attempts = 0, reached = 0;
};

struct PilotTry {
    bool goal = false;
    int crashes = 0;
    int steps = 0;
    std::vector<SegmentCount> segments;
    std::vector<unsigned char> keys;       // the keys of every step, for the limits' checks
    std::vector<unsigned char> hands_on;   // 1 where the keys were the pilot's choice, 0 while it saw a wreck
    struct CrashPlace { float x, y, vx, vy, fuel, heat; int leg, cause; };
    std::vector<CrashPlace> crash_places;
};

// Run around each look at the game and choice of keys, so a test can disturb what the pilot must not
// read and put it back before the step.
inline void (*disturb_game)() = nullptr;        // before the look
inline void (*disturb_after_look)() = nullptr;  // between the look and the choice, which reads nothing of the game
inline void (*restore_game)() = nullptr;

inline int segment_of_leg(const std::vector<Leg> &legs, size_t leg)
{
    int segment = 0;
    for (size_t i = 0; i < leg && i < legs.size(); i++)
        segment += legs[i].kind == LAND;
    return segment;
}

inline int segment_count(const std::vector<Leg> &legs)
{
    return segment_of_leg(legs, legs.size());
}

// One try at a cave from its start: the pilot flies until the goal or 8 minutes of game time, and after
// each crash presses a key once the wreck has lain its second and flies on from where the game puts it.
inline PilotTry fly_try(const CaveRoute &route, uint32_t seed, HumanPilot *kept = nullptr, int step_limit = TRY_STEPS)
{
    PilotTry result;
    start_cave(route.level);
    HumanPilot own;
    HumanPilot &pilot = kept ? *kept : own;
    start_pilot(pilot, route.legs, seed);
    result.segments.assign((size_t)segment_count(route.legs), SegmentCount());
    int segment = -1;   // the segment being attempted
    int next_segment = 0;   // the segment whose attempt begins once the pilot flies its first leg
    while (result.steps < step_limit && ship_state != level_complete) {
        // The pilot looks and chooses; the measure alone reads the game's own state.
        if (disturb_game)
            disturb_game();
        pilot.seen.push_back(look_at_game());
        if (disturb_after_look)
            disturb_after_look();
        int keys = press_keys(pilot, pilot_keys(pilot));
        if (restore_game)
            restore_game();
        if (pilot.press_any_key && ship_state == destroyed && !keypressed())
            simulate_keypress(KEY_SPACE << 8);
        if (ship_state == flying) {
            int segment_now = segment_of_leg(route.legs, pilot.leg);
            if (segment < 0 && !pilot.hands_off && segment_now == next_segment && next_segment < (int)result.segments.size()) {
                segment = next_segment;
                next_segment = -1;
                result.segments[(size_t)segment].attempts++;
            }
        }
        bool was_destroyed = ship_state == destroyed;
        frame_delta = 1.0f;
        hold_keys(keys);
        update_flight();
        update_ship();
        tick_count = tick_count + 10;
        result.steps++;
        result.keys.push_back((unsigned char)keys);
        result.hands_on.push_back(!pilot.hands_off);
        pilot.pressed.push_back((unsigned char)keys);
        if (!was_destroyed && ship_state == destroyed) {
            result.crashes++;
            result.crash_places.push_back({ship_x, ship_y, ship_vx, ship_vy, fuel, heat, (int)pilot.leg, destruction_cause});
            segment = -1;   // the attempt failed
        } else if (was_destroyed && ship_state == flying) {
            // Back at the start or a pad: the next attempt is of the segment that starts there.
            clear_keybuf();
            next_segment = segment_of_leg(route.legs, leg_after_respawn(route.legs, ship_x, ship_y));
        }
        // A segment is won when the ship rests on the pad its route lands on next, the goal included.
        if (segment >= 0 && landed && ship_state != destroyed) {
            size_t pad_leg = 0;
            int count = -1;
            for (size_t i = 0; i < route.legs.size(); i++)
                if (route.legs[i].kind == LAND && ++count == segment) {
                    pad_leg = i;
                    break;
                }
            const Leg &pad = route.legs[pad_leg];
            if (std::fabs(ship_x + 16.5f - pad.col * 32) < 32 && std::fabs(ship_y + 27 - pad.row * 32) < 4) {
                result.segments[(size_t)segment].reached++;
                next_segment = segment + 1;
                segment = -1;
            }
        }
    }
    result.goal = ship_state == level_complete;
    clear_keybuf();
    return result;
}

// A cave's measure over a run of seeds: tries that reached the goal, the median crashes and time (a try
// that missed the goal counts as worse than any that made it), and the weakest segment.
struct CaveMeasure {
    int tries = 0, goals = 0;
    int median_crashes = -1;        // -1: the median try missed the goal
    double median_seconds = -1;
    int weakest_segment = 0;        // index
    double weakest_percent = 100;   // reached per attempt
    std::vector<SegmentCount> segments;
};

inline bool trace_crashes = false;   // prints where each try crashed

inline CaveMeasure measure_cave(const CaveRoute &route, int first_seed, int last_seed)
{
    CaveMeasure cave;
    std::vector<int> crashes;
    std::vector<double> seconds;
    cave.segments.assign((size_t)segment_count(route.legs), SegmentCount());
    for (int seed = first_seed; seed <= last_seed; seed++) {
        PilotTry flown = fly_try(route, (uint32_t)seed);
        if (trace_crashes)
            for (const PilotTry::CrashPlace &c : flown.crash_places)
                std::printf("  seed %d: crash in leg %d at cell (%.1f, %.1f), speed %.3f %.3f, cause %d, fuel %.1f heat %.1f\n",
                            seed, c.leg, (c.x + 16.5f) / 32, (c.y + 13.5f) / 32, c.vx, c.vy, c.cause, c.fuel, c.heat);
        cave.tries++;
        cave.goals += flown.goal;
        crashes.push_back(flown.goal ? flown.crashes : 1 << 30);
        seconds.push_back(flown.goal ? flown.steps / 100.0 : 1e30);
        for (size_t i = 0; i < cave.segments.size(); i++) {
            cave.segments[i].attempts += flown.segments[i].attempts;
            cave.segments[i].reached += flown.segments[i].reached;
        }
    }
    std::sort(crashes.begin(), crashes.end());
    std::sort(seconds.begin(), seconds.end());
    if (cave.tries) {
        // Of an even count the upper of the two middle tries: the figure never flatters the cave.
        size_t middle = (size_t)cave.tries / 2;
        cave.median_crashes = crashes[middle] >= 1 << 30 ? -1 : crashes[middle];
        cave.median_seconds = seconds[middle] >= 1e29 ? -1 : seconds[middle];
    }
    for (size_t i = 0; i < cave.segments.size(); i++) {
        const SegmentCount &s = cave.segments[i];
        double percent = s.attempts ? 100.0 * s.reached / s.attempts : 100;
        if (percent < cave.weakest_percent) {
            cave.weakest_percent = percent;
            cave.weakest_segment = (int)i;
        }
    }
    return cave;
}
