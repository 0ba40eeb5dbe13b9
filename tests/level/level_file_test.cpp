// Level files: the block cut to the grid, rectangles per layer, short, missing and unreadable files.
#include "level/level_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// The unpacked content of a level file, built field by field.
struct LevelBytes {
    std::vector<unsigned char> bytes;

    LevelBytes &byte(int value)
    {
        bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    LevelBytes &word(int value) { return byte(value & 255).byte(value >> 8); }
    LevelBytes &header(int x, int y, int tileset)
    {
        return word(x).word(y).byte(tileset).word(0xBEEF).word(0xDEAD).byte(0x77);
    }
    LevelBytes &block(int y1, int y2, int x1, int x2) { return word(y1).word(y2).word(x1).word(x2); }
    // `count` cell bytes counting up from `first` (wrapping past 255 to 1, never 0).
    LevelBytes &cells(int count, int first)
    {
        for (int i = 0; i < count; i++)
            byte(1 + (first - 1 + i) % 255);
        return *this;
    }
};

static void write_level_file(const char *name, const LevelBytes &content)
{
    PACKFILE *file = pack_fopen(name, "wp");
    ASSERT_TRUE(file);
    for (unsigned char b : content.bytes)
        pack_putc(b, file);
    pack_fclose(file);
}

// The value cells() wrote as byte number i of a run that started at `first`.
static int run_value(int first, int i)
{
    return 1 + (first - 1 + i) % 255;
}

TEST(Layer, NewLevelHasEmptyLayersAddressedThroughRowPointers)
{
    Level *level = new_level();
    for (Layer *layer : {level->background, level->walking, level->foreground}) {
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer_sum(layer), 0);
        for (int row = 0; row < LEVEL_SIZE; row++)
            ASSERT_EQ(layer->rows[row], layer->cells + LEVEL_SIZE * row);
    }
    EXPECT_NE(level->background, level->walking);
    EXPECT_NE(level->walking, level->foreground);
    level->walking->rows[127][127] = 9;
    level->foreground->rows[0][5] = 3;
    clear_level(level);
    EXPECT_EQ(layer_sum(level->walking) + layer_sum(level->foreground), 0);
    free_level(level);
    free_level(nullptr);
    free_layer(nullptr);
}

TEST_F(LevelTest, BlocksReachingPastTheGridAreStoredCutToIt)
{
    // Walking: rows 0..200 of full width hold only 128 rows. Background: columns 120..300 hold 8 a row.
    // Foreground comes after both, so any miscount of the cut shifts its cells.
    write_level_file("level01.vk", LevelBytes()
                                       .header(100, 200, 0)
                                       .block(0, 200, 0, 128).cells(128 * 128, 1)
                                       .block(126, 60000, 120, 300).cells(2 * 8, 50)
                                       .block(3, 4, 5, 7).byte(201).byte(202));
    load_level(1);
    Level *level = active_level;
    for (int row = 0; row < 128; row++)
        for (int col = 0; col < 128; col++)
            ASSERT_EQ(level->walking->rows[row][col], run_value(1, row * 128 + col)) << row << "," << col;
    for (int row = 126; row < 128; row++)
        for (int col = 120; col < 128; col++)
            EXPECT_EQ(level->background->rows[row][col], run_value(50, (row - 126) * 8 + col - 120));
    EXPECT_EQ(level->background->rows[125][127], 0);
    EXPECT_EQ(level->background->rows[127][119], 0);
    EXPECT_EQ(level->foreground->rows[3][5], 201);
    EXPECT_EQ(level->foreground->rows[3][6], 202);
    EXPECT_EQ(layer_sum(level->foreground), 201 + 202);
}

TEST_F(LevelTest, EmptyRectanglesHoldNoCellBytes)
{
    // Walking has columns 5..5 over ten rows; background has rows 9..2: neither holds a byte.
    write_level_file("level01.vk", LevelBytes()
                                       .header(0, 0, 0)
                                       .block(0, 10, 5, 5)
                                       .block(9, 2, 0, 128)
                                       .block(1, 2, 1, 3).byte(30).byte(31));
    load_level(1);
    EXPECT_EQ(layer_sum(active_level->walking), 0);
    EXPECT_EQ(layer_sum(active_level->background), 0);
    EXPECT_EQ(active_level->foreground->rows[1][1], 30);
    EXPECT_EQ(active_level->foreground->rows[1][2], 31);
}

