// The player's caves/ against hostile contents through the real listing, and saves cut short at every step.
#include "game/play_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "../tools/tileset_layout.h"
#include "level/cave_fixture.h"
#include "shell/files.h"
#include "ui/editor.h"

typedef std::map<std::string, std::string> Folder;   // every entry: name -> bytes (a link: "-> target")

static std::string file_text(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

static void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

static Folder snapshot(const std::string &folder)
{
    Folder found;
    DIR *listing = opendir(folder.c_str());
    while (struct dirent *entry = listing ? readdir(listing) : nullptr) {
        const std::string name = entry->d_name, path = folder + "/" + name;
        if (name == "." || name == "..")
            continue;
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        found[name] = length >= 0 ? "-> " + std::string(target, length) : file_text(path);
    }
    if (listing)
        closedir(listing);
    return found;
}

static void restore(const std::string &folder, const Folder &files)
{
    for (const auto &entry : snapshot(folder))
        unlink((folder + "/" + entry.first).c_str());
    for (const auto &entry : files)
        write_text(folder + "/" + entry.first, entry.second);
}

class CaveFolderTest : public GameFolderTest {
protected:
    char folder[64] = "/tmp/vorlake-caves-XXXXXX";
    char outside[64] = "/tmp/vorlake-outside-XXXXXX";
    const char *saved_folder;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        ASSERT_TRUE(mkdtemp(folder));
        ASSERT_TRUE(mkdtemp(outside));
        saved_folder = cave_folder;
        cave_folder = folder;
        saved_difficulty = 1;
        forget_proven_caves();
    }

    void TearDown() override
    {
        cave_folder = saved_folder;
        save_stop_step = -1;
        save_stop_kills = false;
        umount2(folder, MNT_DETACH);   // the full file system's test, if it stopped before its own
        EXPECT_EQ(system((std::string("rm -rf '") + folder + "' '" + outside + "'").c_str()), 0);
        GameFolderTest::TearDown();
    }

    std::string in(const std::string &name) { return std::string(folder) + "/" + name; }
    std::string out(const std::string &name) { return std::string(outside) + "/" + name; }
};

