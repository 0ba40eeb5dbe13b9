// flight.h -- the ship's flight values and the controls that turn held keys into thrust.
#pragma once

// Fields of the flown ship's record (ship_flight.h), named here as the rules name them.
extern float &ship_x, &ship_y;    // top-left of the 33 x 27 box, level pixels
extern float &ship_vx, &ship_vy;  // pixels per 10 ms; vy positive upward
extern float &accel_x, &accel_y;  // thrust accelerations; accel_y positive upward
extern float &fuel, &fuel_capacity;
extern float &heat, &heat_limit;
extern int &landed;               // -1 while resting after a touchdown
extern int &thrust_sound_on;      // some thruster burned this frame
extern int &thrust_freq;          // thrust sample frequency, 1000 = natural
extern int &controls;             // the flight keys of this step as REPLAY_ bits, read once at its start

// The rules' numbers, per 10 ms, read through one table (a test may scale them under a pilot).
enum { THRUST_ROWS = 4 };   // main thrust: max, medium, min, all at once
struct FlightRules {
    float lift[THRUST_ROWS], lift_heat[THRUST_ROWS];   // accel_y set, heat added
    float side_push, side_lift, side_heat;             // each side thruster: accel_x, accel_y, heat added
    float gravity, thrust_scale, accel_decay, cooling; // vy lost; accel to speed; thrust kept; heat lost
};
extern FlightRules flight_rules;

struct KeyBindings;
// The six controls in the order of their REPLAY_ bits: max, medium, min, left, right, all.
enum { FLIGHT_CONTROL_COUNT = 6 };
extern int KeyBindings::*const flight_controls[FLIGHT_CONTROL_COUNT];
bool control_held(int KeyBindings::*control);   // on its key or on the pad
int held_controls();              // the six controls held now, as REPLAY_ bits
void update_flight();             // first step of every game step
// Once a drawn frame, in every state, by the real frame time whatever the speed assist: the volume keys
// and Alt+Enter answer the player's hand, not the game's clock.
void update_frame_keys();
void toggle_display_mode();       // Alt+Enter: full screen <-> window
