// human_pilot.cpp -- the pilot of a person's limits: what it sees, believes and presses, and the measure.
#include "pilot/human_pilot.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "level/level.h"
#include "shell/clock.h"

// The practised pilot has flown the caves a while; the casual one sees later, knows the numbers worse,
// taps more coarsely, aims looser and lapses.
const PilotKind PRACTISED = {"practised", 15, 25, 0.85f, 1.15f, 10, 4, 6, 0, 0, 0};
const PilotKind CASUAL = {"casual", 25, 35, 0.75f, 1.25f, 15, 6, 10, 200, 5, 10};

const PilotKind *pilot_kind_named(const char *name)
{
    for (const PilotKind *kind : {&PRACTISED, &CASUAL})
        if (!std::strcmp(kind->name, name))
            return kind;
    return nullptr;
}

// How the pilot chooses to fly within those limits: no faster than this, braking sideways this gently,
// and no sideways speed-up once the heat bar shows this much.
const float HUMAN_TOP_SPEED = 0.8f, HUMAN_BRAKE_SIDE = 0.002f, WARM_ENGINE = 70, WARM_SINK_SPEED = 0.25f;
const int LONGEST_REST_STEPS = 6000;   // a minute on a pad at most
// A drift this much off the wanted one is let be: a person does not chase what it can hardly see.
const float SIDE_DEAD_BAND = 0.03f;

void (*disturb_game)() = nullptr;
void (*disturb_after_look)() = nullptr;
void (*restore_game)() = nullptr;
bool trace_crashes = false;

float pilot_draw(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float)(state >> 8) / (float)(1 << 24);
}

static float hud_bar(float value, float full)
{
    return (float)(int)(HUD_BAR_PIXELS / full * std::max(value, 0.0f)) * 100.0f / HUD_BAR_PIXELS;
}

PilotSight look_at_game()
{
    return {(float)(int)ship_x, (float)(int)ship_y, landed != 0, ship_state == destroyed, hud_bar(heat, heat_limit),
            hud_bar(fuel, fuel_capacity)};
}

static int draw_steps(HumanPilot &pilot, int least, int most)
{
    return least + (int)(pilot_draw(pilot.random_state) * (most - least + 1));
}

// A planned count of steps as the pilot counts it: up to WAIT_ERROR long or short.
static int counted(HumanPilot &pilot, int steps)
{
    return (int)std::lround(steps * (1 + WAIT_ERROR * (2 * pilot_draw(pilot.random_state) - 1)));
}

void start_pilot(HumanPilot &pilot, const std::vector<Leg> &legs, uint32_t seed, const PilotKind &kind)
{
    pilot = HumanPilot();
    pilot.kind = &kind;
    pilot.random_state = seed * 2654435761u + 0x9e3779b9u;
    for (int i = 0; i < 4; i++)
        pilot_draw(pilot.random_state);
    pilot.see_late_steps = draw_steps(pilot, kind.see_late_min, kind.see_late_max);
    // Every number it flies by is the manual's times a factor of its own.
    auto believed = [&](float manual) {
        return manual * (kind.factor_min + (kind.factor_max - kind.factor_min) * pilot_draw(pilot.random_state));
    };
    const FlightBelief &manual = MANUAL_FLIGHT;
    FlightBelief &known = pilot.known;
    known.gravity = believed(manual.gravity);
    for (int i = 0; i < 3; i++) {
        known.lift[i] = believed(manual.lift[i]);
        known.lift_heat[i] = believed(manual.lift_heat[i]);
    }
    known.side_push = believed(manual.side_push);
    known.push_decay = believed(manual.push_decay);
    known.side_lift = believed(manual.side_lift);
    known.side_heat = believed(manual.side_heat);
    known.cooling = believed(manual.cooling);
    pilot.place_error = PLACE_ERROR_MIN + (PLACE_ERROR_MAX - PLACE_ERROR_MIN) * pilot_draw(pilot.random_state);
    pilot.legs = &legs;
}

static int main_key_row(int keys) { return keys & HOLD_Q ? 0 : keys & HOLD_A ? 1 : keys & HOLD_Z ? 2 : -1; }