// Every hostile thing caves/ can hold, listed by the real listing in a child that an alarm ends: a pipe or a
// device would hang an ordinary open, a link could lead the game to read (and show) a file of the system's.
TEST_F(CaveFolderTest, HostileContentsAreListedAsDamagedWithoutWaitingOrReadingOutside)
{
    editor_new_cave("good");
    ASSERT_EQ(save_text(editor_save()), "");
    const std::string good = file_text(in("good.vk"));
    const std::string secret = "root:*:19000:0:99999:7:::\n";
    write_text(out("secret.txt"), secret);
    write_text(out("real.vk"), good);
    ASSERT_EQ(mkfifo(in("pipe.vk").c_str(), 0644), 0);
    const bool device = mknod(in("device.vk").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;   // as root only
    ASSERT_EQ(symlink(out("real.vk").c_str(), in("out.vk").c_str()), 0);
    ASSERT_EQ(symlink(out("secret.txt").c_str(), in("sh.txt").c_str()), 0);
    ASSERT_EQ(symlink("good.vk", in("alias.vk").c_str()), 0);
    ASSERT_EQ(mkdir(in("folder.vk").c_str(), 0755), 0);
    ASSERT_EQ(truncate((write_text(in("huge.vk"), "slh!"), in("huge.vk")).c_str(), 2 << 20), 0);
    write_text(in("damaged.vk"), good.substr(0, good.size() / 2));
    std::string many = "Too Many\n";
    for (int i = 0; i < 200000; i++)   // far past the limit, well under the reader's 1 MB
        many += "c\n";
    for (const char *pack : {"many", "piped", "linked"})
        ASSERT_EQ(mkdir(in(pack).c_str(), 0755), 0);
    write_text(in("many/c.vk"), good);
    write_text(in("many/pack.txt"), many.substr(0, 9 + 2 * 101));
    ASSERT_EQ(mkfifo(in("piped/f.vk").c_str(), 0644), 0);
    write_text(in("piped/pack.txt"), "Piped\nf\n");
    ASSERT_EQ(symlink(out("secret.txt").c_str(), in("linked/pack.txt").c_str()), 0);
    const Folder outside_before = snapshot(outside);

    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(results[0]);
        alarm(20);   // a hang ends the child, and the test fails below
        std::vector<CaveEntry> caves;
        std::vector<CavePack> packs;
        list_caves(&caves);
        list_packs(&packs);
        std::string text;
        for (const CaveEntry &cave : caves)
            text += cave.name + "\t" + cave.damage + "\n";
        for (const CavePack &pack : packs)
            text += "pack " + pack.name + "\t" + pack.damage + "\n";
        if (write(results[1], text.data(), text.size()) != (ssize_t)text.size())
            _exit(2);
        _exit(0);
    }
    close(results[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(results[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(results[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the listing hung or failed: " << status;

    std::map<std::string, std::string> damage;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        damage[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    }
    struct Case { const char *name, *damage; };
    const Case cases[] = {
        {"good", ""},
        {"alias", ""},   // a link within caves/ is followed
        {"pipe", "it is a pipe, a device or a folder, not a file"},
        {"device", "it is a pipe, a device or a folder, not a file"},
        {"out", "it is a link to a file outside its folder"},
        {"sh", "it is a link to a file outside its folder"},
        {"folder", "it is a pipe, a device or a folder, not a file"},
        {"huge", "it is larger than such a file may be"},
        {"damaged", "it is cut short or damaged"},
        {"pack Too Many", "it names more than 100 caves"},
        {"pack Piped", "f: it is a pipe, a device or a folder, not a file"},
        {"pack linked", "its pack.txt: it is a link to a file outside its folder"},
    };
    for (const Case &c : cases) {
        if (std::string(c.name) == "device" && !device)
            continue;   // only root makes a device node
        ASSERT_TRUE(damage.count(c.name)) << c.name << " is not listed:\n" << text;
        EXPECT_EQ(damage[c.name], c.damage) << c.name;
    }
    EXPECT_EQ(text.find("root"), std::string::npos) << "a linked file's content is shown:\n" << text;
    EXPECT_TRUE(snapshot(outside) == outside_before) << "something outside caves/ changed";
}

// A pack names each cave at most once a line, and a long pack.txt is refused before any cave is read
// again and again; each listing flies a cave's run only once, and a second listing not at all.
TEST_F(CaveFolderTest, APackOfManyLinesIsBoundedAndAListingFliesEachRunOnce)
{
    editor_new_cave("one");
    static const unsigned char still[300] = {};
    ASSERT_EQ(save_text(save_cave("one", edit_cave, still, 300)), "");
    ASSERT_EQ(mkdir(in("trip").c_str(), 0755), 0);
    write_text(in("trip/one.vk"), file_text(in("one.vk")));
    write_text(in("trip/one.run"), file_text(in("one.run")));
    std::string lines = "Trip\n";
    for (int i = 0; i < PACK_CAVES_MAX; i++)
        lines += "one\n";
    write_text(in("trip/pack.txt"), lines);
    std::vector<CavePack> packs;
    list_packs(&packs);
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].caves.size(), (size_t)PACK_CAVES_MAX) << packs[0].damage;
    EXPECT_EQ(proven_caves_count(), 1) << "one cave's files, proved once";
    std::vector<CaveEntry> caves;
    list_caves(&caves);
    EXPECT_EQ(proven_caves_count(), 1) << "the same two files, not flown again";
    write_text(in("trip/pack.txt"), lines + "one\n");
    list_packs(&packs);
    EXPECT_EQ(packs[0].damage, "it names more than 100 caves");

    // Clears are kept between runs in a file of the game's own, by both files' checksums: a cave found
    // there is not flown at all (this one's run never reaches a goal; the file says it does, in 1.23 s).
    ASSERT_FALSE(caves[0].cleared);
    const std::string kept = out("caves.proven");
    char line[64];
    snprintf(line, sizeof line, "%08x %08x 1230\n", caves[0].checksum, bytes_checksum(file_text(in("one.run"))));
    char header[64];
    snprintf(header, sizeof header, PROVEN_HEADER, proof_data_checksum());
    proven_caves_path = kept.c_str();
    for (bool same_data : {false, true}) {
        write_text(kept, (same_data ? header : "vorlake proven caves 1 00000000\n") + std::string("junk line\n") +
                             line + "0000zz 1 1\n");
        forget_proven_caves();   // as a new run starts
        list_caves(&caves);
        EXPECT_EQ(caves[0].cleared, same_data) << "a clear proved against other tiles or another ship is not taken";
        EXPECT_EQ(caves[0].author_ms, same_data ? 1230 : 0);
    }
    proven_caves_path = nullptr;
}

// The old set of a cave's files, or the new one, and nothing else: after a save that failed at any step
// (and the next start), and after one killed at any step and the next start.
TEST_F(CaveFolderTest, ASaveFailedOrKilledAtAnyStepLeavesTheOldSetOrTheNew)
{
    static unsigned char old_run[200], new_run[400];
    memset(new_run, REPLAY_MIN, sizeof new_run);
    editor_new_cave("cave");
    ASSERT_EQ(save_text(save_cave("cave", edit_cave, old_run, 200)), "");
    const Folder old_set = snapshot(folder);
    static Cave changed, faulty;
    changed = edit_cave;
    changed.cells[CAVE_WALKING][5][10] = CAVE_ROCK;
    changed.par_given = true;
    changed.par_ms[0] = 5000, changed.par_ms[1] = 7000, changed.par_ms[2] = 9000;
    faulty = edit_cave;
    faulty.cells[CAVE_WALKING][11][21] = TILE_EMPTY;   // a goal one tile wide
    faulty.cells[CAVE_WALKING][11][22] = TILE_EMPTY;
    struct Case { const char *what; const Cave *cave; const unsigned char *run; int steps; };
    const Case cases[] = {{"a changed cave with par times and a new run", &changed, new_run, 400},
                          {"a cave with a fault: its source alone", &faulty, nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restore(folder, old_set);
        const CaveSaveResult whole = save_cave("cave", *c.cave, c.run, c.steps);
        ASSERT_TRUE(whole.saved);
        const int steps = save_steps_taken;
        const Folder new_set = snapshot(folder);
        ASSERT_FALSE(new_set == old_set);
        for (int stop = 0; stop < steps; stop++) {
            for (bool killed : {false, true}) {
                SCOPED_TRACE((killed ? "killed at step " : "failed at step ") + std::to_string(stop));
                restore(folder, old_set);
                CaveSaveResult result = {};
                if (!killed) {
                    save_stop_step = stop;
                    result = save_cave("cave", *c.cave, c.run, c.steps);
                    save_stop_step = -1;
                    EXPECT_EQ(result.saved, result.failure.empty());   // saved, or it says what was not
                } else {
                    const pid_t child = fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        save_stop_kills = true;
                        save_stop_step = stop;
                        save_cave("cave", *c.cave, c.run, c.steps);
                        _exit(1);
                    }
                    int status = 0;
                    waitpid(child, &status, 0);
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not stopped at that step";
                }
                const bool before_list = !killed && result.failure.compare(0, 10, "Not saved:") == 0;
                finish_cave_saves();   // the next start
                const Folder after = snapshot(folder);
                EXPECT_TRUE(after == old_set || after == new_set);
                if (before_list)
                    EXPECT_TRUE(after == old_set) << "a save that says nothing was saved left the old files";
            }
        }
    }
    // A link planted where the save writes leads nowhere: the name becomes the cave's own file.
    restore(folder, old_set);
    write_text(out("victim"), "keep me");
    unlink(in("cave.vk").c_str());
    ASSERT_EQ(symlink(out("victim").c_str(), in("cave.vk").c_str()), 0);
    ASSERT_EQ(symlink(out("victim").c_str(), in("cave.vk.packing").c_str()), 0);
    ASSERT_TRUE(save_cave("cave", changed, new_run, 400).saved);
    EXPECT_EQ(file_text(out("victim")), "keep me");
    struct stat info;
    ASSERT_EQ(lstat(in("cave.vk").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

// On a real full file system (a small one mounted for the test, where the system lets it be): one page
// left, so the source's new file fits and the level file's does not. The save says what was not saved,
// and caves/ holds the old set and nothing else, at once and after the next start.
TEST_F(CaveFolderTest, ASaveOnAFullFileSystemSaysWhatWasNotSavedAndKeepsTheOldSet)
{
    if (mount("tmpfs", folder, "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    editor_new_cave("cave");
    static unsigned char run[400];
    ASSERT_EQ(save_text(save_cave("cave", edit_cave, run, 200)), "");
    const int filler = open(in("filler").c_str(), O_WRONLY | O_CREAT, 0644);
    static char block[4096];
    while (write(filler, block, sizeof block) == (ssize_t)sizeof block) {
    }
    const off_t full = lseek(filler, 0, SEEK_END);
    ASSERT_EQ(ftruncate(filler, full - (full % 4096) - 4096), 0);   // one page free
    close(filler);
    const Folder old_set = snapshot(folder);
    edit_cave.cells[CAVE_WALKING][5][10] = CAVE_ROCK;
    const CaveSaveResult result = save_cave("cave", edit_cave, run, 400);
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.failure.find("No space left on device"), std::string::npos) << result.failure;
    EXPECT_NE(result.failure.find("are as they were"), std::string::npos) << result.failure;
    EXPECT_TRUE(snapshot(folder) == old_set);
    finish_cave_saves();
    EXPECT_TRUE(snapshot(folder) == old_set);
}
