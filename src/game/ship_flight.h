// ship_flight.h -- one ship's flight: every value a flight step reads or writes, kept in one record.
#pragma once

#include "game/motion.h"
#include "render/scene.h"

// The flight values, the ship's state and its counts, its sounds' state, warnings, pad and callout
// timers, its wreck and the step's inputs. The modules that own them name these fields by their own
// names (`ship_x`, `fuel`, `ship_state`, `debris`...), bound to `flown_ship`. A second ship (the ghost
// of a kept run) is a second record, exchanged whole with `flown_ship` for the length of its step:
// what the step touches lives here, so nothing of it needs to be listed again.
struct ShipFlight {
    // flight.h
    float ship_x, ship_y, ship_vx, ship_vy, accel_x, accel_y;
    float fuel, fuel_capacity, heat, heat_limit;
    int landed, thrust_sound_on, thrust_freq;
    int controls;   // the flight keys held in this step, one REPLAY_ bit each: read once, at its start
    // motion.h
    int thrust_playing, destruction_cause, touchdown_sounds;
    float heat_warning_for = WARNING_OFF, fuel_warning_for = WARNING_OFF, refuelling_for = WARNING_OFF;
    int flight_is_replayed;
    int named_pad;
    float pad_named_for;
    int touchdown_heard;    // the spot of the last touchdown that sounded (a flag)
    float heard_x, heard_y;
    // flow.h
    int ship_state, crash_count, start_x, start_y, destroyed_at, level_done_at;
    // records.h
    double level_time;
    // scene.h
    DebrisPiece debris[DEBRIS_COUNT];
    // replay.cpp: the played run's byte for this step, -1 in live play
    int played_bits = -1;
    // A ship flown beside the player's: heard by nobody (no sound, no music dip), reads no keys and
    // leaves the key buffer alone, starts no particles and draws nothing from rand(), keeps no record,
    // animates no tiles and writes nothing of the saved game.
    int ghost;
};

// The player's ship; the ghost's for the length of the ghost's step, which exchanges the two records
// whole around it.
extern ShipFlight flown_ship;
