// level.cpp -- level grid allocation, the level file reader and the tileset cutter.
#include "level/level.h"

#include "shell/datafile.h"
#include "shell/files.h"
#include "shell/program.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Level *active_level = nullptr;
BITMAP *tile_bitmaps[TILE_COUNT];
int level_file_state = LEVEL_READ;
int last_level = 0;
char level_file_name[32];
TileForm tile_forms[TILE_COUNT];
int tileset_loads = 0;
int level_start_x = 0, level_start_y = 0;
int tileset_number = 0;

enum {
    TILE_PITCH = TILE_SIZE + 1,
    LEVEL_CELLS = LEVEL_SIZE * LEVEL_SIZE
};

Layer *new_layer()
{
    trace("Allocating space for a level...");
    Layer *layer = static_cast<Layer *>(malloc(sizeof(Layer)));
    if (!layer)
        fatal_error("Couldn't allocate layer");
    layer->cells = static_cast<unsigned char *>(malloc(LEVEL_CELLS));
    if (!layer->cells) {
        free(layer);
        fatal_error("Couldn't allocate layer data");
    }
    for (int row = 0; row < LEVEL_SIZE; row++)
        layer->rows[row] = layer->cells + LEVEL_SIZE * row;
    clear_layer(layer);
    trace("good.\n");
    return layer;
}

void clear_layer(Layer *layer)
{
    for (int i = 0; i < LEVEL_CELLS; i++)
        layer->cells[i] = 0;
}

void free_layer(Layer *layer)
{
    if (!layer)
        return;
    free(layer->cells);
    free(layer);
}

Level *new_level()
{
    Level *level = static_cast<Level *>(malloc(sizeof(Level)));
    if (!level)
        fatal_error("Couldn't allocate level");
    level->background = new_layer();
    level->walking = new_layer();
    level->foreground = new_layer();
    clear_level(level);
    return level;
}

void clear_level(Level *level)
{
    clear_layer(level->background);
    clear_layer(level->walking);
    clear_layer(level->foreground);
}

void free_level(Level *level)
{
    if (!level)
        return;
    free_layer(level->background);
    free_layer(level->walking);
    free_layer(level->foreground);
    free(level);
}

// A level file names its tileset with a byte of outside input: refuse a number with no bitmap behind
// it instead of reading some other entry, or memory past the data file's end, as a bitmap.
static BITMAP *tileset_bitmap(int n)
{
    static char message[80];
    int entry = n >= 0 && n < TILESET_COUNT ? tileset_entries[n] : -1;
    int entries = 0;
    if (GameData)
        while (GameData[entries].type != DAT_END)
            entries++;
    if (entry < 0 || entry >= entries || GameData[entry].type != DAT_BITMAP) {
        snprintf(message, sizeof message, "Tileset %d is not in the data file.", n);
        fatal_error(message);
    }
    return static_cast<BITMAP *>(GameData[entry].dat);
}

static void make_tile_form(int slot)
{
    TileForm *form = &tile_forms[slot];
    *form = TileForm{};
    BITMAP *bitmap = tile_bitmaps[slot];
    form->source = bitmap;
    const int mask_colour = bitmap_mask_color(bitmap);
    form->solid = true;
    for (int y = 0; y < TILE_SIZE; y++) {
        int opaque = 0;
        for (int x = 0; x < TILE_SIZE; x++)
            if (getpixel(bitmap, x, y) != mask_colour) {
                form->mask[y][x] = 0xFF;
                opaque++;
            }
        form->row_kind[y] = opaque == 0 ? TILE_ROW_EMPTY : opaque == TILE_SIZE ? TILE_ROW_SOLID : TILE_ROW_MIXED;
        form->solid = form->solid && form->row_kind[y] == TILE_ROW_SOLID;
    }
}

// A whole row with see-through pixels: eight pixels a step, the mask choosing the tile's or the target's.
static void blend_row(unsigned char *to, const unsigned char *from, const unsigned char *mask)
{
    for (int i = 0; i < TILE_SIZE; i += 8) {
        uint64_t t, f, m;
        memcpy(&t, to + i, 8);
        memcpy(&f, from + i, 8);
        memcpy(&m, mask + i, 8);
        t = (f & m) | (t & ~m);
        memcpy(to + i, &t, 8);
    }
}

