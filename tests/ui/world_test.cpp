// Shared caves checked on arrival as a cave copied into caves/ is: taken only when the level maker makes the
// very level file from the source and the clearing run, flown again, reaches the goal.
#include "game/play_fixture.h"

#include <fstream>
#include <iterator>

#include "level/cave_fixture.h"
#include "level/cave_folder.h"
#include "online/answers.h"
#include "ui/editor.h"
#include "ui/world.h"

static std::string file_text(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SharedCaveTest : public GameFolderTest {
protected:
    char folder[64] = "/tmp/vorlake-shared-XXXXXX";
    std::string shared;
    const char *saved_folder, *saved_shared;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        ASSERT_TRUE(mkdtemp(folder));
        saved_folder = cave_folder;
        saved_shared = shared_cave_folder;
        cave_folder = folder;
        shared = std::string(folder) + "/shared";
        shared_cave_folder = shared.c_str();
        saved_difficulty = 1;
    }
    void TearDown() override
    {
        cave_folder = saved_folder;
        shared_cave_folder = saved_shared;
        EXPECT_EQ(system((std::string("rm -rf '") + folder + "'").c_str()), 0);
        GameFolderTest::TearDown();
    }
};

TEST_F(SharedCaveTest, OnlyACaveItsSourceMakesAndItsRunClearsIsTaken)
{
    // A cave of the editor's, cleared by sinking from a start right over its goal, saved to caves/.
    editor_new_cave("drop");
    edit_start_just_over_goal();
    ASSERT_TRUE(begin_test_flight(false));
    release_all_keys();
    for (int step = 0; step < 500 && ship_state != level_complete; step++) {
        before_logic_step();
        frame_delta = 1.0f;
        update_flight();
        update_ship();
        after_logic_step();
    }
    end_test_flight();
    ASSERT_TRUE(edit_cleared);
    ASSERT_EQ(save_text(editor_save()), "");
    const CaveFiles whole = {file_text(cave_path("drop", "vk")), file_text(cave_path("drop", "txt")),
                             file_text(cave_path("drop", "par")), file_text(cave_path("drop", "run"))};
    ASSERT_FALSE(whole.run.empty());

    CaveFiles changed_level = whole, cut_run = whole, bad_source = whole, no_run = whole;
    changed_level.level[changed_level.level.size() / 2] ^= 1;
    cut_run.run = whole.run.substr(0, whole.run.size() - 2);
    bad_source.source = "tileset 9\nnonsense\n";
    no_run.run.clear();
    struct Case { const char *what; const CaveFiles *files; std::string reason; };
    const Case cases[] = {
        {"a level file its source does not make", &changed_level, "its level file is not the one its source makes"},
        {"a damaged run", &cut_run, "its clearing run does not reach the goal"},
        {"no run", &no_run, "its clearing run does not reach the goal"},
        {"a source with a fault", &bad_source, "its source is no cave"},
        {"the cave as shared", &whole, ""},
    };
    for (const Case &c : cases) {
        const std::string reason = take_shared_cave(*c.files, "drop-abc123");
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << reason;
        EXPECT_EQ(reason.empty(), c.reason.empty()) << c.what;
        // A refused cave leaves nothing behind; a taken one is there whole.
        EXPECT_EQ(file_text(shared + "/drop-abc123.vk").empty(), !c.reason.empty()) << c.what;
    }
    std::vector<OwnRow> rows;
    read_own_rows(&rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "shared/drop-abc123");
    EXPECT_EQ(rows[1].kind, OWN_ROW_CLEARED);
}
