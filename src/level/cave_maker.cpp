// cave_maker.cpp -- the level maker's source reader, tile choices, checks and writers, for the maker's
// command and for the cave editor alike.
#include "level/cave_maker.h"

#include "../../tools/tileset_layout.h"
#include "shell/datafile.h"
#include "shell/packed.h"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

enum { LEVEL_PIXELS = CAVE_GRID * CAVE_CELL };

// Legend values beyond the tile kinds a cell holds: the start marker, and a character with no meaning.
enum { START_MARK = 258, UNDEFINED = -1 };

static const char *const layer_names[CAVE_LAYER_COUNT] = {"walking", "background", "foreground"};

struct TileName { const char *name; int value; };
static const TileName tile_names[] = {
    {"empty", TILE_EMPTY},        {"rock", CAVE_ROCK},            {"metal", TILE_METAL},
    {"slow", TILE_PAD_SLOW},      {"medium", TILE_PAD_MEDIUM},    {"fast", TILE_PAD_FAST},
    {"instant", TILE_PAD_INSTANT}, {"goal", TILE_PAD_GOAL},       {"start", START_MARK},
    {"wall", CAVE_WALL},          {"sign-up", TILE_SIGN_UP},      {"sign-right", TILE_SIGN_RIGHT},
    {"sign-down", TILE_SIGN_DOWN}, {"sign-left", TILE_SIGN_LEFT}, {"sign-pad", TILE_SIGN_PAD},
    {"sign-fuel", TILE_SIGN_FUEL}, {"moss", TILE_FORE_MOSS},      {"fog", TILE_FORE_FOG},
    {"roots", TILE_FORE_ROOTS},   {"drips", TILE_FORE_DRIPS},
};

struct LegendEntry { char symbol; int value; };
static const LegendEntry default_legends[CAVE_LAYER_COUNT][12] = {
    {{'.', TILE_EMPTY}, {' ', TILE_EMPTY}, {'#', CAVE_ROCK}, {'=', TILE_METAL}, {'@', START_MARK},
     {'S', TILE_PAD_SLOW}, {'M', TILE_PAD_MEDIUM}, {'F', TILE_PAD_FAST}, {'I', TILE_PAD_INSTANT},
     {'G', TILE_PAD_GOAL}, {0, 0}},
    {{'.', TILE_EMPTY}, {' ', TILE_EMPTY}, {':', CAVE_WALL}, {'^', TILE_SIGN_UP}, {'>', TILE_SIGN_RIGHT},
     {'v', TILE_SIGN_DOWN}, {'<', TILE_SIGN_LEFT}, {'P', TILE_SIGN_PAD}, {'F', TILE_SIGN_FUEL}, {0, 0}},
    {{'.', TILE_EMPTY}, {' ', TILE_EMPTY}, {'m', TILE_FORE_MOSS}, {'~', TILE_FORE_FOG},
     {'r', TILE_FORE_ROOTS}, {'d', TILE_FORE_DRIPS}, {0, 0}},
};

bool is_pad_tile(int value)
{
    return value >= TILE_PAD_SLOW && value <= TILE_PAD_GOAL;
}

bool is_solid_cell(int value)
{
    return value == CAVE_ROCK || value == TILE_METAL;
}

void clear_cave(Cave *cave)
{
    memset(cave, 0, sizeof *cave);
    for (int row = 0; row < CAVE_GRID; row++)
        for (int col = 0; col < CAVE_GRID; col++)
            cave->cells[CAVE_WALKING][row][col] = CAVE_ROCK;
}

// ---- The source reader ----

struct Where { int line, column; };

// One layer as written: its top-left cell, the rows of its map and where each row stands in the source.
struct SourceLayer {
    bool present;
    Where header;
    int col, row;
    std::vector<std::string> rows;
    std::vector<int> row_lines;
    int legend[256];
};

struct PadPlacement { int value, col, row, width; Where where; };

// What one reading of a source keeps besides the cave itself.
static const char *source_name;
static std::vector<std::string> *errors;
static SourceLayer layers[CAVE_LAYER_COUNT];
static Where start_where;
static std::vector<PadPlacement> pad_placements;
static Where marker_where;           // the '@' of the walking map; line 0 while there is none
static Where walking_source[CAVE_GRID][CAVE_GRID];   // where each walking cell was written, for error positions

static void error_at(Where where, const std::string &message)
{
    std::ostringstream text;
    text << source_name << ":" << where.line << ":" << where.column << ": " << message;
    errors->push_back(text.str());
}

static int tile_value(const std::string &word)
{
    for (const TileName &entry : tile_names)
        if (word == entry.name)
            return entry.value;
    char *end;
    long number = strtol(word.c_str(), &end, 10);
    if (!word.empty() && *end == 0 && number >= 0 && number <= 255)
        return static_cast<int>(number);
    return UNDEFINED;
}

static int layer_by_name(const std::string &word)
{
    for (int i = 0; i < CAVE_LAYER_COUNT; i++)
        if (word == layer_names[i])
            return i;
    return -1;
}

static std::string describe(char symbol)
{
    char text[16];
    if (symbol > ' ' && symbol < 127)
        snprintf(text, sizeof text, "'%c'", symbol);
    else
        snprintf(text, sizeof text, "code %d", static_cast<unsigned char>(symbol));
    return text;
}

