// The cave editor: painting, filling, erasing and undo against the level maker's own tiles; campaign caves
// through the editor and the maker unchanged; the clear check on real flights; damaged files in caves/.
#include "game/play_fixture.h"

#include "../tools/tileset_layout.h"
#include "game/medals.h"
#include "game/records.h"
#include "level/cave_fixture.h"
#include "ui/editor.h"

#include <fstream>
#include <iterator>
#include <string>

static std::string file_text(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The real game folder and data; caves/ is a scratch folder of the test's own.
class EditorTest : public GameFolderTest {
protected:
    char folder[64] = "/tmp/vorlake-caves-XXXXXX";
    const char *saved_folder;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        ASSERT_TRUE(mkdtemp(folder));
        saved_folder = cave_folder;
        cave_folder = folder;
        saved_difficulty = 1;
    }

    void TearDown() override
    {
        cave_folder = saved_folder;
        EXPECT_EQ(system((std::string("rm -rf '") + folder + "'").c_str()), 0);
        GameFolderTest::TearDown();
    }

    // Every tile the editor shows is the one the maker chooses for the same cave, from its saved source too.
    void expect_maker_tiles()
    {
        static CaveTiles built, made;
        build_cave_tiles(edit_cave, &built);
        for (int layer = 0; layer < CAVE_LAYER_COUNT; layer++)
            ASSERT_EQ(memcmp(built.cells[layer], edit_tiles.cells[layer], sizeof built.cells[layer]), 0)
                << "layer " << layer;
        static Cave parsed;
        std::vector<std::string> errors;
        parse_cave_source(cave_source_text(edit_cave, "probe"), "probe.txt", &parsed, &errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        build_cave_tiles(parsed, &made);
        EXPECT_EQ(memcmp(made.cells, edit_tiles.cells, sizeof made.cells), 0);
    }

    static void select_item(int value)
    {
        for (int i = 0; i < palette_item_count; i++)
            if (palette_items[i].value == value) {
                edit_layer = palette_items[i].layer;
                edit_item[edit_layer] = i;
            }
    }

    // Steps of the real flight rules with no key held, as the game loop runs them, until the goal.
    static void sink_until_goal()
    {
        release_all_keys();
        for (int step = 0; step < 500 && ship_state != level_complete; step++) {
            before_logic_step();
            frame_delta = 1.0f;
            update_flight();
            update_ship();
            after_logic_step();
        }
    }
};

TEST_F(EditorTest, PaintFillEraseAndUndoKeepTheMakersTiles)
{
    editor_new_cave("cave01");
    enum Op { PAINT, ERASE, FILL, FILL_ERASE, UNDO, REDO };
    struct Row { const char *what; Op op; int item, col1, row1, col2, row2; int probe_col, probe_row, layer, expected; };
    const Row rows[] = {
        {"rock painted in the room", PAINT, CAVE_ROCK, 10, 6, 0, 0, 10, 6, CAVE_WALKING, CAVE_ROCK},
        {"metal beside it", PAINT, TILE_METAL, 11, 6, 0, 0, 11, 6, CAVE_WALKING, TILE_METAL},
        {"a rectangle of rock", FILL, CAVE_ROCK, 14, 4, 17, 7, 16, 5, CAVE_WALKING, CAVE_ROCK},
        {"its inside emptied again", FILL_ERASE, CAVE_ROCK, 15, 5, 16, 6, 15, 6, CAVE_WALKING, TILE_EMPTY},
        {"a fast pad is painted two wide", PAINT, TILE_PAD_FAST, 8, 11, 0, 0, 9, 11, CAVE_WALKING, TILE_PAD_FAST},
        {"one cell of rock erased", ERASE, CAVE_ROCK, 10, 6, 0, 0, 10, 6, CAVE_WALKING, TILE_EMPTY},
        {"undo brings the rock back", UNDO, 0, 0, 0, 0, 0, 10, 6, CAVE_WALKING, CAVE_ROCK},
        {"undo takes the pad away", UNDO, 0, 0, 0, 0, 0, 9, 11, CAVE_WALKING, TILE_EMPTY},
        {"redo puts it back", REDO, 0, 0, 0, 0, 0, 9, 11, CAVE_WALKING, TILE_PAD_FAST},
        {"a wall beyond the empty background", FILL, CAVE_WALL, 3, 3, 6, 5, 4, 4, CAVE_BACKGROUND, CAVE_WALL},
        {"a sign on it", PAINT, TILE_SIGN_UP, 5, 4, 0, 0, 5, 4, CAVE_BACKGROUND, TILE_SIGN_UP},
        {"fog in front", PAINT, TILE_FORE_FOG, 20, 3, 0, 0, 20, 3, CAVE_FOREGROUND, TILE_FORE_FOG},
        {"rock on the walking layer again", PAINT, CAVE_ROCK, 7, 9, 0, 0, 7, 9, CAVE_WALKING, CAVE_ROCK},
        {"undo of that rock", UNDO, 0, 0, 0, 0, 0, 7, 9, CAVE_WALKING, TILE_EMPTY},
        {"undo of the fog", UNDO, 0, 0, 0, 0, 0, 20, 3, CAVE_FOREGROUND, TILE_EMPTY},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.op != UNDO && row.op != REDO)
            select_item(row.item);
        switch (row.op) {
        case PAINT: editor_paint(row.col1, row.row1); break;
        case ERASE: editor_erase(row.col1, row.row1); break;
        case FILL: editor_fill(row.col1, row.row1, row.col2, row.row2, false); break;
        case FILL_ERASE: editor_fill(row.col1, row.row1, row.col2, row.row2, true); break;
        case UNDO: EXPECT_TRUE(editor_undo()); break;
        case REDO: EXPECT_TRUE(editor_redo()); break;
        }
        EXPECT_EQ(edit_cave.cells[row.layer][row.probe_row][row.probe_col], row.expected);
        expect_maker_tiles();
    }
    // A rock cell's edges: open above, rock on the other sides of (14, 4), the filled rectangle's corner.
    EXPECT_EQ(edit_tiles.cells[CAVE_WALKING][4][14], TILE_ROCK + ROCK_EAST + ROCK_SOUTH);
}

