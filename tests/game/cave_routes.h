// cave_routes.h -- the proven route of every cave (tests/game/campaign_routes_test.cpp keeps the table),
// for every test that needs a real flight of a cave.
#pragma once

#include <vector>

#include "game/route_pilot.h"

// Cell coordinates of the ship's centre for FLY; LAND takes the pad's middle column and its row.
// The negative control drops leg `dropped`, or with FIRST_LANDING the first landing and its wait.
enum { FIRST_LANDING = -1 };
struct CaveRoute {
    int level;
    int dropped;
    std::vector<Leg> legs;
};

extern const CaveRoute routes[];
extern const int route_count;
