// datafile.cpp -- loading data.dat with its password, after walking its layout with bounds.
#include "shell/datafile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/files.h"
#include "shell/program.h"

DATAFILE *GameData = nullptr;

const char *data_file_password()
{
    return VORLAKE_DATA_PASSWORD;
}

// The library's loader trusts every count and size in the file: a cut or mislaid file makes it read past
// its arrays. So the unpacked stream is walked here first, every length checked against what is left.

// The kind each of the game's entries must have; 0 takes any kind (entries 15 and 16 are spare).
static const int entry_kinds[DATA_ENTRY_COUNT] = {
    DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP,
    DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_FONT, DAT_FONT, 0,
    0, DAT_PALETTE, DAT_PALETTE, DAT_SAMPLE, DAT_SAMPLE};

enum { MAX_NESTING = 4, MAX_UNPACKED_SIZE = 256 << 20 };
// The packed file at its longest: every eight bytes stored as they are take a ninth that says so.
enum { DATA_FILE_MAX = MAX_UNPACKED_SIZE + MAX_UNPACKED_SIZE / 8 + 64 };

// A reader over one bounded piece of the stream; any read past its end marks it bad and reads zero.
struct DataReader {
    const unsigned char *at;
    long left;
    bool bad;
};

static bool take(DataReader &reader, long count)
{
    if (count < 0 || count > reader.left) {
        reader.bad = true;
        reader.left = 0;
        return false;
    }
    reader.at += count;
    reader.left -= count;
    return true;
}

static long read_big(DataReader &reader, int bytes)   // big-endian, signed, as the library's mget calls
{
    const unsigned char *start = reader.at;
    if (!take(reader, bytes))
        return 0;
    unsigned long value = 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | start[i];
    if (bytes == 2)
        return (short)value;
    return (int)(unsigned)value;
}

static int bytes_per_pixel(long bits)
{
    switch (bits) {
    case 8: return 1;
    case 15: case 16: return 2;
    case 24: return 3;
    default: return 0;   // other depths this game never writes
    }
}

// The size an entry must have, by its index in the file: the intro is read over the whole screen, and a
// tileset is cut at fixed places. Zero width: any size.
struct PictureSize { long width, height; bool exact; };

static PictureSize picture_size(long index)
{
    for (int n = 0; n < TILESET_COUNT; n++)
        if (index == tileset_entries[n])
            return {TILESET_WIDTH, TILESET_HEIGHT, true};
    if (index == DATA_INTRO)
        return {640, 480, false};
    return {0, 0, false};
}

static bool bitmap_fits(DataReader body, PictureSize size)
{
    int bytes = bytes_per_pixel(read_big(body, 2));
    long width = read_big(body, 2), height = read_big(body, 2);
    if (size.width && (size.exact ? width != size.width || height != size.height
                                  : width < size.width || height < size.height))
        return false;
    return !body.bad && bytes && width > 0 && height > 0 && take(body, width * height * bytes);
}

// The game's own texts are printable ASCII, laid out by the font's height: a text font has each of those
// glyphs, all of one height within this.
enum { FIRST_TEXT_CHAR = ' ', LAST_TEXT_CHAR = '~', MAX_TEXT_FONT_HEIGHT = 64 };

static bool font_fits(DataReader body, bool text_font)
{
    if (read_big(body, 2) != 0)   // height 0 marks the range-table layout the data tool writes
        return false;
    long ranges = read_big(body, 2);
    if (ranges <= 0)
        return false;
    bool seen[LAST_TEXT_CHAR + 1] = {};
    long text_height = 0;
    for (long r = 0; r < ranges; r++) {
        long depth = read_big(body, 1), first = read_big(body, 4), last = read_big(body, 4);
        if (body.bad || (depth != 1 && depth != 8) || first < 0 || last < first || last - first > 0x10FFFF)
            return false;
        for (long glyph = first; glyph <= last; glyph++) {
            long width = read_big(body, 2), height = read_big(body, 2);
            if (width < 0 || height < 0)
                return false;
            long row_bytes = depth == 1 ? (width + 7) / 8 : width;
            if (!take(body, row_bytes * height))
                return false;
            if (text_font && glyph >= FIRST_TEXT_CHAR && glyph <= LAST_TEXT_CHAR) {
                if (!text_height)
                    text_height = height;
                if (height != text_height || height < 1 || height > MAX_TEXT_FONT_HEIGHT)
                    return false;
                seen[glyph] = true;
            }
        }
    }
    for (int c = FIRST_TEXT_CHAR; text_font && c <= LAST_TEXT_CHAR; c++)
        if (!seen[c])
            return false;
    return !body.bad;
}

