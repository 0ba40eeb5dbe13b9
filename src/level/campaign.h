// campaign.h -- what the game knows about its numbered caves beyond their files: names and music moods.
#pragma once

enum FlightTheme { THEME_CALM, THEME_TENSE, THEME_DEEP };

// Level number 0 is a cave of the player's own, flown from memory (the editor) or from caves/; its name.
enum { OWN_CAVE = 0 };
extern char own_cave_name[64];

// "First Hop" for 1, ...; a number outside the campaign gets "Cave N" written into a static buffer.
const char *level_name(int number);
// Which flight theme a cave's music uses; caves outside the campaign are calm.
FlightTheme level_theme(int number);