// The pilot's own sense of one step of its keys: the game's rules with its own numbers.
static void believe_step(const FlightBelief &known, PilotBelief &ship, int keys)
{
    int row = main_key_row(keys);
    float lift = row >= 0 ? known.lift[row] : 0, heat_rate = row >= 0 ? known.lift_heat[row] : 0;
    int sides = (keys & HOLD_LEFT ? 1 : 0) + (keys & HOLD_RIGHT ? 1 : 0);
    ship.heat = std::max(ship.heat + heat_rate + known.side_heat * sides - known.cooling, 0.0f);
    if (ship.landed && !(lift || sides))
        return;
    ship.landed = false;
    ship.push_x += keys & HOLD_LEFT ? -known.side_push : 0;
    ship.push_x += keys & HOLD_RIGHT ? known.side_push : 0;
    ship.vy += -known.gravity + (lift + known.side_lift * sides) * PILOT_SCALE;
    ship.vx += ship.push_x * PILOT_SCALE;
    ship.push_x *= known.push_decay;
    ship.x += ship.vx;
    ship.y -= ship.vy;
}

// A line through the positions it saw in the last 300 ms of its late sight gives a place and a speed at
// the window's middle, then its own keys since then carry that on, by its own numbers; its sense of the
// place is off by its wander.
PilotBelief believe_ship(const HumanPilot &pilot)
{
    const FlightBelief &known = pilot.known;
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
            ship.push_x = (ship.push_x + (keys & HOLD_LEFT ? -known.side_push : 0) + (keys & HOLD_RIGHT ? known.side_push : 0)) *
                          known.push_decay;
        }
    }
    for (int s = from; s < now; s++) {
        float heat_before = ship.heat;
        believe_step(known, ship, pilot.pressed[(size_t)s]);
        if (s < last)   // the heat bar was read at the late sight: the steps before it are in it already
            ship.heat = heat_before;
    }
    ship.x += pilot.place.x;
    ship.y += pilot.place.y;
    return ship;
}

static ShipView as_view(const PilotBelief &ship)
{
    return {ship.x, ship.y, ship.vx, ship.vy, ship.push_x, ship.heat, ship.landed ? -1 : 0};
}

// It drifts toward a point up to `bound` off on each axis and picks a new one now and then.
void drift(Wander &wander, float bound, uint32_t &random_state)
{
    if (wander.goal_left-- <= 0) {
        wander.goal_x = bound * (2 * pilot_draw(random_state) - 1);
        wander.goal_y = bound * (2 * pilot_draw(random_state) - 1);
        wander.goal_left = 100 + (int)(200 * pilot_draw(random_state));
    }
    wander.x += std::clamp(wander.goal_x - wander.x, -0.03f, 0.03f);
    wander.y += std::clamp(wander.goal_y - wander.y, -0.03f, 0.03f);
}

// The leg the pilot flies next after the ship reappears: the one after the landing on the pad it stands
// on (the nearest landing of the route to the respawn point; of a pad landed on twice, the later), or the
// first leg at the cave's start.
static size_t leg_after_respawn(const std::vector<Leg> &legs, float x, float y)
{
    size_t resume = 0;
    float best = std::hypot(x - level_start_x, y - level_start_y);
    for (size_t i = 0; i < legs.size(); i++) {
        if (legs[i].kind != LAND)
            continue;
        float pad_x = legs[i].col * 32 - 16.5f, pad_y = legs[i].row * 32 - 27;
        float distance = std::hypot(x - pad_x, y - pad_y);
        if (distance <= best) {
            best = distance;
            resume = i + 1;
        }
    }
    while (resume < legs.size() && legs[resume].kind == WAIT)
        resume++;
    return resume;
}

static void begin_leg(HumanPilot &pilot, const PilotBelief &ship)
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
    if (leg.kind == WAIT)
        pilot.wait_steps = counted(pilot, leg.steps);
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

static int human_side_key(const ShipView &ship, float want_vx, const FlightBelief &known)
{
    float coming = ship.vx + ship.accel_x * known.push_decay * PILOT_SCALE;
    if (want_vx - coming > SIDE_DEAD_BAND)
        return HOLD_RIGHT;
    if (want_vx - coming < -SIDE_DEAD_BAND)
        return HOLD_LEFT;
    return 0;
}