// A comment runs from ';' to the end of the line; trailing blanks never widen a map.
static std::string strip(const std::string &line)
{
    std::string text = line.substr(0, line.find(';'));
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    size_t end = text.find_last_not_of(" \t");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

static bool read_int(std::istringstream &words, int &value)
{
    std::string word;
    if (!(words >> word))
        return false;
    char *end;
    long number = strtol(word.c_str(), &end, 10);
    if (*end != 0 || number < -1000000 || number > 1000000)
        return false;
    value = static_cast<int>(number);
    return true;
}

// Seconds with at most one decimal ("95" or "95.5"), as whole milliseconds; false for anything else.
static bool read_seconds(std::istringstream &words, int &ms)
{
    std::string word;
    if (!(words >> word))
        return false;
    size_t point = word.find('.');
    std::string whole = word.substr(0, point), tenth = point == std::string::npos ? "0" : word.substr(point + 1);
    if (whole.empty() || whole.size() > 5 || tenth.size() != 1 ||
        whole.find_first_not_of("0123456789") != std::string::npos || !isdigit(static_cast<unsigned char>(tenth[0])))
        return false;
    ms = atoi(whole.c_str()) * 1000 + (tenth[0] - '0') * 100;
    return true;
}

// Longer than this no par can be: the records take nothing over a hundred hours either.
enum { LONGEST_PAR_MS = 3600 * 1000 };

static void parse_directive(Cave *cave, const std::string &text, Where where, int &open_layer)
{
    std::istringstream words(text);
    std::string keyword, extra;
    words >> keyword;
    int layer = layer_by_name(keyword);
    if (layer >= 0) {
        SourceLayer &source = layers[layer];
        if (source.present) {
            error_at(where, "the " + keyword + " map is given twice");
            return;
        }
        if (!read_int(words, source.col) || !read_int(words, source.row) || (words >> extra)) {
            error_at(where, "expected '" + keyword + " COLUMN ROW' (the map's top-left cell)");
            return;
        }
        if (source.col < 0 || source.col >= CAVE_GRID || source.row < 0 || source.row >= CAVE_GRID) {
            error_at(where, "the " + keyword + " map must start inside the 128 x 128 grid");
            return;
        }
        source.present = true;
        source.header = where;
        open_layer = layer;
    } else if (keyword == "tileset") {
        if (!read_int(words, cave->tileset) || (words >> extra) || cave->tileset < 0 || cave->tileset > 255)
            error_at(where, "expected 'tileset N' with N from 0 to 255");
        else if (cave->tileset >= TILESET_COUNT)
            error_at(where, "tileset " + std::to_string(cave->tileset) +
                                " is not in the game's data file (it holds tilesets 0 to " +
                                std::to_string(TILESET_COUNT - 1) + ")");
    } else if (keyword == "start") {
        if (!read_int(words, cave->start_x) || !read_int(words, cave->start_y) || (words >> extra)) {
            error_at(where, "expected 'start X Y' (the ship's top-left corner in level pixels)");
            return;
        }
        if (cave->start_given)
            error_at(where, "the start position is given twice");
        cave->start_given = true;
        start_where = where;
    } else if (keyword == "pad") {
        std::string kind;
        PadPlacement pad = {UNDEFINED, 0, 0, 0, where};
        words >> kind;
        pad.value = tile_value(kind);
        if (!is_pad_tile(pad.value)) {
            error_at(where, "unknown pad '" + kind + "' (slow, medium, fast, instant or goal)");
            return;
        }
        if (!read_int(words, pad.col) || !read_int(words, pad.row) || !read_int(words, pad.width) ||
            (words >> extra)) {
            error_at(where, "expected 'pad KIND COLUMN ROW WIDTH'");
            return;
        }
        pad_placements.push_back(pad);
    } else if (keyword == "par") {
        int *par = cave->par_ms;
        if (!read_seconds(words, par[0]) || !read_seconds(words, par[1]) || !read_seconds(words, par[2]) ||
            (words >> extra)) {
            error_at(where, "expected 'par GOLD SILVER BRONZE' (seconds, at most one decimal)");
            return;
        }
        if (par[0] <= 0 || par[0] >= par[1] || par[1] >= par[2] || par[2] > LONGEST_PAR_MS)
            error_at(where, "par times must rise from gold to bronze, above 0 and at most 3600 seconds");
        if (cave->par_given)
            error_at(where, "the par times are given twice");
        cave->par_given = true;
    } else if (keyword == "define") {
        std::string layer_word, symbol, name;
        words >> layer_word >> symbol >> name;
        int target = layer_by_name(layer_word);
        int value = tile_value(name);
        if (target < 0 || symbol.size() != 1 || name.empty() || (words >> extra)) {
            error_at(where, "expected 'define LAYER CHARACTER TILE' (LAYER walking, background or foreground)");
        } else if (value == UNDEFINED) {
            error_at(where, "unknown tile '" + name + "' (a tile name or a slot number 0..255)");
        } else if (value == START_MARK && target != CAVE_WALKING) {
            error_at(where, "the start marker belongs to the walking map");
        } else {
            layers[target].legend[static_cast<unsigned char>(symbol[0])] = value;
        }
    } else {
        error_at(where, "unknown directive '" + keyword + "'");
    }
}

static void parse_lines(Cave *cave, const std::string &source)
{
    for (int i = 0; i < CAVE_LAYER_COUNT; i++) {
        for (int &value : layers[i].legend)
            value = UNDEFINED;
        for (const LegendEntry *entry = default_legends[i]; entry->symbol; entry++)
            layers[i].legend[static_cast<unsigned char>(entry->symbol)] = entry->value;
    }
    std::istringstream file(source);
    std::string line;
    int open_layer = -1;
    for (int number = 1; std::getline(file, line); number++) {
        std::string text = strip(line);
        size_t first = text.find_first_not_of(" \t");
        if (open_layer >= 0) {
            if (first != std::string::npos && text.compare(first, std::string::npos, "end") == 0) {
                open_layer = -1;
                continue;
            }
            layers[open_layer].rows.push_back(text);
            layers[open_layer].row_lines.push_back(number);
            continue;
        }
        if (first != std::string::npos)
            parse_directive(cave, text, {number, static_cast<int>(first) + 1}, open_layer);
    }
    if (open_layer >= 0)
        error_at(layers[open_layer].header, "the " + std::string(layer_names[open_layer]) + " map has no 'end'");
    if (!layers[CAVE_WALKING].present)
        error_at({1, 1}, "no walking map");
}

// Turns characters into cells of the grid; bad characters and maps too big for the grid are errors.
static void place_layer(Cave *cave, int layer)
{
    SourceLayer &source = layers[layer];
    CaveMap &map = cave->maps[layer];
    if (!source.present)
        return;
    map.col = source.col;
    map.row = source.row;
    map.height = static_cast<int>(source.rows.size());
    for (size_t r = 0; r < source.rows.size(); r++) {
        const std::string &text = source.rows[r];
        int row = source.row + static_cast<int>(r);
        int line = source.row_lines[r];
        if (row >= CAVE_GRID) {
            error_at({line, 1}, "the " + std::string(layer_names[layer]) + " map is taller than 128 rows");
            return;
        }
        if (source.col + static_cast<int>(text.size()) > CAVE_GRID) {
            error_at({line, CAVE_GRID - source.col + 1},
                     "the " + std::string(layer_names[layer]) + " map is wider than 128 columns");
            continue;
        }
        map.width = std::max(map.width, static_cast<int>(text.size()));
        for (size_t c = 0; c < text.size(); c++) {
            int col = source.col + static_cast<int>(c);
            Where where = {line, static_cast<int>(c) + 1};
            int value = source.legend[static_cast<unsigned char>(text[c])];
            if (value == UNDEFINED) {
                error_at(where, "bad character " + describe(text[c]) + " in the " + layer_names[layer] + " map");
                value = TILE_EMPTY;
            }
            if (value == START_MARK) {
                if (marker_where.line)
                    error_at(where, "a second start marker");
                marker_where = where;
                cave->start_marked = true;
                cave->marker_col = col;
                cave->marker_row = row;
                value = TILE_EMPTY;
            }
            cave->cells[layer][row][col] = static_cast<short>(value);
            if (layer == CAVE_WALKING)
                walking_source[row][col] = where;
        }
    }
}

static bool inside_map(const CaveMap &map, int col, int row)
{
    return col >= map.col && col < map.col + map.width && row >= map.row && row < map.row + map.height;
}

// The cave is cut into solid rock: every walking cell beyond the map is rock, so the view never shows
// open space behind a cave wall, and no opening at the map's edge leads out of the level. The map's
// lines may be shorter than its width: the rest of such a line is empty.
static void fill_rock_beyond_the_map(Cave *cave)
{
    const CaveMap &map = cave->maps[CAVE_WALKING];
    for (int row = 0; row < CAVE_GRID; row++)
        for (int col = 0; col < CAVE_GRID; col++)
            if (!inside_map(map, col, row))
                cave->cells[CAVE_WALKING][row][col] = CAVE_ROCK;
}

static void place_pads(Cave *cave)
{
    const CaveMap &walking = cave->maps[CAVE_WALKING];
    for (const PadPlacement &pad : pad_placements) {
        if (pad.width < 2) {
            error_at(pad.where, "a pad must be at least two tiles wide (the ship stands on two columns)");
            continue;
        }
        if (pad.row < walking.row || pad.row >= walking.row + walking.height ||
            pad.col < walking.col || pad.col + pad.width > walking.col + walking.width) {
            error_at(pad.where, "the pad lies outside the walking map");
            continue;
        }
        for (int col = pad.col; col < pad.col + pad.width; col++) {
            cave->cells[CAVE_WALKING][pad.row][col] = static_cast<short>(pad.value);
            walking_source[pad.row][col] = pad.where;
        }
    }
}

static void reset_reader(const char *name, std::vector<std::string> *error_list)
{
    source_name = name;
    errors = error_list;
    for (SourceLayer &layer : layers)
        layer = SourceLayer();
    start_where = Where();
    pad_placements.clear();
    marker_where = Where();
    memset(walking_source, 0, sizeof walking_source);
}

bool parse_cave_source(const std::string &source, const char *name, Cave *cave, std::vector<std::string> *found)
{
    const size_t errors_before = found->size();
    reset_reader(name, found);
    memset(cave, 0, sizeof *cave);
    parse_lines(cave, source);
    if (found->size() == errors_before)
        for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++)
            place_layer(cave, layer);
    if (found->size() == errors_before)
        place_pads(cave);
    fill_rock_beyond_the_map(cave);
    return found->size() == errors_before;
}