TEST_F(LevelTest, EachBlockFillsItsOwnLayerAndRectangle)
{
    write_level_file("level01.vk", LevelBytes()
                                       .header(1234, 4000, 1)
                                       .block(2, 4, 3, 6).cells(6, 10)
                                       .block(10, 11, 0, 2).cells(2, 20)
                                       .block(127, 128, 126, 128).cells(2, 30)
                                       .cells(50, 90));   // trailing bytes are never read
    load_level(1);
    EXPECT_EQ(level_start_x, 1234);
    EXPECT_EQ(level_start_y, 4000);
    EXPECT_EQ(tileset_number, 1);
    EXPECT_TRUE(tile_shows(5, 1, 5));
    struct Expected { Layer *layer; int row, col, value; };
    Level *level = active_level;
    const Expected cells[] = {
        {level->walking, 2, 3, 10},       {level->walking, 2, 5, 12},     {level->walking, 3, 3, 13},
        {level->walking, 3, 5, 15},       {level->background, 10, 0, 20}, {level->background, 10, 1, 21},
        {level->foreground, 127, 126, 30}, {level->foreground, 127, 127, 31},
    };
    for (const Expected &cell : cells)
        EXPECT_EQ(cell.layer->rows[cell.row][cell.col], cell.value) << cell.row << "," << cell.col;
    EXPECT_EQ(layer_sum(level->walking), 10 + 11 + 12 + 13 + 14 + 15);
    EXPECT_EQ(layer_sum(level->background), 20 + 21);
    EXPECT_EQ(layer_sum(level->foreground), 30 + 31);
}

TEST_F(LevelTest, FileEndingInsideABlockFillsTheRestWithTile255)
{
    // Walking block of 2 x 4 cells with only 5 bytes; the later blocks are gone altogether.
    write_level_file("level01.vk", LevelBytes().header(40, 50, 0).block(0, 2, 0, 4).cells(5, 1));
    load_level(1);
    const int expected[2][4] = {{1, 2, 3, 4}, {5, 255, 255, 255}};
    for (int row = 0; row < 2; row++)
        for (int col = 0; col < 4; col++)
            EXPECT_EQ(active_level->walking->rows[row][col], expected[row][col]);
    EXPECT_EQ(layer_sum(active_level->walking), 1 + 2 + 3 + 4 + 5 + 3 * 255);
    EXPECT_EQ(layer_sum(active_level->background), 0);
    EXPECT_EQ(layer_sum(active_level->foreground), 0);
    EXPECT_EQ(level_start_x, 40);
    EXPECT_EQ(level_start_y, 50);
}

TEST_F(LevelTest, MissingFileGivesAnEmptyLevelWithTileset0AndTheOldStart)
{
    write_level_file("level01.vk", LevelBytes().header(64, 96, 1).block(0, 1, 0, 1).byte(3));
    load_level(1);
    ASSERT_TRUE(tile_shows(3, 1, 3));
    EXPECT_EQ(level_file_state, LEVEL_READ);
    free_level(active_level);
    active_level = new_level();

    load_level(2);
    EXPECT_EQ(level_start_x, 64);
    EXPECT_EQ(level_start_y, 96);
    EXPECT_EQ(tileset_number, 1);   // the number stays; the pictures are tileset 0's
    for (int slot : {0, 3, 200, 255})
        EXPECT_TRUE(tile_shows(slot, 0, slot)) << slot;
    EXPECT_EQ(layer_sum(active_level->walking), 0);
    EXPECT_EQ(level_file_state, LEVEL_PAST_LAST);   // what the scene tells the player: every cave is flown
}

