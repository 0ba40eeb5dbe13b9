// The built data.dat: its entries stand where the game looks for them, with the shapes the game relies on.
#include "shell/datafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

static const char *data_path = GAME_DIR "/data.dat";

class DataFile : public testing::Test {
protected:
    static DATAFILE *data;

    static void SetUpTestSuite()
    {
        packfile_password(data_file_password());
        data = load_datafile(data_path);
        packfile_password(nullptr);
    }
    static void TearDownTestSuite()
    {
        unload_datafile(data);
        data = nullptr;
    }
    void SetUp() override { ASSERT_NE(data, nullptr) << "cannot load " << data_path; }

    static BITMAP *bitmap(int index) { return (BITMAP *)data[index].dat; }
    static FONT *font_at(int index) { return (FONT *)data[index].dat; }
    static RGB *palette(int index) { return (RGB *)data[index].dat; }
};
DATAFILE *DataFile::data = nullptr;

static int brightness(const RGB &c)
{
    return 3 * c.r + 6 * c.g + c.b;   // 0..630
}

TEST_F(DataFile, EntriesHaveTheirKindsInOrder)
{
    static const int kinds[DATA_ENTRY_COUNT] = {
        DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP,
        DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_FONT, DAT_FONT, DAT_BITMAP,
        DAT_BITMAP, DAT_PALETTE, DAT_PALETTE, DAT_SAMPLE, DAT_SAMPLE};
    for (int i = 0; i < DATA_ENTRY_COUNT; i++) {
        EXPECT_EQ(data[i].type, kinds[i]) << "entry " << i;
        EXPECT_NE(data[i].dat, nullptr) << "entry " << i;
    }
    for (int i = 0; i <= DATA_TILESET_FIRST; i++)
        EXPECT_EQ(bitmap(i)->vtable->color_depth, 8) << "entry " << i;
}

TEST_F(DataFile, PicturesHaveTheSizesTheGameUses)
{
    EXPECT_GE(bitmap(DATA_INTRO)->w, 640);
    EXPECT_GE(bitmap(DATA_INTRO)->h, 480);
    EXPECT_EQ(bitmap(DATA_MARKER)->w, 32);
    EXPECT_EQ(bitmap(DATA_TILESET_FIRST)->w, 1056);
    EXPECT_EQ(bitmap(DATA_TILESET_FIRST)->h, 264);
    for (int i = DATA_DEBRIS_FIRST; i < DATA_DEBRIS_FIRST + 6; i++) {
        EXPECT_GE(bitmap(i)->w, 6) << "fragment " << i;
        EXPECT_LE(bitmap(i)->w, 20) << "fragment " << i;
        EXPECT_LE(bitmap(i)->h, 20) << "fragment " << i;
    }
    // Centred on a 640 x 480 screen, the title picture stays clear of the texts drawn over it: menu titles
    // and items, the options rows, and the key customization's question.
    BITMAP *title = bitmap(DATA_TITLE);
    int top = 240 - title->h / 2, left = 320 - title->w / 2;
    struct { int x1, y1, x2, y2; } texts[] = {{40, 10, 600, 315}, {200, 380, 440, 395}};
    for (auto r : texts)
        for (int y = r.y1; y <= r.y2; y++)
            for (int x = r.x1; x <= r.x2; x++)
                ASSERT_LE(getpixel(title, x - left, y - top), 0) << "title picture covers (" << x << ", " << y << ")";
}

TEST_F(DataFile, TilesetSeparatorsAreOneColourNeverUsedInsideATile)
{
    BITMAP *tiles = bitmap(DATA_TILESET_FIRST);
    int separator = getpixel(tiles, 32, 0);
    EXPECT_NE(separator, 0);
    for (int y = 0; y < 264; y++)
        for (int x = 32; x < 1056; x += 33)
            ASSERT_EQ(getpixel(tiles, x, y), separator) << "(" << x << ", " << y << ")";
    for (int y = 32; y < 264; y += 33)
        for (int x = 0; x < 1056; x++)
            ASSERT_EQ(getpixel(tiles, x, y), separator) << "(" << x << ", " << y << ")";
    for (int slot = 0; slot < 256; slot++)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                ASSERT_NE(getpixel(tiles, slot % 32 * 33 + x, slot / 32 * 33 + y), separator) << "slot " << slot;
}