// ---- The tile choices ----

static unsigned mix(int col, int row)
{
    unsigned h = static_cast<unsigned>(col) * 73856093u ^ static_cast<unsigned>(row) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Beyond the grid, and beyond a layer's map, the cave goes on as rock, so the outer walls show no rim.
static bool solid_at(const Cave &cave, int layer, int col, int row)
{
    if (col < 0 || col >= CAVE_GRID || row < 0 || row >= CAVE_GRID)
        return true;
    if (layer != CAVE_WALKING && !inside_map(cave.maps[layer], col, row))
        return true;
    return is_solid_cell(cave.cells[layer][row][col]);
}

static int rock_tile(const Cave &cave, int layer, int col, int row)
{
    int mask = (solid_at(cave, layer, col, row - 1) ? ROCK_NORTH : 0) |
               (solid_at(cave, layer, col + 1, row) ? ROCK_EAST : 0) |
               (solid_at(cave, layer, col, row + 1) ? ROCK_SOUTH : 0) |
               (solid_at(cave, layer, col - 1, row) ? ROCK_WEST : 0);
    if (mask != (ROCK_NORTH | ROCK_EAST | ROCK_SOUTH | ROCK_WEST))
        return TILE_ROCK + mask;
    struct Diagonal { int dx, dy, tile; };
    static const Diagonal diagonals[] = {
        {1, -1, TILE_ROCK_CORNER_NE}, {1, 1, TILE_ROCK_CORNER_SE},
        {-1, 1, TILE_ROCK_CORNER_SW}, {-1, -1, TILE_ROCK_CORNER_NW},
    };
    int open = 0, corner = 0;
    for (const Diagonal &d : diagonals)
        if (!solid_at(cave, layer, col + d.dx, row + d.dy)) {
            open++;
            corner = d.tile;
        }
    if (open == 1)
        return corner;
    // A quarter of the deep rock gets cracks and veins, the rest one of thirteen grains, so a wide wall
    // shows no grid; the choice is fixed by position, not random.
    unsigned h = mix(col, row);
    if (open == 0 && h % 4 == 0)
        return TILE_ROCK_INNER_VARIANT + static_cast<int>((h / 4) % TILE_ROCK_INNER_VARIANTS);
    const int grain = open == 0 ? static_cast<int>((h / 4) % (TILE_ROCK_DEEP_VARIANTS + 1)) : 0;
    return grain ? TILE_ROCK_DEEP_VARIANT + grain - 1 : TILE_ROCK + mask;
}

static bool foreground_is(const Cave &cave, int col, int row, int value)
{
    return col >= 0 && col < CAVE_GRID && row >= 0 && row < CAVE_GRID && cave.cells[CAVE_FOREGROUND][row][col] == value;
}

// Fog thins out toward every side without fog, so a bank has soft edges, not a cell's square outline.
static int fog_tile(const Cave &cave, int col, int row)
{
    const int mask = (foreground_is(cave, col, row - 1, TILE_FORE_FOG) ? ROCK_NORTH : 0) |
                     (foreground_is(cave, col + 1, row, TILE_FORE_FOG) ? ROCK_EAST : 0) |
                     (foreground_is(cave, col, row + 1, TILE_FORE_FOG) ? ROCK_SOUTH : 0) |
                     (foreground_is(cave, col - 1, row, TILE_FORE_FOG) ? ROCK_WEST : 0);
    return mask == (ROCK_NORTH | ROCK_EAST | ROCK_SOUTH | ROCK_WEST) ? TILE_FORE_FOG : TILE_FORE_FOG_EDGE + mask;
}

// A fringe of moss ends softly where no moss hangs beside it.
static int moss_tile(const Cave &cave, int col, int row)
{
    const bool east = foreground_is(cave, col + 1, row, TILE_FORE_MOSS);
    const bool west = foreground_is(cave, col - 1, row, TILE_FORE_MOSS);
    return east && west ? TILE_FORE_MOSS : TILE_FORE_MOSS_END + (east ? 1 : west ? 2 : 0);
}

// Moss, roots and drips hang from rock: an empty foreground cell over rock, right above one, takes that
// detail's top piece, which reaches up to the rock's ragged underside.
static int under_roof_tile(const Cave &cave, int col, int row)
{
    if (row + 1 >= CAVE_GRID || cave.cells[CAVE_WALKING][row][col] != CAVE_ROCK)
        return TILE_EMPTY;
    const int below = cave.cells[CAVE_FOREGROUND][row + 1][col];
    if (below == TILE_FORE_MOSS) {
        const int moss = moss_tile(cave, col, row + 1);
        return moss == TILE_FORE_MOSS ? TILE_FORE_UNDER_ROOF : TILE_FORE_UNDER_MOSS_END + moss - TILE_FORE_MOSS_END;
    }
    if (below == TILE_FORE_ROOTS || below == TILE_FORE_DRIPS)
        return TILE_FORE_UNDER_ROOF + below - TILE_FORE_MOSS;
    return TILE_EMPTY;
}

int choose_cave_tile(const Cave &cave, int layer, int col, int row)
{
    int value = cave.cells[layer][row][col];
    if (value == CAVE_ROCK)
        return rock_tile(cave, layer, col, row);
    if (value == CAVE_WALL)
        return TILE_BACK_WALL + static_cast<int>(mix(col, row) % TILE_BACK_WALL_VARIANTS);
    if (layer == CAVE_FOREGROUND) {
        if (value == TILE_FORE_FOG)
            return fog_tile(cave, col, row);
        if (value == TILE_FORE_MOSS)
            return moss_tile(cave, col, row);
        if (value == TILE_EMPTY)
            return under_roof_tile(cave, col, row);
    }
    return value & 255;
}

// ---- The checks ----

static void problem(std::vector<CaveProblem> *problems, int place, int col, int row, const std::string &message)
{
    problems->push_back({place, col, row, message});
}

// The ship stands centred on the pad right under the marker, its box ending just above the plate: where a
// touchdown leaves it. A box overlapping the plate would count as touching it at lift-off, which is a crash.
bool cave_start(const Cave &cave, int *x, int *y)
{
    if (!cave.start_marked) {
        *x = cave.start_x;
        *y = cave.start_y;
        return cave.start_given;
    }
    const int col = cave.marker_col, row = cave.marker_row;
    const int below = row + 1 < CAVE_GRID ? cave.cells[CAVE_WALKING][row + 1][col] : static_cast<int>(TILE_EMPTY);
    if (!is_pad_tile(below))
        return false;
    int first = col, last = col;
    while (first > 0 && cave.cells[CAVE_WALKING][row + 1][first - 1] == below)
        first--;
    while (last < CAVE_GRID - 1 && cave.cells[CAVE_WALKING][row + 1][last + 1] == below)
        last++;
    *x = CAVE_CELL * first + (CAVE_CELL * (last - first + 1) - CAVE_SHIP_W) / 2;
    *y = CAVE_CELL * (row + 1) - CAVE_SHIP_H;
    return true;
}

// Open for the reach check: anything the ship may pass through a cell of, so girders count as open.
static bool open_cell(int value)
{
    return !is_solid_cell(value) && !is_pad_tile(value);
}

// From the cells of the ship's box at the start, through open cells side by side, to a cell right above
// a goal pad. Only a way of whole open cells counts.
static bool goal_in_reach(const Cave &cave, int start_x, int start_y)
{
    static unsigned char seen[CAVE_GRID][CAVE_GRID];
    static short queue[CAVE_GRID * CAVE_GRID][2];
    memset(seen, 0, sizeof seen);
    int head = 0, tail = 0;
    for (int row = start_y / CAVE_CELL; row <= (start_y + CAVE_SHIP_H - 1) / CAVE_CELL; row++)
        for (int col = start_x / CAVE_CELL; col <= (start_x + CAVE_SHIP_W - 1) / CAVE_CELL; col++)
            if (!seen[row][col] && open_cell(cave.cells[CAVE_WALKING][row][col])) {
                seen[row][col] = 1;
                queue[tail][0] = static_cast<short>(col);
                queue[tail++][1] = static_cast<short>(row);
            }
    static const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (head < tail) {
        const int col = queue[head][0], row = queue[head++][1];
        if (row + 1 < CAVE_GRID && cave.cells[CAVE_WALKING][row + 1][col] == TILE_PAD_GOAL)
            return true;
        for (const auto &step : steps) {
            const int c = col + step[0], r = row + step[1];
            if (c < 0 || c >= CAVE_GRID || r < 0 || r >= CAVE_GRID || seen[r][c] ||
                !open_cell(cave.cells[CAVE_WALKING][r][c]))
                continue;
            seen[r][c] = 1;
            queue[tail][0] = static_cast<short>(c);
            queue[tail++][1] = static_cast<short>(r);
        }
    }
    return false;
}

static void start_cell(const Cave &cave, int *col, int *row)
{
    if (cave.start_marked) {
        *col = cave.marker_col;
        *row = cave.marker_row;
    } else {
        *col = std::clamp((cave.start_x + CAVE_SHIP_W / 2) / CAVE_CELL, 0, CAVE_GRID - 1);
        *row = std::clamp((cave.start_y + CAVE_SHIP_H / 2) / CAVE_CELL, 0, CAVE_GRID - 1);
    }
}

void check_cave(const Cave &cave, std::vector<CaveProblem> *problems)
{
    const size_t before = problems->size();
    const short (*walking)[CAVE_GRID] = cave.cells[CAVE_WALKING];
    int start_col, start_row;
    start_cell(cave, &start_col, &start_row);

    // Every run of one pad kind must carry both of the ship's feet; the level needs a goal.
    bool goal = false;
    for (int row = 0; row < CAVE_GRID; row++)
        for (int col = 0; col < CAVE_GRID;) {
            int value = walking[row][col];
            int end = col + 1;
            while (is_pad_tile(value) && end < CAVE_GRID && walking[row][end] == value)
                end++;
            if (is_pad_tile(value) && end - col < 2)
                problem(problems, AT_CELL, col, row,
                        "a pad must be at least two tiles wide (the ship stands on two columns)");
            goal = goal || value == TILE_PAD_GOAL;
            col = end;
        }
    if (!goal)
        problem(problems, AT_WALKING_MAP, -1, -1, "the level has no goal pad ('G' or 'pad goal ...')");
    if (cave.start_marked && cave.start_given)
        problem(problems, AT_START, start_col, start_row,
                "the start is given twice: by the '@' marker and by 'start'");
    else if (!cave.start_marked && !cave.start_given)
        problem(problems, AT_WALKING_MAP, -1, -1, "no start position (an '@' above a pad, or 'start X Y')");
    if (problems->size() != before)
        return;

    int x, y;
    if (!cave_start(cave, &x, &y)) {
        problem(problems, AT_START, start_col, start_row, "the start marker must stand right above a pad");
        return;
    }
    // The ship's 33 x 27 box must lie on empty cells only. Even a box that reaches one pixel into a pad's
    // plate is wrong: the ship would touch the plate as it lifts off, and touching while rising is a crash.
    if (x < 0 || y < 0 || x + CAVE_SHIP_W > LEVEL_PIXELS || y + CAVE_SHIP_H > LEVEL_PIXELS) {
        problem(problems, AT_START, start_col, start_row,
                "the start position (" + std::to_string(x) + ", " + std::to_string(y) +
                    ") puts the ship outside the level");
        return;
    }
    for (int row = y / CAVE_CELL; row <= (y + CAVE_SHIP_H - 1) / CAVE_CELL; row++)
        for (int col = x / CAVE_CELL; col <= (x + CAVE_SHIP_W - 1) / CAVE_CELL; col++)
            if (walking[row][col] != TILE_EMPTY) {
                problem(problems, AT_START, start_col, start_row, "the ship's box at the start position is not clear");
                return;
            }

    // A ship standing on the goal has reached it before it flies: a cave needs a way to fly.
    if ((y + CAVE_SHIP_H) % CAVE_CELL == 0 && (y + CAVE_SHIP_H) / CAVE_CELL < CAVE_GRID)
        for (int col = x / CAVE_CELL; col <= (x + CAVE_SHIP_W - 1) / CAVE_CELL; col++)
            if (walking[(y + CAVE_SHIP_H) / CAVE_CELL][col] == TILE_PAD_GOAL) {
                problem(problems, AT_START, start_col, start_row,
                        "the start stands on the goal pad: the ship must fly to it");
                return;
            }

    // A pad hanging in the open is no floor: some cell of it must lie on rock (or metal, or a pad).
    for (int row = 0; row < CAVE_GRID - 1; row++)
        for (int col = 0; col < CAVE_GRID;) {
            const int value = walking[row][col];
            int end = col + 1;
            while (is_pad_tile(value) && end < CAVE_GRID && walking[row][end] == value)
                end++;
            bool carried = !is_pad_tile(value);
            for (int under = col; under < end && !carried; under++)
                carried = is_solid_cell(walking[row + 1][under]) || is_pad_tile(walking[row + 1][under]);
            if (!carried) {
                problem(problems, AT_CELL, col, row, "a pad must rest on rock (the cells under it are open)");
                return;
            }
            col = end;
        }
    if (!goal_in_reach(cave, x, y))
        problem(problems, AT_START, start_col, start_row,
                "no way of open cells leads from the start to the goal pad");
}

void build_cave_tiles(const Cave &cave, CaveTiles *tiles)
{
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++)
        for (int row = 0; row < CAVE_GRID; row++)
            for (int col = 0; col < CAVE_GRID; col++)
                tiles->cells[layer][row][col] = static_cast<unsigned char>(choose_cave_tile(cave, layer, col, row));
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++) {
        CaveMap block = cave.maps[layer];
        if (layer == CAVE_WALKING)
            block = {0, 0, CAVE_GRID, CAVE_GRID};
        else if (block.width <= 0 || block.height <= 0)
            block = {0, 0, 0, 0};
        else if (layer == CAVE_FOREGROUND && block.row > 0) {
            block.row--;   // the row above the map, where the top pieces of its first row's hanging details lie
            block.height++;
        }
        tiles->blocks[layer] = block;
    }
    tiles->start_x = tiles->start_y = 0;
    cave_start(cave, &tiles->start_x, &tiles->start_y);
    tiles->tileset = cave.tileset;
}

