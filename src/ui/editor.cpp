// editor.cpp -- the cave editor: painting, autotiling, undo, the view, test flights, saving, the cave list.
#include "ui/editor.h"
#include "ui/high_scores.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../../tools/tileset_layout.h"
#include "fx/music.h"
#include "fx/sounds.h"
#include "game/assists.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/motion.h"
#include "game/records.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/cave_folder.h"
#include "level/level.h"
#include "render/screenshot.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/menu.h"
#include "ui/world.h"

// Edits one cave held in edit_cave and flies, saves and lists cave files. Edits go through
// set_cell or the start and tileset fields inside a step; editor_end_step files the step in the
// undo history and calls cave_changed, which renews edit_tiles and the status and drops the
// clearing run. A test flight copies edit_tiles into the game's level, and reaching the goal from
// the start brings a new clearing run. run_editor loops over mouse, keys and drawing; the lists at
// the end open caves in it or fly them.
const PaletteItem palette_items[] = {
    {"Rock", CAVE_WALKING, CAVE_ROCK},
    {"Metal", CAVE_WALKING, TILE_METAL},
    {"Girder, left side", CAVE_WALKING, TILE_GIRDER_LEFT},
    {"Girder, right side", CAVE_WALKING, TILE_GIRDER_RIGHT},
    {"Slow pad", CAVE_WALKING, TILE_PAD_SLOW},
    {"Medium pad", CAVE_WALKING, TILE_PAD_MEDIUM},
    {"Fast pad", CAVE_WALKING, TILE_PAD_FAST},
    {"Instant pad", CAVE_WALKING, TILE_PAD_INSTANT},
    {"Goal pad", CAVE_WALKING, TILE_PAD_GOAL},
    {"Start", CAVE_WALKING, PAINT_START},
    {"Cave wall", CAVE_BACKGROUND, CAVE_WALL},
    {"Sign: up", CAVE_BACKGROUND, TILE_SIGN_UP},
    {"Sign: right", CAVE_BACKGROUND, TILE_SIGN_RIGHT},
    {"Sign: down", CAVE_BACKGROUND, TILE_SIGN_DOWN},
    {"Sign: left", CAVE_BACKGROUND, TILE_SIGN_LEFT},
    {"Sign: land here", CAVE_BACKGROUND, TILE_SIGN_PAD},
    {"Sign: fuel", CAVE_BACKGROUND, TILE_SIGN_FUEL},
    {"Moss", CAVE_FOREGROUND, TILE_FORE_MOSS},
    {"Fog", CAVE_FOREGROUND, TILE_FORE_FOG},
    {"Roots", CAVE_FOREGROUND, TILE_FORE_ROOTS},
    {"Drips", CAVE_FOREGROUND, TILE_FORE_DRIPS},
};
const int palette_item_count = sizeof palette_items / sizeof palette_items[0];

static const char *const layer_titles[CAVE_LAYER_COUNT] = {"1 Walking", "2 Background", "3 Foreground"};
static const char *const tileset_titles[] = {"Cave rock", "Ice", "Basalt", "Old mine"};

Cave edit_cave;
CaveTiles edit_tiles;
std::string edit_name;
int edit_layer = CAVE_WALKING;
// Indexes into palette_items, one per layer: 0 is Rock, 10 Cave wall, 17 Moss. Inserting or moving
// a palette entry means adjusting these, since each must name an item of its own layer.
int edit_item[CAVE_LAYER_COUNT] = {0, 10, 17};
// Kept between 2 and MAX_PAD_WIDTH by the plus and minus keys. It applies only while a pad is the
// chosen item.
int pad_width = 2;
int cursor_col, cursor_row;
int view_x, view_y;
bool grid_shown;
bool edit_changed;
// True only while clearing_run belongs to the cave exactly as it stands; cave_changed resets the
// two together.
bool edit_cleared;
int author_ms;
std::string edit_status;
int status_col = -1, status_row = -1;

static const int MAX_PAD_WIDTH = 8;

// ---- The undo history ----

struct CellChange { unsigned char layer, col, row; short before, after; };
struct StartState { bool marked; int col, row; bool given; int x, y; };
// One undoable action. Cells are kept as a list of single changes, but the start, the map
// rectangles and the tileset are kept whole, before and after, as they are small.
struct EditStep {
    std::vector<CellChange> changes;
    StartState start_before, start_after;
    CaveMap maps_before[CAVE_LAYER_COUNT], maps_after[CAVE_LAYER_COUNT];
    int tileset_before, tileset_after;
};

static std::vector<EditStep> history;   // done steps first; from history_at on, the steps undone
// The number of steps now in force. After three steps and one undo it is 2 while history holds 3,
// and history[2] is the step a redo would apply.
static int history_at;
static EditStep open_step;
static bool step_open;
// One rectangle around all changed cells, so two far corners also cover everything between them.
// dirty_right below 0 means nothing has changed.
static int dirty_left, dirty_top, dirty_right, dirty_bottom;   // cells changed since the last retiling
static bool whole_layers_dirty;

// The clearing flight's steps, kept with the cave until it changes.
static std::vector<unsigned char> clearing_run;
static bool par_from_author;   // the par times were set from the author time, not by hand

static StartState start_state()
{
    return {edit_cave.start_marked, edit_cave.marker_col, edit_cave.marker_row,
            edit_cave.start_given, edit_cave.start_x, edit_cave.start_y};
}

static void put_start_state(const StartState &s)
{
    edit_cave.start_marked = s.marked;
    edit_cave.marker_col = s.col;
    edit_cave.marker_row = s.row;
    edit_cave.start_given = s.given;
    edit_cave.start_x = s.x;
    edit_cave.start_y = s.y;
}

static void mark_dirty(int col, int row)
{
    dirty_left = std::min(dirty_left, col);
    dirty_right = std::max(dirty_right, col);
    dirty_top = std::min(dirty_top, row);
    dirty_bottom = std::max(dirty_bottom, row);
}

static void clear_dirty()
{
    // Set inside out, the left and top beyond the grid and the right and bottom before it, so the
    // first cell marked becomes all four edges.
    dirty_left = dirty_top = CAVE_GRID;
    dirty_right = dirty_bottom = -1;
    whole_layers_dirty = false;
}

static void update_status()
{
    std::vector<CaveProblem> problems;
    check_cave(edit_cave, &problems);
    edit_status = problems.empty() ? "" : problems[0].message;
    // Only the first problem is reported. One that concerns the walking map as a whole has no cell
    // to point at, so the red frame is switched off with -1.
    status_col = problems.empty() || problems[0].place == AT_WALKING_MAP ? -1 : problems[0].col;
    status_row = problems.empty() || problems[0].place == AT_WALKING_MAP ? -1 : problems[0].row;
}

// The tiles of the changed cells and of their neighbours, whose edges and corners they decide.
static void retile()
{
    int left = 0, top = 0, right = CAVE_GRID - 1, bottom = CAVE_GRID - 1;
    if (!whole_layers_dirty) {
        if (dirty_right < 0)
            return;
        // One cell more on each side, because a tile's picture depends on its neighbours: a change
        // at column 5 retiles columns 4 to 6.
        left = std::max(0, dirty_left - 1);
        top = std::max(0, dirty_top - 1);
        right = std::min(CAVE_GRID - 1, dirty_right + 1);
        bottom = std::min(CAVE_GRID - 1, dirty_bottom + 1);
    }
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++)
        for (int row = top; row <= bottom; row++)
            for (int col = left; col <= right; col++)
                edit_tiles.cells[layer][row][col] = (unsigned char)choose_cave_tile(edit_cave, layer, col, row);
    // The start is worked out again with every retiling, so edit_tiles can be flown as it is. The
    // early return above skips this, which is why a moved start must mark its cell dirty.
    cave_start(edit_cave, &edit_tiles.start_x, &edit_tiles.start_y);
    edit_tiles.tileset = edit_cave.tileset;
    clear_dirty();
}

// A change of the cave: its tiles, its status, and its clear check are out of date.
static void cave_changed()
{
    // Retiling comes first here, but the status does not depend on it: check_cave reads edit_cave,
    // not the tiles.
    retile();
    update_status();
    edit_changed = true;
    // The stored run was flown in the cave as it was before, so any finished edit, an undo or a
    // redo included, makes a new flight to the goal necessary.
    edit_cleared = false;
    clearing_run.clear();
}

static void set_cell(int layer, int col, int row, int value)
{
    // Cells off the grid and cells that already hold the value are passed over. So a pad run may
    // stick out at the right edge, and painting over the same cells again adds nothing to the
    // step.
    if (col < 0 || col >= CAVE_GRID || row < 0 || row >= CAVE_GRID || edit_cave.cells[layer][row][col] == value)
        return;
    // Recorded before the cell is overwritten, as undo needs the old value. A step has to be open,
    // which the callers ensure through as_step.
    open_step.changes.push_back({(unsigned char)layer, (unsigned char)col, (unsigned char)row,
                                 edit_cave.cells[layer][row][col], (short)value});
    edit_cave.cells[layer][row][col] = (short)value;
    mark_dirty(col, row);
    // The other layers are empty beyond their maps: a map grows to hold what is drawn.
    CaveMap &map = edit_cave.maps[layer];
    // Erasing never grows a map, and the walking layer's map is left alone here.
    if (layer != CAVE_WALKING && value != TILE_EMPTY &&
        !(col >= map.col && col < map.col + map.width && row >= map.row && row < map.row + map.height)) {
        if (map.width <= 0 || map.height <= 0) {
            // A map without area takes the painted cell as its first and only one.
            map = {col, row, 1, 1};
        } else {
            // The far edges are taken before col and row move, since they depend on the old
            // origin. A 1 x 1 map at column 10, row 5, with a cell painted at column 13, row 4,
            // gets right 14 and bottom 6, and so becomes 4 x 2 at column 10, row 4.
            const int right = std::max(map.col + map.width, col + 1), bottom = std::max(map.row + map.height, row + 1);
            map.col = std::min(map.col, col);
            map.row = std::min(map.row, row);
            map.width = right - map.col;
            map.height = bottom - map.row;
        }
        whole_layers_dirty = true;   // rock beyond a map counts as rock: the edge of the map moved
    }
    // Something solid or a pad painted over the start marker takes the start away.
    if (layer == CAVE_WALKING && value != TILE_EMPTY && edit_cave.start_marked && col == edit_cave.marker_col &&
        row == edit_cave.marker_row)
        edit_cave.start_marked = false;
}