TEST_F(DataFile, TilesetSlotsTheGameReadsAreDrawn)
{
    BITMAP *tiles = bitmap(DATA_TILESET_FIRST);
    auto pixel = [&](int slot, int x, int y) { return getpixel(tiles, slot % 32 * 33 + x, slot / 32 * 33 + y); };
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(pixel(0, x, y), 0) << "slot 0 must stay empty";
    // Pads: a solid top row over the full width, so feet resting anywhere on them touch ground.
    for (int pad = 14; pad <= 18; pad++)
        for (int x = 0; x < 32; x++)
            EXPECT_GT(pixel(pad, x, 0), 0) << "pad " << pad << " column " << x;
    // Rock with rock on all four sides is solid through.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_GT(pixel(32 + 15, x, y), 0) << "enclosed rock at (" << x << ", " << y << ")";
    // Pads differ from one another, so the player can tell the refuel speeds apart.
    std::set<std::vector<int>> looks;
    for (int pad = 14; pad <= 18; pad++) {
        std::vector<int> look;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                look.push_back(pixel(pad, x, y));
        looks.insert(look);
    }
    EXPECT_EQ(looks.size(), 5u);
}

TEST_F(DataFile, ShipSpritesTogetherMakeTheCollisionShape)
{
    BITMAP *shape = bitmap(DATA_SHIP_MASK), *lower = bitmap(DATA_SHIP_LOWER), *upper = bitmap(DATA_SHIP_UPPER);
    ASSERT_GE(shape->w, 33);
    ASSERT_GE(shape->h, 27);
    // Both feet reach the bottom corners of the 33 x 27 box.
    for (int x : {0, 1, 2, 30, 31, 32})
        EXPECT_GT(getpixel(shape, x, 26), 0) << "foot column " << x;
    int solid = 0;
    for (int y = 0; y < 27; y++) {
        for (int x = 0; x < 64; x++) {
            bool in_shape = getpixel(shape, x, y) > 0;
            bool drawn = getpixel(lower, x - 1, y) > 0 || getpixel(upper, x, y - 12) > 0;
            ASSERT_EQ(in_shape, drawn) << "(" << x << ", " << y << ")";
            solid += in_shape;
        }
    }
    EXPECT_GT(solid, 300);
}

TEST_F(DataFile, FontsAreMonochromeAndSized)
{
    BITMAP *canvas = create_bitmap(400, 60);
    struct { int index, min_height, max_height; } fonts[] = {{DATA_TITLE_FONT, 28, 32}, {DATA_ITEM_FONT, 18, 20}};
    for (auto f : fonts) {
        FONT *face = font_at(f.index);
        EXPECT_GE(text_height(face), f.min_height) << "font " << f.index;
        EXPECT_LE(text_height(face), f.max_height) << "font " << f.index;
        for (int colour : {1, 15, 16, 201}) {
            clear_bitmap(canvas);
            textout_ex(canvas, face, "Now Approaching Level 7 @gjy~", 0, 0, colour, -1);
            int lit = 0;
            for (int y = 0; y < canvas->h; y++)
                for (int x = 0; x < canvas->w; x++) {
                    int c = getpixel(canvas, x, y);
                    ASSERT_TRUE(c == 0 || c == colour) << "font " << f.index << " drew colour " << c;
                    lit += c == colour;
                }
            EXPECT_GT(lit, 200) << "font " << f.index;
        }
    }
    destroy_bitmap(canvas);
}

