// assists.cpp -- the chosen assists, read from and stored in the settings, and the flight's own copy.
#include "game/assists.h"

#include "shell/settings.h"

static const Assists NO_ASSISTS = {FULL_SPEED, 0, 0};

Assists chosen_assists = NO_ASSISTS;
Assists flight_assists = NO_ASSISTS;

static const char ASSIST_SECTION[] = "assist";

bool valid_assists(const Assists &assists)
{
    return assists.speed >= SLOWEST_SPEED && assists.speed <= FULL_SPEED && assists.speed % SPEED_STEP == 0 &&
           (assists.endless_fuel == 0 || assists.endless_fuel == 1) &&
           (assists.cool_engine == 0 || assists.cool_engine == 1);
}

bool any_assist(const Assists &assists)
{
    return assists.speed != FULL_SPEED || assists.endless_fuel || assists.cool_engine;
}

void read_assists()
{
    Assists read = {read_setting_int(ASSIST_SECTION, "speed", FULL_SPEED),
                    read_setting_int(ASSIST_SECTION, "endless_fuel", 0),
                    read_setting_int(ASSIST_SECTION, "cool_engine", 0)};
    chosen_assists = NO_ASSISTS;
    if (read.speed >= SLOWEST_SPEED && read.speed <= FULL_SPEED && read.speed % SPEED_STEP == 0)
        chosen_assists.speed = read.speed;
    if (read.endless_fuel == 0 || read.endless_fuel == 1)
        chosen_assists.endless_fuel = read.endless_fuel;
    if (read.cool_engine == 0 || read.cool_engine == 1)
        chosen_assists.cool_engine = read.cool_engine;
}

void store_assists()
{
    store_setting(ASSIST_SECTION, "speed", chosen_assists.speed);
    store_setting(ASSIST_SECTION, "endless_fuel", chosen_assists.endless_fuel);
    store_setting(ASSIST_SECTION, "cool_engine", chosen_assists.cool_engine);
}

void take_chosen_assists()
{
    flight_assists = chosen_assists;
}
