// assists.cpp -- the chosen assists, read from and stored in the settings, and the flight's own copy.
#include "game/assists.h"

#include "shell/settings.h"

#include <cstdlib>
#include <cstring>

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

// A value as the game writes one, a whole decimal number: "50abc", "0x32", "062", "+1" or "1 1" is no value
// (the library's reader would take a number from each), so the key takes its default.
static int whole_number(const char *name, int default_value)
{
    const char *text = setting_text(ASSIST_SECTION, name);
    if (!text)
        return default_value;
    const size_t length = strlen(text);
    if (length == 0 || length > 3 || strspn(text, "0123456789") != length || (length > 1 && text[0] == '0'))
        return default_value;
    return atoi(text);
}

void read_assists()
{
    Assists read = {whole_number("speed", FULL_SPEED), whole_number("endless_fuel", 0),
                    whole_number("cool_engine", 0)};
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