TEST_F(EditorTest, UndoGoesBackTwoHundredStepsAndAStrokeIsOneStep)
{
    editor_new_cave("cave01");
    select_item(CAVE_ROCK);
    static short before[CAVE_GRID][CAVE_GRID];
    memcpy(before, edit_cave.cells[CAVE_WALKING], sizeof before);
    for (int i = 0; i < 200; i++)
        editor_paint(3 + i % 20, 3 + i / 20 % 8);   // 160 cells, some twice: those steps change nothing
    editor_begin_step();
    for (int col = 3; col < 23; col++)
        editor_erase(col, 3);
    editor_end_step();
    EXPECT_EQ(edit_cave.cells[CAVE_WALKING][3][10], TILE_EMPTY);
    EXPECT_TRUE(editor_undo()) << "the stroke";
    EXPECT_EQ(edit_cave.cells[CAVE_WALKING][3][10], CAVE_ROCK);
    int undone = 0;
    while (editor_undo())
        undone++;
    EXPECT_EQ(undone, 160);
    EXPECT_EQ(memcmp(before, edit_cave.cells[CAVE_WALKING], sizeof before), 0);
    expect_maker_tiles();
}

TEST_F(EditorTest, EveryCampaignCaveSavedUnchangedIsTheSameFileAndItsSourceMakesIt)
{
    for (int level = 1; level <= 12; level++) {
        char path[32], name[16];
        snprintf(path, sizeof path, "level%02d.vk", level);
        snprintf(name, sizeof name, "copy%02d", level);
        SCOPED_TRACE(path);
        ASSERT_EQ(editor_open(path, name), nullptr);
        EXPECT_EQ(edit_status, "") << "the campaign's caves are caves";
        ASSERT_EQ(save_text(editor_save()), "");
        const std::string saved = cave_path(name, "vk");
        EXPECT_TRUE(file_text(saved) == file_text(path)) << saved << " differs";
        EXPECT_EQ(file_text(cave_path(name, "par")), file_text(par_file_path(path)));
        const std::string remade = std::string(folder) + "/remade.vk";
        const std::string command = std::string(TOOLS_DIR) + "/make_level " + cave_path(name, "txt") + " " + remade;
        ASSERT_EQ(system(command.c_str()), 0);
        EXPECT_TRUE(file_text(remade) == file_text(path)) << "the maker on " << cave_path(name, "txt");
    }
}