void editor_begin_step()
{
    // A step still open is filed first, so its changes are not lost when open_step is overwritten.
    if (step_open)
        editor_end_step();
    open_step = EditStep();
    open_step.start_before = start_state();
    // The maps are copied whole because set_cell may grow them during the step, and the cell list
    // alone could not shrink them again.
    memcpy(open_step.maps_before, edit_cave.maps, sizeof open_step.maps_before);
    open_step.tileset_before = edit_cave.tileset;
    step_open = true;
}

void editor_end_step()
{
    if (!step_open)
        return;
    // Closed before anything else, so a second call in a row does nothing. Undo, redo, saving and
    // test flights all call this without knowing whether a stroke is under way.
    step_open = false;
    open_step.start_after = start_state();
    memcpy(open_step.maps_after, edit_cave.maps, sizeof open_step.maps_after);
    open_step.tileset_after = edit_cave.tileset;
    const StartState &a = open_step.start_before, &b = open_step.start_after;
    const bool start_moved = a.marked != b.marked || a.col != b.col || a.row != b.row || a.given != b.given;
    // A step that changed nothing is dropped before the history is touched. A click on a cell that
    // already has the value therefore leaves the redo steps in place.
    if (open_step.changes.empty() && !start_moved && open_step.tileset_before == open_step.tileset_after)
        return;
    // A new step after some undos cuts off the undone ones: with history_at 2 and three steps
    // kept, the third is gone and redo has nothing left.
    history.resize(history_at);
    history.push_back(std::move(open_step));
    if ((int)history.size() > UNDO_STEPS)
        history.erase(history.begin());
    // Taken from the size and not counted up, because at the limit the oldest step was just
    // removed and the others moved down by one.
    history_at = (int)history.size();
    cave_changed();
}

// Painting outside a step (a key press) makes a step of its own.
template <typename Change> static void as_step(Change change)
{
    // Remembered before the step is opened. During a mouse stroke a step is open already, so all
    // the cells of the stroke land in it and one undo takes them back together.
    const bool own_step = !step_open;
    if (own_step)
        editor_begin_step();
    change();
    if (own_step) {
        editor_end_step();
    } else {   // within a stroke: the picture and the status follow at once, the rest at its end
        retile();
        update_status();
    }
}

static void paint_value(int col, int row, int value, int layer)
{
    if (value == PAINT_START) {
        // The start is no cell value: its cell is emptied and the marker placed on it. A start
        // position given in pixels gives way to the marker, hence start_given false below.
        set_cell(CAVE_WALKING, col, row, TILE_EMPTY);
        edit_cave.start_marked = true;
        edit_cave.start_given = false;
        edit_cave.marker_col = col;
        edit_cave.marker_row = row;
        // Needed even when the cell was empty before, because set_cell then returns without
        // marking anything and retile would leave the old start in edit_tiles.
        mark_dirty(col, row);
        return;
    }
    // A pad is painted as a run to the right of the cell, pad_width cells long; other items take
    // one cell.
    const int width = is_pad_tile(value) ? pad_width : 1;
    for (int i = 0; i < width; i++)
        set_cell(layer, col + i, row, value);
}

void editor_paint(int col, int row)
{
    const PaletteItem &item = palette_items[edit_item[edit_layer]];
    as_step([&] { paint_value(col, row, item.value, edit_layer); });
}

void editor_erase(int col, int row)
{
    // Clears a single cell, also on a pad, so a pad is removed cell by cell or with a rectangle.
    as_step([&] { set_cell(edit_layer, col, row, TILE_EMPTY); });
}

void editor_fill(int col1, int row1, int col2, int row2, bool erase)
{
    const PaletteItem &item = palette_items[edit_item[edit_layer]];
    // A pad fills whole rows at once; the start is one place and fills nothing.
    const int value = erase ? TILE_EMPTY : item.value;
    if (value == PAINT_START)
        return;
    as_step([&] {
        // The corners may come in any order, and both are included: from column 7 to column 3
        // fills columns 3 to 7.
        for (int row = std::min(row1, row2); row <= std::max(row1, row2); row++)
            for (int col = std::min(col1, col2); col <= std::max(col1, col2); col++)
                set_cell(edit_layer, col, row, value);
    });
}

void editor_set_tileset(int tileset)
{
    as_step([&] { edit_cave.tileset = tileset; });
    // The step above works on the cave alone; tile pictures are loaded only when the datafile is
    // there.
    if (GameData)
        load_tileset(edit_cave.tileset);
}

static void apply_step(const EditStep &step, bool undo)
{
    for (size_t i = 0; i < step.changes.size(); i++) {
        // Undo walks the list backwards because a stroke may cross a cell twice. If a cell went
        // from empty to rock to metal, the backward walk puts back rock and then empty, while a
        // forward walk would end on rock.
        const CellChange &c = step.changes[undo ? step.changes.size() - 1 - i : i];
        edit_cave.cells[c.layer][c.row][c.col] = undo ? c.before : c.after;
        mark_dirty(c.col, c.row);
    }
    put_start_state(undo ? step.start_before : step.start_after);
    memcpy(edit_cave.maps, undo ? step.maps_before : step.maps_after, sizeof edit_cave.maps);
    // When a map grew or shrank, cells far from the changed ones may look different, so the dirty
    // rectangle is not enough.
    if (memcmp(step.maps_before, step.maps_after, sizeof step.maps_before) != 0)
        whole_layers_dirty = true;
    const int tileset = undo ? step.tileset_before : step.tileset_after;
    // Loaded only when it differs, so that undoing a stroke of paint does not read the tile
    // pictures again.
    if (tileset != edit_cave.tileset) {
        edit_cave.tileset = tileset;
        if (GameData)
            load_tileset(tileset);
    }
    cave_changed();
}

bool editor_undo()
{
    // Undo in the middle of a stroke files the stroke first and then takes back what was painted
    // so far.
    editor_end_step();
    if (history_at == 0)
        return false;
    // Counts down before the access: the last step in force is history[history_at - 1]. Redo does
    // the reverse and counts up after it.
    apply_step(history[--history_at], true);
    return true;
}

bool editor_redo()
{
    editor_end_step();
    if (history_at >= (int)history.size())
        return false;
    apply_step(history[history_at++], false);
    return true;
}

static void reset_editing()
{
    history.clear();
    history_at = 0;
    step_open = false;
    clear_dirty();
    // Everything is retiled because the whole cave was replaced. retile clears the flag again when
    // it is done.
    whole_layers_dirty = true;
    retile();
    update_status();
    // The flags are set after retiling and checking. Callers that want the cave counted as changed
    // or cleared must say so after reset_editing, not before.
    edit_changed = false;
    edit_cleared = false;
    clearing_run.clear();
    author_ms = 0;
    par_from_author = false;
    cursor_col = cursor_row = 2;
    view_x = view_y = 0;
}

void editor_new_cave(const std::string &name)
{
    edit_name = name;
    clear_cave(&edit_cave);
    // A room of 24 x 10 cells: the start on a slow pad at the left, the goal at the right.
    for (int row = 2; row < 12; row++)
        for (int col = 2; col < 26; col++)
            edit_cave.cells[CAVE_WALKING][row][col] = TILE_EMPTY;
    for (int col = 4; col < 6; col++)
        edit_cave.cells[CAVE_WALKING][11][col] = TILE_PAD_SLOW;
    for (int col = 21; col < 23; col++)
        edit_cave.cells[CAVE_WALKING][11][col] = TILE_PAD_GOAL;
    // The marker stands in the row above the slow pad, which is in row 11 at columns 4 and 5, so a
    // new cave starts with the ship over its pad.
    edit_cave.start_marked = true;
    edit_cave.marker_col = 4;
    edit_cave.marker_row = 10;
    edit_cave.maps[CAVE_WALKING] = {0, 0, CAVE_GRID, CAVE_GRID};
    reset_editing();
    // Nothing of a new cave is on disk yet, so leaving it at once still asks whether to save.
    edit_changed = true;
}

