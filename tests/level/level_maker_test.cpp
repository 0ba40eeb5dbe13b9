// The level maker: a source compiled by the tool and read back by the game, its tile choices and its
// error messages; and the shipped levels as the game reads them.
#include "level/level_fixture.h"

#include "game/play_fixture.h"
#include "game/medals.h"

#include "../tools/tileset_layout.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/wait.h>

struct MakerRun {
    int status;
    std::string errors;
    bool wrote_level;
};

// Compiles `source` (saved as cave.txt in the scratch directory) into level01.vk.
static MakerRun run_maker(const std::string &source)
{
    std::ofstream("cave.txt") << source;
    std::string command = std::string(TOOLS_DIR) + "/make_level cave.txt level01.vk 2> errors.txt";
    int status = system(command.c_str());
    std::ifstream errors("errors.txt");
    MakerRun run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    std::string(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>()),
                    exists("level01.vk") != 0};
    return run;
}

TEST_F(LevelTest, CompiledSourceReadsBackAsItsCells)
{
    MakerRun run = run_maker("; a small cave\n"
                             "tileset 0\n"
                             "define walking X metal\n"
                             "define background * 77   ; a slot by number\n"
                             "pad fast 9 3 2\n"
                             "\n"
                             "walking 2 1\n"
                             "############\n"
                             "#..........#\n"
                             "#.@........#\n"
                             "#.SS.#.X...#\n"
                             "#.##.##..GG#\n"
                             "############\n"
                             "end\n"
                             "background 0 0\n"
                             ":*P\n"
                             "end\n"
                             "foreground 5 8\n"
                             "~m\n"
                             "end\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    load_level(1);
    EXPECT_EQ(tileset_number, 0);
    EXPECT_TRUE(tile_shows(32, 0, 32));
    // Centred on the two-tile start pad, the box's bottom row right above the plate.
    EXPECT_EQ(level_start_x, 32 * 4 + 15);
    EXPECT_EQ(level_start_y, 32 * 4 - 27);

    Layer *walking = active_level->walking;
    struct Cell { int col, row, tile; };
    const Cell cells[] = {
        {4, 4, TILE_PAD_SLOW},  {5, 4, TILE_PAD_SLOW},  {11, 5, TILE_PAD_GOAL}, {12, 5, TILE_PAD_GOAL},
        {9, 3, TILE_PAD_FAST},  {10, 3, TILE_PAD_FAST}, {9, 4, TILE_METAL},     {4, 3, TILE_EMPTY},
        {7, 4, TILE_ROCK + ROCK_SOUTH},                          // a stub of rock rising from the floor
        {7, 5, TILE_ROCK + ROCK_NORTH + ROCK_EAST + ROCK_SOUTH},
        {8, 5, TILE_ROCK + ROCK_SOUTH + ROCK_WEST},
        {5, 1, TILE_ROCK + ROCK_NORTH + ROCK_EAST + ROCK_WEST},   // the roof: rock goes on above the map
        {6, 6, TILE_ROCK + ROCK_EAST + ROCK_SOUTH + ROCK_WEST},  // the floor
        {13, 5, TILE_ROCK + ROCK_NORTH + ROCK_EAST + ROCK_SOUTH}, // a pad beside rock is no rock
        {2, 1, TILE_ROCK_CORNER_SE},  {13, 1, TILE_ROCK_CORNER_SW},
        {2, 6, TILE_ROCK_CORNER_NE},  {13, 6, TILE_ROCK_CORNER_NW},
    };
    for (const Cell &cell : cells)
        EXPECT_EQ(walking->rows[cell.row][cell.col], cell.tile) << cell.col << "," << cell.row;
    // The cave is cut into rock: every walking cell beyond the map's rectangle is enclosed rock.
    int open_beyond = 0;
    for (int row = 0; row < LEVEL_SIZE; row++)
        for (int col = 0; col < LEVEL_SIZE; col++) {
            bool in_map = row >= 1 && row <= 6 && col >= 2 && col <= 13;
            int tile = walking->rows[row][col];
            bool enclosed_rock = tile == TILE_ROCK + 15 ||
                                 (tile >= TILE_ROCK_INNER_VARIANT &&
                                  tile < TILE_ROCK_INNER_VARIANT + TILE_ROCK_INNER_VARIANTS) ||
                                 (tile >= TILE_ROCK_DEEP_VARIANT &&
                                  tile < TILE_ROCK_DEEP_VARIANT + TILE_ROCK_DEEP_VARIANTS);
            open_beyond += !in_map && !enclosed_rock;
        }
    EXPECT_EQ(open_beyond, 0);

    Layer *background = active_level->background;
    EXPECT_GE(background->rows[0][0], TILE_BACK_WALL);
    EXPECT_LT(background->rows[0][0], TILE_BACK_WALL + TILE_BACK_WALL_VARIANTS);
    EXPECT_EQ(background->rows[0][1], 77);
    EXPECT_EQ(background->rows[0][2], TILE_SIGN_PAD);
    EXPECT_EQ(layer_sum(background), background->rows[0][0] + 77 + TILE_SIGN_PAD);
    // A lone cell of fog thins out on all four sides: the edge piece with no fog beside it.
    EXPECT_EQ(active_level->foreground->rows[8][5], TILE_FORE_FOG_EDGE);
    // A lone cell of moss ends softly on both sides.
    EXPECT_EQ(active_level->foreground->rows[8][6], TILE_FORE_MOSS_END);
    // The moss hangs from the rock beyond the map: its top piece, thinning on both sides as the moss does,
    // lies over that rock; the fog gets none.
    EXPECT_EQ(active_level->foreground->rows[7][6], TILE_FORE_UNDER_MOSS_END);
    EXPECT_EQ(layer_sum(active_level->foreground), TILE_FORE_FOG_EDGE + TILE_FORE_MOSS_END + TILE_FORE_UNDER_MOSS_END);
}

// Deep rock mixes the plain filling with cracked variants, fixed by position so every build agrees.
TEST_F(LevelTest, DeepRockGetsVariantsFixedByPosition)
{
    // One open row on top for the ship, the goal on the rock; the rock under it is 13 rows deep.
    std::string source = "start 650 610\npad goal 20 20 2\nwalking 20 19\n............\n";
    for (int row = 0; row < 13; row++)
        source += "############\n";
    source += "end\n";
    ASSERT_EQ(run_maker(source).status, 0);
    load_level(1);
    int plain = 0, variants = 0, grains = 0;
    bool grain_seen[TILE_ROCK_DEEP_VARIANTS] = {};
    for (int row = 22; row < 32; row++)
        for (int col = 21; col < 31; col++) {
            int tile = active_level->walking->rows[row][col];
            plain += tile == TILE_ROCK + 15;
            variants += tile >= TILE_ROCK_INNER_VARIANT &&
                        tile < TILE_ROCK_INNER_VARIANT + TILE_ROCK_INNER_VARIANTS;
            if (tile >= TILE_ROCK_DEEP_VARIANT && tile < TILE_ROCK_DEEP_VARIANT + TILE_ROCK_DEEP_VARIANTS) {
                grains++;
                grain_seen[tile - TILE_ROCK_DEEP_VARIANT] = true;
            }
        }
    EXPECT_EQ(plain + variants + grains, 100);
    EXPECT_GT(variants, 5);
    // Thirteen looks of plain deep rock: no one of them fills more than a small share of a wide wall.
    EXPECT_LT(plain, 20);
    EXPECT_EQ(std::count(grain_seen, grain_seen + TILE_ROCK_DEEP_VARIANTS, true), TILE_ROCK_DEEP_VARIANTS);
    unsigned char copy[LEVEL_SIZE * LEVEL_SIZE];
    std::memcpy(copy, active_level->walking->cells, sizeof copy);
    ASSERT_EQ(run_maker(source).status, 0);
    free_level(active_level);
    active_level = new_level();
    load_level(1);
    EXPECT_EQ(std::memcmp(copy, active_level->walking->cells, sizeof copy), 0);
}

TEST_F(LevelTest, MakerErrorsNameFileLineAndColumn)
{
    struct Case { const char *source, *error; };
    const std::string wide = "walking 100 0\n@.G" + std::string(27, '.') + "\nSSGG\nend\n";
    const Case cases[] = {
        {"walking 0 0\n#####\n#.@.#\n#.SSx\n#GG##\nend\n", "cave.txt:4:5: bad character 'x' in the walking map"},
        {wide.c_str(), "cave.txt:2:29: the walking map is wider than 128 columns"},
        {"start 4064 100\nwalking 0 0\n...\nGG.\nend\n", "cave.txt:1:1: the start position (4064, 100) puts the ship outside the level"},
        {"start 10 -3\nwalking 0 0\n...\nGG.\nend\n", "cave.txt:1:1: the start position (10, -3) puts the ship outside the level"},
        {"walking 0 0\n......\n.@....\n.SSG..\nend\n", "cave.txt:4:4: a pad must be at least two tiles wide"},
        {"pad goal 3 2 1\nwalking 0 0\n......\n.@....\n.SS...\nend\n", "cave.txt:1:1: a pad must be at least two tiles wide"},
        {"walking 0 0\n......\n.@....\n.SS...\nend\n", "cave.txt:1:1: the level has no goal pad"},
        {"walking 0 0\n......\n.@#...\n.SSGG.\nend\n", "cave.txt:3:2: the ship's box at the start position is not clear"},
        {"start 16 6\nwalking 0 0\n....\nGG..\nend\n", "cave.txt:1:1: the ship's box at the start position is not clear"},
        {"walking 0 0\n.@....\n......\n.SSGG.\nend\n", "cave.txt:2:2: the start marker must stand right above a pad"},
        // A start standing on the goal has nothing to fly: by the marker, or given by position.
        {"walking 0 0\n......\n.@....\n.GG...\nend\n", "cave.txt:3:2: the start stands on the goal pad: the ship must fly to it"},
        {"start 47 69\nwalking 0 0\n......\n......\n......\n.GG...\nend\n", "cave.txt:1:1: the start stands on the goal pad: the ship must fly to it"},
        // The rock around the map counts: a start beyond the map, near or far, lies in rock.
        {"start 3000 3000\nwalking 0 0\n......\n.SSGG.\nend\n", "cave.txt:1:1: the ship's box at the start position is not clear"},
        {"walking 1 1\n......\n.SSGG.\nend\nstart 224 36\n", "cave.txt:5:1: the ship's box at the start position is not clear"},
        {"tileset 4\nwalking 0 0\n.@..\n.SSGG\nend\n",
         "cave.txt:1:1: tileset 4 is not in the game's data file (it holds tilesets 0 to 3)"},
        {"\n  tileset 12\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:2:3: tileset 12 is not in the game's data file"},
        {"walking 0 0\n......\n...GG.\nend\n", "cave.txt:1:1: no start position"},
        {"  fly 3\nwalking 0 0\n.@..\n.SGG\nend\n", "cave.txt:1:3: unknown directive 'fly'"},
        {"walking 0 0\n.@..\n.SSGG\n", "cave.txt:1:1: the walking map has no 'end'"},
        {"par 30 25 40\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:1:1: par times must rise from gold to bronze"},
        {" par 0 5 9\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:1:2: par times must rise from gold to bronze"},
        {"par 30 40 3601\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:1:1: par times must rise"},
        {"par 30.25 40 50\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:1:1: expected 'par GOLD SILVER BRONZE'"},
        {"par 30 40\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:1:1: expected 'par GOLD SILVER BRONZE'"},
        {"par 30 40 50\npar 30 40 50\nwalking 0 0\n.@..\n.SSGG\nend\n", "cave.txt:2:1: the par times are given twice"},
    };
    for (const Case &c : cases) {
        remove("level01.vk");
        MakerRun run = run_maker(c.source);
        EXPECT_EQ(run.status, 1) << c.source;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << "expected: " << c.error << "\ngot: " << run.errors;
        EXPECT_FALSE(run.wrote_level) << c.source;
    }
}

// A source's par times go beside its level, in milliseconds, where the game reads them; the level file
// itself is the same with or without them. A source without par leaves no stale side file behind.
TEST_F(LevelTest, ParTimesGoBesideTheLevelAndLeaveWithTheirLine)
{
    const std::string cave = "walking 0 0\n.@..\n.SSGG\nend\n";
    ASSERT_EQ(run_maker(cave).status, 0);
    std::ifstream plain_file("level01.vk", std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(plain_file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(exists("level01.par"));

    MakerRun run = run_maker("par 16 21.5 27   ; gold, silver, bronze\n" + cave);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream with_par_file("level01.vk", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(with_par_file)), std::istreambuf_iterator<char>()), plain);
    read_par_times();
    EXPECT_EQ(cave_pars[1].gold_ms, 16000);
    EXPECT_EQ(cave_pars[1].silver_ms, 21500);
    EXPECT_EQ(cave_pars[1].bronze_ms, 27000);
    EXPECT_EQ(cave_pars[2].gold_ms, NO_RECORD);

    ASSERT_EQ(run_maker(cave).status, 0);
    EXPECT_FALSE(exists("level01.par"));
    read_par_times();
    EXPECT_EQ(cave_pars[1].gold_ms, NO_RECORD);
}

// The maker takes every tileset the game has and no other number, and each one it takes is a tileset
// bitmap of the built data file, so a level it compiles never stops the game when it loads.
TEST_F(LevelTest, MakerTakesTheTilesetsTheDataFileHoldsAndNoOthers)
{
    DATAFILE *built = built_game_data();
    ASSERT_NE(built, nullptr);
    int entries = 0;
    while (built[entries].type != DAT_END)
        entries++;
    for (int n : {-1, 0, 1, 2, 3, int(TILESET_COUNT), 12, 255}) {
        const bool known = n >= 0 && n < TILESET_COUNT;
        if (known) {
            const int entry = tileset_entries[n];
            ASSERT_LT(entry, entries) << "tileset " << n;
            ASSERT_EQ(built[entry].type, DAT_BITMAP) << "tileset " << n;
            const BITMAP *bitmap = (BITMAP *)built[entry].dat;
            EXPECT_TRUE(bitmap->w == TILESET_W && bitmap->h == TILESET_H) << "tileset " << n;
        }
        remove("level01.vk");
        MakerRun run = run_maker("tileset " + std::to_string(n) + "\nwalking 0 0\n.@..\n.SSGG\nend\n");
        EXPECT_EQ(run.status, known ? 0 : 1) << "tileset " << n << ": " << run.errors;
        EXPECT_EQ(run.wrote_level, known) << "tileset " << n;
        if (known) {   // the tileset byte follows the two start words
            PACKFILE *file = pack_fopen("level01.vk", "rp");
            ASSERT_NE(file, nullptr);
            pack_igetw(file);
            pack_igetw(file);
            EXPECT_EQ(pack_getc(file), n);
            pack_fclose(file);
        }
    }
}

// The shipped caves copied here, and a home-made data file with one pattern for every tileset they name.
static ::testing::AssertionResult use_shipped_caves()
{
    std::string copy = std::string("cp ") + GAME_DIR + "/level*.vk .";
    if (system(copy.c_str()) != 0)
        return ::testing::AssertionFailure() << "no compiled levels in " GAME_DIR;
    unload_datafile(GameData);
    std::vector<TestEntry> tilesets;
    for (int n = 0; n < TILESET_COUNT; n++)
        tilesets.push_back({DAT_BITMAP, make_tileset(n)});
    GameData = make_game_data(tilesets);
    return ::testing::AssertionSuccess();
}

// The levels that ship, read by the game: the ship starts clear of every tile, right above one pad
// with both feet (where a touchdown would leave it), and a goal pad exists.
TEST_F(LevelTest, ShippedLevelsStartOnAPadAndHaveAGoal)
{
    ASSERT_TRUE(use_shipped_caves());
    int levels = 0;
    for (int number = 1; exists(("level" + std::string(number < 10 ? "0" : "") + std::to_string(number) + ".vk").c_str());
         number++, levels++) {
        free_level(active_level);
        active_level = new_level();
        load_level(number);
        Layer *walking = active_level->walking;
        int x = level_start_x, y = level_start_y;
        ASSERT_EQ((y + 27) % 32, 0) << "level " << number;
        for (int row = y / 32; row <= (y + 26) / 32; row++)
            for (int col = x / 32; col <= (x + 32) / 32; col++)
                EXPECT_EQ(walking->rows[row][col], 0) << "level " << number << " cell " << col << "," << row;
        int pad_row = (y + 27) / 32;
        int left = walking->rows[pad_row][x / 32], right = walking->rows[pad_row][(x + 32) / 32];
        EXPECT_GE(left, TILE_PAD_SLOW) << "level " << number;
        EXPECT_LT(left, TILE_PAD_GOAL) << "level " << number;
        EXPECT_EQ(left, right) << "level " << number;
        bool goal = false;
        for (int i = 0; i < LEVEL_SIZE * LEVEL_SIZE; i++)
            goal = goal || walking->cells[i] == TILE_PAD_GOAL;
        EXPECT_TRUE(goal) << "level " << number;
    }
    EXPECT_GE(levels, 3);
}

// What hangs from a roof in the shipped caves (moss or its snow, cobwebs or soot; roots; dripping stone)
// hangs right under rock, and fog lies on rock: never in mid-air, whatever rock a cave is given. Nor does
// a block of the walking layer float: every block (rock, metal, girders, pads) holds on, cell by cell, to
// the mountain around the cave, or to a mass of rock standing free in it, seen in section -- one that
// encloses at least one cell of rock on all four sides (a small block of two by two cells encloses none).
TEST_F(LevelTest, ShippedCavesHangNothingInMidAir)
{
    ASSERT_TRUE(use_shipped_caves());
    auto is_rock = [](int tile) {
        return (tile >= TILE_ROCK && tile <= TILE_METAL) ||
               (tile >= TILE_ROCK_DEEP_VARIANT && tile < TILE_ROCK_DEEP_VARIANT + TILE_ROCK_DEEP_VARIANTS);
    };
    int levels = 0, hanging = 0;
    for (int number = 1; exists(("level" + std::string(number < 10 ? "0" : "") + std::to_string(number) + ".vk").c_str());
         number++, levels++) {
        free_level(active_level);
        active_level = new_level();
        load_level(number);
        for (int row = 0; row < LEVEL_SIZE; row++)
            for (int col = 0; col < LEVEL_SIZE; col++) {
                int tile = active_level->foreground->rows[row][col];
                int top_piece = TILE_FORE_UNDER_ROOF + tile - TILE_FORE_MOSS;
                if (tile >= TILE_FORE_MOSS_END && tile < TILE_FORE_MOSS_END + 3) {
                    top_piece = TILE_FORE_UNDER_MOSS_END + tile - TILE_FORE_MOSS_END;
                    tile = TILE_FORE_MOSS;   // an end of a fringe hangs like the rest of it
                }
                if (tile == TILE_FORE_FOG || (tile >= TILE_FORE_FOG_EDGE && tile < TILE_FORE_FOG_EDGE + 15))
                    EXPECT_TRUE(is_rock(active_level->walking->rows[row][col]))
                        << "level " << number << ": fog at cell " << col << "," << row << " lies on open cave";
                if (tile != TILE_FORE_MOSS && tile != TILE_FORE_ROOTS && tile != TILE_FORE_DRIPS)
                    continue;
                hanging++;
                const int above = row > 0 ? active_level->walking->rows[row - 1][col] : 0;
                EXPECT_TRUE(is_rock(above)) << "level " << number << ": tile " << tile << " at cell " << col << ","
                                            << row << " hangs below open cave";
                // Rock ends a few pixels above its cell's bottom: the detail's top piece bridges that.
                if (is_rock(above) && above != TILE_METAL)
                    EXPECT_EQ(active_level->foreground->rows[row - 1][col], top_piece)
                        << "level " << number << ": tile " << tile << " at cell " << col << "," << row
                        << " hangs a gap below the rock";
            }
        // The solid cells joined side by side to the grid's rim or to enclosed rock, found from there outward.
        std::vector<char> held((size_t)LEVEL_SIZE * LEVEL_SIZE, 0);
        std::vector<int> reach;
        auto hold_on = [&](int row, int col) {
            if (row < 0 || col < 0 || row >= LEVEL_SIZE || col >= LEVEL_SIZE || held[(size_t)row * LEVEL_SIZE + col] ||
                !active_level->walking->rows[row][col])
                return;
            held[(size_t)row * LEVEL_SIZE + col] = 1;
            reach.push_back(row * LEVEL_SIZE + col);
        };
        auto is_enclosed_rock = [](int tile) {   // rock on all four sides: filled, cornered, veined or deep
            return tile == TILE_ROCK + (ROCK_NORTH | ROCK_EAST | ROCK_SOUTH | ROCK_WEST) ||
                   (tile >= TILE_ROCK_CORNER_NE && tile < TILE_ROCK_INNER_VARIANT + TILE_ROCK_INNER_VARIANTS) ||
                   (tile >= TILE_ROCK_DEEP_VARIANT && tile < TILE_ROCK_DEEP_VARIANT + TILE_ROCK_DEEP_VARIANTS);
        };
        for (int i = 0; i < LEVEL_SIZE; i++)
            hold_on(0, i), hold_on(LEVEL_SIZE - 1, i), hold_on(i, 0), hold_on(i, LEVEL_SIZE - 1);
        for (int row = 0; row < LEVEL_SIZE; row++)
            for (int col = 0; col < LEVEL_SIZE; col++)
                if (is_enclosed_rock(active_level->walking->rows[row][col]))
                    hold_on(row, col);
        while (!reach.empty()) {
            int row = reach.back() / LEVEL_SIZE, col = reach.back() % LEVEL_SIZE;
            reach.pop_back();
            hold_on(row - 1, col), hold_on(row + 1, col), hold_on(row, col - 1), hold_on(row, col + 1);
        }
        for (int row = 0; row < LEVEL_SIZE; row++)
            for (int col = 0; col < LEVEL_SIZE; col++)
                EXPECT_TRUE(!active_level->walking->rows[row][col] || held[(size_t)row * LEVEL_SIZE + col])
                    << "level " << number << ": walking tile " << (int)active_level->walking->rows[row][col] << " at cell "
                    << col << "," << row << " floats in mid-air";
    }
    EXPECT_GE(levels, 3);
    EXPECT_GT(hanging, 20) << "the caves hang moss, roots and drips from their roofs";
}
