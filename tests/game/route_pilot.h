// route_pilot.h -- an autopilot that flies a level over a list of legs (fly to a point, land, wait) by
// choosing the held keys of every 10 ms step, the way a steady player would, and a recorder of those keys.
// The recorded keys replay through the same game code without the pilot. Given a person's limits, the
// pilot reacts late, holds its keys a while and aims a little off.
#pragma once

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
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

// What the pilot sees of the ship: the game's values now, or as they were a moment ago.
struct ShipView {
    float x, y, vx, vy, accel_x, heat;
    int landed;
};
inline ShipView ship_now() { return {ship_x, ship_y, ship_vx, ship_vy, accel_x, heat, landed}; }

inline float ship_centre_x(const ShipView &ship) { return ship.x + 16.5f; }
inline float ship_centre_y(const ShipView &ship) { return ship.y + 13.5f; }

// Speed toward a target `distance` away that can still be braked to rest with `brake`.
inline float approach_speed(float distance, float brake, float limit)
{
    float speed = std::min(std::sqrt(2 * brake * std::fabs(distance)), std::fabs(distance) * 0.03f);
    speed = std::min(speed, limit);
    return distance < 0 ? -speed : speed;
}

// Side thruster for a wanted horizontal speed; the push still decaying from earlier steps counts. A key
// held `hold` steps pushes that many times as hard, so only a larger difference is worth it.
inline int side_key(const ShipView &ship, float want_vx, int hold = 1)
{
    float coming = ship.vx + ship.accel_x * 0.1f * PILOT_SCALE;
    if (want_vx - coming > SIDE_PUSH_RATE * 0.5f * hold)
        return HOLD_RIGHT;
    if (want_vx - coming < -SIDE_PUSH_RATE * 0.5f * hold)
        return HOLD_LEFT;
    return 0;
}