bool make_cave(const std::string &source, const char *name, Cave *cave, CaveTiles *tiles,
               std::vector<std::string> *found)
{
    const size_t errors_before = found->size();
    if (!parse_cave_source(source, name, cave, found))
        return false;
    std::vector<CaveProblem> problems;
    check_cave(*cave, &problems);
    const Where start_line = cave->start_given ? start_where : marker_where;
    for (const CaveProblem &p : problems) {
        if (p.place == AT_CELL)
            error_at(walking_source[p.row][p.col], p.message);
        else if (p.place == AT_START)
            error_at(start_line, p.message);
        else
            error_at(layers[CAVE_WALKING].header, p.message);
    }
    if (found->size() != errors_before)
        return false;
    build_cave_tiles(*cave, tiles);
    return true;
}

// ---- The writers ----

static void put_word(std::string *out, int value)
{
    out->push_back((char)(value & 0xff));
    out->push_back((char)((value >> 8) & 0xff));
}

std::string level_file_bytes(const CaveTiles &tiles)
{
    std::string plain;
    put_word(&plain, tiles.start_x);
    put_word(&plain, tiles.start_y);
    plain.push_back((char)tiles.tileset);
    plain.append(5, '\0');   // fields the game skips
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++) {
        const CaveMap &block = tiles.blocks[layer];
        put_word(&plain, block.row);
        put_word(&plain, block.row + block.height);
        put_word(&plain, block.col);
        put_word(&plain, block.col + block.width);
        for (int row = block.row; row < block.row + block.height; row++)
            for (int col = block.col; col < block.col + block.width; col++)
                plain.push_back((char)tiles.cells[layer][row][col]);
    }
    return pack_file_bytes(plain);
}

