// route_pilot.h -- an autopilot that flies a cave over a list of legs (fly to a point, land, wait) by
// choosing the held keys of every 10 ms step, as a steady player would, and a recorder of those keys.
// The recorded keys replay through the same game code without the pilot.
#pragma once

#include <vector>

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
void hold_keys(int held);   // into the key array, on the bound keys

// The flight's numbers as a pilot knows them, per 10 ms step, in the units of the thrust it feels: a
// thrust of 1 gains PILOT_SCALE pixels per step of speed. A pilot flies by these and never reads the game's.
struct FlightBelief {
    float gravity;       // upward speed lost per step, pixels per step
    float lift[3];       // main thrust on Q, A, Z
    float lift_heat[3];  // heat those add per step
    float side_push;     // sideways thrust a side key adds; the push dies away by push_decay a step
    float push_decay;
    float side_lift;     // upward thrust of each side key
    float side_heat;     // heat each side key adds per step
    float cooling;       // heat lost per step
};
const float PILOT_SCALE = 1.0f / 30;
const float HEAT_BAR_FULL = 100;   // the heat bar's end: past it the engine blows
extern const FlightBelief MANUAL_FLIGHT;   // the numbers the manual gives: the steady autopilot's

// How hard the pilot brakes and how close it lands: a margin under what the ship can do.
const float BRAKE_UP = 0.0012f, BRAKE_DOWN = 0.002f, BRAKE_SIDE = 0.003f, TOUCHDOWN_SPEED = 0.09f;

// The ship as a pilot takes it: place, speed, the side thrust still to come, heat.
struct ShipView {
    float x, y, vx, vy, accel_x, heat;
    int landed;
};
ShipView ship_now();   // the game's values now: the steady autopilot's sight
inline float ship_centre_x(const ShipView &ship) { return ship.x + 16.5f; }
inline float ship_centre_y(const ShipView &ship) { return ship.y + 13.5f; }

float approach_speed(float distance, float brake, float limit);   // still brakeable to rest with `brake`
int side_key(const ShipView &ship, float want_vx, const FlightBelief &known, int hold = 1);
int lift_key(const ShipView &ship, float want_vy, bool side_on, const FlightBelief &known, int hold = 1);
float rise_left(float vy, const FlightBelief &known);   // pixels a climb at vy still rises with the side keys on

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

extern bool trace_route;   // prints the flight every second of game time, for working out a route

void game_step(int held, RouteResult &result);   // one step under the fixed-step contract, recorded
bool route_over();                               // the ship no longer flies

// Flies the legs from the ship's current state; stops at the goal, a crash or after `step_limit` steps.
RouteResult fly_route(const std::vector<Leg> &legs, int step_limit = 60000);
RouteResult replay_keys(const std::vector<unsigned char> &keys);   // the recorded keys, without the pilot