static bool sample_fits(DataReader body)
{
    long bits = read_big(body, 2);
    int channels = bits < 0 ? 2 : 1;
    bits = labs(bits);
    read_big(body, 2);   // frequency
    long length = read_big(body, 4);
    return !body.bad && (bits == 8 || bits == 16) && length >= 0 && take(body, length * channels * (bits / 8));
}

static bool midi_fits(DataReader body)
{
    read_big(body, 2);   // divisions
    for (int track = 0; track < MIDI_TRACKS; track++)
        if (!take(body, read_big(body, 4)))
            return false;
    return !body.bad;
}

static bool entries_fit(DataReader &reader, int depth, const int *kinds, int kind_count);

// One entry's body is whole and holds what its kind's loader will read from it; index is its place among
// the file's top entries (-1 inside a nested file), for the sizes the game relies on.
static bool body_fits(int kind, DataReader body, int depth, long index)
{
    switch (kind) {
    case DAT_BITMAP: return bitmap_fits(body, picture_size(index));
    case DAT_FONT: return font_fits(body, index == DATA_TITLE_FONT || index == DATA_ITEM_FONT);
    case DAT_PALETTE: return body.left >= 3 * PAL_SIZE;
    case DAT_SAMPLE: return sample_fits(body);
    case DAT_MIDI: return midi_fits(body);
    case DAT_FILE: return depth < MAX_NESTING && entries_fit(body, depth + 1, nullptr, 0);
    case DAT_RLE_SPRITE: case DAT_C_SPRITE: case DAT_XC_SPRITE: return false;   // never written here
    default: return true;   // read as plain bytes
    }
}

static bool entries_fit(DataReader &reader, int depth, const int *kinds, int kind_count)
{
    long count = read_big(reader, 4);
    if (reader.bad || count < kind_count)
        return false;
    for (long index = 0; index < count; index++) {
        long kind = read_big(reader, 4);
        while (kind == DAT_PROPERTY) {
            take(reader, 4);                      // the property's kind
            take(reader, read_big(reader, 4));    // its text
            kind = read_big(reader, 4);
        }
        long unpacked = read_big(reader, 4), stored = read_big(reader, 4);
        // The whole file is packed, so no entry is packed again on its own.
        if (reader.bad || kind == DAT_END || unpacked != stored || stored < 0 || stored > reader.left)
            return false;
        if (index < kind_count && kinds[index] && kind != kinds[index])
            return false;
        DataReader body = {reader.at, stored, false};
        if (!body_fits(kind, body, depth, depth == 0 ? index : -1))
            return false;
        take(reader, stored);
    }
    return !reader.bad;
}

bool data_layout_fits(const unsigned char *bytes, long size)
{
    DataReader reader = {bytes, size, false};
    return read_big(reader, 4) == DAT_MAGIC && entries_fit(reader, 0, entry_kinds, DATA_ENTRY_COUNT);
}

// The unpacked contents of data.dat, read with the password already set; empty when it cannot be read.
static std::vector<unsigned char> read_unpacked(const char *path)
{
    std::vector<unsigned char> bytes;
    PACKFILE *file = pack_fopen(path, F_READ_PACKED);
    if (!file)
        return bytes;
    unsigned char block[65536];
    long got;
    while ((got = pack_fread(block, sizeof block, file)) > 0 && bytes.size() < MAX_UNPACKED_SIZE)
        bytes.insert(bytes.end(), block, block + got);
    pack_fclose(file);
    return bytes;
}

void load_game_data()
{
    packfile_password(data_file_password());
    // Never a pipe or a device, on which the library's reader would wait or read for ever.
    std::vector<unsigned char> unpacked;
    if (check_game_file("data.dat", DATA_FILE_MAX) == GAME_FILE_READ)
        unpacked = read_unpacked("data.dat");
    if (data_layout_fits(unpacked.data(), (long)unpacked.size()))
        GameData = load_datafile("data.dat");
    if (!GameData) {
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        show_error("Error loading datafile!");
        allegro_exit();
        exit(1);
    }
    // Level files and screenshots are plain packfiles.
    packfile_password(nullptr);
}
