// assists.h -- the help a player may choose under Options, "Assist": a slower game, endless fuel, a cool
// engine. Kept in vorlake.ini, [assist]; a flight takes them when its cave starts.
#pragma once

// speed: per cent of real time the game runs at (50..100 in steps of 10); the steps stay 10 ms of game
// time, only further apart. endless_fuel: burns take no fuel. cool_engine: burns add no heat.
struct Assists { int speed, endless_fuel, cool_engine; };

enum { FULL_SPEED = 100, SLOWEST_SPEED = 50, SPEED_STEP = 10 };

extern Assists chosen_assists;   // what the Assist screen shows and stores
extern Assists flight_assists;   // what the flight in progress (or the run being watched) uses

void read_assists();             // section "assist"; a value out of range or not a whole decimal number takes its default
void store_assists();            // chosen_assists into the settings held in memory
void take_chosen_assists();      // a cave starts: its flight uses what is chosen now
bool any_assist(const Assists &assists);
bool valid_assists(const Assists &assists);