const char *editor_open(const std::string &path, const std::string &name)
{
    static Cave opened;
    // Read into a separate cave first: a file that is refused leaves the cave being edited, its
    // name and its history untouched.
    const char *reason = open_cave_file(path, &opened);
    if (reason)
        return reason;
    edit_cave = opened;
    edit_name = name;
    reset_editing();
    // A cave of caves/ that its maker cleared keeps its clearing run while it stays unchanged.
    static unsigned char steps[RUN_MAX_STEPS];
    int count = 0;
    // The run belongs to the level file, so whatever extension the opened path has is replaced:
    // caves/deep.xyz leads to caves/deep.vk.
    const std::string level = path.substr(0, path.rfind('.')) + ".vk";
    static Cave flown;
    RunHeader header;
    // The conditions build on each other: the path must lie in the cave folder, the run must be
    // read, the level must load into flown, and only then can run_clears_cave test the one against
    // the other. If any fails, the cave simply opens as not cleared.
    if (level.compare(0, strlen(cave_folder) + 1, std::string(cave_folder) + "/") == 0 &&
        read_clearing_run(level, steps, RUN_MAX_STEPS, &count, &header) && !read_cave_file(level.c_str(), &flown) &&
        run_clears_cave(flown, steps, count, header.assists)) {
        clearing_run.assign(steps, steps + count);
        edit_cleared = true;
        // The run has one entry per simulation step, so its length gives the flight time.
        author_ms = count * STEP_MS;
    }
    int x, y;
    if (cave_start(edit_cave, &x, &y)) {
        cursor_col = x / CAVE_CELL;
        cursor_row = y / CAVE_CELL;
        // The start goes to the middle of the view, or as near to it as the edges of the grid
        // allow.
        view_x = std::clamp(x - PICTURE_W / 2, 0, CAVE_GRID * CAVE_CELL - PICTURE_W);
        view_y = std::clamp(y - EDITOR_VIEW_H / 2, 0, CAVE_GRID * CAVE_CELL - EDITOR_VIEW_H);
    }
    return nullptr;
}

static int whole_seconds_up(double ms)
{
    // Rounds up to whole seconds: 10500 ms become 11000. The tiny subtraction keeps a product that
    // came out a hair above a whole second from gaining another one.
    return (int)std::ceil(ms / 1000.0 - 1e-9) * 1000;
}

void editor_take_clearing_run(const unsigned char *steps, int count, int time_ms)
{
    // Does not set edit_changed; the caller does that, since the run is not yet in a file.
    clearing_run.assign(steps, steps + count);
    edit_cleared = true;
    author_ms = time_ms;
    // Gold a little above the maker's own time, as the campaign's pars stand on its proven routes.
    if (!edit_cave.par_given || par_from_author) {
        // A time of 20000 ms gives gold 21000, silver 28000 (from 27300) and bronze 36000 (from
        // 35700). A very short one of 400 ms gives 1000, 2000 and 3000, because each time is at
        // least a second above the one before.
        const int gold = std::max(1000, whole_seconds_up(time_ms * 1.05));
        const int silver = std::max(gold + 1000, whole_seconds_up(gold * 1.3));
        const int bronze = std::max(silver + 1000, whole_seconds_up(gold * 1.7));
        // If bronze would pass one hour, none of the three is set and the cave keeps the par times
        // it had.
        if (bronze <= 3600 * 1000) {
            edit_cave.par_given = true;
            edit_cave.par_ms[0] = gold;
            edit_cave.par_ms[1] = silver;
            edit_cave.par_ms[2] = bronze;
            // Marks the times as derived, so a later clearing flight may replace them. Times typed
            // in the cave menu reset this and are then left alone.
            par_from_author = true;
        }
    }
}

CaveSaveResult editor_save()
{
    editor_end_step();
    // The run is passed on only while the cave counts as cleared; otherwise the save gets a null
    // pointer and a length of 0.
    const CaveSaveResult result = save_cave(edit_name, edit_cave, edit_cleared ? clearing_run.data() : nullptr,
                                            edit_cleared ? (int)clearing_run.size() : 0);
    // With a fault only the source was written, so the edit still counts as changed and leaving
    // asks again.
    if (result.saved && result.fault.empty())
        edit_changed = false;
    return result;
}

// ---- The picture ----

static const int PANEL_Y = EDITOR_VIEW_H, ICON_PITCH = 36, EDGE_SCROLL = 8, SCROLL_STEP = 16;

static unsigned char dimmed[256];   // each palette colour at about half its brightness
static bool dim_ready;
static int colour_text = 15, colour_bright = 16, colour_red = 15, colour_grid = 8, colour_yellow = 16;

static void prepare_colours()
{
    PALETTE palette;
    get_palette(palette);
    // Allegro palettes hold 0 to 63 per component, and two fifths of it is kept: 63 becomes 25.
    // The nearest colour in the palette stands in for the result.
    for (int i = 0; i < 256; i++)
        dimmed[i] = (unsigned char)bestfit_color(palette, palette[i].r * 2 / 5, palette[i].g * 2 / 5,
                                                 palette[i].b * 2 / 5);
    // Index 0 keeps itself, whatever bestfit_color chose for it.
    dimmed[0] = 0;
    colour_red = bestfit_color(palette, 63, 12, 12);
    colour_yellow = bestfit_color(palette, 63, 56, 10);
    colour_grid = bestfit_color(palette, 22, 22, 26);
    colour_text = 15;
    colour_bright = 16;
    dim_ready = true;
}

// A tile of a layer not being painted: the same picture, darker, so the painted layer stands out.
static void draw_tile_dimmed(BITMAP *target, int tile, int x, int y)
{
    BITMAP *bitmap = tile_bitmaps[tile];
    // The lookup below works on one byte per pixel in ordinary memory. On other bitmaps the tile
    // is drawn at full brightness instead.
    if (bitmap_color_depth(target) != 8 || !is_memory_bitmap(target)) {
        draw_sprite(target, bitmap, x, y);
        return;
    }
    const int mask = bitmap_mask_color(bitmap);
    // Direct writes skip Allegro's own clipping, so it is done here; ct and cl are the first row
    // and column allowed, cb and cr the first ones beyond. A tile at y = -5 with the clip at 0
    // starts with its row 5.
    const int top = MAX(0, target->ct - y), bottom = MIN(TILE_SIZE, target->cb - y);
    const int left = MAX(0, target->cl - x), right = MIN(TILE_SIZE, target->cr - x);
    for (int row = top; row < bottom; row++) {
        const unsigned char *from = bitmap->line[row];
        unsigned char *to = target->line[y + row] + x;
        for (int col = left; col < right; col++)
            if (from[col] != mask)
                to[col] = dimmed[from[col]];
    }
}

static bool layer_shown(int layer)
{
    // The painted layer and the walking layer are shown at any difficulty. Of the other two, the
    // background appears only at WIMP and the foreground only at MASOCHIST, unless it is the one
    // being painted.
    if (layer == edit_layer || layer == CAVE_WALKING)
        return true;
    return layer == CAVE_BACKGROUND ? difficulty == WIMP : difficulty == MASOCHIST;
}

static void draw_cells(BITMAP *target)
{
    // Back to front, which is not the order of the layer numbers.
    static const int order[CAVE_LAYER_COUNT] = {CAVE_BACKGROUND, CAVE_WALKING, CAVE_FOREGROUND};
    // Only cells that touch the view are drawn. The last column comes from the last visible pixel,
    // so a cell cut by the edge is included.
    const int first_col = view_x / CAVE_CELL, last_col = std::min(CAVE_GRID - 1, (view_x + PICTURE_W - 1) / CAVE_CELL);
    const int first_row = view_y / CAVE_CELL,
              last_row = std::min(CAVE_GRID - 1, (view_y + EDITOR_VIEW_H - 1) / CAVE_CELL);
    for (int layer : order) {
        if (!layer_shown(layer))
            continue;
        const bool dim = layer != edit_layer;
        for (int row = first_row; row <= last_row; row++)
            for (int col = first_col; col <= last_col; col++) {
                const int tile = edit_tiles.cells[layer][row][col];
                // Tile 0 is an empty cell, and a number without a picture is passed over as well.
                if (!tile || !tile_bitmaps[tile])
                    continue;
                const int x = col * CAVE_CELL - view_x, y = row * CAVE_CELL - view_y;
                if (dim)
                    draw_tile_dimmed(target, tile, x, y);
                else
                    draw_tile(target, tile, x, y);
            }
    }
}

static void draw_start(BITMAP *target, int x, int y)
{
    // Without the datafile an outline of the ship's size takes the place of its two sprites.
    if (GameData) {
        draw_sprite(target, (BITMAP *)GameData[DATA_SHIP_LOWER].dat, x, y);
        draw_sprite(target, (BITMAP *)GameData[DATA_SHIP_UPPER].dat, x, y);
    } else {
        rect(target, x, y, x + CAVE_SHIP_W - 1, y + CAVE_SHIP_H - 1, colour_bright);
    }
}

static int pointer_x = -1, pointer_y = -1;   // the mouse on the picture; -1 when it is off it
static int corner_col = -1, corner_row = -1;   // a rectangle's first corner, while one is being drawn

