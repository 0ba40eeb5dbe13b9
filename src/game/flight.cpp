// flight.cpp -- held keys become thrust, fuel burn, engine heat and exhaust; volume keys; Alt+Enter.
#include "game/flight.h"

#include <allegro.h>

#include "fx/particles.h"
#include "game/assists.h"
#include "game/flow.h"
#include "game/records.h"
#include "game/ship_flight.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/desktop.h"
#include "shell/display.h"
#include "shell/joystick.h"
#include "shell/program.h"
#include "shell/settings.h"

float &ship_x = flown_ship.ship_x, &ship_y = flown_ship.ship_y;
float &ship_vx = flown_ship.ship_vx, &ship_vy = flown_ship.ship_vy;
float &accel_x = flown_ship.accel_x, &accel_y = flown_ship.accel_y;
float &fuel = flown_ship.fuel, &fuel_capacity = flown_ship.fuel_capacity;
float &heat = flown_ship.heat, &heat_limit = flown_ship.heat_limit;
int &landed = flown_ship.landed;
int &thrust_sound_on = flown_ship.thrust_sound_on;
int &thrust_freq = flown_ship.thrust_freq;
int &controls = flown_ship.controls;

enum { IDLE_THRUST_FREQ = 500, MAX_NOZZLES = 3 };

// One exhaust jet: amount at an offset from the ship's top-left corner, blowing in a direction.
struct Nozzle { int amount; float dx, dy, direction; };

const Nozzle RIGHT_SIDE_NOZZLE = {4, 36, 20, 27};   // blows down-right, pushes the ship left
const Nozzle LEFT_SIDE_NOZZLE = {4, -2, 20, 101};   // blows down-left, pushes the ship right

FlightRules flight_rules = {
    {0.125f, 0.075f, 0.025f, 0.195f}, {0.2f, 0.12f, 0.04f, 0.52f},
    0.1f, 0.035f, 0.16f,
    0.0015f, 0.033333335f, 0.1f, 0.1f,
};

// Main thrust: the first held key of this list decides; its push and heat are flight_rules' row of
// the same place.
struct ThrustRow {
    int KeyBindings::*key;
    float fuel;   // per 10 ms
    int freq;
    int nozzle_count;
    Nozzle nozzles[MAX_NOZZLES];
};

static const ThrustRow thrust_rows[THRUST_ROWS] = {
    {&KeyBindings::max_accel,    0.05f, 800,  1, {{5, 16, 31, 64}}},
    {&KeyBindings::med_accel,    0.03f, 646,  1, {{3, 16, 30, 64}}},
    {&KeyBindings::min_accel,    0.01f, 575,  1, {{2, 16, 28, 64}}},
    {&KeyBindings::max_lr_accel, 0.13f, 1350, 3,
        {{5, 16, 27, 64}, RIGHT_SIDE_NOZZLE, LEFT_SIDE_NOZZLE}},
};

// Side thrusters, each on its own, left first. The left one gives no push while the ship still
// rests; it only lifts it, so its push starts a frame later. The right one pushes at once.
struct SideThruster {
    int KeyBindings::*key;
    float direction;   // of the push
    bool pushes_while_landed;
    Nozzle nozzle;
};

static const SideThruster side_thrusters[] = {
    {&KeyBindings::left_accel,  -1, false, RIGHT_SIDE_NOZZLE},
    {&KeyBindings::right_accel,  1, true,  LEFT_SIDE_NOZZLE},
};
const float SIDE_FUEL = 0.04f;
const int SIDE_FREQ = 275;

// Volume keys: sound and music steps per 10 ms, in the order they are looked at.
struct VolumeKey { int key; float sound_rate, music_rate; };
static const VolumeKey volume_keys[] = {
    {KEY_F3, -0.5f, 0}, {KEY_F4, 0.5f, 0}, {KEY_F7, 0, -0.5f}, {KEY_F8, 0, 0.5f},
};

// A control held on its key or on the pad counts once.
bool control_held(int KeyBindings::*control)
{
    return key[key_bindings->*control] || pad_held.*control;
}

int KeyBindings::*const flight_controls[FLIGHT_CONTROL_COUNT] = {
    &KeyBindings::max_accel, &KeyBindings::med_accel, &KeyBindings::min_accel,
    &KeyBindings::left_accel, &KeyBindings::right_accel, &KeyBindings::max_lr_accel,
};