TEST_F(EditorTest, AFlightFromTheStartToTheGoalClearsAChangeUnclearsAFlightFromTheCursorDoesNot)
{
    editor_new_cave("hop");
    edit_start_just_over_goal();   // gravity alone sets the ship down on the goal
    ASSERT_EQ(edit_status, "");

    cursor_col = 21;
    cursor_row = 10;
    ASSERT_TRUE(begin_test_flight(true));
    sink_until_goal();
    ASSERT_EQ(ship_state, level_complete);
    end_test_flight();
    EXPECT_FALSE(edit_cleared) << "a flight from the cursor";

    ASSERT_TRUE(begin_test_flight(false));
    sink_until_goal();
    ASSERT_EQ(ship_state, level_complete);
    end_test_flight();
    EXPECT_TRUE(edit_cleared);
    EXPECT_EQ(author_ms, last_result.time_ms);
    EXPECT_TRUE(edit_cave.par_given);
    EXPECT_GE(edit_cave.par_ms[0], author_ms);
    EXPECT_LT(edit_cave.par_ms[0], author_ms + 2000);

    // Saved, the clearing run stays with the file and is read back as its clear.
    ASSERT_EQ(save_text(editor_save()), "");
    std::vector<CaveEntry> entries;
    list_caves(&entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].cleared);
    EXPECT_EQ(entries[0].author_ms, author_ms);
    ASSERT_EQ(editor_open(cave_path("hop", "vk"), "hop"), nullptr);
    EXPECT_TRUE(edit_cleared);

    select_item(CAVE_ROCK);
    editor_paint(12, 5);
    EXPECT_FALSE(edit_cleared) << "a change";
    ASSERT_EQ(save_text(editor_save()), "");
    list_caves(&entries);
    EXPECT_FALSE(entries[0].cleared);

    // A cave with a fault cannot be flown from its start.
    select_item(PAINT_START);
    editor_paint(12, 4);   // above rock, on no pad
    EXPECT_EQ(edit_status, "the start marker must stand right above a pad");
    EXPECT_FALSE(begin_test_flight(false));
}