static void draw_view(BITMAP *target)
{
    // Cells and frames at the border would otherwise spill into the panel. The full clip is put
    // back at the end, because the panel is drawn on the same bitmap.
    set_clip_rect(target, 0, 0, PICTURE_W - 1, EDITOR_VIEW_H - 1);
    draw_cells(target);
    int x, y;
    // When the cave gives no usable start, a marker that was placed is still drawn, so the maker
    // can see where it is.
    if (cave_start(edit_cave, &x, &y))
        draw_start(target, x - view_x, y - view_y);
    else if (edit_cave.start_marked)
        draw_start(target, edit_cave.marker_col * CAVE_CELL - view_x, edit_cave.marker_row * CAVE_CELL + 5 - view_y);
    if (grid_shown) {
        // The first line falls on the next cell border to the right of the view's left edge; when
        // the view stands exactly on a border, that is one full cell in.
        for (int gx = CAVE_CELL - view_x % CAVE_CELL; gx < PICTURE_W; gx += CAVE_CELL)
            vline(target, gx, 0, EDITOR_VIEW_H - 1, colour_grid);
        for (int gy = CAVE_CELL - view_y % CAVE_CELL; gy < EDITOR_VIEW_H; gy += CAVE_CELL)
            hline(target, 0, gy, PICTURE_W - 1, colour_grid);
    }
    if (status_col >= 0) {   // where the cave is not yet a cave
        const int px = status_col * CAVE_CELL - view_x, py = status_row * CAVE_CELL - view_y;
        rect(target, px - 2, py - 2, px + CAVE_CELL + 1, py + CAVE_CELL + 1, colour_red);
        rect(target, px - 1, py - 1, px + CAVE_CELL, py + CAVE_CELL, colour_red);
    }
    const PaletteItem &item = palette_items[edit_item[edit_layer]];
    // The cursor is as wide as what Space would paint, so for a pad it covers the whole run.
    const int width = is_pad_tile(item.value) ? pad_width : 1;
    const int cx = cursor_col * CAVE_CELL - view_x, cy = cursor_row * CAVE_CELL - view_y;
    rect(target, cx, cy, cx + width * CAVE_CELL - 1, cy + CAVE_CELL - 1, colour_bright);
    if (corner_col >= 0) {
        // Ordered by min and max, so the frame is right whichever way the rectangle is drawn; the
        // 1 added to the far corner takes in its whole cell.
        const int left = std::min(corner_col, cursor_col) * CAVE_CELL - view_x;
        const int top = std::min(corner_row, cursor_row) * CAVE_CELL - view_y;
        const int right = (std::max(corner_col, cursor_col) + 1) * CAVE_CELL - 1 - view_x;
        const int bottom = (std::max(corner_row, cursor_row) + 1) * CAVE_CELL - 1 - view_y;
        rect(target, left, top, right, bottom, colour_yellow);
        rect(target, left + 1, top + 1, right - 1, bottom - 1, colour_yellow);
    }
    set_clip_rect(target, 0, 0, target->w - 1, target->h - 1);
}

static void draw_item_icon(BITMAP *target, const PaletteItem &item, int x, int y)
{
    int tile = item.value;
    // CAVE_ROCK and CAVE_WALL stand for a material whose picture depends on the neighbours. An
    // icon has none, so one fitting tile is picked for each.
    if (tile == CAVE_ROCK)
        tile = TILE_ROCK + (ROCK_EAST | ROCK_SOUTH | ROCK_WEST);   // rock with its ledge on top
    else if (tile == CAVE_WALL)
        tile = TILE_BACK_WALL;
    // Tested before tile_bitmaps is indexed, since PAINT_START is a command and no tile.
    if (tile == PAINT_START) {
        rectfill(target, x, y, x + CAVE_CELL - 1, y + CAVE_CELL - 1, 0);
        draw_start(target, x, y + 2);
    } else if (tile_bitmaps[tile]) {
        draw_tile(target, tile, x, y);
    }
}

static std::string message_text;   // a word after saving, shown for a while instead of the status
static int message_until;

static void draw_panel(BITMAP *target)
{
    rectfill(target, 0, PANEL_Y, PICTURE_W - 1, PICTURE_H - 1, 0);
    hline(target, 0, PANEL_Y, PICTURE_W - 1, colour_grid);
    int x = 4, shown = 0;
    for (int i = 0; i < palette_item_count; i++) {
        if (palette_items[i].layer != edit_layer)
            continue;
        draw_item_icon(target, palette_items[i], x, PANEL_Y + 3);
        if (i == edit_item[edit_layer])
            rect(target, x - 2, PANEL_Y + 1, x + CAVE_CELL + 1, PANEL_Y + CAVE_CELL + 4, colour_bright);
        x += ICON_PITCH;
        shown++;
    }
    const PaletteItem &item = palette_items[edit_item[edit_layer]];
    char line[160];
    // Leaves room for ten icons: 4 + 360 + 4 puts the text at x = 368. The walking layer fills all
    // ten places, so an eleventh item there would run under the text.
    const int text_x = 4 + 10 * ICON_PITCH + 4;
    snprintf(line, sizeof line, "%s: %s", layer_titles[edit_layer], item.name);
    if (is_pad_tile(item.value))
        snprintf(line + strlen(line), sizeof line - strlen(line), ", %d wide", pad_width);
    textout_ex(target, font, line, text_x, PANEL_Y + 4, colour_text, -1);
    char time[24] = "";
    if (edit_cleared)
        format_time(time, sizeof time, author_ms);
    // The state always shows whole: a long name gives way.
    snprintf(line, sizeof line, "%s  %s", edit_changed ? "*" : "", edit_cleared ? "cleared" : "not cleared");
    // The mark, the name and the state share one line. The state is measured first, and the name
    // is cut to what remains.
    const std::string name = fit_text(font, edit_name, PICTURE_W - 4 - text_x - text_length(font, line));
    textout_ex(target, font, (name + line).c_str(), text_x, PANEL_Y + 14, colour_text, -1);
    if (edit_cleared) {
        snprintf(line, sizeof line, "author time %s", time);
        textout_ex(target, font, line, text_x, PANEL_Y + 24, colour_text, -1);
    }
    // A message hides the status until its time is up; then the status returns by itself.
    const bool message = !message_text.empty() && tick_count < message_until;
    if (message) {
        const std::vector<std::string> lines = wrap_text(font, message_text, PICTURE_W - 8, 2);
        // On black, over the palette icons' feet: two lines reach up to them.
        rectfill(target, 0, PICTURE_H - 10 * (int)lines.size() - 1, PICTURE_W - 1, PICTURE_H - 1, 0);
        // Counted from the bottom: of two lines the first stands 20 pixels above the lower edge
        // and the second 10, and a single line takes the lowest place.
        for (size_t i = 0; i < lines.size(); i++)
            textout_ex(target, font, lines[i].c_str(), 4, PICTURE_H - 10 * (int)(lines.size() - i), colour_yellow, -1);
    } else if (edit_status.empty()) {
        textout_ex(target, font, "A cave. T: fly from the start  Shift+T: from the cursor  M: cave menu  F1: keys",
                   4, PICTURE_H - 10, colour_text, -1);
    } else {
        const std::vector<std::string> lines = wrap_text(font, "Not yet a cave: " + edit_status, PICTURE_W - 8, 2);
        rectfill(target, 0, PICTURE_H - 10 * (int)lines.size() - 1, PICTURE_W - 1, PICTURE_H - 1, 0);
        for (size_t i = 0; i < lines.size(); i++)
            textout_ex(target, font, lines[i].c_str(), 4, PICTURE_H - 10 * (int)(lines.size() - i), colour_red, -1);
    }
}


void draw_editor(BITMAP *target)
{
    // Covers a drawing made without run_editor, which prepares the colours itself.
    if (!dim_ready)
        prepare_colours();
    clear_bitmap(target);
    draw_view(target);
    draw_panel(target);
    // Drawn last so it lies on top of view and panel, and shifted by the sprite's focus so that
    // its tip is the point that counts.
    if (pointer_x >= 0 && mouse_sprite)
        draw_sprite(target, mouse_sprite, pointer_x - mouse_x_focus, pointer_y - mouse_y_focus);
}

static void draw_editor_backdrop()
{
    // The prompts and menus over the editor call this while run_editor's own loop stands still, so
    // the frame clock has to be moved on here.
    update_frame_clock();
    draw_editor(back_buffer);
}

// The editor's prompts: the box of its own colours, a little narrower than the menus'.
static LineBox editor_line_box()
{
    return LineBox{80, colour_bright, colour_text, colour_bright};
}

// ---- Test flights ----

// The cave's tiles into the game's level, and the ship at (x, y): a practice flight of a cave of one's own.
static void start_own_cave(const CaveTiles &tiles, int x, int y, const char *name)
{
    free_level(active_level);
    active_level = new_level();
    // In the order of the layer numbers, because the loop below indexes both this array and
    // tiles.cells with the same number.
    Layer *layers[CAVE_LAYER_COUNT] = {active_level->walking, active_level->background, active_level->foreground};
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++)
        memcpy(layers[layer]->cells, tiles.cells[layer], LEVEL_SIZE * LEVEL_SIZE);
    tileset_number = tiles.tileset;
    load_tileset(tileset_number);
    // The cells were copied in from memory, so the level is marked as read without a level file.
    level_file_state = LEVEL_READ;
    level_start_x = x;
    level_start_y = y;
    snprintf(own_cave_name, sizeof own_cave_name, "%s", name);
    current_level = OWN_CAVE;
    crash_count = 0;
    // The flight uses the difficulty from the settings, which is also the one the editor shows its
    // layers by.
    difficulty = saved_difficulty;
    campaign_run_ms = NO_RECORD;
    practice_flight = PRACTICE_FLYING;
    // Last, since it starts the level from the cells, start position and state set above.
    start_level_in_memory();
}

// A cave file being flown: its records and par times, for the level-complete screen; a test flight has none.
static bool flying_file;
static unsigned flying_checksum;
static ParTimes flying_par;
static std::string flying_path;
static unsigned char kept_run[RUN_MAX_STEPS];

