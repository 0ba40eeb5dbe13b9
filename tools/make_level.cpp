// make_level.cpp -- compiles a level source (text maps of the three layers) into a packed levelNN.vk file.
//
// Usage: make_level SOURCE OUTPUT
// The source format is described in levels/README.md. Errors are printed as "file:line:column: message"
// and leave no output file behind. A source with a `par` line also gets its par times written beside the
// level, in OUTPUT with .par for .vk; the level file's format stays as the game reads it.
#include "tileset_layout.h"
#include "shell/datafile.h"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

enum { GRID = 128, CELL = 32, SHIP_W = 33, SHIP_H = 27, LEVEL_PIXELS = GRID * CELL };

// Legend values beyond the 256 tile slots: tiles the maker chooses itself.
enum { AUTO_ROCK = 256, AUTO_WALL = 257, START_MARK = 258, UNDEFINED = -1 };

enum LayerSlot { WALKING, BACKGROUND, FOREGROUND, LAYER_COUNT };   // the order of the file's blocks
static const char *const layer_names[LAYER_COUNT] = {"walking", "background", "foreground"};

struct TileName { const char *name; int value; };
static const TileName tile_names[] = {
    {"empty", TILE_EMPTY},        {"rock", AUTO_ROCK},            {"metal", TILE_METAL},
    {"slow", TILE_PAD_SLOW},      {"medium", TILE_PAD_MEDIUM},    {"fast", TILE_PAD_FAST},
    {"instant", TILE_PAD_INSTANT}, {"goal", TILE_PAD_GOAL},       {"start", START_MARK},
    {"wall", AUTO_WALL},          {"sign-up", TILE_SIGN_UP},      {"sign-right", TILE_SIGN_RIGHT},
    {"sign-down", TILE_SIGN_DOWN}, {"sign-left", TILE_SIGN_LEFT}, {"sign-pad", TILE_SIGN_PAD},
    {"sign-fuel", TILE_SIGN_FUEL}, {"moss", TILE_FORE_MOSS},      {"fog", TILE_FORE_FOG},
    {"roots", TILE_FORE_ROOTS},   {"drips", TILE_FORE_DRIPS},
};

struct LegendEntry { char symbol; int value; };
static const LegendEntry default_legends[LAYER_COUNT][12] = {
    {{'.', TILE_EMPTY}, {' ', TILE_EMPTY}, {'#', AUTO_ROCK}, {'=', TILE_METAL}, {'@', START_MARK},
     {'S', TILE_PAD_SLOW}, {'M', TILE_PAD_MEDIUM}, {'F', TILE_PAD_FAST}, {'I', TILE_PAD_INSTANT},
     {'G', TILE_PAD_GOAL}, {0, 0}},
    {{'.', TILE_EMPTY}, {' ', TILE_EMPTY}, {':', AUTO_WALL}, {'^', TILE_SIGN_UP}, {'>', TILE_SIGN_RIGHT},
     {'v', TILE_SIGN_DOWN}, {'<', TILE_SIGN_LEFT}, {'P', TILE_SIGN_PAD}, {'F', TILE_SIGN_FUEL}, {0, 0}},
    {{'.', TILE_EMPTY}, {' ', TILE_EMPTY}, {'m', TILE_FORE_MOSS}, {'~', TILE_FORE_FOG},
     {'r', TILE_FORE_ROOTS}, {'d', TILE_FORE_DRIPS}, {0, 0}},
};

struct Where { int line, column; };

// One layer as written: its top-left cell, the rows of its map and where each row stands in the source.
struct SourceLayer {
    bool present;
    Where header;
    int col, row;
    std::vector<std::string> rows;
    std::vector<int> row_lines;
    int legend[256];
    int width;
};

struct PadPlacement { int value, col, row, width; Where where; };

// Everything the source says, then the compiled grids.
static const char *source_name;
static std::vector<std::string> errors;
static SourceLayer layers[LAYER_COUNT];
static int tileset = 0;
static bool start_given;
static Where start_where;
static int start_x, start_y;
static std::vector<PadPlacement> pad_placements;
static bool par_given;
static int par_ms[3];                // gold, silver, bronze
static Where marker_where;           // the '@' of the walking map; line 0 while there is none
static int marker_col, marker_row;
static int cells[LAYER_COUNT][GRID][GRID];
static Where walking_source[GRID][GRID];   // where each walking cell was written, for error positions