// A cave of one's own flown with an assist (the slower speed too) keeps records of its own: no record of the
// unassisted flights, no medal, and the kept run stays; the same flight without assists sets all three.
TEST_F(EditorTest, AnAssistedFlightOfAnOwnCaveKeepsItsOwnRecordsNoMedalAndLeavesTheRun)
{
    editor_new_cave("slow");
    edit_start_just_over_goal();
    ASSERT_TRUE(begin_test_flight(false));
    sink_until_goal();
    ASSERT_EQ(ship_state, level_complete);
    int flown = 0;
    recorded_steps(&flown);
    ASSERT_GT(flown, 1);
    static unsigned char longer[2000];
    ASSERT_EQ(save_text(save_cave("slow", edit_cave, longer, flown + 100)), "");   // a slower kept run
    const std::string run = file_text(cave_path("slow", "run"));
    const unsigned checksum = cave_file_checksum(cave_path("slow", "vk"));
    const ParTimes par = {60000, 70000, 80000};
    last_result.time_ms = flown * 10;
    last_result.crashes = 0;

    for (const Assists &assists : {Assists{50, 0, 0}, Assists{100, 1, 0}}) {
        flight_assists = assists;
        note_own_cave_goal(cave_path("slow", "vk").c_str(), checksum, par);
        EXPECT_TRUE(last_result.assisted);
        EXPECT_EQ(last_result.medal, NO_MEDAL);
        EXPECT_FALSE(last_result.has_par);
        EXPECT_EQ(own_cave_record(checksum).best_ms, NO_RECORD) << "an assisted time as the unassisted record";
        EXPECT_EQ(own_cave_record(checksum, true).best_ms, flown * 10);
        EXPECT_TRUE(file_text(cave_path("slow", "run")) == run) << "the kept run replaced by an assisted one";
    }
    // The hub shows them on a row of their own under the cave's, marked, with no medal.
    std::vector<OwnRow> rows;
    read_own_rows(&rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].assisted);
    EXPECT_EQ(rows[0].time, "-");
    EXPECT_TRUE(rows[1].assisted);
    char time[24];
    format_time(time, sizeof time, flown * 10);
    EXPECT_EQ(rows[1].time, time);
    EXPECT_EQ(rows[1].medal, NO_MEDAL);
    flight_assists = {FULL_SPEED, 0, 0};
    note_own_cave_goal(cave_path("slow", "vk").c_str(), checksum, par);
    EXPECT_FALSE(last_result.assisted);
    EXPECT_EQ(last_result.medal, GOLD_MEDAL);
    EXPECT_EQ(own_cave_record(checksum).best_ms, flown * 10);
    EXPECT_FALSE(file_text(cave_path("slow", "run")) == run) << "a faster unassisted flight takes the run's place";
    end_test_flight();
}

// A kept run clears its cave only when, flown again through the flight step, it reaches the goal: a run
// cut short, or the whole run kept with a changed cave (its goal moved), does not.
TEST_F(EditorTest, AKeptRunClearsOnlyWhenFlownAgainItReachesTheGoal)
{
    editor_new_cave("proof");
    edit_start_just_over_goal();
    ASSERT_TRUE(begin_test_flight(false));
    sink_until_goal();
    end_test_flight();
    ASSERT_TRUE(edit_cleared);
    ASSERT_EQ(save_text(editor_save()), "");
    static unsigned char steps[RUN_MAX_STEPS];
    int count = 0;
    ASSERT_TRUE(read_clearing_run(cave_path("proof", "vk"), steps, RUN_MAX_STEPS, &count));
    ASSERT_GE(count, 2);   // set down on the goal in its last step

    static Cave moved;
    moved = edit_cave;
    for (int col = 21; col < 23; col++)
        moved.cells[CAVE_WALKING][11][col] = TILE_PAD_SLOW;   // the ship now sinks onto a slow pad
    for (int col = 4; col < 6; col++)
        moved.cells[CAVE_WALKING][11][col] = TILE_PAD_GOAL;
    struct Case { const char *what; const Cave *cave; int steps; bool cleared; };
    const Case cases[] = {
        {"the whole run", &edit_cave, count, true},
        {"the run cut short", &edit_cave, count - 1, false},
        {"the whole run on a changed cave", &moved, count, false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(save_text(save_cave("proof", *c.cave, steps, c.steps)), "") << c.what;
        std::vector<CaveEntry> entries;
        list_caves(&entries);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].damage, "") << c.what;
        EXPECT_EQ(entries[0].cleared, c.cleared) << c.what;
        EXPECT_EQ(entries[0].refusal, c.cleared ? "" : "its clearing run does not reach the goal") << c.what;
        EXPECT_EQ(editor_open(cave_path("proof", "vk"), "proof"), nullptr);
        EXPECT_EQ(edit_cleared, c.cleared) << c.what << ", opened in the editor";
    }
}