// At the goal, as the campaign's records are: the records written at once, the screen told what was beaten.
// A flight with any assist keeps records of its own, earns no medal and never replaces the kept run.
static void note_goal()
{
    const bool assisted = any_assist(flight_assists);
    last_result.assisted = assisted;
    // Read before the flight is noted. Afterwards the record would already hold this flight, and
    // no time could ever beat it.
    const LevelRecord before = own_cave_record(flying_checksum, assisted);
    last_result.new_time = before.best_ms == NO_RECORD || last_result.time_ms < before.best_ms;
    last_result.new_crashes = before.fewest_crashes == NO_RECORD || last_result.crashes < before.fewest_crashes;
    note_own_cave_flight(flying_checksum, last_result.time_ms, last_result.crashes, assisted);
    note_own_record_online(last_result.new_time, flying_path, flying_checksum);
    last_result.has_par = !assisted && flying_par.gold_ms != NO_RECORD;
    last_result.medal = assisted ? NO_MEDAL : medal_for(flying_par, last_result.time_ms);
    last_result.ms_to_next_medal = assisted ? 0 : ms_to_next_medal(flying_par, last_result.time_ms);
    if (assisted)
        return;
    // The cave's best run starts as its maker's clearing run; a faster flight to the goal takes its place.
    int kept = 0, count = 0;
    const unsigned char *steps = recorded_steps(&count);
    // Only an existing run is replaced, and only by one with fewer steps: with 900 kept, a flight
    // of 870 takes its place and another of 900 does not.
    if (read_clearing_run(flying_path, kept_run, RUN_MAX_STEPS, &kept) && count > 0 && count < kept) {
        // Cuts three characters, so the path has to end in .vk: caves/deep.vk becomes
        // caves/deep.run.
        const std::string run = flying_path.substr(0, flying_path.size() - 3) + ".run";
        write_run_file(run.c_str(), RunHeader{OWN_CAVE, flying_checksum, difficulty, flight_assists}, steps, count);
    }
}

void note_own_cave_goal(const char *path, unsigned checksum, const ParTimes &par)
{
    // Sets the same variables fly_one_cave does, so a goal reached outside fly_own_cave is noted
    // by the same rules.
    flying_path = path;
    flying_checksum = checksum;
    flying_par = par;
    note_goal();
}

// Frames until Escape, or the key after the goal; then back to the menus' music.
static void fly_own_cave()
{
    restart_game_loop();
    bool noted = false;
    while (!key[KEY_ESC] && practice_flight != PRACTICE_OVER) {
        run_game_frame();
        // The ship stays in the completed state for many frames, and noted lets only the first of
        // them write records. For a test flight flying_file is false, so it leaves none.
        if (flying_file && !noted && ship_state == level_complete && last_result.level == OWN_CAVE) {
            note_goal();
            noted = true;
        }
    }
    stop_thrust_sound();
    practice_flight = NO_PRACTICE;
    while (key[KEY_ESC])   // the Escape that ended the flight does not also leave the editor
        rest(1);
    clear_keybuf();
    play_music(MUSIC_TITLE);
}

static bool flight_from_cursor;

bool begin_test_flight(bool from_cursor)
{
    editor_end_step();
    int x, y;
    if (from_cursor) {
        // Held back from the right edge so that the whole ship fits in the grid.
        x = std::min(cursor_col * CAVE_CELL, CAVE_GRID * CAVE_CELL - CAVE_SHIP_W);
        // Puts the ship's lower edge on the lower edge of the cell, so from a cell above a pad it
        // starts resting on it.
        y = cursor_row * CAVE_CELL + (CAVE_CELL - CAVE_SHIP_H);
    } else if (!edit_status.empty() || !cave_start(edit_cave, &x, &y)) {
        // A flight from the cursor skips this test, so parts of an unfinished cave can be tried
        // out.
        message_text = "Not yet a cave: " + (edit_status.empty() ? std::string("no start") : edit_status);
        message_until = tick_count + 3000;
        return false;
    }
    // Kept for end_test_flight, which must not count a flight from the cursor as clearing the
    // cave.
    flight_from_cursor = from_cursor;
    start_own_cave(edit_tiles, x, y, edit_name.c_str());
    return true;
}

// Only a flight from the start that reached the goal clears the cave; its run and time are kept.
void end_test_flight()
{
    practice_flight = NO_PRACTICE;
    // A changed speed is not asked about here: a slower flight still clears the cave, one with
    // endless fuel or a cool engine does not.
    if (!flight_from_cursor && ship_state == level_complete &&
        (flight_assists.endless_fuel || flight_assists.cool_engine)) {
        message_text = "Flown with endless fuel or a cool engine: fly it without them to clear it.";
        message_until = tick_count + 4000;
    } else if (!flight_from_cursor && ship_state == level_complete) {
        int count;
        const unsigned char *steps = recorded_steps(&count);
        editor_take_clearing_run(steps, count, last_result.time_ms);
        char time[24];
        format_time(time, sizeof time, last_result.time_ms);
        message_text = std::string("Cleared in ") + time + ": save it (Ctrl+S) and it is yours to share.";
        message_until = tick_count + 4000;
        // The cells are the same, but the run and perhaps the par times are new and not yet saved.
        edit_changed = true;
    }
    free_level(active_level);
    // Null and not a stale pointer, because the next start_own_cave hands active_level to
    // free_level again.
    active_level = nullptr;
    if (GameData)
        load_tileset(edit_cave.tileset);   // the flight's tile animation may have moved the tiles
}

// Escape brings the editor back as it was.
static void test_flight(bool from_cursor)
{
    // A refused flight built no level, so end_test_flight must not run after it.
    if (!begin_test_flight(from_cursor))
        return;
    fly_own_cave();
    end_test_flight();
}

// The records of a cave of one's own, kept in [caves] by its level file's checksum like the campaign's.
static void own_cave_key(char *name, int size, const char *what, unsigned checksum)
{
    // The checksum is padded to eight hex digits: 0x1a2b under "time" gives time_00001a2b. A level
    // file that changes gets a new checksum and with it a fresh set of records.
    snprintf(name, size, "%s_%08x", what, checksum);
}

LevelRecord own_cave_record(unsigned checksum, bool assisted)
{
    char name[40];
    LevelRecord record;
    own_cave_key(name, sizeof name, assisted ? "assisted_time" : "time", checksum);
    record.best_ms = read_setting_int("caves", name, NO_RECORD);
    own_cave_key(name, sizeof name, assisted ? "assisted_crashes" : "crashes", checksum);
    record.fewest_crashes = read_setting_int("caves", name, NO_RECORD);
    // A time of 0 or less cannot be a record and reads as none, while 0 crashes is a real result,
    // so only negative counts are turned away.
    if (record.best_ms <= 0)
        record.best_ms = NO_RECORD;
    if (record.fewest_crashes < 0)
        record.fewest_crashes = NO_RECORD;
    return record;
}

void note_own_cave_flight(unsigned checksum, int time_ms, int crashes, bool assisted)
{
    const LevelRecord record = own_cave_record(checksum, assisted);
    char name[40];
    // Time and crashes are judged apart: a slow flight without a crash can improve the one and
    // leave the other, so the two bests may come from different flights.
    if (record.best_ms == NO_RECORD || time_ms < record.best_ms) {
        own_cave_key(name, sizeof name, assisted ? "assisted_time" : "time", checksum);
        store_setting("caves", name, time_ms);
    }
    if (record.fewest_crashes == NO_RECORD || crashes < record.fewest_crashes) {
        own_cave_key(name, sizeof name, assisted ? "assisted_crashes" : "crashes", checksum);
        store_setting("caves", name, crashes);
    }
    save_settings();
}

static FONT *title_font() { return (FONT *)GameData[DATA_TITLE_FONT].dat; }
static FONT *item_font() { return (FONT *)GameData[DATA_ITEM_FONT].dat; }

// Why a cave file cannot be flown or opened: on the screen until a key, and on standard error.
static void show_refusal(const std::string &text)
{
    // Printed first, because without a back buffer or datafile the function ends here and this is
    // the only report.
    fprintf(stderr, "vorlake: %s\n", text.c_str());
    if (!back_buffer || !GameData)
        return;
    const std::vector<std::string> lines = wrap_text(font, text, PICTURE_W - 64, 8);
    clear_keybuf();
    do {
        wait_for_frame();
        update_frame_clock();
        clear_bitmap(back_buffer);
        textout_centre_ex(back_buffer, title_font(), "Your Cave", PICTURE_W / 2, 5, 15, -1);
        // Lines are 12 pixels apart, so moving up 6 for each centres the block: three lines start
        // 18 pixels above the middle.
        int y = PICTURE_H / 2 - 6 * (int)lines.size();
        for (const std::string &line : lines) {
            textout_centre_ex(back_buffer, font, line.c_str(), PICTURE_W / 2, y, 15, -1);
            y += 12;
        }
        textout_centre_ex(back_buffer, item_font(), "Any key: on to the menu", PICTURE_W / 2, PICTURE_H - 20, 15, -1);
        // The loop shows at least one frame. Once the frame timers no longer run, it ends without
        // waiting for a key.
        present_frame();
    } while (!keypressed() && frame_timers_running);
    clear_keybuf();
}