TEST_F(DataFile, GamePaletteDefinesTheFixedColours)
{
    RGB *pal = palette(DATA_GAME_PALETTE);
    EXPECT_EQ(brightness(pal[0]), 0);
    EXPECT_TRUE(pal[15].r == 63 && pal[15].g == 63 && pal[15].b == 63);
    // Safe green and unsafe red: green leads in one, red in the other.
    EXPECT_GT(pal[25].g, pal[25].r + 20);
    EXPECT_GT(pal[26].r, pal[26].g + 20);
    // Needle and HUD text stand out on the gauge strip and on every bar colour.
    for (int under : {24, 25, 26, 27, 28, 29, 30})
        EXPECT_GT(brightness(pal[1]) - brightness(pal[under]), 200) << "colour 1 on " << under;
    EXPECT_GT(brightness(pal[27]), brightness(pal[28]) + 100);
    EXPECT_GT(brightness(pal[29]), brightness(pal[30]) + 100);
    EXPECT_GT(pal[16].r + pal[16].g, 4 * pal[16].b);   // yellow highlight
    // Stars 1..15 are visible against the black sky.
    for (int i = 1; i <= 15; i++)
        EXPECT_GT(brightness(pal[i]), 60) << "star colour " << i;
    // Particles start white-hot, pass through red, and fade toward dark by the end of the ramp.
    EXPECT_GT(brightness(pal[64]), 560);
    EXPECT_GT(pal[110].r, 2 * pal[110].g);
    EXPECT_LT(brightness(pal[255]), 60);
    for (int i = 72; i < 256; i++)
        EXPECT_LE(brightness(pal[i]), brightness(pal[i - 8]) + 12) << "particle colour " << i << " brightens";
}

TEST_F(DataFile, SoundsLastAboutAsLongAsTheyShould)
{
    SAMPLE *explosion = (SAMPLE *)data[DATA_EXPLOSION].dat, *thrust = (SAMPLE *)data[DATA_THRUST].dat;
    float explosion_seconds = explosion->len / float(explosion->freq);
    float thrust_seconds = thrust->len / float(thrust->freq);
    EXPECT_GT(explosion_seconds, 0.7f);
    EXPECT_LT(explosion_seconds, 1.6f);
    EXPECT_GT(thrust_seconds, 0.3f);
    EXPECT_LT(thrust_seconds, 0.8f);
    // The thrust sound loops: the step from its last sample back to its first is no bigger than its
    // steps inside.
    ASSERT_EQ(thrust->bits, 16);
    const unsigned short *s = (const unsigned short *)thrust->data;
    int largest_step = 0;
    for (unsigned long i = 1; i < thrust->len; i++)
        largest_step = std::max(largest_step, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s[0] - s[thrust->len - 1]), largest_step);
}

// The effects come after entry 20, each a short sound that is really heard.
TEST_F(DataFile, SoundEffectsFollowTheOldEntries)
{
    struct Effect { int entry; float longest_seconds; };
    const Effect effects[] = {{DATA_TOUCHDOWN, 0.5f}, {DATA_REFUEL_TICK, 0.15f}, {DATA_GOAL, 1.2f},
                              {DATA_WARNING_BEEP, 0.3f}, {DATA_MENU_MOVE, 0.15f}, {DATA_MENU_CHOICE, 0.3f}};
    for (const Effect &effect : effects) {
        ASSERT_EQ(data[effect.entry].type, DAT_SAMPLE) << "entry " << effect.entry;
        SAMPLE *sample = (SAMPLE *)data[effect.entry].dat;
        float seconds = sample->len / float(sample->freq);
        EXPECT_GT(seconds, 0.02f) << "entry " << effect.entry;
        EXPECT_LT(seconds, effect.longest_seconds) << "entry " << effect.entry;
        ASSERT_EQ(sample->bits, 16);
        const unsigned short *s = (const unsigned short *)sample->data;
        int loudest = 0;
        for (unsigned long i = 0; i < sample->len; i++)
            loudest = std::max(loudest, std::abs(s[i] - 0x8000));
        EXPECT_GT(loudest, 8000) << "entry " << effect.entry;
    }
}

TEST(DataFilePassword, AnotherPasswordCannotOpenTheFile)
{
    packfile_password("not the password");
    DATAFILE *data = load_datafile(data_path);
    packfile_password(nullptr);
    EXPECT_EQ(data, nullptr);
    if (data)
        unload_datafile(data);
}

// Where entry INDEX's body starts in the unpacked stream: past the magic and the count, each entry is its
// properties (kind, length, text), its kind, two sizes and its body.
static long entry_body(const std::vector<unsigned char> &bytes, int index)
{
    auto big = [&](long at) { return (long)(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]); };
    long at = 8;
    for (int i = 0;; i++) {
        while (big(at) == DAT_PROPERTY)
            at += 12 + big(at + 8);
        if (i == index)
            return at + 12;
        at += 12 + big(at + 8);
    }
}