bool write_level_file(const char *path, const CaveTiles &tiles)
{
    const std::string bytes = level_file_bytes(tiles);
    FILE *file = fopen(path, "wb");
    bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && fclose(file) != 0)
        written = false;
    if (!written)
        remove(path);
    return written;
}

std::string par_file_path(const std::string &level_path)
{
    std::string path = level_path;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".vk") == 0)
        path.erase(path.size() - 3);
    return path + ".par";
}

std::string par_file_text(const Cave &cave)
{
    char text[64];
    snprintf(text, sizeof text, "par %d %d %d\n", cave.par_ms[0], cave.par_ms[1], cave.par_ms[2]);
    return text;
}

// Characters a map may use for tiles of its own (never ';', which starts a comment, nor a blank).
static const char SPARE_SYMBOLS[] =
    "abcdefghijklnopqstuwxyzABCDEHJKLNOQRTUVWXYZ0123456789!\"$%&'()*+,-/<=>?[\\]^_`{|}~#:@FGIMPSm";

static char default_symbol(int layer, int value)
{
    for (const LegendEntry *entry = default_legends[layer]; entry->symbol; entry++)
        if (entry->value == value && entry->symbol != ' ')
            return entry->symbol;
    return 0;
}

static bool symbol_taken(int layer, char symbol, const char *legend)
{
    if (default_symbol(layer, TILE_EMPTY) == symbol || symbol == ' ')
        return true;
    for (const LegendEntry *entry = default_legends[layer]; entry->symbol; entry++)
        if (entry->symbol == symbol)
            return true;
    return legend[static_cast<unsigned char>(symbol)] != 0;
}

