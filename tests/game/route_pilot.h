// route_pilot.h -- an autopilot that flies a level over a list of legs (fly to a point, land, wait) by
// choosing the held keys of every 10 ms step, the way a steady player would, and a recorder of those keys.
// The recorded keys replay through the same game code without the pilot.
#pragma once

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/settings.h"

enum LegKind { FLY, LAND, WAIT };

// FLY: bring the ship's centre within `reach` pixels of (col, row) in cells, at most `speed` px per step.
// LAND: settle on the pad in row `row` whose middle is column `col`, from above it. WAIT: rest `steps` steps.
struct Leg {
    LegKind kind;
    float col, row;
    float speed = 1.0f;
    float reach = 20;
    int steps = 0;
};

inline Leg fly(float col, float row, float speed = 1.0f, float reach = 20) { return {FLY, col, row, speed, reach, 0}; }
inline Leg land(float col, float row) { return {LAND, col, row, 0.5f, 0, 0}; }
inline Leg wait(int steps) { return {WAIT, 0, 0, 0, 0, steps}; }

// Held keys of one step as bits.
enum HeldKey { HOLD_Q = 1, HOLD_A = 2, HOLD_Z = 4, HOLD_LEFT = 8, HOLD_RIGHT = 16 };

inline void hold_keys(int held)
{
    key[key_bindings->max_accel] = (held & HOLD_Q) != 0;
    key[key_bindings->med_accel] = (held & HOLD_A) != 0;
    key[key_bindings->min_accel] = (held & HOLD_Z) != 0;
    key[key_bindings->left_accel] = (held & HOLD_LEFT) != 0;
    key[key_bindings->right_accel] = (held & HOLD_RIGHT) != 0;
}

// The thrust rows and side push as the flight code has them, per 10 ms, seen from the pilot's seat.
const float PILOT_GRAVITY = 0.0015f, PILOT_SCALE = 1.0f / 30;
const float SIDE_LIFT_RATE = 0.035f * PILOT_SCALE, SIDE_PUSH_RATE = 0.1f * PILOT_SCALE;

// How hard the pilot brakes and how close it lands: a margin under what the ship can do.
const float BRAKE_UP = 0.0012f, BRAKE_DOWN = 0.002f, BRAKE_SIDE = 0.003f, TOUCHDOWN_SPEED = 0.09f;

inline float ship_centre_x() { return ship_x + 16.5f; }
inline float ship_centre_y() { return ship_y + 13.5f; }

// Speed toward a target `distance` away that can still be braked to rest with `brake`.
inline float approach_speed(float distance, float brake, float limit)
{
    float speed = std::min(std::sqrt(2 * brake * std::fabs(distance)), std::fabs(distance) * 0.03f);
    speed = std::min(speed, limit);
    return distance < 0 ? -speed : speed;
}

// Side thruster for a wanted horizontal speed; the push still decaying from earlier steps counts.
inline int side_key(float want_vx)
{
    float coming = ship_vx + accel_x * 0.1f * PILOT_SCALE;
    if (want_vx - coming > SIDE_PUSH_RATE * 0.5f)
        return HOLD_RIGHT;
    if (want_vx - coming < -SIDE_PUSH_RATE * 0.5f)
        return HOLD_LEFT;
    return 0;
}

// Main thrust whose upward pull comes closest to the wanted change of vertical speed. Near the heat
// limit the hottest rows are left out, as a player lets the engine cool.
inline int lift_key(float want_vy, bool side_on)
{
    struct Choice { int held; float accel, heat; };
    static const Choice choices[] = {{0, 0, 0}, {HOLD_Z, 0.025f, 0.04f}, {HOLD_A, 0.075f, 0.12f}, {HOLD_Q, 0.125f, 0.2f}};
    float wanted = want_vy - ship_vy;
    float base = -PILOT_GRAVITY + (side_on ? SIDE_LIFT_RATE : 0);
    int best = 0;
    float best_error = 1e9f;
    for (const Choice &c : choices) {
        if (heat + c.heat + (side_on ? 0.16f : 0) > heat_limit - 8 && c.held)
            continue;
        float error = std::fabs(base + c.accel * PILOT_SCALE - wanted);
        if (error < best_error) {
            best_error = error;
            best = c.held;
        }
    }
    return best;
}

struct RouteResult {
    bool complete = false;
    bool crashed = false;
    int steps = 0;
    float fuel_left = 0, lowest_fuel = 1e9f, highest_heat = 0;
    float crash_x = 0, crash_y = 0;
    int leg_reached = 0;
    int steps_under_foreground = 0;   // steps with the ship's box over a foreground cell
    std::vector<unsigned char> keys;
};

// Prints the flight every second of game time, for working out a route.
inline bool trace_route = false;

// True when a cell of the foreground layer lies under the ship's box.
inline bool ship_under_foreground()
{
    if (!active_level)
        return false;
    for (int row = (int)ship_y / 32; row <= (int)(ship_y + 26) / 32; row++)
        for (int col = (int)ship_x / 32; col <= (int)(ship_x + 32) / 32; col++)
            if (row >= 0 && row < LEVEL_SIZE && col >= 0 && col < LEVEL_SIZE && active_level->foreground->rows[row][col])
                return true;
    return false;
}