// One cave file flown from its start; true when its goal was reached, with the flight's time.
static bool fly_one_cave(const char *path, int *time_ms)
{
    static Cave cave;
    static CaveTiles tiles;
    unsigned checksum = 0;
    const char *reason = read_cave_file(path, &cave, &checksum);
    std::vector<CaveProblem> problems;
    if (!reason)
        check_cave(cave, &problems);
    // The cave is checked only when it could be read, so problems is empty whenever reason is set.
    // That is why the message picks reason first and looks at problems[0] only without one.
    if (reason || !problems.empty()) {
        show_refusal(std::string(path) + " cannot be flown: " + (reason ? reason : problems[0].message.c_str()) + ".");
        return false;
    }
    build_cave_tiles(cave, &tiles);
    std::string name = path;
    // Takes the bare name from the path: caves/deep.vk becomes deep.vk and then deep.
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    start_own_cave(tiles, tiles.start_x, tiles.start_y, name.c_str());
    // Turns on record keeping for this flight. It is switched off again right after, so a later
    // test flight in the editor does not write to this file's records.
    flying_file = true;
    flying_path = path;
    flying_checksum = checksum;
    std::string par_text;
    // A missing or malformed par file is no error: the cave is flown without medals.
    if (!read_whole_file(par_file_path(path), &par_text, 256) || !parse_par_times(par_text.c_str(), &flying_par))
        flying_par = {NO_RECORD, NO_RECORD, NO_RECORD};
    int kept = 0;
    if (read_clearing_run(path, kept_run, RUN_MAX_STEPS, &kept))
        use_ghost_run(kept_run, kept);   // the cave's best run flies beside the ship, as in the campaign
    fly_own_cave();
    flying_file = false;
    const bool reached = ship_state == level_complete;
    // Left untouched when the goal was not reached, so the caller may use it only after a true
    // result.
    if (reached)
        *time_ms = last_result.time_ms;
    free_level(active_level);
    active_level = nullptr;
    return reached;
}

void fly_cave_file(const char *path)
{
    // The time is not needed here; the records were written at the goal.
    int time_ms;
    fly_one_cave(path, &time_ms);
}

static int pack_best_ms(const CavePack &pack)
{
    char name[32];
    snprintf(name, sizeof name, "pack_%08x", pack.checksum);
    const int best = read_setting_int("caves", name, NO_RECORD);
    return best > 0 ? best : NO_RECORD;
}

// A pack's caves in order, like a short campaign: its time is the sum of theirs, flown without a break
// (Escape in any cave ends the pack without a time).
static void fly_pack(const CavePack &pack)
{
    // Summed in 64 bits, as many long flights could exceed an int.
    long long total = 0;
    for (const std::string &path : pack.caves) {
        int time_ms = 0;
        // A cave left early, or one that cannot be flown, ends the pack, and no total is stored.
        if (!fly_one_cave(path.c_str(), &time_ms))
            return;
        total += time_ms;
    }
    const int best = pack_best_ms(pack);
    // Below 100 hours, which is 360,000,000 ms, the total fits the int it is stored as. Longer
    // ones are not kept.
    if (total < 100LL * 3600 * 1000 && (best == NO_RECORD || total < best)) {
        char name[32];
        snprintf(name, sizeof name, "pack_%08x", pack.checksum);
        store_setting("caves", name, (int)total);
        save_settings();
    }
}

// ---- The editor's screen ----

static void show_message(const std::string &text)
{
    message_text = text;
    message_until = tick_count + 3000;
}

static void keep_cursor_in_view()
{
    // The cursor is brought back onto the grid first; the view then moves only as far as needed to
    // show its whole cell.
    cursor_col = std::clamp(cursor_col, 0, CAVE_GRID - 1);
    cursor_row = std::clamp(cursor_row, 0, CAVE_GRID - 1);
    const int x = cursor_col * CAVE_CELL, y = cursor_row * CAVE_CELL;
    if (x < view_x)
        view_x = x;
    if (x + CAVE_CELL > view_x + PICTURE_W)
        view_x = x + CAVE_CELL - PICTURE_W;
    if (y < view_y)
        view_y = y;
    if (y + CAVE_CELL > view_y + EDITOR_VIEW_H)
        view_y = y + CAVE_CELL - EDITOR_VIEW_H;
}

static void clamp_view()
{
    view_x = std::clamp(view_x, 0, CAVE_GRID * CAVE_CELL - PICTURE_W);
    view_y = std::clamp(view_y, 0, CAVE_GRID * CAVE_CELL - EDITOR_VIEW_H);
}

static void choose_item(int step)
{
    int item = edit_item[edit_layer];
    do
        item = (item + step + palette_item_count) % palette_item_count;
    while (palette_items[item].layer != edit_layer);
    edit_item[edit_layer] = item;
}

static std::string seconds_text(int ms)
{
    char text[24];
    // The rest is cut, not rounded: 12340 ms read as 12.3.
    snprintf(text, sizeof text, "%d.%d", ms / 1000, ms % 1000 / 100);
    return text;
}

// "GOLD SILVER BRONZE" in seconds, at most one decimal, rising; empty: no par times.
static bool take_par_text(const std::string &text)
{
    if (text.find_first_not_of(" ") == std::string::npos) {
        // Without par times the next clearing flight sets them again from its own time.
        edit_cave.par_given = false;
        par_from_author = false;
        return true;
    }
    static Cave parsed;
    std::vector<std::string> errors;
    // The text is put into a tiny cave source and read by the parser for cave files, so both
    // accept the same par times. On an error nothing of the cave has been changed.
    parse_cave_source("par " + text + "\nwalking 0 0\nend\n", "par", &parsed, &errors);
    if (!errors.empty() || !parsed.par_given)
        return false;
    memcpy(edit_cave.par_ms, parsed.par_ms, sizeof edit_cave.par_ms);
    edit_cave.par_given = true;
    par_from_author = false;
    edit_changed = true;
    return true;
}

static void cave_menu()
{
    for (;;) {
        char tileset_line[64], name_line[64], par_line[80];
        // The mask keeps the index within the four titles whatever number the cave holds.
        snprintf(tileset_line, sizeof tileset_line, "Tileset: %s", tileset_titles[edit_cave.tileset & 3]);
        snprintf(name_line, sizeof name_line, "Name: %s", edit_name.c_str());
        if (edit_cave.par_given)
            snprintf(par_line, sizeof par_line, "Par: %s %s %s", seconds_text(edit_cave.par_ms[0]).c_str(),
                     seconds_text(edit_cave.par_ms[1]).c_str(), seconds_text(edit_cave.par_ms[2]).c_str());
        else
            snprintf(par_line, sizeof par_line, "Par: none");
        const bool sharing = can_share_cave(edit_cleared, edit_changed);
        // The items are packed with a NUL between them, and Share is left out when it is not on
        // offer. The count given to run_menu has to match, five with it and four without.
        std::string packed = std::string(tileset_line) + '\0' + name_line + '\0' + par_line + '\0' +
                             (sharing ? std::string("Share") + '\0' : "") + "Back";
        clear_keybuf();
        const int choice = run_menu(draw_editor_backdrop, title_font(), "Cave", sharing ? 5 : 4, item_font(), packed.c_str());
        if (choice == 0) {
            // Each choice goes on to the next tileset and returns to the first after the last; it
            // is a step of its own, so undo takes it back.
            editor_set_tileset((edit_cave.tileset + 1) % TILESET_COUNT);
        } else if (choice == 1) {
            std::string name = edit_name;
            if (type_line("The cave's name (letters, digits, - and _):", &name, 32, draw_editor_backdrop,
                          editor_line_box())) {
                if (valid_cave_name(name)) {
                    edit_name = name;
                    edit_changed = true;
                } else {
                    show_message("A name is letters, digits, - and _, at most 32 of them.");
                }
            }
        } else if (choice == 2) {
            std::string text = edit_cave.par_given ? seconds_text(edit_cave.par_ms[0]) + " " +
                                                         seconds_text(edit_cave.par_ms[1]) + " " +
                                                         seconds_text(edit_cave.par_ms[2])
                                                   : "";
            if (type_line("Par times in seconds, gold silver bronze (empty: none):", &text, 40, draw_editor_backdrop,
                          editor_line_box()) &&
                !take_par_text(text))
                show_message("Par times are three rising times in seconds, at most one decimal.");
        } else if (choice == 3 && sharing) {
            // Item 3 is Share only when it was offered. Without it the same number is Back and
            // falls through to the return.
            show_message(share_cave_online(edit_name, draw_editor_backdrop));
        } else {
            return;
        }
    }
}

// True when the edit is kept in caves/ (whole, or as its source when the cave has a fault).
static bool save_now()
{
    const CaveSaveResult result = editor_save();
    if (!result.saved)
        show_message(result.failure);
    else if (result.fault.empty())
        show_message("Saved as " + cave_path(edit_name, "vk") + (edit_cleared ? ", cleared." : ", not yet cleared."));
    else
        show_message("Saved the source only: " + result.fault);
    // True also when only the source was saved, so "Save and leave" leaves then too; the work is
    // on disk although the cave has a fault.
    return result.saved;
}

static void show_keys()
{
    static const char *const lines[] = {
        "Mouse: left paints, right erases, with Shift a drag fills a rectangle;",
        "       at the edges of the view it scrolls; a click on the palette chooses.",
        "Cursor keys: move the cell cursor   Space: paint   Delete: erase",
        "R: corner of a rectangle, then R again fills it (Shift+R empties it)",
        "1 / 2 / 3: walking, background, foreground   Tab / Shift+Tab: palette",
        "+ / -: a pad's width   G: grid   M: tileset, name and par times",
        "Ctrl+Z / Ctrl+Y: undo / redo   Ctrl+S: save to caves/",
        "T: fly from the start (a flight to the goal clears the cave)",
        "Shift+T: fly from the cursor   Escape: back (in flight: back here)",
        "", "Any key: back to the cave",
    };
    clear_keybuf();
    while (!keypressed()) {
        wait_for_frame();
        draw_editor_backdrop();
        // The box is sized for eleven lines of 12 pixels, and the loop below counts to the same
        // eleven: a line added to the text needs all three places changed.
        rectfill(back_buffer, 20, 60, PICTURE_W - 20, 60 + 20 + 12 * 11, 0);
        rect(back_buffer, 20, 60, PICTURE_W - 20, 60 + 20 + 12 * 11, colour_bright);
        for (int i = 0; i < 11; i++)
            textout_ex(back_buffer, font, lines[i], 32, 70 + 12 * i, colour_text, -1);
        present_frame();
    }
    clear_keybuf();
}