static std::string tile_word(int value)
{
    if (value == CAVE_ROCK)
        return "rock";
    if (value == CAVE_WALL)
        return "wall";
    return std::to_string(value);
}

// The map's characters for this layer: the usual ones first, the girders as the campaign writes them,
// then spare characters, each told by a define line.
static void choose_symbols(const Cave &cave, int layer, const CaveMap &map, char symbols[CAVE_WALL + 1],
                           std::string *defines)
{
    char legend[256] = {};
    memset(symbols, 0, CAVE_WALL + 1);
    for (int row = map.row; row < map.row + map.height; row++)
        for (int col = map.col; col < map.col + map.width; col++) {
            const int value = cave.cells[layer][row][col];
            if (symbols[value])
                continue;
            char symbol = default_symbol(layer, value);
            if (!symbol) {
                const char wanted = value == TILE_GIRDER_LEFT ? '[' : value == TILE_GIRDER_RIGHT ? ']' : 0;
                symbol = wanted && !symbol_taken(layer, wanted, legend) ? wanted : 0;
                for (const char *spare = SPARE_SYMBOLS; !symbol && *spare; spare++)
                    if (!symbol_taken(layer, *spare, legend))
                        symbol = *spare;
                if (!symbol)
                    continue;   // more kinds of tile than characters: left empty
                *defines += std::string("define ") + layer_names[layer] + " " + symbol + " " + tile_word(value) + "\n";
                legend[static_cast<unsigned char>(symbol)] = 1;
            }
            symbols[value] = symbol;
        }
}

