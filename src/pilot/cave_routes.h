// cave_routes.h -- the proven route of every cave: the legs an autopilot flies from the start pad to the
// goal, shared by the route proof, the difficulty measure and the cave_pilot tool.
#pragma once

#include <vector>

#include "pilot/route_pilot.h"

// Cell coordinates of the ship's centre for FLY; LAND takes the pad's middle column and its row.
// The negative control drops leg `dropped`, or with FIRST_LANDING the first landing and its wait.
enum { FIRST_LANDING = -1 };
struct CaveRoute {
    int level;
    int dropped;
    std::vector<Leg> legs;
};

const int route_count = 12;
extern const CaveRoute routes[route_count];

void start_cave(int level);   // the cave from its start, with no crash counted and the clock at nought