// The layout check before the library's loader: the built file passes; any cut, a short entry table, an
// entry of the wrong kind, or a size that runs past the end does not. Offsets are of the unpacked stream.
TEST(DataFileLayout, TheBuiltFilePassesAndEveryDamageIsRefused)
{
    packfile_password(data_file_password());
    PACKFILE *file = pack_fopen(data_path, F_READ_PACKED);
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> whole;
    int c;
    while ((c = pack_getc(file)) != EOF)
        whole.push_back((unsigned char)c);
    pack_fclose(file);
    packfile_password(nullptr);
    const long size = (long)whole.size();
    ASSERT_TRUE(data_layout_fits(whole.data(), size));

    for (long length = 0; length < size; length += 1 + length / 3)
        EXPECT_FALSE(data_layout_fits(whole.data(), length)) << "cut to " << length << " of " << size;
    EXPECT_FALSE(data_layout_fits(whole.data(), size - 1));

    // Entry 0's first field: its name property (kind, length, text), then its kind at offset 4 + 4 + 12 + 9.
    auto changed = [&](long offset, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> copy = whole;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + offset);
        return copy;
    };
    ASSERT_EQ(std::string(whole.begin() + 29, whole.begin() + 33), "BMP ");
    struct Case { const char *what; std::vector<unsigned char> bytes; };
    const std::vector<std::pair<Case, long>> damages = {
        {{"only 3 entries", {0, 0, 0, 3}}, 4},
        {{"a font where the title picture belongs", {'F', 'O', 'N', 'T'}}, 29},
        {{"an entry longer than the file", {0x7f, 0, 0, 0, 0x7f, 0, 0, 0}}, 33},
        {{"a negative entry size", {0xff, 0xff, 0xff, 0xf0, 0xff, 0xff, 0xff, 0xf0}}, 33},
        {{"a picture wider than its entry", {0x7f, 0xff}}, 43},
        {{"a picture of an unknown depth", {0, 4}}, 41},
        {{"a name property longer than the file", {0x7f, 0xff, 0xff, 0xff}}, 16},
    };
    for (const auto &[damage, offset] : damages)
        EXPECT_FALSE(data_layout_fits(changed(offset, damage.bytes).data(), size)) << damage.what;

    // Whole entries of the wrong size: a picture's fields are depth, width, height; a font's are its height
    // marker, range count, then the first range's depth, first and last glyph.
    auto big = [&](long offset) { return whole[offset] << 24 | whole[offset + 1] << 16 | whole[offset + 2] << 8 | whole[offset + 3]; };
    auto bytes4 = [](long value) {
        return std::vector<unsigned char>{(unsigned char)(value >> 24), (unsigned char)(value >> 16),
                                          (unsigned char)(value >> 8), (unsigned char)value};
    };
    const long intro = entry_body(whole, DATA_INTRO), tileset = entry_body(whole, DATA_TILESET_FIRST);
    for (int font_entry : {DATA_TITLE_FONT, DATA_ITEM_FONT}) {
        const long range = entry_body(whole, font_entry) + 4;
        ASSERT_LE(big(range + 1), ' ') << "font " << font_entry;
        std::vector<unsigned char> shifted = bytes4(big(range + 1) + 80), last = bytes4(big(range + 5) + 80);
        shifted.insert(shifted.end(), last.begin(), last.end());
        EXPECT_FALSE(data_layout_fits(changed(range + 1, shifted).data(), size))
            << "font " << font_entry << " without the glyphs of the game's texts";
    }
    const std::vector<std::pair<Case, long>> wrong_sizes = {
        {{"a 32 x 32 intro picture", {0, 32, 0, 32}}, intro + 2},
        {{"an intro picture one row short", {0x01, 0xdf}}, intro + 4},
        {{"a tileset one column narrower", {0x04, 0x1f}}, tileset + 2},
        {{"a tileset one row taller", {0x01, 0x09}}, tileset + 4},
    };
    for (const auto &[damage, offset] : wrong_sizes)
        EXPECT_FALSE(data_layout_fits(changed(offset, damage.bytes).data(), size)) << damage.what;
}
