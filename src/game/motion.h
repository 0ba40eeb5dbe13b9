// motion.h -- the ship's motion under gravity and thrust, collision, touchdown, pads and the wreck.
#pragma once

enum Pad { PAD_SLOW = 14, PAD_MEDIUM = 15, PAD_FAST = 16, PAD_INSTANT = 17, PAD_GOAL = 18 };

// Why the ship was lost, named by whoever destroys it.
enum DestructionCause {
    CAUSE_TOO_FAST, CAUSE_DRIFTING, CAUSE_NOT_ON_BOTH_FEET, CAUSE_HIT_ROCK, CAUSE_OVERHEATED,
    CAUSE_SELF_DESTRUCTED, CAUSE_COUNT
};

// Fields of the flown ship's record (ship_flight.h), named here as the rules name them.
extern int &thrust_playing;       // the looping thrust sample is on
extern int &destruction_cause;    // the cause of the last destruction
extern int &touchdown_sounds;     // landing sounds started so far: one per landing, however long it rests
// Game time, in 10 ms units, that heat above 75 % of its limit or fuel below 20 % of the tank has
// lasted; WARNING_OFF while the value is within bounds.
extern float &heat_warning_for, &fuel_warning_for;
const float WARNING_OFF = -1;
extern float &refuelling_for;     // game time on a refuelling pad with room in the tank, or WARNING_OFF
// A kept run flown again (the ghost, or a run watched): its goal keeps no record and sounds nothing.
extern int &flight_is_replayed;
// The refuelling pad the ship last touched down on, named beside it for PAD_NAME_SHOWN of game time
// (10 ms units); 0 once that has passed, and for the goal, which needs no name.
extern int &named_pad;
extern float &pad_named_for;
const float PAD_NAME_SHOWN = 250;

void update_ship();               // second step of every game frame
void destroy_ship(int cause);
void stop_thrust_sound();         // also when a game ends, so no engine roars over the main menu
int ship_pan();                   // the ship's screen position as a sample pan, 0..255
