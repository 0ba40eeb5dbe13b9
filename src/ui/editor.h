// editor.h -- the cave editor: a cave drawn cell by cell at the game's own scale, its tiles chosen as the
// level maker chooses them, flown at once, cleared by its maker's flight and saved to caves/.
#pragma once

#include <allegro.h>
#include <string>
#include <vector>

#include "game/records.h"
#include "level/cave_maker.h"

// What the palette paints: a kind of cell of one layer, or the start.
enum { PAINT_START = 300 };
struct PaletteItem { const char *name; int layer, value; };
extern const PaletteItem palette_items[];
extern const int palette_item_count;

enum { EDITOR_VIEW_H = 432, UNDO_STEPS = 256 };

extern Cave edit_cave;            // what the maker sees
extern CaveTiles edit_tiles;      // its tiles, kept chosen as cells change
extern std::string edit_name;     // the file name in caves/, without .vk
extern int edit_layer;            // the CaveLayer painted on
extern int edit_item[CAVE_LAYER_COUNT];   // the palette item chosen on each layer
extern int pad_width;             // cells a pad is painted with
extern int cursor_col, cursor_row;
extern int view_x, view_y;        // the level pixel at the view's top-left
extern bool grid_shown;
extern bool edit_changed;         // since the last save
extern bool edit_cleared;         // flown from start to goal by its maker since the last change
extern int author_ms;             // that flight's time
extern std::string edit_status;   // the first thing that keeps the cave from being one; "" when flyable
extern int status_col, status_row;   // where it is; -1 when it is the cave as a whole

void editor_new_cave(const std::string &name);   // a small room with a start pad and a goal
// A cave file (.vk or .txt, the source preferred) opened for editing under `name`; a reason when it fails.
const char *editor_open(const std::string &path, const std::string &name);

// One step of the undo history holds everything between begin and end (a stroke of the mouse).
void editor_begin_step();
void editor_end_step();
void editor_paint(int col, int row);   // the chosen item of the chosen layer
void editor_erase(int col, int row);
void editor_fill(int col1, int row1, int col2, int row2, bool erase);   // a rectangle, either corner order
void editor_set_tileset(int tileset);
bool editor_undo();
bool editor_redo();
// The maker's clearing flight: a flight from the start that reached the goal, with its steps and time.
void editor_take_clearing_run(const unsigned char *steps, int count, int time_ms);
// The cave into caves/ under edit_name; what was saved, or what was not and why.
struct CaveSaveResult editor_save();
// A test flight's two ends, around the game loop: from the start (or the cursor's cell), and the clear
// check after it. begin is false when the cave cannot be flown from its start.
bool begin_test_flight(bool from_cursor);
void end_test_flight();       // "" when saved whole, else what the maker said

void draw_editor(BITMAP *target);

void run_cave_editor();          // from the main menu: the list of caves, then the editor
void edit_cave_file(const char *path);   // --edit FILE
void fly_cave_file(const char *path);    // --cave FILE: a practice flight of one cave file
// A row of the player's own in the records hub: a cave (cleared, uncleared or damaged) or a cave pack.
enum OwnRowKind { OWN_ROW_CLEARED, OWN_ROW_UNCLEARED, OWN_ROW_DAMAGED, OWN_ROW_PACK };
struct CavePack;
struct OwnRow {
    std::string name, time, crashes, note;   // note: why it is not flown, shown instead of its records
    std::string path;
    int kind;
    int medal;
    const CavePack *pack;   // valid until the rows are read again
    bool assisted;          // the cave's records flown with assists: marked so, no medal
};
void read_own_rows(std::vector<OwnRow> *rows);   // caves by name, then packs; never fails on a bad file
// Enter on the row (from the main menu's hub): a cleared cave flown, an uncleared one edited, a pack flown.
void open_own_row(const OwnRow &row);
// The best time and fewest crashes of a cave of one's own, in [caves] by its level file's checksum; those
// flown with any assist apart (assisted_time_..., assisted_crashes_...).
LevelRecord own_cave_record(unsigned checksum, bool assisted = false);
void note_own_cave_flight(unsigned checksum, int time_ms, int crashes, bool assisted = false);
// At the goal of a cave file flown: its records, medal and best run, by the assist rules of the campaign.
void note_own_cave_goal(const char *path, unsigned checksum, const struct ParTimes &par);
