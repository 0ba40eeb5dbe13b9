// ship_flight.cpp -- the record the flight step works on.
#include "game/ship_flight.h"

ShipFlight flown_ship;