// One game step under the fixed-step contract: the keys of this step, then flight and motion.
inline void game_step(int held, RouteResult &result)
{
    frame_delta = 1.0f;
    hold_keys(held);
    update_flight();
    update_ship();
    tick_count = tick_count + 10;
    result.keys.push_back((unsigned char)held);
    result.steps++;
    result.highest_heat = std::max(result.highest_heat, heat);
    result.lowest_fuel = std::min(result.lowest_fuel, fuel);
    if (ship_under_foreground() && result.steps_under_foreground++ == 0 && trace_route)
        std::printf("  under the foreground at step %d: x %.1f y %.1f\n", result.steps, ship_x, ship_y);
    if (ship_state == destroyed && !result.crashed) {
        result.crashed = true;
        result.crash_x = ship_x;
        result.crash_y = ship_y;
    }
}

inline bool route_over() { return ship_state != flying; }

// Flies the legs from the ship's current state; stops at the goal, a crash or after `step_limit` steps.
inline RouteResult fly_route(const std::vector<Leg> &legs, int step_limit = 60000)
{
    RouteResult result;
    for (size_t i = 0; i < legs.size() && !route_over() && result.steps < step_limit; i++) {
        const Leg &leg = legs[i];
        result.leg_reached = (int)i;
        if (trace_route)
            std::printf(" leg %zu from step %d  x %7.1f y %7.1f  fuel %5.1f heat %5.1f\n", i, result.steps, ship_x, ship_y,
                        fuel, heat);
        if (leg.kind == WAIT) {
            for (int s = 0; s < leg.steps && !route_over(); s++)
                game_step(0, result);
            continue;
        }
        float tx = leg.col * 32, ty = leg.row * 32;
        // A point on the way to a next one further in the same direction is passed without stopping:
        // the speed on that axis is planned to the next point.
        float carry_x = 0, carry_y = 0;
        if (leg.kind == FLY && i + 1 < legs.size() && legs[i + 1].kind == FLY) {
            float next_dx = (legs[i + 1].col - leg.col) * 32, next_dy = (leg.row - legs[i + 1].row) * 32;
            bool level_run = std::fabs(next_dy) < 48 && std::fabs(ship_centre_y() - ty) < 48;
            bool straight_drop = std::fabs(next_dx) < 48 && std::fabs(ship_centre_x() - tx) < 48;
            if (level_run && next_dx != 0 && (next_dx > 0) == (tx > ship_centre_x()))
                carry_x = next_dx;
            if (straight_drop && next_dy != 0 && (next_dy > 0) == (ship_centre_y() > ty))
                carry_y = next_dy;
        }
        int settled = 0;
        while (!route_over() && result.steps < step_limit) {
            float dx = tx - ship_centre_x(), dy = ship_centre_y() - ty;   // dy > 0: target above
            if (trace_route && result.steps % 100 == 0)
                std::printf("  step %5d leg %zu  x %7.1f y %7.1f  vx %6.3f vy %6.3f  fuel %5.1f heat %5.1f\n",
                            result.steps, i, ship_x, ship_y, ship_vx, ship_vy, fuel, heat);
            int held = 0;
            if (leg.kind == FLY) {
                if (std::fabs(dx) < leg.reach && std::fabs(dy) < leg.reach)
                    break;
                held = side_key(approach_speed(dx + carry_x, BRAKE_SIDE, leg.speed));
                float want_vy = approach_speed(dy + carry_y, dy + carry_y < 0 ? BRAKE_DOWN : BRAKE_UP, leg.speed);
                if (landed) {
                    // Resting on a pad: lift off straight up first, a push along the deck only scrapes it.
                    held = 0;
                    want_vy = 0.3f;
                }
                // The side thrusters lift too: when the ship must stop rising, the sideways push waits.
                if (ship_vy > 0 && ship_vy * ship_vy / (2 * (PILOT_GRAVITY - SIDE_LIFT_RATE)) > dy + 4)
                    held = 0;
                if (heat > heat_limit - 12)
                    held = 0;   // the side thrusters heat the engine too
                held |= lift_key(want_vy, held != 0);
            } else {
                if (landed) {
                    if (++settled > 2)
                        break;
                    game_step(0, result);
                    continue;
                }
                held = side_key(approach_speed(dx, BRAKE_SIDE, 0.5f));
                bool over_pad = std::fabs(dx) < 2.5f && std::fabs(ship_vx) < 0.03f;
                float height = ty - (ship_y + 27);   // from the ship's feet down to the plate
                float sink = std::min(0.6f, std::max(TOUCHDOWN_SPEED, std::sqrt(2 * BRAKE_UP * std::max(height, 0.0f))));
                held |= lift_key(over_pad ? -sink : 0.0f, held != 0);
            }
            game_step(held, result);
        }
    }
    result.fuel_left = fuel;
    result.complete = ship_state == level_complete;
    return result;
}

// The recorded keys once more, step by step, without the pilot.
inline RouteResult replay_keys(const std::vector<unsigned char> &keys)
{
    RouteResult result;
    for (unsigned char held : keys) {
        if (route_over())
            break;
        game_step(held, result);
    }
    result.fuel_left = fuel;
    result.complete = ship_state == level_complete;
    return result;
}
