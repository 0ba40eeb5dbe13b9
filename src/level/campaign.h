// campaign.h -- what the game knows about its numbered caves beyond their files: names and music moods.
#pragma once

enum FlightTheme { THEME_CALM, THEME_TENSE, THEME_DEEP };

// The level number a cave of the player's own is flown as (from the editor or from caves/): no level
// file has it, so nothing of the campaign's records, runs or levels is touched; and its name.
enum { OWN_CAVE = 255 };
extern char own_cave_name[64];

// "First Hop" for 1, ...; a number outside the campaign gets "Cave N" written into a static buffer.
const char *level_name(int number);
// Which flight theme a cave's music uses; caves outside the campaign are calm.
FlightTheme level_theme(int number);