static void error_at(Where where, const std::string &message)
{
    std::ostringstream text;
    text << source_name << ":" << where.line << ":" << where.column << ": " << message;
    errors.push_back(text.str());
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
    for (int i = 0; i < LAYER_COUNT; i++)
        if (word == layer_names[i])
            return i;
    return -1;
}

static bool is_pad(int tile)
{
    return tile >= TILE_PAD_SLOW && tile <= TILE_PAD_GOAL;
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

static void parse_directive(const std::string &text, Where where, int &open_layer)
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
        if (source.col < 0 || source.col >= GRID || source.row < 0 || source.row >= GRID) {
            error_at(where, "the " + keyword + " map must start inside the 128 x 128 grid");
            return;
        }
        source.present = true;
        source.header = where;
        open_layer = layer;
    } else if (keyword == "tileset") {
        if (!read_int(words, tileset) || (words >> extra) || tileset < 0 || tileset > 255)
            error_at(where, "expected 'tileset N' with N from 0 to 255");
        else if (tileset >= TILESET_COUNT)
            error_at(where, "tileset " + std::to_string(tileset) +
                                " is not in the game's data file (it holds tilesets 0 to " +
                                std::to_string(TILESET_COUNT - 1) + ")");
    } else if (keyword == "start") {
        if (!read_int(words, start_x) || !read_int(words, start_y) || (words >> extra)) {
            error_at(where, "expected 'start X Y' (the ship's top-left corner in level pixels)");
            return;
        }
        if (start_given)
            error_at(where, "the start position is given twice");
        start_given = true;
        start_where = where;
    } else if (keyword == "pad") {
        std::string kind;
        PadPlacement pad = {UNDEFINED, 0, 0, 0, where};
        words >> kind;
        pad.value = tile_value(kind);
        if (!is_pad(pad.value)) {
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
        if (!read_seconds(words, par_ms[0]) || !read_seconds(words, par_ms[1]) || !read_seconds(words, par_ms[2]) ||
            (words >> extra)) {
            error_at(where, "expected 'par GOLD SILVER BRONZE' (seconds, at most one decimal)");
            return;
        }
        if (par_ms[0] <= 0 || par_ms[0] >= par_ms[1] || par_ms[1] >= par_ms[2] || par_ms[2] > LONGEST_PAR_MS)
            error_at(where, "par times must rise from gold to bronze, above 0 and at most 3600 seconds");
        if (par_given)
            error_at(where, "the par times are given twice");
        par_given = true;
    } else if (keyword == "define") {
        std::string layer_word, symbol, name;
        words >> layer_word >> symbol >> name;
        int target = layer_by_name(layer_word);
        int value = tile_value(name);
        if (target < 0 || symbol.size() != 1 || name.empty() || (words >> extra)) {
            error_at(where, "expected 'define LAYER CHARACTER TILE' (LAYER walking, background or foreground)");
        } else if (value == UNDEFINED) {
            error_at(where, "unknown tile '" + name + "' (a tile name or a slot number 0..255)");
        } else if (value == START_MARK && target != WALKING) {
            error_at(where, "the start marker belongs to the walking map");
        } else {
            layers[target].legend[static_cast<unsigned char>(symbol[0])] = value;
        }
    } else {
        error_at(where, "unknown directive '" + keyword + "'");
    }
}

static void parse(const char *path)
{
    std::ifstream file(path);
    if (!file) {
        fprintf(stderr, "%s: cannot read: %s\n", path, strerror(errno));
        exit(1);
    }
    for (int i = 0; i < LAYER_COUNT; i++) {
        for (int &value : layers[i].legend)
            value = UNDEFINED;
        for (const LegendEntry *entry = default_legends[i]; entry->symbol; entry++)
            layers[i].legend[static_cast<unsigned char>(entry->symbol)] = entry->value;
    }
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
            parse_directive(text, {number, static_cast<int>(first) + 1}, open_layer);
    }
    if (open_layer >= 0)
        error_at(layers[open_layer].header, "the " + std::string(layer_names[open_layer]) + " map has no 'end'");
    if (!layers[WALKING].present)
        error_at({1, 1}, "no walking map");
}