// A slot whose bitmap is not the one its form was made from, or a target that is not an 8-bit memory
// bitmap, is drawn the plain way. Otherwise the tile is cut to the clipping rectangle row by row.
void draw_tile(BITMAP *target, int tile, int x, int y)
{
    BITMAP *bitmap = tile_bitmaps[tile];
    const TileForm &form = tile_forms[tile];
    if (form.source != bitmap || !is_memory_bitmap(target) || bitmap_color_depth(target) != 8) {
        draw_sprite(target, bitmap, x, y);
        return;
    }
    const int top = MAX(0, target->ct - y), bottom = MIN(TILE_SIZE, target->cb - y);
    const int left = MAX(0, target->cl - x), right = MIN(TILE_SIZE, target->cr - x);
    if (left >= right)
        return;
    const bool whole_rows = left == 0 && right == TILE_SIZE;
    if (form.solid && whole_rows) {   // most of a cave's rock: rows copied with nothing to look at
        for (int row = top; row < bottom; row++)
            memcpy(target->line[y + row] + x, bitmap->line[row], TILE_SIZE);
        return;
    }
    for (int row = top; row < bottom; row++) {
        const int kind = form.row_kind[row];
        if (kind == TILE_ROW_EMPTY)
            continue;
        unsigned char *to = target->line[y + row] + (x + left);
        const unsigned char *from = bitmap->line[row] + left;
        if (kind == TILE_ROW_SOLID && whole_rows)
            memcpy(to, from, TILE_SIZE);   // a fixed length the compiler turns into a few moves
        else if (kind == TILE_ROW_SOLID)
            memcpy(to, from, right - left);
        else if (whole_rows)
            blend_row(to, from, form.mask[row]);
        else
            for (int i = 0, n = right - left; i < n; i++)
                if (form.mask[row][left + i])
                    to[i] = from[i];
    }
}

void load_tileset(int n)
{
    trace("Loading tileset...");
    tileset_loads++;
    BITMAP *tileset = tileset_bitmap(n);
    if (tileset->w != TILESET_WIDTH || tileset->h != TILESET_HEIGHT)
        fatal_error("Tileset dimensions are incorrect.");

    int x = 0, y = 0;
    for (int i = 0; i < TILE_COUNT; i++) {
        if (!tile_bitmaps[i]) {
            tile_bitmaps[i] = create_bitmap(TILE_SIZE, TILE_SIZE);
            if (!tile_bitmaps[i])
                fatal_error("Couldn't allocate tile bitmap");
        }
        blit(tileset, tile_bitmaps[i], x, y, 0, 0, TILE_SIZE, TILE_SIZE);
        make_tile_form(i);
        x += TILE_PITCH;
        if (x >= tileset->w) {
            x = 0;
            y += TILE_PITCH;
        }
    }
    trace("good.\n");
}

void free_tiles()
{
    tileset_loads++;
    for (TileForm &form : tile_forms)
        form = TileForm{};
    for (BITMAP *&tile : tile_bitmaps) {
        if (tile)
            destroy_bitmap(tile);
        tile = nullptr;
    }
}

// Cells are stored cut to the grid, so the bounds clamp here decides how many bytes the block holds.
// Past the end of the file every field reads as -1 and every cell as 255.
static void read_block(PACKFILE *file, Layer *layer, const char *name)
{
    int y1 = pack_igetw(file);
    int y2 = pack_igetw(file);
    int x1 = pack_igetw(file);
    int x2 = pack_igetw(file);
    trace("%s block: rows %d..%d, columns %d..%d\n", name, y1, y2, x1, x2);
    for (int row = y1 > 0 ? y1 : 0; row < (y2 < LEVEL_SIZE ? y2 : LEVEL_SIZE); row++)
        for (int col = x1 > 0 ? x1 : 0; col < (x2 < LEVEL_SIZE ? x2 : LEVEL_SIZE); col++)
            layer->rows[row][col] = static_cast<unsigned char>(pack_getc(file));
}

static const char LEVEL_FILE_FORMAT[] = "level%02d.vk";