static bool leave_editor()
{
    editor_end_step();
    if (!edit_changed)
        return true;
    clear_keybuf();
    const int choice = run_menu(draw_editor_backdrop, title_font(), "Leave the cave?", 3, item_font(),
                                "Save and leave\0Leave without saving\0Cancel");
    if (choice == 0)
        return save_now();   // a save that failed keeps the editor open, with the edit and the reason
    // Cancel, like any answer other than the two for leaving, keeps the editor open.
    return choice == 1;
}

// A key: true when the editor ends.
static bool editor_key(int scancode, int ascii, int shifts)
{
    // The key's character tells what was held with it, even when the modifier is let go before the key is
    // read: Ctrl with a letter gives 1 .. 26, Shift a capital.
    const bool ctrl = (shifts & KB_CTRL_FLAG) || (ascii >= 1 && ascii <= 26 && scancode >= KEY_A && scancode <= KEY_Z);
    const bool shift = (shifts & KB_SHIFT_FLAG) || (ascii >= 'A' && ascii <= 'Z');
    switch (scancode) {
    case KEY_LEFT: cursor_col--; keep_cursor_in_view(); break;
    case KEY_RIGHT: cursor_col++; keep_cursor_in_view(); break;
    case KEY_UP: cursor_row--; keep_cursor_in_view(); break;
    case KEY_DOWN: cursor_row++; keep_cursor_in_view(); break;
    case KEY_SPACE: editor_paint(cursor_col, cursor_row); break;
    case KEY_DEL: case KEY_BACKSPACE: editor_erase(cursor_col, cursor_row); break;
    // The keys 1, 2 and 3 have consecutive scancodes, so the difference gives layer 0, 1 or 2, in
    // the order of the layer numbers.
    case KEY_1: case KEY_2: case KEY_3: edit_layer = scancode - KEY_1; break;
    case KEY_TAB: choose_item(shift ? -1 : 1); break;
    case KEY_PLUS_PAD: case KEY_EQUALS: pad_width = std::min(MAX_PAD_WIDTH, pad_width + 1); break;
    // Stops at 2, so single pad cells arise only through a rectangle, by erasing or at the grid's
    // edge.
    case KEY_MINUS_PAD: case KEY_MINUS: pad_width = std::max(2, pad_width - 1); break;
    case KEY_G: grid_shown = !grid_shown; break;
    case KEY_M: cave_menu(); break;
    case KEY_F1: show_keys(); break;
    case KEY_F12: save_screenshot("VORL"); break;
    case KEY_R:
        // The first press stores the corner, the second fills to the cursor and forgets it. Shift
        // counts at the second press only.
        if (corner_col < 0) {
            corner_col = cursor_col;
            corner_row = cursor_row;
            show_message("Corner marked: move to the other corner and press R again.");
        } else {
            editor_fill(corner_col, corner_row, cursor_col, cursor_row, shift);
            corner_col = corner_row = -1;
        }
        break;
    case KEY_Z: if (ctrl && !editor_undo()) show_message("Nothing to undo."); break;
    case KEY_Y: if (ctrl && !editor_redo()) show_message("Nothing to redo."); break;
    case KEY_S: if (ctrl) save_now(); break;
    case KEY_T: test_flight(shift); break;
    case KEY_ESC: return leave_editor();
    default: break;
    }
    return false;
}

// The mouse: strokes of paint (left) or erasure (right); with Shift a rectangle from press to release.
static void editor_mouse()
{
    // Kept from frame to frame: the buttons as last seen, the cell last visited and whether the
    // drag is a rectangle. Press and release are found by comparing with held.
    static int held, last_col = -1, last_row = -1;
    static bool filling;
    if (picture_scale > 0) {
        pointer_x = (mouse_x - picture_x) / picture_scale;
        pointer_y = (mouse_y - picture_y) / picture_scale;
    }
    // held is left as it was, so a stroke whose button is let go outside the picture is closed
    // when the pointer comes back.
    if (pointer_x < 0 || pointer_y < 0 || pointer_x >= PICTURE_W || pointer_y >= PICTURE_H) {
        pointer_x = pointer_y = -1;
        return;
    }
    const int buttons = mouse_b & 3;
    if (pointer_y >= PANEL_Y) {
        // Only a fresh press chooses; a stroke dragged down into the panel does not change the
        // item.
        if (buttons & 1 && !held) {   // a click on the palette
            // Icons are counted within the painted layer. A click at x = 80 gives (80 - 4) / 36 =
            // 2, the layer's third item.
            int slot = (pointer_x - 4) / ICON_PITCH;
            for (int i = 0; i < palette_item_count; i++)
                if (palette_items[i].layer == edit_layer && slot-- == 0)
                    edit_item[edit_layer] = i;
        }
        held = buttons;
        return;
    }
    // At the edges of the view the cave scrolls under the pointer.
    if (pointer_x < EDGE_SCROLL)
        view_x -= SCROLL_STEP;
    else if (pointer_x >= PICTURE_W - EDGE_SCROLL)
        view_x += SCROLL_STEP;
    if (pointer_y < EDGE_SCROLL)
        view_y -= SCROLL_STEP;
    else if (pointer_y >= EDITOR_VIEW_H - EDGE_SCROLL && pointer_y < EDITOR_VIEW_H)
        view_y += SCROLL_STEP;
    clamp_view();
    // Worked out after the scrolling, so it is the cell now under the pointer, and clamped because
    // the pointer may stand beyond the last cell.
    const int col = std::clamp((view_x + pointer_x) / CAVE_CELL, 0, CAVE_GRID - 1);
    const int row = std::clamp((view_y + pointer_y) / CAVE_CELL, 0, CAVE_GRID - 1);
    // A mouse at rest leaves the cursor alone. Without this test it would pull the cursor back
    // every frame, and the cursor keys would seem dead.
    if (col != last_col || row != last_row || buttons != held) {
        cursor_col = col;
        cursor_row = row;
    }
    if (buttons && !held) {
        // Settled when the button goes down: letting go of Shift during the drag still ends in a
        // rectangle.
        filling = key_shifts & KB_SHIFT_FLAG;
        if (filling) {
            corner_col = col;
            corner_row = row;
        }
        last_col = last_row = -1;
        if (!filling)
            editor_begin_step();
    }
    // Paints only on entering a new cell or at the first press, not again every frame the button
    // is held.
    if (buttons && !filling && (col != last_col || row != last_row || !held)) {
        // A quick stroke jumps cells between two frames: the cells on the way are painted too.
        const int from_col = last_col >= 0 && held ? last_col : col, from_row = last_col >= 0 && held ? last_row : row;
        // The longer of the two distances sets the number of cells. From column 2, row 3 to column
        // 5, row 4 there are three: (3,3), (4,3) and (5,4). The first cell was painted a frame ago
        // and is left out; without movement the loop runs once, for the cell itself.
        const int steps = std::max(std::abs(col - from_col), std::abs(row - from_row));
        for (int i = steps > 0 ? 1 : 0; i <= steps; i++) {
            const int c = from_col + (steps ? (col - from_col) * i / steps : 0);
            const int r = from_row + (steps ? (row - from_row) * i / steps : 0);
            // With both buttons down the left one wins.
            if (buttons & 1)
                editor_paint(c, r);
            else
                editor_erase(c, r);
        }
    }
    // held still has the buttons of the frame before the release, which is how the fill knows
    // whether to paint or erase.
    if (!buttons && held) {
        if (filling && corner_col >= 0)
            editor_fill(corner_col, corner_row, col, row, held & 2);
        if (filling)
            corner_col = corner_row = -1;
        else
            editor_end_step();
        filling = false;
    }
    last_col = col;
    last_row = row;
    held = buttons;
}

static void run_editor()
{
    // Set on entry, as layer_shown decides by it which unpainted layers are visible.
    difficulty = saved_difficulty;
    load_tileset(edit_cave.tileset);
    prepare_colours();
    play_music(MUSIC_TITLE);
    clear_keybuf();
    for (;;) {
        wait_for_frame();
        update_frame_clock();
        editor_mouse();
        // All waiting keys are handled before the next picture, so quick typing does not lag
        // behind the frames. readkey gives the scancode in the high byte and the character in the
        // low one.
        while (keypressed()) {
            const int pressed = readkey();
            if (editor_key(pressed >> 8, pressed & 0xff, key_shifts)) {
                clear_keybuf();
                return;
            }
        }
        draw_editor(back_buffer);
        present_frame();
    }
}

// ---- The list of caves ----

struct ListRow { std::string text, path, name; bool campaign; std::string damage; };

