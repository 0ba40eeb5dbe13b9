// high_scores.h -- the records hub: every cave flown with its best time, fewest crashes and medal, and the
// campaign's best; from the main menu a cave chosen there can be flown again alone, or its best run watched.
#pragma once

#include <allegro.h>
#include <string>
#include <vector>

// Opened from the main menu, Enter flies the marked cave as a practice flight and R plays its best run;
// opened from the pause menu, it only shows, so the game in progress stays as it is.
enum HubCaller { HUB_FROM_MENU, HUB_FROM_GAME };

extern int hub_marked_level;      // the cave under the marker; kept between visits, 0 before any
extern int hub_marked_assisted;   // and whether the marked row holds its records with assists
extern int hub_marked_own;        // or the marked cave or pack of the player's own, by its place; -1 for none

// Up and Down move the marker over the rows with a record (a cave's records with assists have a row of
// their own), Escape returns; the key that ends it is used up.
void show_high_scores(int caller);

// Texts of the player's own (a cave's or pack's name, a reason) made to fit: cut with "..." at `width`
// pixels; wrapped to at most `lines` lines, the last one cut so.
std::string fit_text(FONT *text_font, const std::string &text, int width);
std::vector<std::string> wrap_text(FONT *text_font, const std::string &text, int width, int lines);