// The walking map needs to hold every cell that is not rock and the marker; beyond it the maker puts rock.
static CaveMap walking_extent(const Cave &cave)
{
    int left = CAVE_GRID, top = CAVE_GRID, right = -1, bottom = -1;
    for (int row = 0; row < CAVE_GRID; row++)
        for (int col = 0; col < CAVE_GRID; col++)
            if (cave.cells[CAVE_WALKING][row][col] != CAVE_ROCK ||
                (cave.start_marked && col == cave.marker_col && row == cave.marker_row)) {
                left = std::min(left, col);
                right = std::max(right, col);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    if (right < 0)
        return {0, 0, 1, 1};   // all rock: one cell of it
    return {left, top, right - left + 1, bottom - top + 1};
}

static std::string seconds_word(int ms)
{
    char text[32];
    snprintf(text, sizeof text, "%d.%d", ms / 1000, ms % 1000 / 100);
    return text;
}

std::string cave_source_text(const Cave &cave, const char *title)
{
    std::string text = std::string("; ") + title + " -- made in the cave editor; levels/README.md tells the format.\n";
    text += "tileset " + std::to_string(cave.tileset) + "\n";
    if (cave.par_given)
        text += "par " + seconds_word(cave.par_ms[0]) + " " + seconds_word(cave.par_ms[1]) + " " +
                seconds_word(cave.par_ms[2]) + "\n";
    if (cave.start_given && !cave.start_marked)
        text += "start " + std::to_string(cave.start_x) + " " + std::to_string(cave.start_y) + "\n";
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++) {
        const CaveMap map = layer == CAVE_WALKING ? walking_extent(cave) : cave.maps[layer];
        if (map.width <= 0 || map.height <= 0)
            continue;
        char symbols[CAVE_WALL + 1];
        std::string defines;
        choose_symbols(cave, layer, map, symbols, &defines);
        text += "\n" + defines;
        text += std::string(layer_names[layer]) + " " + std::to_string(map.col) + " " + std::to_string(map.row) + "\n";
        for (int row = map.row; row < map.row + map.height; row++) {
            std::string line;
            for (int col = map.col; col < map.col + map.width; col++) {
                const char symbol = symbols[cave.cells[layer][row][col]];
                line += symbol ? symbol : '.';
                if (layer == CAVE_WALKING && cave.start_marked && col == cave.marker_col && row == cave.marker_row)
                    line.back() = '@';
            }
            text += line + "\n";
        }
        text += "end\n";
    }
    return text;
}

// ---- A level file read back ----

// A level file's contents read front to back; past the end every field reads as EOF.
struct LevelReader { const std::string &bytes; size_t at; };

static int read_byte(LevelReader &in)
{
    return in.at < in.bytes.size() ? (unsigned char)in.bytes[in.at++] : EOF;
}

static int read_word(LevelReader &in)
{
    const int low = read_byte(in), high = read_byte(in);
    return low == EOF || high == EOF ? EOF : low | high << 8;
}

static bool read_block(LevelReader &in, CaveTiles *tiles, int layer)
{
    const int y1 = read_word(in), y2 = read_word(in), x1 = read_word(in), x2 = read_word(in);
    if (y1 == EOF || y2 == EOF || x1 == EOF || x2 == EOF || y1 < 0 || x1 < 0 || y2 > CAVE_GRID || x2 > CAVE_GRID)
        return false;
    tiles->blocks[layer] = y1 < y2 && x1 < x2 ? CaveMap{x1, y1, x2 - x1, y2 - y1} : CaveMap{0, 0, 0, 0};
    for (int row = y1; row < y2; row++)
        for (int col = x1; col < x2; col++) {
            const int value = read_byte(in);
            if (value == EOF)
                return false;
            tiles->cells[layer][row][col] = static_cast<unsigned char>(value);
        }
    return true;
}