// Turns characters into legend values on the grid; bad characters and maps too big for the grid are errors.
static void place_layer(int layer)
{
    SourceLayer &source = layers[layer];
    source.width = 0;
    if (!source.present)
        return;
    for (size_t r = 0; r < source.rows.size(); r++) {
        const std::string &text = source.rows[r];
        int row = source.row + static_cast<int>(r);
        int line = source.row_lines[r];
        if (row >= GRID) {
            error_at({line, 1}, "the " + std::string(layer_names[layer]) + " map is taller than 128 rows");
            return;
        }
        if (source.col + static_cast<int>(text.size()) > GRID) {
            error_at({line, GRID - source.col + 1},
                     "the " + std::string(layer_names[layer]) + " map is wider than 128 columns");
            continue;
        }
        source.width = std::max(source.width, static_cast<int>(text.size()));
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
                marker_col = col;
                marker_row = row;
                value = TILE_EMPTY;
            }
            cells[layer][row][col] = value;
            if (layer == WALKING)
                walking_source[row][col] = where;
        }
    }
}

static unsigned mix(int col, int row)
{
    unsigned h = static_cast<unsigned>(col) * 73856093u ^ static_cast<unsigned>(row) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Beyond the map's rectangle (and the grid) the cave goes on as rock, so the outer walls show no rim.
static bool solid_at(int layer, int col, int row)
{
    const SourceLayer &source = layers[layer];
    if (col < source.col || col >= source.col + source.width || row < source.row ||
        row >= source.row + static_cast<int>(source.rows.size()))
        return true;
    int value = cells[layer][row][col];
    return value == AUTO_ROCK || value == TILE_METAL;
}

static int rock_tile(int layer, int col, int row)
{
    int mask = (solid_at(layer, col, row - 1) ? ROCK_NORTH : 0) | (solid_at(layer, col + 1, row) ? ROCK_EAST : 0) |
               (solid_at(layer, col, row + 1) ? ROCK_SOUTH : 0) | (solid_at(layer, col - 1, row) ? ROCK_WEST : 0);
    if (mask != (ROCK_NORTH | ROCK_EAST | ROCK_SOUTH | ROCK_WEST))
        return TILE_ROCK + mask;
    struct Diagonal { int dx, dy, tile; };
    static const Diagonal diagonals[] = {
        {1, -1, TILE_ROCK_CORNER_NE}, {1, 1, TILE_ROCK_CORNER_SE},
        {-1, 1, TILE_ROCK_CORNER_SW}, {-1, -1, TILE_ROCK_CORNER_NW},
    };
    int open = 0, corner = 0;
    for (const Diagonal &d : diagonals)
        if (!solid_at(layer, col + d.dx, row + d.dy)) {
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

// The cave is cut into solid rock: every walking cell beyond the map is rock, so the view never shows
// open space behind a cave wall, and no opening at the map's edge leads out of the level.
static void fill_rock_beyond_the_map()
{
    const SourceLayer &source = layers[WALKING];
    int last_row = source.row + static_cast<int>(source.rows.size());
    for (int row = 0; row < GRID; row++)
        for (int col = 0; col < GRID; col++)
            if (col < source.col || col >= source.col + source.width || row < source.row || row >= last_row)
                cells[WALKING][row][col] = AUTO_ROCK;
}

// Fog thins out toward every side without fog, so a bank has soft edges, not a cell's square outline.
static int fog_tile(int layer, int col, int row)
{
    auto fog_at = [&](int c, int r) {
        return c >= 0 && c < GRID && r >= 0 && r < GRID && cells[layer][r][c] == TILE_FORE_FOG;
    };
    int mask = (fog_at(col, row - 1) ? ROCK_NORTH : 0) | (fog_at(col + 1, row) ? ROCK_EAST : 0) |
               (fog_at(col, row + 1) ? ROCK_SOUTH : 0) | (fog_at(col - 1, row) ? ROCK_WEST : 0);
    return mask == (ROCK_NORTH | ROCK_EAST | ROCK_SOUTH | ROCK_WEST) ? TILE_FORE_FOG : TILE_FORE_FOG_EDGE + mask;
}

// Moss, roots and drips hang from rock: over the rock cell right above one (where the foreground is empty)
// goes its top piece, which reaches up to the rock's ragged underside.
static void hang_from_roofs()
{
    for (int row = 1; row < GRID; row++)
        for (int col = 0; col < GRID; col++) {
            const int tile = cells[FOREGROUND][row][col];
            if ((tile == TILE_FORE_MOSS || tile == TILE_FORE_ROOTS || tile == TILE_FORE_DRIPS) &&
                cells[WALKING][row - 1][col] == AUTO_ROCK && cells[FOREGROUND][row - 1][col] == TILE_EMPTY)
                cells[FOREGROUND][row - 1][col] = TILE_FORE_UNDER_ROOF + tile - TILE_FORE_MOSS;
        }
}

// A fringe of moss ends softly where no moss hangs beside it.
static int moss_tile(int layer, int col, int row)
{
    const bool east = col + 1 < GRID && cells[layer][row][col + 1] == TILE_FORE_MOSS;
    const bool west = col > 0 && cells[layer][row][col - 1] == TILE_FORE_MOSS;
    return east && west ? TILE_FORE_MOSS : TILE_FORE_MOSS_END + (east ? 1 : west ? 2 : 0);
}

static void choose_tiles(int layer)
{
    int chosen[GRID][GRID];
    for (int row = 0; row < GRID; row++)
        for (int col = 0; col < GRID; col++) {
            int value = cells[layer][row][col];
            if (value == AUTO_ROCK)
                value = rock_tile(layer, col, row);
            else if (value == AUTO_WALL)
                value = TILE_BACK_WALL + static_cast<int>(mix(col, row) % TILE_BACK_WALL_VARIANTS);
            else if (value == TILE_FORE_FOG)
                value = fog_tile(layer, col, row);
            else if (value == TILE_FORE_MOSS)
                value = moss_tile(layer, col, row);
            chosen[row][col] = value;
        }
    memcpy(cells[layer], chosen, sizeof chosen);
}

static void place_pads()
{
    const SourceLayer &walking = layers[WALKING];
    for (const PadPlacement &pad : pad_placements) {
        if (pad.width < 2) {
            error_at(pad.where, "a pad must be at least two tiles wide (the ship stands on two columns)");
            continue;
        }
        if (pad.row < walking.row || pad.row >= walking.row + static_cast<int>(walking.rows.size()) ||
            pad.col < walking.col || pad.col + pad.width > walking.col + walking.width) {
            error_at(pad.where, "the pad lies outside the walking map");
            continue;
        }
        for (int col = pad.col; col < pad.col + pad.width; col++) {
            cells[WALKING][pad.row][col] = pad.value;
            walking_source[pad.row][col] = pad.where;
        }
    }
}

// Every run of one pad kind must carry both of the ship's feet; the level needs a goal.
static void check_pads()
{
    bool goal = false;
    for (int row = 0; row < GRID; row++)
        for (int col = 0; col < GRID;) {
            int value = cells[WALKING][row][col];
            int end = col + 1;
            while (is_pad(value) && end < GRID && cells[WALKING][row][end] == value)
                end++;
            if (is_pad(value) && end - col < 2)
                error_at(walking_source[row][col],
                         "a pad must be at least two tiles wide (the ship stands on two columns)");
            goal = goal || value == TILE_PAD_GOAL;
            col = end;
        }
    if (!goal)
        error_at(layers[WALKING].header, "the level has no goal pad ('G' or 'pad goal ...')");
}

// The ship's 33 x 27 box must lie on empty cells only. Even a box that reaches one pixel into a pad's
// plate is wrong: the ship would touch the plate as it lifts off, and touching while rising is a crash.
static void check_start_box(Where where)
{
    if (start_x < 0 || start_y < 0 || start_x + SHIP_W > LEVEL_PIXELS || start_y + SHIP_H > LEVEL_PIXELS) {
        error_at(where, "the start position (" + std::to_string(start_x) + ", " + std::to_string(start_y) +
                            ") puts the ship outside the level");
        return;
    }
    for (int row = start_y / CELL; row <= (start_y + SHIP_H - 1) / CELL; row++)
        for (int col = start_x / CELL; col <= (start_x + SHIP_W - 1) / CELL; col++)
            if (cells[WALKING][row][col] != TILE_EMPTY) {
                error_at(where, "the ship's box at the start position is not clear");
                return;
            }
}

// The ship stands centred on the pad right under the marker, its box ending just above the plate: where a
// touchdown leaves it. A box overlapping the plate would count as touching it at lift-off, which is a crash.
static void start_from_marker(Where where, int col, int row)
{
    int below = row + 1 < GRID ? cells[WALKING][row + 1][col] : TILE_EMPTY;
    if (!is_pad(below)) {
        error_at(where, "the start marker must stand right above a pad");
        return;
    }
    int first = col, last = col;
    while (first > 0 && cells[WALKING][row + 1][first - 1] == below)
        first--;
    while (last < GRID - 1 && cells[WALKING][row + 1][last + 1] == below)
        last++;
    start_x = CELL * first + (CELL * (last - first + 1) - SHIP_W) / 2;
    start_y = CELL * (row + 1) - SHIP_H;
}

static void write_level(const char *path)
{
    PACKFILE *file = pack_fopen(path, "wp");
    if (!file) {
        fprintf(stderr, "%s: cannot write\n", path);
        exit(1);
    }
    pack_iputw(start_x, file);
    pack_iputw(start_y, file);
    pack_putc(tileset, file);
    pack_iputl(0, file);   // fields the game skips
    pack_putc(0, file);
    for (int layer = 0; layer < LAYER_COUNT; layer++) {
        const SourceLayer &source = layers[layer];
        int y1 = source.row, x1 = source.col;
        int y2 = y1 + static_cast<int>(source.rows.size()), x2 = x1 + source.width;
        if (layer == WALKING) {
            y1 = x1 = 0;
            y2 = x2 = GRID;
        } else if (!source.present || y1 == y2 || x1 == x2) {
            y1 = y2 = x1 = x2 = 0;
        } else if (layer == FOREGROUND && y1 > 0) {
            y1--;   // the row above the map, where the top pieces of its first row's hanging details lie
        }
        pack_iputw(y1, file);
        pack_iputw(y2, file);
        pack_iputw(x1, file);
        pack_iputw(x2, file);
        for (int row = y1; row < y2; row++)
            for (int col = x1; col < x2; col++)
                pack_putc(cells[layer][row][col], file);
    }
    if (pack_fclose(file) != 0) {
        remove(path);
        fprintf(stderr, "%s: cannot write\n", path);
        exit(1);
    }
}

// The par times beside the level: "level07.vk" gets "level07.par". A source without them leaves no
// side file from an earlier build, so a cave whose par was taken out shows no medals.
static void write_par_times(const char *level_path)
{
    std::string path = level_path;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".vk") == 0)
        path.erase(path.size() - 3);
    path += ".par";
    if (!par_given) {
        remove(path.c_str());
        return;
    }
    FILE *file = fopen(path.c_str(), "w");
    bool written = file && fprintf(file, "par %d %d %d\n", par_ms[0], par_ms[1], par_ms[2]) > 0;
    if (file && fclose(file) != 0)
        written = false;
    if (!written) {
        remove(path.c_str());
        remove(level_path);   // a level without the par its source gives is no finished output
        fprintf(stderr, "%s: cannot write\n", path.c_str());
        exit(1);
    }
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s SOURCE OUTPUT\n", argv[0]);
        return 2;
    }
    source_name = argv[1];
    parse(argv[1]);

    if (errors.empty())
        for (int layer = 0; layer < LAYER_COUNT; layer++)
            place_layer(layer);
    if (errors.empty()) {
        place_pads();
        check_pads();
        if (marker_where.line && start_given)
            error_at(start_where, "the start is given twice: by the '@' marker and by 'start'");
        else if (!marker_where.line && !start_given)
            error_at(layers[WALKING].header, "no start position (an '@' above a pad, or 'start X Y')");
    }
    Where start_line = start_given ? start_where : marker_where;
    if (errors.empty() && !start_given)
        start_from_marker(start_line, marker_col, marker_row);
    if (errors.empty()) {
        fill_rock_beyond_the_map();
        hang_from_roofs();
    }
    for (int layer = 0; layer < LAYER_COUNT && errors.empty(); layer++)
        choose_tiles(layer);
    // On the final grid: a start beyond the map lies in the rock that surrounds it.
    if (errors.empty())
        check_start_box(start_line);

    if (!errors.empty()) {
        for (const std::string &message : errors)
            fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "make_level: cannot start Allegro\n");
        return 1;
    }
    packfile_password(nullptr);
    write_level(argv[2]);
    write_par_times(argv[2]);
    return 0;
}