// How a steady hand flies a leg, from the pilot's belief: the keys it would want now.
static int wanted_keys(HumanPilot &pilot, const PilotBelief &belief)
{
    const Leg &leg = (*pilot.legs)[pilot.leg];
    const ShipView ship = as_view(belief);
    const FlightBelief &known = pilot.known;
    const int hold = pilot.kind->hold_min;
    float tx = pilot.target_x + pilot.aim.x, ty = pilot.target_y + (leg.kind == FLY ? pilot.aim.y : 0);
    float dx = tx - ship_centre_x(ship), dy = ship_centre_y(ship) - ty;   // dy > 0: the target is above
    int keys = 0;
    if (leg.kind == FLY) {
        // A person flies a little slower than the route's steady hand and brakes earlier, and with the
        // engine warm it only pushes sideways to slow down.
        float want_vx = approach_speed(dx + pilot.carry_x, HUMAN_BRAKE_SIDE, std::min(leg.speed, HUMAN_TOP_SPEED));
        keys = human_side_key(ship, want_vx, known);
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
        if (ship.vy > 0 && rise_left(ship.vy, known) > dy + 4 && (std::fabs(dx) < 2 || dy < 96))
            keys = 0;
        if (ship.heat > HEAT_BAR_FULL - 12)
            keys = 0;
        return keys | lift_key(ship, want_vy, keys != 0, known, hold);
    }
    // LAND: over the pad's middle, slow sideways, then sink onto it.
    keys = human_side_key(ship, approach_speed(dx, HUMAN_BRAKE_SIDE, 0.5f), known);
    // It starts down once over the pad's middle and slow sideways, and goes on down while both feet
    // would still meet the pad.
    pilot.sinking = pilot.sinking ? std::fabs(ship.vx) < 0.08f && std::fabs(dx) < 14
                                  : std::fabs(ship.vx) < 0.06f && std::fabs(dx) < 10;
    float height = ty - (ship.y + 27);   // from the ship's feet down to the plate
    float sink = std::min(0.6f, std::max(TOUCHDOWN_SPEED, std::sqrt(2 * BRAKE_UP * std::max(height, 0.0f))));
    return keys | lift_key(ship, pilot.sinking ? -sink : 0.0f, keys != 0, known, hold);
}

int pilot_keys(HumanPilot &pilot)
{
    const int now = (int)pilot.pressed.size();
    const int late_index = std::max(now - pilot.see_late_steps, pilot.since_respawn);
    const PilotSight &late = pilot.seen[(size_t)late_index];
    drift(pilot.aim, pilot.kind->aim_drift, pilot.random_state);
    drift(pilot.place, pilot.place_error, pilot.random_state);
    if (late.wrecked) {
        // A crash: hands off until a key may bring the ship back, a second after the wreck is seen.
        if (pilot.wreck_seen_at < 0) {
            pilot.wreck_seen_at = now;
            pilot.wreck_wait = counted(pilot, WRECK_WAIT_STEPS);
        }
        pilot.hands_off = true;
        pilot.press_any_key = now - pilot.wreck_seen_at > pilot.wreck_wait;
        return 0;
    }
    if (pilot.wreck_seen_at >= 0) {
        // The ship is back where the game put it: fly on from the route's leg after that pad.
        pilot.wreck_seen_at = -1;
        pilot.press_any_key = false;
        pilot.since_respawn = late_index;
        pilot.leg = leg_after_respawn(*pilot.legs, late.x, late.y);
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
            // Rest until the tank shows full and the engine cool, or the wait as it counts it is over.
            const PilotSight &hud = late;
            done = (pilot.leg_steps >= pilot.wait_steps && hud.heat <= 30) || pilot.leg_steps >= LONGEST_REST_STEPS ||
                   (hud.fuel >= 99.5f && hud.heat <= 10 && pilot.leg_steps > pilot.see_late_steps);
            if (!done) {
                pilot.leg_steps++;
                return 0;
            }
        } else if (leg.kind == FLY) {
            float dx = pilot.target_x + pilot.aim.x - ship_centre_x(as_view(ship));
            float dy = ship_centre_y(as_view(ship)) - (pilot.target_y + pilot.aim.y);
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

// A new choice only when the last one has been held its time. Now and then a choice to let go of a key
// comes late: the keys stay down 5-10 steps more.
int press_keys(HumanPilot &pilot, int wanted)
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
        const PilotKind &kind = *pilot.kind;
        // A lapse is over when its steps are: the keys it held on are let go then.
        if (kind.lapse_every && pilot.held && !pilot.lapsing && pilot_draw(pilot.random_state) * kind.lapse_every < 1) {
            pilot.lapses++;
            pilot.lapsing = true;
            pilot.hold_left = draw_steps(pilot, kind.lapse_min, kind.lapse_max) - 1;
            return pilot.held;
        }
        pilot.lapsing = false;
        pilot.held = wanted;
        pilot.hold_left = draw_steps(pilot, kind.hold_min, kind.hold_min + kind.hold_extra_max) - 1;
    }
    return pilot.held;
}

static int segment_of_leg(const std::vector<Leg> &legs, size_t leg)
{
    int segment = 0;
    for (size_t i = 0; i < leg && i < legs.size(); i++)
        segment += legs[i].kind == LAND;
    return segment;
}

