// world.h -- the world in the records hub: each cave's run on its way to the board server and back, the
// "World" view of a cave's board (raced or watched as the ghost), and the game's hooks that hand a new
// own record's run to the online thread.
#pragma once

#include <allegro.h>
#include <string>
#include <vector>

#include "ui/menu.h"

struct CaveEntry;
extern const char *shared_cave_folder;   // "caves/shared": caves fetched from a board server

// The hub names the records a run is sent for: a campaign cave's ("level01", "level01-assisted"), or a cave
// of the player's own, by its level file's checksum ("cave_1a2b3c4d").
std::string campaign_record_name(int level, bool assisted);
std::string own_record_name(const std::string &cave_path);   // the checksum is read once per path

// A cave of one's own flown to its goal (the editor's note of it): with a new best time, its run is queued.
void note_own_record_online(bool new_time, const std::string &cave_path, unsigned checksum);

// The hub's hooks. All draw nothing and do nothing when no server is set.
void draw_world_mark(BITMAP *target, int right_x, int y, int row_height, const std::string &record);
void draw_world_line(BITMAP *target, int y, const std::string &record);   // the marked row's status in words
bool world_changed();   // since the hub last drew: it draws again
// W on a row: its world board. level 0 with cave_path: a cave of one's own. Flights only when `flights`.
// False, doing nothing, with no server set.
bool show_world_board(int level, bool assisted, const std::string &cave_path, const std::string &title, bool flights);

// Shared caves. The editor's "Share" (a cleared cave, saved): POST /v1/caves, waited for over the
// backdrop; returns what to tell the player.
bool can_share_cave(bool cleared, bool changed);   // a server is set and the cave is cleared and saved
std::string share_cave_online(const std::string &name, Backdrop backdrop);
// S in the hub: the server's newest and most flown caves; Enter fetches one into caves/shared/, checked
// as a cave copied into caves/ is, and flies it (when `flights`).
bool show_shared_caves(bool flights);   // false, doing nothing, with no server set
// A fetched cave's files into caves/shared/NAME.*, checked as a cave copied into caves/ is: the level maker
// makes the very level file from the source, and the clearing run, flown again, reaches the goal. Anything
// else is removed again; the reason, or "" when the cave is there to fly.
struct CaveFiles;
std::string take_shared_cave(const CaveFiles &files, const std::string &name);
// The hub lists the caves of caves/shared/ after the player's own, named "shared/NAME".
void add_shared_caves(std::vector<CaveEntry> *entries);