// The number a level file name stands for, or 0 when the game would never read a file of that name
// ("level7.vk", "level+3.vk", "level03.vk.old").
static int level_number_of(const char *name)
{
    const char *digit = name + 5;
    if (strncmp(name, "level", 5) != 0 || *digit < '0' || *digit > '9')
        return 0;
    int number = 0;
    for (int digits = 0; *digit >= '0' && *digit <= '9' && digits < 9; digit++, digits++)
        number = number * 10 + (*digit - '0');
    char again[32];
    snprintf(again, sizeof again, LEVEL_FILE_FORMAT, number);
    return strcmp(again, name) == 0 ? number : 0;
}

// FNV-1a over the whole file: what a kept run was flown in. 0 when the file cannot be read.
unsigned level_file_checksum(int number)
{
    char name[32];
    snprintf(name, sizeof name, LEVEL_FILE_FORMAT, number);
    static std::string bytes;
    if (read_game_file(name, LEVEL_FILE_MAX, bytes) != GAME_FILE_READ)
        return 0;
    unsigned hash = 2166136261u;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

int find_last_level()
{
    int last = 0;
    al_ffblk found;
    if (al_findfirst("level*.vk", &found, FA_RDONLY | FA_ARCH) != 0)
        return 0;
    do {
        const int number = level_number_of(found.name);
        if (number > last)
            last = number;
    } while (al_findnext(&found) == 0);
    al_findclose(&found);
    return last;
}

void load_level(int number)
{
    trace("Loading the level...");
    level_file_state = LEVEL_READ;
    snprintf(level_file_name, sizeof level_file_name, LEVEL_FILE_FORMAT, number);
    // Looked up once per load, so the level-complete screen knows whether a next cave exists.
    last_level = find_last_level();
    if (!exists(level_file_name)) {
        trace("level not found.\n");
        load_tileset(0);
        level_file_state = last_level > 0 && number > last_level ? LEVEL_PAST_LAST : LEVEL_MISSING;
        return;
    }
    load_level_file(level_file_name);
}

void load_level_file(const char *path)
{
    level_file_state = LEVEL_READ;
    // The library would wait for ever on a pipe of that name: only a regular file of a level's size is opened.
    PACKFILE *file = check_game_file(path, LEVEL_FILE_MAX) == GAME_FILE_READ ? pack_fopen(path, "rp") : nullptr;
    if (!file) {
        trace("couldn't open level file.\n");
        level_file_state = LEVEL_UNREADABLE;
        return;
    }
    const int start_x = pack_igetw(file);
    const int start_y = pack_igetw(file);
    const int tileset = pack_getc(file);
    if (tileset == EOF) {   // cut inside its first fields: the file is damaged, not the data file
        pack_fclose(file);
        level_file_state = LEVEL_UNREADABLE;
        return;
    }
    level_start_x = start_x;
    level_start_y = start_y;
    tileset_number = tileset;
    trace("Tileset %d\n", tileset_number);
    load_tileset(tileset_number);
    pack_igetl(file);   // two fields no reader uses
    pack_getc(file);
    // The solid layer comes first in the file, unlike in the Level record.
    read_block(file, active_level->walking, "Walking");
    read_block(file, active_level->background, "Background");
    read_block(file, active_level->foreground, "Foreground");
    pack_fclose(file);
    // A ship starting in rock is never wrecked and never lifts off: such a file is refused whole.
    if (!start_box_is_clear(active_level->walking, level_start_x, level_start_y)) {
        clear_level(active_level);
        level_file_state = LEVEL_BLOCKED_START;
        return;
    }
    trace("good.\n");
}

bool start_box_is_clear(const Layer *walking, int x, int y)
{
    const int right = x + SHIP_BOX_WIDTH - 1, bottom = y + SHIP_BOX_HEIGHT - 1;
    if (x < 0 || y < 0 || right >= LEVEL_SIZE * TILE_SIZE || bottom >= LEVEL_SIZE * TILE_SIZE)
        return false;
    for (int row = y / TILE_SIZE; row <= bottom / TILE_SIZE; row++)
        for (int col = x / TILE_SIZE; col <= right / TILE_SIZE; col++)
            if (walking->rows[row][col] != 0)
                return false;
    return true;
}
