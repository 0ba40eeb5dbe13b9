// assists.cpp -- the chosen assists, read from and stored in the settings, and the flight's own copy.
#include "game/assists.h"

#include "shell/settings.h"

static const Assists NO_ASSISTS = {FULL_SPEED, 0, 0};

Assists chosen_assists = NO_ASSISTS;
Assists flight_assists = NO_ASSISTS;

static const char ASSIST_SECTION[] = "assist";

static bool valid_speed(int speed)
{
    return speed >= SLOWEST_SPEED && speed <= FULL_SPEED && speed % SPEED_STEP == 0;
}

static bool valid_switch(int value) { return value == 0 || value == 1; }

bool valid_assists(const Assists &assists)
{
    return valid_speed(assists.speed) && valid_switch(assists.endless_fuel) && valid_switch(assists.cool_engine);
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
    if (valid_speed(read.speed))
        chosen_assists.speed = read.speed;
    if (valid_switch(read.endless_fuel))
        chosen_assists.endless_fuel = read.endless_fuel;
    if (valid_switch(read.cool_engine))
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