TEST_F(EditorTest, DamagedAndForeignFilesInCavesAreListedWithTheirReason)
{
    editor_new_cave("good");
    ASSERT_EQ(save_text(editor_save()), "");
    const std::string good = file_text(cave_path("good", "vk"));
    std::ofstream(cave_path("garbage", "vk")) << "not a level at all";
    std::ofstream(cave_path("cut", "vk"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::ofstream(cave_path("bad name!", "vk"), std::ios::binary) << good;
    std::ofstream(cave_path("unfinished", "txt")) << "walking 0 0\n#..#\nend\n";
    // A run that belongs to another file does not clear this one.
    std::ofstream(cave_path("good", "run")) << "VKRUN junk";

    std::vector<CaveEntry> entries;
    list_caves(&entries);
    ASSERT_EQ(entries.size(), 5u);
    struct Expected { const char *name; const char *damage; };
    const Expected expected[] = {
        {"bad name!", "its name is not one the game gives (letters, digits, - and _)"},
        {"cut", "it is cut short or damaged"},
        {"garbage", "it is no level file (not a packed file)"},
        {"good", ""},
        {"unfinished", "unfinished.txt:1:1: the level has no goal pad ('G' or 'pad goal ...')"},
    };
    for (size_t i = 0; i < entries.size(); i++) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].damage, expected[i].damage) << entries[i].name;
        EXPECT_FALSE(entries[i].cleared) << entries[i].name;
    }
    EXPECT_NE(editor_open(cave_path("garbage", "vk"), "garbage"), nullptr);
    EXPECT_EQ(next_cave_name(), "cave01");
}

TEST_F(EditorTest, APackListsItsCavesInTheOrderOfItsFileAndNamesAMissingOne)
{
    for (const char *name : {"first", "second", "uncleared"}) {
        editor_new_cave(name);
        edit_start_just_over_goal();   // cleared by sinking onto the goal
        select_item(CAVE_ROCK);
        editor_paint(name[0] == 's' ? 12 : 13, 6);   // each another file
        if (name[0] != 'u') {
            ASSERT_TRUE(begin_test_flight(false));
            sink_until_goal();
            end_test_flight();
            ASSERT_TRUE(edit_cleared);
        }
        ASSERT_EQ(save_text(editor_save()), "");
    }
    const std::string f = folder;
    for (const char *pack : {"/trip", "/broken"}) {
        ASSERT_EQ(system(("mkdir '" + f + pack + "'").c_str()), 0);
        ASSERT_EQ(system(("mv '" + f + "/'*.vk '" + f + "/'*.run '" + f + pack + "/'").c_str()), 0);
        if (std::string(pack) == "/trip") {   // the same caves once more for the second pack
            ASSERT_EQ(system(("cp '" + f + "/trip/'* '" + f + "/'").c_str()), 0);
        }
    }
    std::ofstream(f + "/trip/pack.txt") << "A Short Trip\n; flown in this order\nsecond\nfirst\n";
    std::ofstream(f + "/broken/pack.txt") << "Broken\nfirst\nuncleared\nthird\n";
    std::ofstream(f + "/empty/pack.txt") << "Nothing in it\n";   // no such folder: not listed

    std::vector<CavePack> packs;
    list_packs(&packs);
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].name, "Broken");
    EXPECT_EQ(packs[0].damage, "uncleared: not cleared (no run of its maker's beside it)");
    EXPECT_EQ(packs[1].name, "A Short Trip");
    EXPECT_EQ(packs[1].damage, "");
    ASSERT_EQ(packs[1].caves.size(), 2u);
    EXPECT_EQ(packs[1].caves[0], f + "/trip/second.vk");
    EXPECT_EQ(packs[1].caves[1], f + "/trip/first.vk");
    // Its records follow its caves: the same caves in another order are another pack.
    std::ofstream(f + "/trip/pack.txt") << "A Short Trip\nfirst\nsecond\n";
    std::vector<CavePack> again;
    list_packs(&again);
    EXPECT_NE(again[1].checksum, packs[1].checksum);
    std::ofstream(f + "/broken/pack.txt") << "Broken\nfirst\nthird\n";
    list_packs(&again);
    EXPECT_EQ(again[0].damage, "third: there is no such file");
    std::vector<CaveEntry> caves;
    list_caves(&caves);
    EXPECT_EQ(caves.size(), 3u) << "the sources left in caves/: a pack's caves are not listed as loose caves";
}