// The empty cave after a failed load tells the end of the campaign from a file that is not there or
// cannot be read; only names the game itself would read count as level files.
TEST_F(LevelTest, EmptyCaveKnowsTheEndOfTheCampaignFromAGap)
{
    // Files to make: a level, "!name" a file that is no packed file, "/name" a directory.
    struct Case { const char *files; int number, state, last; const char *looked_for; };
    const Case cases[] = {
        {"level01.vk level03.vk", 1, LEVEL_READ, 3, "level01.vk"},
        {"level01.vk level03.vk", 2, LEVEL_MISSING, 3, "level02.vk"},   // a gap in the numbering
        {"level01.vk level03.vk", 3, LEVEL_READ, 3, "level03.vk"},
        {"level01.vk level03.vk", 4, LEVEL_PAST_LAST, 3, "level04.vk"}, // the end of the campaign
        {"level01.vk level03.vk", 40, LEVEL_PAST_LAST, 3, "level40.vk"},
        {"", 1, LEVEL_MISSING, 0, "level01.vk"},                        // no level file at all is no ending
        {"level01.vk level02.vk !level03.vk", 3, LEVEL_UNREADABLE, 3, "level03.vk"},
        {"level01.vk level02.vk !level03.vk", 4, LEVEL_PAST_LAST, 3, "level04.vk"},
        {"level01.vk level100.vk", 99, LEVEL_MISSING, 100, "level99.vk"},
        {"level01.vk level100.vk", 101, LEVEL_PAST_LAST, 100, "level101.vk"},
        // Names the game never reads, and a folder: no later cave exists, so level 2 ends the campaign.
        {"level01.vk level7.vk level003.vk level+5.vk level06x.vk level08.vk.old /level09.vk", 2,
         LEVEL_PAST_LAST, 1, "level02.vk"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(system("rm -rf level*"), 0);
        std::istringstream files(c.files);
        for (std::string file; files >> file;) {
            if (file[0] == '/')
                ASSERT_EQ(mkdir(file.c_str() + 1, 0755), 0);
            else if (file[0] == '!')
                std::ofstream(file.substr(1)) << "this is not a level";
            else
                write_level_file(file.c_str(), LevelBytes().header(64, 96, 0).block(0, 1, 0, 1).byte(3));
        }
        free_level(active_level);
        active_level = new_level();
        load_level(c.number);
        const std::string where = std::string("files \"") + c.files + "\", level " + std::to_string(c.number);
        EXPECT_EQ(level_file_state, c.state) << where;
        EXPECT_EQ(last_level, c.last) << where;
        EXPECT_STREQ(level_file_name, c.looked_for) << where;
    }
}

TEST_F(LevelTest, LevelNumberPicksTheTwoDigitFileName)
{
    write_level_file("level7.vk", LevelBytes().header(1, 1, 0));
    write_level_file("level07.vk", LevelBytes().header(7, 70, 0));
    write_level_file("level123.vk", LevelBytes().header(123, 1230, 0));
    load_level(7);
    EXPECT_EQ(level_start_x, 7);
    EXPECT_EQ(level_start_y, 70);
    load_level(123);
    EXPECT_EQ(level_start_x, 123);
    EXPECT_EQ(level_start_y, 1230);
}

TEST_F(LevelTest, FileThatIsNotAPackedFileChangesNothing)
{
    FILE *file = fopen("level03.vk", "w");
    ASSERT_TRUE(file);
    fputs("this is not a level", file);
    fclose(file);
    level_start_x = 11;
    level_start_y = 22;
    tileset_number = 1;
    load_level(3);
    EXPECT_EQ(level_start_x, 11);
    EXPECT_EQ(level_start_y, 22);
    EXPECT_EQ(tileset_number, 1);
    EXPECT_EQ(tile_bitmaps[0], nullptr);   // no tileset was loaded
    EXPECT_EQ(layer_sum(active_level->walking), 0);
}

// A tileset number is outside input: one with no bitmap entry behind it ends the program cleanly.
TEST_F(LevelTest, TilesetNumberWithoutABitmapEntryIsFatal)
{
    // Tilesets 0 and 1 are bitmaps, 2's entry is not one, 3's lies past the end marker; 255 is no tileset.
    unload_datafile(GameData);
    GameData = make_game_data({{DAT_BITMAP, make_tileset(0)}, {DAT_BITMAP, make_tileset(1)}, {DAT_DATA, nullptr}});
    struct Case { int tileset; const char *message; };
    const Case cases[] = {{2, "Tileset 2 is not in the data file"},
                          {3, "Tileset 3 is not in the data file"},
                          {255, "Tileset 255 is not in the data file"}};
    for (const Case &c : cases) {
        write_level_file("level01.vk", LevelBytes().header(0, 0, c.tileset).block(0, 1, 0, 1).byte(1));
        EXPECT_EXIT({ stdout_to_stderr(); load_level(1); }, testing::ExitedWithCode(1), c.message) << c.tileset;
    }
    // A file that ends before the tileset byte reads it as -1.
    write_level_file("level01.vk", LevelBytes().word(5).word(6));
    EXPECT_EXIT({ stdout_to_stderr(); load_level(1); }, testing::ExitedWithCode(1), "Tileset -1 is not in the data file");
}
