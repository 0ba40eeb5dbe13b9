// callouts.h -- words in the cave beside what they are about: the heat and fuel warnings and the name of
// the pad just landed on, over the ship; what the pad lamps mean, beside a cave's lamp legend.
#pragma once

#include <allegro.h>

// Palette indices: the lamps' own colours, so a pad's name reads in the colour of its lamps.
enum CalloutColour {
    CALLOUT_SHADOW = 0, CALLOUT_WHITE = 15, LAMP_RED = 17, LAMP_AMBER = 18, LAMP_GREEN = 19, LAMP_CYAN = 20
};
// The legend's five background tiles, slow pad to goal, stand side by side from this slot on.
enum { LEGEND_FIRST_SLOT = 88, LEGEND_TILES = 5 };
// The background's signs (up, right, down, left, "land here", fuel) stand in these slots.
enum { SIGN_FIRST_SLOT = 72, SIGN_SLOTS = 6 };

const char *pad_name(int pad);   // "Slow refuel" .. "Instant refuel"; "" for the goal or no pad
int pad_colour(int pad);         // the colour of that pad's lamps

// Over the flying ship, within the scene: a blinking warning while heat or fuel is past its mark, and
// the pad's name for a moment after a touchdown; beside or under the ship instead where words over it
// would cover a sign drawn in the background or the lamp legend's words.
void draw_ship_callouts(BITMAP *bmp);
// Right of the first legend tile in the background layer, where that layer is drawn ("Wimp"); nothing
// without one.
void draw_lamp_legend_words(BITMAP *bmp);