int held_controls()
{
    int bits = 0;
    for (int i = 0; i < FLIGHT_CONTROL_COUNT; i++)
        if (control_held(flight_controls[i]))
            bits |= 1 << i;
    return bits;
}

// The step's own reading of a control: what `controls` took at its start.
static bool control_in_step(int KeyBindings::*control)
{
    for (int i = 0; i < FLIGHT_CONTROL_COUNT; i++)
        if (flight_controls[i] == control)
            return (controls >> i) & 1;
    return false;
}

static void fire_nozzle(const Nozzle &nozzle)
{
    if (flown_ship.ghost)
        return;   // unseen, and its draws of rand() would change the player's particles
    emit_particles(ship_particles, nozzle.amount, (int)(ship_x + nozzle.dx), (int)(ship_y + nozzle.dy),
                   nozzle.direction);
}

// A burn's heat and fuel per 10 ms; a cool engine gains no heat and endless fuel burns none.
static void burn(float heat_rate, float fuel_rate)
{
    if (!flight_assists.cool_engine)
        heat += heat_rate * frame_delta;
    if (!flight_assists.endless_fuel)
        fuel -= fuel_rate * frame_delta;
}

static void update_thrusters()
{
    thrust_sound_on = 0;
    // Fuel is tested once, before any burn, so the last frame of a run may take it below 0.
    if (!(fuel > 0))
        return;
    thrust_freq = IDLE_THRUST_FREQ;

    int chosen = -1;
    for (int i = 0; i < THRUST_ROWS && chosen < 0; i++)
        if (control_in_step(thrust_rows[i].key))
            chosen = i;
    if (chosen >= 0) {
        const ThrustRow *row = &thrust_rows[chosen];
        burn(flight_rules.lift_heat[chosen], row->fuel);
        thrust_freq = row->freq;
        thrust_sound_on = -1;
        accel_y = flight_rules.lift[chosen];
        for (int i = 0; i < row->nozzle_count; i++)
            fire_nozzle(row->nozzles[i]);
        landed = 0;
    } else {
        accel_y = 0;
    }

    for (const SideThruster &side : side_thrusters) {
        if (!control_in_step(side.key))
            continue;
        burn(flight_rules.side_heat, SIDE_FUEL);
        thrust_freq += SIDE_FREQ;
        thrust_sound_on = -1;
        if (side.pushes_while_landed || !landed) {
            accel_x += side.direction * flight_rules.side_push;
            accel_y += flight_rules.side_lift;
        }
        fire_nozzle(side.nozzle);
        landed = 0;
    }
}

// Both attempts failing leaves no screen to draw on, so the program ends with the message.
void toggle_display_mode()
{
    clear_keybuf();
    set_color_depth(screen_depth);
    // A window fits the desktop's work area with its frame, which may take a smaller scale than full screen.
    const int window = window_scale(), full = desktop_scale();
    if (fullscreen) {
        if (!set_scaled_mode(GFX_AUTODETECT_WINDOWED, window) && !set_scaled_mode(GFX_AUTODETECT_FULLSCREEN, full))
            fatal_error("I'm deeply sorry, but you got hit by some funky bug setting a windowed mode :\\");
        fullscreen = 0;
    } else {
        if (!set_scaled_mode(GFX_AUTODETECT_FULLSCREEN, full) && !set_scaled_mode(GFX_AUTODETECT_WINDOWED, window))
            fatal_error("I'm deeply sorry, but you got hit by some funky bug setting a fullscreen mode :\\");
        fullscreen = -1;
    }
    fit_picture_to_screen();
    set_window_icon();
    if (GameData)
        set_palette((RGB *)GameData[DATA_GAME_PALETTE].dat);
    clear_keybuf();
}

void update_flight()
{
    // The keys are read once a step, here, for the thrusters and the recording; a ghost's controls
    // come from its run and it reads nothing more.
    if (!flown_ship.ghost)
        controls = ship_state == flying ? held_controls() : 0;
    if (ship_state == destroyed)
        update_respawn();
    else if (ship_state == level_complete) {
        if (!flown_ship.ghost)
            update_level_advance();
    } else
        update_thrusters();
    // The level's clock runs while the ship flies and while its wreck waits; pauses never reach here.
    if (ship_state != level_complete)
        count_level_time();
}

void update_frame_keys()
{
    for (const VolumeKey &volume : volume_keys)
        if (key[volume.key])
            change_volume(volume.sound_rate, volume.music_rate);

    if ((key[KEY_ALT] || key[KEY_ALTGR]) && key[KEY_ENTER])
        toggle_display_mode();
}
