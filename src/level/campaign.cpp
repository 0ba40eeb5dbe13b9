// campaign.cpp -- the table of the game's caves, one row per level file.
#include "level/campaign.h"

#include <cstdio>

// Answers a cave number with a name and a music theme from one fixed table, where a row's position
// is its number.
struct CaveInfo {
    const char *name;
    FlightTheme theme;
};

// Row n - 1 describes levelNN.vk with NN = n.
static const CaveInfo caves[] = {
    {"First Hop", THEME_CALM},
    {"Hover Hall", THEME_CALM},
    {"The Chimney", THEME_TENSE},
    {"Long Gallery", THEME_CALM},
    {"Fuel Stop", THEME_CALM},
    {"Hot Climb", THEME_TENSE},
    {"Switchback", THEME_TENSE},
    {"Deep Well", THEME_DEEP},
    {"Mine Works", THEME_TENSE},
    {"The Labyrinth", THEME_DEEP},
    {"Long Haul", THEME_TENSE},
    {"Vorlake Deep", THEME_DEEP},
};
// Counted from the rows, so a cave added to the table widens both range checks below.
enum { CAVE_COUNT = sizeof caves / sizeof caves[0] };

char own_cave_name[64];

const char *level_name(int number)
{
    if (number >= 1 && number <= CAVE_COUNT)
        return caves[number - 1].name;
    // With the name still empty, 255 falls through and reads "Cave 255".
    if (number == OWN_CAVE && own_cave_name[0])
        return own_cave_name;
    // The next unnamed number overwrites the text an earlier caller still points to.
    static char unnamed[24];
    snprintf(unnamed, sizeof unnamed, "Cave %d", number);
    return unnamed;
}

FlightTheme level_theme(int number)
{
    if (number >= 1 && number <= CAVE_COUNT)
        return caves[number - 1].theme;
    return THEME_CALM;
}