// Rock is drawn by kind: every rock tile is taken as rock, and where the maker would choose another tile
// for it, the cell keeps its own tile; until nothing changes, since such a cell is no rock to its neighbours.
// A cell's choice looks only at its eight neighbours: a pass looks again only at the cells around a change
// since their last look, in the same order, so it ends as the pass over every cell would.
static void take_rock_back(Cave *cave, const CaveTiles &tiles)
{
    static unsigned char to_look_at[CAVE_GRID][CAVE_GRID];
    memset(to_look_at, 1, sizeof to_look_at);
    for (bool changed = true; changed;) {
        changed = false;
        for (int row = 0; row < CAVE_GRID; row++)
            for (int col = 0; col < CAVE_GRID; col++) {
                if (!to_look_at[row][col])
                    continue;
                to_look_at[row][col] = 0;
                if (cave->cells[CAVE_WALKING][row][col] != CAVE_ROCK ||
                    choose_cave_tile(*cave, CAVE_WALKING, col, row) == tiles.cells[CAVE_WALKING][row][col])
                    continue;
                cave->cells[CAVE_WALKING][row][col] = tiles.cells[CAVE_WALKING][row][col];
                changed = true;
                for (int r = std::max(row - 1, 0); r <= std::min(row + 1, CAVE_GRID - 1); r++)
                    for (int c = std::max(col - 1, 0); c <= std::min(col + 1, CAVE_GRID - 1); c++)
                        to_look_at[r][c] = 1;
            }
    }
}

// The start as the marker over the pad it stands on, when the maker would put the ship there.
static void take_start_back(Cave *cave, int x, int y)
{
    cave->start_given = true;
    cave->start_x = x;
    cave->start_y = y;
    if ((y + CAVE_SHIP_H) % CAVE_CELL != 0 || x < 0 || y < 0 || x + CAVE_SHIP_W > LEVEL_PIXELS)
        return;
    Cave marked = *cave;
    marked.start_given = false;
    marked.start_marked = true;
    marked.marker_col = (x + CAVE_SHIP_W / 2) / CAVE_CELL;
    marked.marker_row = (y + CAVE_SHIP_H) / CAVE_CELL - 1;
    int mx, my;
    if (marked.marker_row >= 0 && cave->cells[CAVE_WALKING][marked.marker_row][marked.marker_col] == TILE_EMPTY &&
        cave_start(marked, &mx, &my) && mx == x && my == y) {
        cave->start_given = false;
        cave->start_marked = true;
        cave->marker_col = marked.marker_col;
        cave->marker_row = marked.marker_row;
    }
}

const char *read_cave_bytes(const std::string &file, Cave *cave, CaveTiles *file_tiles)
{
    static CaveTiles tiles;
    memset(&tiles, 0, sizeof tiles);
    clear_cave(cave);
    // Three whole layers and their fields are all a level holds: more unpacked is no level file.
    static std::string plain;
    if (!unpack_file_bytes(file, &plain, 10 + CAVE_LAYER_COUNT * (8 + CAVE_GRID * CAVE_GRID) + 64))
        return file.size() >= 4 && file.compare(0, 3, "slh") == 0 ? "it is cut short or damaged"
                                                                   : "it is no level file (not a packed file)";
    LevelReader in{plain, 0};
    const int x = read_word(in), y = read_word(in), tileset = read_byte(in);
    in.at += 4;
    const int last = read_byte(in);
    bool whole = x != EOF && y != EOF && tileset != EOF && last != EOF;
    for (int layer = 0; layer < CAVE_LAYER_COUNT && whole; layer++)
        whole = read_block(in, &tiles, layer);
    if (!whole)
        return "it is cut short or damaged";
    if (tileset >= TILESET_COUNT)
        return "it names a tileset the game does not have";
    cave->tileset = tileset;
    for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++) {
        cave->maps[layer] = tiles.blocks[layer];
        for (int row = 0; row < CAVE_GRID; row++)
            for (int col = 0; col < CAVE_GRID; col++) {
                const int tile = tiles.cells[layer][row][col];
                int value = tile;
                if (layer == CAVE_WALKING && ((tile >= TILE_ROCK && tile < TILE_METAL) ||
                                              (tile >= TILE_ROCK_DEEP_VARIANT &&
                                               tile < TILE_ROCK_DEEP_VARIANT + TILE_ROCK_DEEP_VARIANTS)))
                    value = CAVE_ROCK;
                else if (layer == CAVE_FOREGROUND && tile >= TILE_FORE_FOG_EDGE && tile < TILE_FORE_FOG_EDGE + 15)
                    value = TILE_FORE_FOG;
                else if (layer == CAVE_FOREGROUND && tile >= TILE_FORE_MOSS_END && tile < TILE_FORE_MOSS_END + 3)
                    value = TILE_FORE_MOSS;
                else if (layer == CAVE_FOREGROUND && ((tile >= TILE_FORE_UNDER_ROOF && tile <= TILE_FORE_UNDER_ROOF + 3) ||
                                                      (tile >= TILE_FORE_UNDER_MOSS_END && tile < TILE_FORE_UNDER_MOSS_END + 3)))
                    value = TILE_EMPTY;   // chosen again from the detail below it
                else if (layer == CAVE_BACKGROUND && tile == TILE_BACK_WALL + static_cast<int>(mix(col, row) % TILE_BACK_WALL_VARIANTS))
                    value = CAVE_WALL;
                cave->cells[layer][row][col] = static_cast<short>(value);
            }
    }
    // The maker stores the foreground from one row above its map, for the top pieces of the details that
    // hang from the map's first row: a first row of nothing else is no row of the map.
    CaveMap &fore = cave->maps[CAVE_FOREGROUND];
    bool only_top_pieces = fore.height > 1;
    for (int col = fore.col; col < fore.col + fore.width && only_top_pieces; col++)
        only_top_pieces = cave->cells[CAVE_FOREGROUND][fore.row][col] == TILE_EMPTY;
    if (only_top_pieces) {
        fore.row++;
        fore.height--;
    }
    take_rock_back(cave, tiles);
    take_start_back(cave, x, y);
    if (file_tiles) {
        *file_tiles = tiles;
        file_tiles->start_x = x;
        file_tiles->start_y = y;
        file_tiles->tileset = tileset;
    }
    return nullptr;
}