// Main thrust whose upward pull, held `hold` steps, comes closest to the wanted change of vertical speed.
// Near the heat limit the hottest rows are left out, as a player lets the engine cool.
inline int lift_key(const ShipView &ship, float want_vy, bool side_on, int hold = 1)
{
    struct Choice { int held; float accel, heat; };
    static const Choice choices[] = {{0, 0, 0}, {HOLD_Z, 0.025f, 0.04f}, {HOLD_A, 0.075f, 0.12f}, {HOLD_Q, 0.125f, 0.2f}};
    float wanted = (want_vy - ship.vy) / hold;
    float base = -PILOT_GRAVITY + (side_on ? SIDE_LIFT_RATE : 0);
    int best = 0;
    float best_error = 1e9f;
    for (const Choice &c : choices) {
        if (ship.heat + c.heat + (side_on ? 0.16f : 0) > heat_limit - 8 && c.held)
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
    std::vector<float> fuel_at_pads;  // the tank at each touchdown after the start, the goal's included
    int narrowest_gap = INT_MAX;      // fewest open pixels between the ship's box and rock, when measured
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

// Every pixel's distance (in the chessboard measure, capped at 255) to the nearest solid pixel of the
// walking layer's rock, over the part of the grid that holds open cells. Pads are not rock: the ship
// stands on them.
struct RockDistance {
    int left = 0, top = 0, width = 0, height = 0;   // level pixels
    std::vector<unsigned char> distance;
};
inline RockDistance rock_distance;

inline bool is_pad_tile(int tile) { return tile >= PAD_SLOW && tile <= PAD_GOAL; }

inline void measure_rock_distance()
{
    int first_col = LEVEL_SIZE, last_col = -1, first_row = LEVEL_SIZE, last_row = -1;
    for (int row = 0; row < LEVEL_SIZE; row++)
        for (int col = 0; col < LEVEL_SIZE; col++) {
            int tile = active_level->walking->rows[row][col];
            if (!tile || is_pad_tile(tile) || !tile_bitmaps[tile]) {
                first_col = std::min(first_col, col), last_col = std::max(last_col, col);
                first_row = std::min(first_row, row), last_row = std::max(last_row, row);
            }
        }
    RockDistance &field = rock_distance;
    first_col = std::max(first_col - 1, 0), first_row = std::max(first_row - 1, 0);
    last_col = std::min(last_col + 1, LEVEL_SIZE - 1), last_row = std::min(last_row + 1, LEVEL_SIZE - 1);
    field.left = first_col * 32, field.top = first_row * 32;
    field.width = (last_col - first_col + 1) * 32, field.height = (last_row - first_row + 1) * 32;
    field.distance.assign((size_t)field.width * field.height, 255);
    for (int y = 0; y < field.height; y++)
        for (int x = 0; x < field.width; x++) {
            int px = field.left + x, py = field.top + y;
            int tile = active_level->walking->rows[py / 32][px / 32];
            if (tile && !is_pad_tile(tile) && tile_bitmaps[tile] && getpixel(tile_bitmaps[tile], px % 32, py % 32) != 0)
                field.distance[(size_t)y * field.width + x] = 0;
        }
    // Two sweeps, each taking the least of the four neighbours already passed, plus one.
    auto at = [&](int x, int y) -> unsigned char & { return field.distance[(size_t)y * field.width + x]; };
    auto relax = [&](int x, int y, int nx, int ny) {
        if (nx >= 0 && ny >= 0 && nx < field.width && ny < field.height && at(nx, ny) + 1 < at(x, y))
            at(x, y) = (unsigned char)(at(nx, ny) + 1);
    };
    for (int y = 0; y < field.height; y++)
        for (int x = 0; x < field.width; x++) {
            relax(x, y, x - 1, y), relax(x, y, x - 1, y - 1), relax(x, y, x, y - 1), relax(x, y, x + 1, y - 1);
        }
    for (int y = field.height - 1; y >= 0; y--)
        for (int x = field.width - 1; x >= 0; x--) {
            relax(x, y, x + 1, y), relax(x, y, x + 1, y + 1), relax(x, y, x, y + 1), relax(x, y, x - 1, y + 1);
        }
}

// Open pixels between the ship's 33 x 27 box and the nearest rock: the least distance on the box's rim.
inline int ship_gap()
{
    const RockDistance &field = rock_distance;
    int left = (int)ship_x - field.left, top = (int)ship_y - field.top;
    int gap = INT_MAX;
    auto look = [&](int x, int y) {
        bool inside = x >= 0 && y >= 0 && x < field.width && y < field.height;
        gap = std::min(gap, inside ? field.distance[(size_t)y * field.width + x] - 1 : -1);
    };
    for (int x = left; x <= left + 32; x++)
        look(x, top), look(x, top + 26);
    for (int y = top + 1; y < top + 26; y++)
        look(left, y), look(left + 32, y);
    return gap;
}

// One game step under the fixed-step contract: the keys of this step, then flight and motion.
inline void game_step(int held, RouteResult &result)
{
    frame_delta = 1.0f;
    int was_landed = landed;
    hold_keys(held);
    update_flight();
    update_ship();
    tick_count = tick_count + 10;
    result.keys.push_back((unsigned char)held);
    result.steps++;
    result.highest_heat = std::max(result.highest_heat, heat);
    result.lowest_fuel = std::min(result.lowest_fuel, fuel);
    if ((landed && !was_landed) || ship_state == level_complete)
        result.fuel_at_pads.push_back(fuel);
    if (!rock_distance.distance.empty())
        result.narrowest_gap = std::min(result.narrowest_gap, ship_gap());
    if (ship_under_foreground() && result.steps_under_foreground++ == 0 && trace_route)
        std::printf("  under the foreground at step %d: x %.1f y %.1f\n", result.steps, ship_x, ship_y);
    if (ship_state == destroyed && !result.crashed) {
        result.crashed = true;
        result.crash_x = ship_x;
        result.crash_y = ship_y;
    }
}

inline bool route_over() { return ship_state != flying; }

// A person at the keys: sees the ship `reaction_steps` steps late, keeps each choice of keys at least
// `hold_steps` steps, and aims every waypoint up to `aim_error` pixels off on each axis, drawn from its
// own generator so that a seed always flies the same flight. The defaults are the steady autopilot.
// Before it sinks onto a pad the pilot waits until the ship is within `pad_slack` pixels of the aimed
// point and drifts slower than `pad_drift`. A ship `side_slack` pixels off its line is pushed back even
// while a climb is being braked, while three cells of climb are left (a drift that slow is only seen as
// a place).
struct PilotLimits {
    int reaction_steps = 0;
    int hold_steps = 1;
    float aim_error = 0;
    uint32_t seed = 1;
    float pad_slack = 2.5f, pad_drift = 0.03f;
    float side_slack = 1e9f;
};

// A uniform draw in [-1, 1] from a xorshift generator.
inline float pilot_random(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float)(state >> 8) / (float)(1 << 23) - 1;
}

// Flies the legs from the ship's current state; stops at the goal, a crash or after `step_limit` steps.
inline RouteResult fly_route(const std::vector<Leg> &legs, const PilotLimits &limits = PilotLimits(),
                             int step_limit = 60000)
{
    RouteResult result;
    std::vector<ShipView> seen_before{ship_now()};   // the ship after every step, the start first
    uint32_t random_state = limits.seed * 2654435761u + 1;
    int hold = limits.hold_steps;
    int pressed = 0, pressed_for = limits.hold_steps;   // free to choose at once
    // A late look, carried on to now by what the pilot's own keys have done since, as a player feels the
    // push of the engine before seeing the ship move; rock and pads it only sees late.
    auto seen = [&] {
        int from = std::max(0, result.steps - limits.reaction_steps);
        ShipView ship = seen_before[(size_t)from];
        for (int s = from; s < result.steps && !ship.landed; s++) {
            int held = result.keys[(size_t)s];
            float lift = held & HOLD_Q ? 0.125f : held & HOLD_A ? 0.075f : held & HOLD_Z ? 0.025f : 0;
            bool side = held & (HOLD_LEFT | HOLD_RIGHT);
            ship.vy += -PILOT_GRAVITY + lift * PILOT_SCALE + (side ? SIDE_LIFT_RATE : 0);
            ship.vx += held & HOLD_LEFT ? -SIDE_PUSH_RATE : held & HOLD_RIGHT ? SIDE_PUSH_RATE : 0;
            ship.x += ship.vx;
            ship.y -= ship.vy;
        }
        return ship;
    };
    auto step = [&](int held) {
        if (held != pressed && pressed_for < limits.hold_steps)
            held = pressed;
        pressed_for = held == pressed ? pressed_for + 1 : 1;
        pressed = held;
        game_step(held, result);
        seen_before.push_back(ship_now());
    };
    for (size_t i = 0; i < legs.size() && !route_over() && result.steps < step_limit; i++) {
        const Leg &leg = legs[i];
        result.leg_reached = (int)i;
        if (trace_route)
            std::printf(" leg %zu from step %d  x %7.1f y %7.1f  fuel %5.1f heat %5.1f\n", i, result.steps, ship_x, ship_y,
                        fuel, heat);
        if (leg.kind == WAIT) {
            for (int s = 0; s < leg.steps && !route_over(); s++)
                step(0);
            continue;
        }
        float tx = leg.col * 32 + limits.aim_error * pilot_random(random_state);
        float ty = leg.row * 32 + (leg.kind == FLY ? limits.aim_error * pilot_random(random_state) : 0);
        // A point on the way to a next one further in the same direction is passed without stopping:
        // the speed on that axis is planned to the next point.
        float carry_x = 0, carry_y = 0;
        if (leg.kind == FLY && i + 1 < legs.size() && legs[i + 1].kind == FLY) {
            ShipView ship = seen();
            float next_dx = (legs[i + 1].col - leg.col) * 32, next_dy = (leg.row - legs[i + 1].row) * 32;
            bool level_run = std::fabs(next_dy) < 48 && std::fabs(ship_centre_y(ship) - ty) < 48;
            bool straight_drop = std::fabs(next_dx) < 48 && std::fabs(ship_centre_x(ship) - tx) < 48;
            if (level_run && next_dx != 0 && (next_dx > 0) == (tx > ship_centre_x(ship)))
                carry_x = next_dx;
            if (straight_drop && next_dy != 0 && (next_dy > 0) == (ship_centre_y(ship) > ty))
                carry_y = next_dy;
        }
        int settled = 0;
        bool sinking = false;
        while (!route_over() && result.steps < step_limit) {
            ShipView ship = seen();
            float dx = tx - ship_centre_x(ship), dy = ship_centre_y(ship) - ty;   // dy > 0: target above
            if (trace_route && result.steps % 100 == 0)
                std::printf("  step %5d leg %zu  x %7.1f y %7.1f  vx %6.3f vy %6.3f  fuel %5.1f heat %5.1f\n",
                            result.steps, i, ship_x, ship_y, ship_vx, ship_vy, fuel, heat);
            int held = 0;
            if (leg.kind == FLY) {
                if (std::fabs(dx) < leg.reach && std::fabs(dy) < leg.reach)
                    break;
                held = side_key(ship, approach_speed(dx + carry_x, BRAKE_SIDE, leg.speed), hold);
                float want_vy = approach_speed(dy + carry_y, dy + carry_y < 0 ? BRAKE_DOWN : BRAKE_UP, leg.speed);
                if (ship.landed) {
                    // Resting on a pad: lift off straight up first, a push along the deck only scrapes it.
                    held = 0;
                    want_vy = 0.3f;
                }
                // The side thrusters lift too: when the ship must stop rising, the sideways push waits.
                if (ship.vy > 0 && ship.vy * ship.vy / (2 * (PILOT_GRAVITY - SIDE_LIFT_RATE)) > dy + 4 &&
                    (std::fabs(dx) < limits.side_slack || dy < 96))
                    held = 0;
                if (ship.heat > heat_limit - 12)
                    held = 0;   // the side thrusters heat the engine too
                held |= lift_key(ship, want_vy, held != 0, hold);
            } else {
                if (ship.landed) {
                    // Keys let go late still touch the engine: the pilot rests until it sees the ship stay down.
                    if (++settled > 2 + limits.reaction_steps)
                        break;
                    step(0);
                    continue;
                }
                held = side_key(ship, approach_speed(dx, BRAKE_SIDE, 0.5f), hold);
                // Once sinking, the pilot goes on down while the ship stays well over the pad.
                sinking = std::fabs(ship.vx) < limits.pad_drift &&
                          std::fabs(dx) < limits.pad_slack * (sinking && limits.hold_steps > 1 ? 1.5f : 1);
                bool over_pad = sinking;
                float height = ty - (ship.y + 27);   // from the ship's feet down to the plate
                float sink = std::min(0.6f, std::max(TOUCHDOWN_SPEED, std::sqrt(2 * BRAKE_UP * std::max(height, 0.0f))));
                held |= lift_key(ship, over_pad ? -sink : 0.0f, held != 0, hold);
            }
            step(held);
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