static void list_rows(std::vector<ListRow> *rows)
{
    rows->clear();
    // Row 0 has an empty path, which is how edit_row recognises a new cave.
    rows->push_back({"New cave", "", "", false, ""});
    std::vector<CaveEntry> entries;
    list_caves(&entries);
    for (const CaveEntry &entry : entries) {
        std::string text = entry.name;
        // Damage is looked at first, since a cave whose file cannot be read has neither a time nor
        // a refusal worth showing.
        if (!entry.damage.empty()) {
            text += " -- damaged: " + entry.damage;
        } else if (entry.cleared) {
            char time[24];
            format_time(time, sizeof time, entry.author_ms);
            text += std::string(" -- cleared, ") + time;
        } else {
            text += " -- not cleared" + (entry.refusal.empty() ? std::string() : ": " + entry.refusal);
        }
        rows->push_back({text, entry.path, entry.name, false, entry.damage});
    }
    const int last = find_last_level();
    for (int level = 1; level <= last; level++) {
        char path[32];
        snprintf(path, sizeof path, "level%02d.vk", level);
        // Campaign files that are not there are left out, so a row's place in the list is not its
        // level number.
        if (exists(path))
            rows->push_back({std::string(level_name(level)) + " (a copy)", path, "", true, ""});
    }
}

static void draw_list(const std::vector<ListRow> &rows, int marked, const std::string &note)
{
    const int w = back_buffer->w;
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, title_font(), "Cave Editor", w / 2, 5, 15, -1);
    const int row_height = text_height(font) + 6;
    int y = 5 + text_height(title_font()) + 16;
    const int shown = (PICTURE_H - 40 - y) / row_height;
    // Scrolls just enough to keep the marked row in reach: with room for 10 rows and row 12
    // marked, the list begins at row 3.
    const int first = marked >= shown ? marked - shown + 1 : 0;
    bool campaign_heading = false, own_heading = false;
    for (int i = first; i < (int)rows.size() && i < first + shown; i++) {
        const int colour = i == marked ? 16 : rows[i].damage.empty() ? 15 : 8;
        // Each heading is drawn above the first visible row of its group, so it stays on screen
        // while the list is scrolled.
        if (rows[i].campaign && !campaign_heading) {
            campaign_heading = true;
            textout_ex(back_buffer, font, "The campaign's caves, opened as copies:", 60, y, 8, -1);
            y += row_height;
        } else if (!rows[i].campaign && i > 0 && !own_heading) {
            own_heading = true;
            textout_ex(back_buffer, font, "Your caves, in caves/:", 60, y, 8, -1);
            y += row_height;
        }
        if (i == marked)
            textout_ex(back_buffer, font, ">", 64, y, colour, -1);
        textout_ex(back_buffer, font, fit_text(font, rows[i].text, w - 80 - 8).c_str(), 80, y, colour, -1);
        y += row_height;
    }
    if (!note.empty()) {
        const std::vector<std::string> lines = wrap_text(font, note, w - 16, 2);
        for (size_t i = 0; i < lines.size(); i++)
            textout_centre_ex(back_buffer, font, lines[i].c_str(), w / 2, PICTURE_H - 46 + 10 * (int)i, 16, -1);
    }
    textout_centre_ex(back_buffer, font, "Up/Down: choose   Enter: open   Escape: back", w / 2, PICTURE_H - 20, 15, -1);
    present_frame();
}

static void edit_row(const ListRow &row)
{
    if (row.path.empty()) {
        editor_new_cave(next_cave_name());
    } else {
        // A campaign cave is opened under a fresh name, so saving it makes a new file and leaves
        // the campaign's own alone.
        const char *reason = editor_open(row.path, row.campaign ? next_cave_name() : row.name);
        if (reason)
            return;
        if (row.campaign)
            edit_changed = true;   // a copy: nothing of it is in caves/ yet
    }
    run_editor();
}

void run_cave_editor()
{
    std::vector<ListRow> rows;
    clear_bitmap(back_buffer);   // many caves take a moment to check: the screen says so meanwhile
    textout_centre_ex(back_buffer, title_font(), "Cave Editor", PICTURE_W / 2, 5, 15, -1);
    textout_centre_ex(back_buffer, item_font(), "Reading your caves...", PICTURE_W / 2, PICTURE_H / 2, 8, -1);
    present_frame();
    list_rows(&rows);
    int marked = 0;
    std::string note;
    clear_keybuf();
    for (;;) {
        while (!keypressed()) {
            wait_for_frame();
            update_frame_clock();
            draw_list(rows, marked, note);
        }
        const int scancode = readkey() >> 8;
        if (scancode == KEY_ESC)
            break;
        if (scancode == KEY_UP || scancode == KEY_DOWN) {
            // Moves over all rows, damaged ones included; those are refused only at Enter, with
            // the reason as the note.
            marked = move_selection(marked, scancode, (int)rows.size());
        } else if (scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) {
            note.clear();
            if (!rows[marked].damage.empty()) {
                note = "This file cannot be opened: " + rows[marked].damage;
                continue;
            }
            edit_row(rows[marked]);
            // Read again because the editor may have saved, renamed or cleared a cave. The marker
            // is then held within the list, which may have become shorter.
            list_rows(&rows);
            marked = std::min(marked, (int)rows.size() - 1);
            clear_keybuf();
        } else if (scancode == KEY_F12) {
            save_screenshot("VORL");
        }
    }
    clear_keybuf();
}

void edit_cave_file(const char *path)
{
    std::string name = path;
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    // A file name that is not allowed as a cave name is replaced by the next free one, so the cave
    // can be saved.
    if (!valid_cave_name(name))
        name = next_cave_name();
    if (exists(path)) {
        const char *reason = editor_open(path, name);
        if (reason) {
            show_refusal(std::string(path) + " cannot be opened: " + reason + ".");
            return;
        }
    } else {
        // A path that does not exist yet starts a new cave under its name.
        editor_new_cave(name);
    }
    run_editor();
}

// ---- Your caves, in the records hub ----

// The hub's rows of the player's caves and packs, their texts made when the list is read, not every frame.
void read_own_rows(std::vector<OwnRow> *rows)
{
    static std::vector<CaveEntry> entries;
    // Static because the pack rows point into it. Those pointers hold until the next call refills
    // the list, so older rows must not be used after that.
    static std::vector<CavePack> packs;
    list_caves(&entries);
    add_shared_caves(&entries);
    list_packs(&packs);
    rows->clear();
    for (const CaveEntry &entry : entries) {
        // Starts out as damaged; the branches below set the kind for the others.
        OwnRow row = {entry.name, "", "", "", entry.path, OWN_ROW_DAMAGED, NO_MEDAL, nullptr, false};
        if (!entry.damage.empty()) {
            row.note = "damaged: " + entry.damage;   // wrapped and shortened where it is drawn
        } else if (!entry.cleared) {
            row.kind = OWN_ROW_UNCLEARED;
            row.note = entry.refusal.empty() ? "not cleared: Enter opens it in the editor" : "not cleared: " + entry.refusal;
        } else {
            row.kind = OWN_ROW_CLEARED;
            const LevelRecord record = own_cave_record(entry.checksum);
            char text[24] = "-";
            if (record.best_ms != NO_RECORD)
                format_time(text, sizeof text, record.best_ms);
            row.time = text;
            row.crashes = record.fewest_crashes != NO_RECORD ? std::to_string(record.fewest_crashes) : "-";
            ParTimes par;
            std::string par_text;
            // The length test turns away a par file with a NUL inside, since the parser would see
            // only the text before it.
            row.medal = read_whole_file(par_file_path(entry.path), &par_text, 256) &&
                                strlen(par_text.c_str()) == par_text.size() && parse_par_times(par_text.c_str(), &par)
                            ? medal_for(par, record.best_ms)
                            : NO_MEDAL;
        }
        rows->push_back(row);
        // Its records flown with assists, on a row of their own under it, as the campaign's caves have.
        const LevelRecord assisted = row.kind == OWN_ROW_CLEARED ? own_cave_record(entry.checksum, true)
                                                                 : LevelRecord{NO_RECORD, NO_RECORD, 0};
        // Either record is enough for the second row. It reuses the first row's name, path and
        // kind and replaces only the results, and it never has a medal.
        if (assisted.best_ms != NO_RECORD || assisted.fewest_crashes != NO_RECORD) {
            char text[24] = "-";
            if (assisted.best_ms != NO_RECORD)
                format_time(text, sizeof text, assisted.best_ms);
            row.time = text;
            row.crashes = assisted.fewest_crashes != NO_RECORD ? std::to_string(assisted.fewest_crashes) : "-";
            row.medal = NO_MEDAL;
            row.assisted = true;
            rows->push_back(row);
        }
    }
    for (const CavePack &pack : packs) {
        OwnRow row = {pack.name + " (" + std::to_string(pack.caves.size()) + " caves)", "-", "", "", pack.folder,
                      OWN_ROW_PACK, NO_MEDAL, &pack, false};
        if (!pack.damage.empty()) {
            row.kind = OWN_ROW_DAMAGED;
            row.note = "damaged: " + pack.damage;
        } else if (pack_best_ms(pack) != NO_RECORD) {
            char text[24];
            format_time(text, sizeof text, pack_best_ms(pack));
            row.time = text;
        }
        rows->push_back(row);
    }
}

void open_own_row(const OwnRow &row)
{
    // A damaged row matches none of these, so choosing it opens nothing. A cleared cave is flown,
    // an uncleared one goes to the editor.
    if (row.kind == OWN_ROW_CLEARED)
        fly_cave_file(row.path.c_str());
    else if (row.kind == OWN_ROW_UNCLEARED)
        edit_cave_file(row.path.c_str());
    else if (row.kind == OWN_ROW_PACK && row.pack)
        fly_pack(*row.pack);
    play_music(MUSIC_TITLE);
}
