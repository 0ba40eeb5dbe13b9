// route_pilot.cpp -- the steady autopilot over a cave's legs, and the keys it records.
#include "pilot/route_pilot.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "level/level.h"
#include "shell/clock.h"
#include "shell/settings.h"

// As the manual has them: gravity 0.0015 a step; thrust 0.125, 0.075, 0.025 on Q, A, Z (heating 0.2,
// 0.12, 0.04); each side key 0.1 sideways and 0.035 up (heating 0.16), a tenth of it left the next step;
// the engine cools 0.1 a step.
const FlightBelief MANUAL_FLIGHT = {0.0015f, {0.125f, 0.075f, 0.025f}, {0.2f, 0.12f, 0.04f}, 0.1f, 0.1f, 0.035f, 0.16f, 0.1f};

bool trace_route = false;

void hold_keys(int held)
{
    key[key_bindings->max_accel] = (held & HOLD_Q) != 0;
    key[key_bindings->med_accel] = (held & HOLD_A) != 0;
    key[key_bindings->min_accel] = (held & HOLD_Z) != 0;
    key[key_bindings->left_accel] = (held & HOLD_LEFT) != 0;
    key[key_bindings->right_accel] = (held & HOLD_RIGHT) != 0;
}

ShipView ship_now() { return {ship_x, ship_y, ship_vx, ship_vy, accel_x, heat, landed}; }

float approach_speed(float distance, float brake, float limit)
{
    float speed = std::min(std::sqrt(2 * brake * std::fabs(distance)), std::fabs(distance) * 0.03f);
    speed = std::min(speed, limit);
    return distance < 0 ? -speed : speed;
}

// Side thruster for a wanted horizontal speed; the push still decaying from earlier steps counts. A key
// held `hold` steps pushes that many times as hard, so only a larger difference is worth it.
int side_key(const ShipView &ship, float want_vx, const FlightBelief &known, int hold)
{
    float coming = ship.vx + ship.accel_x * known.push_decay * PILOT_SCALE;
    if (want_vx - coming > known.side_push * PILOT_SCALE * 0.5f * hold)
        return HOLD_RIGHT;
    if (want_vx - coming < -known.side_push * PILOT_SCALE * 0.5f * hold)
        return HOLD_LEFT;
    return 0;
}

// Main thrust whose upward pull, held `hold` steps, comes closest to the wanted change of vertical speed.
// Near the heat limit the hottest rows are left out, as a player lets the engine cool.
int lift_key(const ShipView &ship, float want_vy, bool side_on, const FlightBelief &known, int hold)
{
    struct Choice { int held; float accel, heat; };
    const Choice choices[] = {{0, 0, 0}, {HOLD_Z, known.lift[2], known.lift_heat[2]},
                              {HOLD_A, known.lift[1], known.lift_heat[1]}, {HOLD_Q, known.lift[0], known.lift_heat[0]}};
    float wanted = (want_vy - ship.vy) / hold;
    float base = -known.gravity + (side_on ? known.side_lift * PILOT_SCALE : 0);
    int best = 0;
    float best_error = 1e9f;
    for (const Choice &c : choices) {
        if (ship.heat + c.heat + (side_on ? known.side_heat : 0) > HEAT_BAR_FULL - 8 && c.held)
            continue;
        float error = std::fabs(base + c.accel * PILOT_SCALE - wanted);
        if (error < best_error) {
            best_error = error;
            best = c.held;
        }
    }
    return best;
}

float rise_left(float vy, const FlightBelief &known)
{
    return vy * vy / (2 * (known.gravity - known.side_lift * PILOT_SCALE));
}

// True when a cell of the foreground layer lies under the ship's box.
static bool ship_under_foreground()
{
    if (!active_level)
        return false;
    for (int row = (int)ship_y / 32; row <= (int)(ship_y + 26) / 32; row++)
        for (int col = (int)ship_x / 32; col <= (int)(ship_x + 32) / 32; col++)
            if (row >= 0 && row < LEVEL_SIZE && col >= 0 && col < LEVEL_SIZE && active_level->foreground->rows[row][col])
                return true;
    return false;
}