int segment_count(const std::vector<Leg> &legs) { return segment_of_leg(legs, legs.size()); }

// Both feet on pads, as the game's pad check reads them.
static bool on_pad()
{
    auto pad = [](int row, int col) {
        if (!active_level || row < 0 || row >= LEVEL_SIZE || col < 0 || col >= LEVEL_SIZE)
            return false;
        int tile = active_level->walking->rows[row][col];
        return tile >= PAD_SLOW && tile <= PAD_GOAL;
    };
    int row = (int)((ship_y + 27) / 32);
    return pad(row, (int)(ship_x / 32)) && pad(row, (int)((ship_x + 32) / 32));
}

PilotTry fly_try(const CaveRoute &route, uint32_t seed, const PilotKind &kind, HumanPilot *kept, int step_limit)
{
    PilotTry result;
    start_cave(route.level);
    HumanPilot own;
    HumanPilot &pilot = kept ? *kept : own;
    start_pilot(pilot, route.legs, seed, kind);
    result.segments.assign((size_t)segment_count(route.legs), SegmentCount());
    int segment = -1;       // the segment being attempted
    int next_segment = 0;   // the segment whose attempt begins once the pilot flies its first leg
    float lowest_pad_fuel = -1;
    bool setting_out = false;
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
                setting_out = true;
            }
        }
        if (setting_out && segment >= 0 && pilot.leg < route.legs.size() && route.legs[pilot.leg].kind != WAIT) {
            result.segments[(size_t)segment].fuel_out.push_back(100 * fuel / fuel_capacity);   // the rest is over
            setting_out = false;
        }
        bool was_destroyed = ship_state == destroyed, was_landed = landed != 0;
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
        if (!was_destroyed && !was_landed && landed && on_pad()) {
            float percent = 100 * std::max(fuel, 0.0f) / fuel_capacity;
            lowest_pad_fuel = lowest_pad_fuel < 0 ? percent : std::min(lowest_pad_fuel, percent);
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
                result.segments[(size_t)segment].fuel_in.push_back(100 * fuel / fuel_capacity);
                next_segment = segment + 1;
                segment = -1;
            }
        }
    }
    result.goal = ship_state == level_complete;
    result.lowest_pad_fuel = std::max(lowest_pad_fuel, 0.0f);
    clear_keybuf();
    return result;
}

CaveMeasure measure_cave(const CaveRoute &route, int first_seed, int last_seed, const PilotKind &kind)
{
    CaveMeasure cave;
    std::vector<int> crashes;
    std::vector<double> seconds, pad_fuel;
    cave.segments.assign((size_t)segment_count(route.legs), SegmentCount());
    for (int seed = first_seed; seed <= last_seed; seed++) {
        PilotTry flown = fly_try(route, (uint32_t)seed, kind);
        if (trace_crashes)
            for (const PilotTry::CrashPlace &c : flown.crash_places)
                std::printf("  seed %d: crash in leg %d at cell (%.1f, %.1f), speed %.3f %.3f, cause %d, fuel %.1f heat %.1f\n",
                            seed, c.leg, (c.x + 16.5f) / 32, (c.y + 13.5f) / 32, c.vx, c.vy, c.cause, c.fuel, c.heat);
        cave.tries++;
        cave.goals += flown.goal;
        crashes.push_back(flown.goal ? flown.crashes : 1 << 30);
        seconds.push_back(flown.goal ? flown.steps / 100.0 : 1e30);
        pad_fuel.push_back(flown.lowest_pad_fuel);
        for (size_t i = 0; i < cave.segments.size(); i++) {
            cave.segments[i].attempts += flown.segments[i].attempts;
            cave.segments[i].reached += flown.segments[i].reached;
            for (float f : flown.segments[i].fuel_out)
                cave.segments[i].fuel_out.push_back(f);
            for (float f : flown.segments[i].fuel_in)
                cave.segments[i].fuel_in.push_back(f);
        }
    }
    std::sort(crashes.begin(), crashes.end());
    std::sort(seconds.begin(), seconds.end());
    std::sort(pad_fuel.begin(), pad_fuel.end());
    if (cave.tries) {
        // Of an even count the worse of the two middle tries: the figure never flatters the cave.
        size_t middle = (size_t)cave.tries / 2;
        cave.median_crashes = crashes[middle] >= 1 << 30 ? -1 : crashes[middle];
        cave.median_seconds = seconds[middle] >= 1e29 ? -1 : seconds[middle];
        cave.lowest_pad_fuel = pad_fuel[(size_t)(cave.tries - 1) / 2];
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
