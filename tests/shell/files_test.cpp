// The guarded reader of the game's files and the sweep of what killed writes left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/files.h"

static void write_file(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

static std::string make_folder()
{
    char folder[] = "/tmp/vorlake-files-XXXXXX";
    EXPECT_TRUE(mkdtemp(folder));
    return folder;
}

// Nothing but a regular file within its size is read; a pipe with no writer is refused at once, not waited on,
// and a device that never ends is not read until memory runs out.
TEST(GameFiles, OnlyARegularFileWithinItsSizeIsRead)
{
    const std::string folder = make_folder();
    write_file(folder + "/ten", "0123456789");
    ASSERT_EQ(symlink((folder + "/ten").c_str(), (folder + "/link").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/gone").c_str(), (folder + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (folder + "/zero").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((folder + "/folder").c_str(), 0755), 0);
    struct Case { const char *name; long max_size; GameFileStatus status; const char *contents; };
    const Case cases[] = {
        {"ten", 10, GAME_FILE_READ, "0123456789"},
        {"ten", 9, GAME_FILE_REFUSED, ""},
        {"link", 16, GAME_FILE_READ, "0123456789"},
        {"missing", 16, GAME_FILE_MISSING, ""},
        {"dangling", 16, GAME_FILE_MISSING, ""},
        {"zero", 1 << 20, GAME_FILE_REFUSED, ""},
        {"pipe", 16, GAME_FILE_REFUSED, ""},
        {"folder", 16, GAME_FILE_REFUSED, ""},
    };
    for (const Case &c : cases) {
        const std::string path = folder + "/" + c.name;
        std::string contents = "left over";
        EXPECT_EQ(read_game_file(path.c_str(), c.max_size, contents), c.status) << c.name << " " << c.max_size;
        EXPECT_EQ(contents, c.contents) << c.name;
        EXPECT_EQ(check_game_file(path.c_str(), c.max_size), c.status) << c.name << " " << c.max_size;
    }
    EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

// Only names the game's own writes make go, and only regular files of those names.
TEST(GameFiles, TheSweepRemovesTheGamesOwnLeftoversOnly)
{
    const std::string folder = make_folder();
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_EQ(mkdir("replays", 0755), 0);
    ASSERT_EQ(mkdir("VORL0004.pcx.part", 0755), 0);
    const char *const removed[] = {
        "replays/level01.run.saving-Ab12Cd", "replays/level123.run.saving-zzzzzz", "VORL0003.pcx.part",
        "VORL12345.pcx.part", "vorlake.ini.saving-a1B2c3", "replays/level02-assisted.run.saving-x1y2z3",
        "replays/level03.run.next.saving-q1w2e3", "replays/level04-assisted.run.next.saving-r4t5y6",
    };
    const char *const kept[] = {
        "replays/level01.run", "replays/level1.run.saving-Ab12Cd", "replays/level01.run.saving-Ab12C",
        "replays/level01.run.saving-Ab12Cd.mine", "replays/notes.run.saving-Ab12Cd", "VORL0003.pcx",
        "VORL003.pcx.part", "vorl0003.pcx.part", "VORL0003.pcx.part.old", "level01.run.saving-Ab12Cd",
        "vorlake.ini.saving-long-name", "replays/level02-assisted.run", "replays/level03.run.next",
        "replays/level02-helped.run.saving-x1y2z3",
    };
    for (const char *name : removed)
        write_file(name, "cut");
    for (const char *name : kept)
        write_file(name, "the player's own");
    sweep_leftovers("replays");
    remove_unfinished_saves("vorlake.ini");
    for (const char *name : removed)
        EXPECT_NE(access(name, F_OK), 0) << name;
    for (const char *name : kept)
        EXPECT_EQ(access(name, F_OK), 0) << name;
    EXPECT_EQ(access("VORL0004.pcx.part", F_OK), 0) << "a folder is left alone";
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

// The reader of files another player may have made: a link is followed only to a regular file of the same
// folder tree, whether the link is the file's own or a folder's on the way; a refusal names the file's
// kind, never its content; nothing is waited on.
TEST(GameFiles, ACheckedFileIsARegularFileWithinItsFolder)
{
    const std::string folder = make_folder(), outside = make_folder();
    write_file(folder + "/cave.vk", "cave");
    write_file(outside + "/secret", "root:x:0:0");
    ASSERT_EQ(mkdir((folder + "/pack").c_str(), 0755), 0);
    write_file(folder + "/pack/one.vk", "one");
    ASSERT_EQ(symlink("cave.vk", (folder + "/alias.vk").c_str()), 0);
    ASSERT_EQ(symlink("../cave.vk", (folder + "/pack/up.vk").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret").c_str(), (folder + "/out.vk").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/away").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/gone").c_str(), (folder + "/dangling.vk").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/pipe.vk").c_str(), 0644), 0);
    struct Case { const char *name; long max_size; const char *reason; const char *contents; };
    const Case cases[] = {
        {"cave.vk", 10, nullptr, "cave"},
        {"alias.vk", 10, nullptr, "cave"},
        {"pack/up.vk", 10, nullptr, "cave"},
        {"out.vk", 100, "it is a link to a file outside its folder", ""},
        {"away/secret", 100, "it is a link to a file outside its folder", ""},
        {"dangling.vk", 10, "it is a link to nothing", ""},
        {"pipe.vk", 10, "it is a pipe, a device or a folder, not a file", ""},
        {"pack", 10, "it is a pipe, a device or a folder, not a file", ""},
        {"cave.vk", 3, "it is larger than such a file may be", ""},
        {"missing.vk", 10, NO_SUCH_FILE, ""},
    };
    for (const Case &c : cases) {
        std::string contents = "left over";
        const char *reason = read_checked_file(folder + "/" + c.name, folder, c.max_size, contents);
        EXPECT_STREQ(reason, c.reason) << c.name;
        EXPECT_EQ(contents, c.contents) << c.name;
    }
    EXPECT_EQ(system(("rm -rf '" + folder + "' '" + outside + "'").c_str()), 0);
}