void game_step(int held, RouteResult &result)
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

bool route_over() { return ship_state != flying; }

// The steady hand: it sees the ship as it is, knows the manual's numbers and aims true. Before it sinks
// onto a pad it waits until the ship is within 2.5 pixels of the pad's middle and drifts slower than 0.03.
RouteResult fly_route(const std::vector<Leg> &legs, int step_limit)
{
    RouteResult result;
    const FlightBelief &known = MANUAL_FLIGHT;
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
            ShipView ship = ship_now();
            float next_dx = (legs[i + 1].col - leg.col) * 32, next_dy = (leg.row - legs[i + 1].row) * 32;
            bool level_run = std::fabs(next_dy) < 48 && std::fabs(ship_centre_y(ship) - ty) < 48;
            bool straight_drop = std::fabs(next_dx) < 48 && std::fabs(ship_centre_x(ship) - tx) < 48;
            if (level_run && next_dx != 0 && (next_dx > 0) == (tx > ship_centre_x(ship)))
                carry_x = next_dx;
            if (straight_drop && next_dy != 0 && (next_dy > 0) == (ship_centre_y(ship) > ty))
                carry_y = next_dy;
        }
        int settled = 0;
        while (!route_over() && result.steps < step_limit) {
            ShipView ship = ship_now();
            float dx = tx - ship_centre_x(ship), dy = ship_centre_y(ship) - ty;   // dy > 0: target above
            if (trace_route && result.steps % 100 == 0)
                std::printf("  step %5d leg %zu  x %7.1f y %7.1f  vx %6.3f vy %6.3f  fuel %5.1f heat %5.1f\n",
                            result.steps, i, ship_x, ship_y, ship_vx, ship_vy, fuel, heat);
            int held = 0;
            if (leg.kind == FLY) {
                if (std::fabs(dx) < leg.reach && std::fabs(dy) < leg.reach)
                    break;
                held = side_key(ship, approach_speed(dx + carry_x, BRAKE_SIDE, leg.speed), known);
                float want_vy = approach_speed(dy + carry_y, dy + carry_y < 0 ? BRAKE_DOWN : BRAKE_UP, leg.speed);
                if (ship.landed) {
                    // Resting on a pad: lift off straight up first, a push along the deck only scrapes it.
                    held = 0;
                    want_vy = 0.3f;
                }
                // The side thrusters lift too: when the ship must stop rising, the sideways push waits.
                if (ship.vy > 0 && rise_left(ship.vy, known) > dy + 4)
                    held = 0;
                if (ship.heat > HEAT_BAR_FULL - 12)
                    held = 0;   // the side thrusters heat the engine too
                held |= lift_key(ship, want_vy, held != 0, known);
            } else {
                if (ship.landed) {
                    // Keys let go late still touch the engine: the pilot rests until it sees the ship stay down.
                    if (++settled > 2)
                        break;
                    game_step(0, result);
                    continue;
                }
                held = side_key(ship, approach_speed(dx, BRAKE_SIDE, 0.5f), known);
                bool over_pad = std::fabs(ship.vx) < 0.03f && std::fabs(dx) < 2.5f;
                float height = ty - (ship.y + 27);   // from the ship's feet down to the plate
                float sink = std::min(0.6f, std::max(TOUCHDOWN_SPEED, std::sqrt(2 * BRAKE_UP * std::max(height, 0.0f))));
                held |= lift_key(ship, over_pad ? -sink : 0.0f, held != 0, known);
            }
            game_step(held, result);
        }
    }
    result.fuel_left = fuel;
    result.complete = ship_state == level_complete;
    return result;
}

RouteResult replay_keys(const std::vector<unsigned char> &keys)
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
