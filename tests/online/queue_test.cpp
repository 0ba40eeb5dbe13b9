// Best runs queued in online/queue/ and sent to a board server: each run sent once, whatever moment a kill
// comes at; a server that refuses, is busy, answers junk or is gone. The server is a listener of the test's
// own on 127.0.0.1, answering as the test says.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "online/answers.h"
#include "online/http.h"
#include "online/online.h"
#include "online/queue.h"
#include "shell/settings.h"

namespace {

// What the test's server has been asked, and what it answers next.
struct FakeBoard {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex lock;
    std::vector<std::string> runs_posted;   // the run files, decoded
    int post_status = 202;
    std::string post_body;                  // empty: {"run": N}
    std::string status_body = R"({"status": "accepted", "time": 100, "crashes": 0, "rank": 3})";

    void start()
    {
        server.Post("/v1/runs", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard<std::mutex> hold(lock);
            JsonValue body;
            std::string run;
            if (parse_json(request.body, &body) == nullptr && json_member(body, "run"))
                base64_decode(json_member(body, "run")->text, &run, 1 << 20);
            runs_posted.push_back(run);
            response.status = post_status;
            response.set_content(post_body.empty() ? "{\"run\": " + std::to_string(runs_posted.size()) + "}" : post_body,
                                 "application/json");
        });
        server.Get(R"(/v1/runs/(\d+))", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard<std::mutex> hold(lock);
            response.set_content(status_body, "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())   // a stop before the listener runs would find nothing to stop
            std::this_thread::yield();
    }
    void stop()
    {
        server.stop();
        if (thread.joinable())
            thread.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
    size_t posted()
    {
        std::lock_guard<std::mutex> hold(lock);
        return runs_posted.size();
    }
};

class OnlineQueue : public testing::Test {
protected:
    char folder[64] = "/tmp/vorlake_online_XXXXXX";
    std::string kept_folder;
    FakeBoard board;

    void SetUp() override
    {
        ASSERT_TRUE(mkdtemp(folder));
        kept_folder = std::string(folder) + "/online";
        online_folder = kept_folder.c_str();
        board.start();
        online_server = board.address();
        online_key = "0123456789abcdef0123456789abcdef";
    }
    void TearDown() override
    {
        board.stop();
        online_folder = "online";
        online_server.clear();
        online_key.clear();
        std::filesystem::remove_all(folder);
    }
    void queue(const std::string &record, const std::string &run)
    {
        std::string entry;
        ASSERT_TRUE(queue_run({record, std::string(64, 'c'), 1000, run}, &entry));
    }
    RunSending sending(const std::string &record)
    {
        std::vector<RunSending> sendings;
        read_sendings(&sendings);
        RunSending *found = sending_of(sendings, record);
        return found ? *found : RunSending{record, "", "", "", -1, 0, 0};
    }
    size_t queued()
    {
        std::vector<std::string> entries;
        list_queue(&entries);
        return entries.size();
    }
};

}  // namespace

TEST_F(OnlineQueue, EachRunIsSentOnceAndItsVerdictFollows)
{
    queue("level01", "run one");
    queue("level02-assisted", "run two");
    std::vector<std::string> entries;
    list_queue(&entries);
    ASSERT_EQ(entries.size(), 2u);
    QueuedRun read;
    ASSERT_EQ(read_queued_run(entries[0], &read), nullptr);
    EXPECT_EQ(read.record, "level01");
    EXPECT_EQ(read.run, "run one");

    ASSERT_TRUE(send_queue_once());
    ASSERT_EQ(board.posted(), 2u);
    EXPECT_EQ(board.runs_posted[0], "run one");   // in the order they were queued
    EXPECT_EQ(board.runs_posted[1], "run two");
    EXPECT_EQ(queued(), 0u);
    // The server had them pending then accepted: the next pass asks, and sends nothing again.
    EXPECT_EQ(sending("level01").state, SEND_ACCEPTED);
    EXPECT_EQ(sending("level01").rank, 3);
    ASSERT_TRUE(send_queue_once());
    EXPECT_EQ(board.posted(), 2u);
}

TEST_F(OnlineQueue, AKillAtAnyMomentSendsNothingTwiceAndLosesNothing)
{
    // Killed while an entry was being written: only its unfinished file is there; it is no entry and goes.
    std::filesystem::create_directories(queue_folder());
    std::ofstream(queue_folder() + "/1700000000000000.queued.saving-AbCdEf") << "vorlake-queued-run 1\nrec";
    EXPECT_EQ(queued(), 0u);
    queue("level01", "first");
    EXPECT_FALSE(std::filesystem::exists(queue_folder() + "/1700000000000000.queued.saving-AbCdEf"));

    // Killed after the server's acknowledgement was kept but before the entry was struck: never sent again.
    std::vector<std::string> entries;
    list_queue(&entries);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(write_sendings({{"level01", entries[0], "77", "", SEND_SENT, 0, 1000}}));
    board.status_body = R"({"status": "pending"})";
    ASSERT_TRUE(send_queue_once());
    EXPECT_EQ(board.posted(), 0u);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(sending("level01").state, SEND_SENT);
    EXPECT_EQ(sending("level01").run_id, "77");

    // Killed before any acknowledgement (the server gone meanwhile): the entry stays, and goes once it is back.
    queue("level02", "second");
    board.stop();
    EXPECT_FALSE(send_queue_once());
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(online_state_words(), "the server cannot be reached");
    FakeBoard again;
    again.start();
    online_server = again.address();
    ASSERT_TRUE(send_queue_once());
    EXPECT_EQ(again.posted(), 1u);
    EXPECT_EQ(queued(), 0u);
    ASSERT_TRUE(send_queue_once());
    EXPECT_EQ(again.posted(), 1u);
    again.stop();
}

TEST_F(OnlineQueue, RefusalsAreKeptInWordsAndABusyServerIsTriedAgain)
{
    struct Case { int status; std::string body; int state; const char *reason; bool stays_queued; };
    const Case cases[] = {
        {422, R"({"error": "the cave is not known to the server"})", SEND_REFUSED, "the cave is not known to the server", false},
        {400, "not json", SEND_REFUSED, "the server answered 400", false},
        {202, "<html>ok</html>", SEND_REFUSED, "the server's answer was not understood: the answer is no JSON the game reads", false},
        {202, R"({"run": "../../etc/passwd"})", SEND_REFUSED, "the server's answer was not understood: the answer names no run", false},
        {503, R"({"error": "busy"})", SEND_WAITING, "", true},
        {429, "", SEND_WAITING, "", true},
        {401, R"({"error": "unknown key"})", SEND_WAITING, "", true},
        {202, "{\"run\": 5, \"pad\": \"" + std::string(8000, 'x') + "\"}", SEND_WAITING, "", true},   // too long an answer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        std::filesystem::remove_all(kept_folder);
        board.post_status = c.status;
        board.post_body = c.body;
        queue("level03", "run");
        send_queue_once();
        EXPECT_EQ(sending("level03").state, c.state);
        EXPECT_EQ(sending("level03").reason, c.reason);
        EXPECT_EQ(queued(), c.stays_queued ? 1u : 0u);
    }
}

TEST_F(OnlineQueue, TheThreadTakesAFlightsRunAndSendsIt)
{
    const std::string level = std::string(folder) + "/level01.vk";
    std::ofstream(level) << "a level file";
    online_send_runs = 1;
    start_online();
    queue_best_run("level01", level, 12340, "the run's bytes");
    // The thread works on its own: the test looks until it has sent the run (bounded, never a timed sleep
    // that a result depends on).
    RunSending status = {};
    for (int i = 0; i < 500 && (!online_sending("level01", &status) || status.state == SEND_WAITING); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop_online();
    EXPECT_EQ(status.state, SEND_ACCEPTED);
    EXPECT_EQ(status.rank, 3);
    ASSERT_EQ(board.posted(), 1u);
    EXPECT_EQ(board.runs_posted[0], "the run's bytes");
}

static int thread_count()
{
    int count = 0;
    DIR *tasks = opendir("/proc/self/task");
    while (dirent *task = tasks ? readdir(tasks) : nullptr)
        count += task->d_name[0] != '.';
    if (tasks)
        closedir(tasks);
    return count;
}

// With no server set, nothing of it runs: no thread, no file, no folder, and a record's run goes nowhere.
TEST_F(OnlineQueue, WithNoServerNothingRuns)
{
    board.stop();   // no server at all, and none of its threads to come and go
    std::filesystem::remove_all(kept_folder);
    const char *settings = "[online]\nname = Ada\nkey = 0123456789abcdef0123456789abcdef\n";
    use_settings_text(settings, (long)strlen(settings));
    read_online_settings();
    EXPECT_FALSE(online_enabled());
    const int threads = thread_count();
    start_online();
    EXPECT_LE(thread_count(), threads);   // (a thread of an earlier test may end meanwhile)
    queue_best_run("level09", "level09.vk", 1000, "run");
    ask_for_name("Bob");
    ask_for_boards("level01.vk", false);
    stop_online();
    EXPECT_FALSE(std::filesystem::exists(kept_folder));
    RunSending status;
    EXPECT_FALSE(online_sending("level09", &status));

    // A server that is no address is as none.
    settings = "[online]\nserver = ftp://x\n";
    use_settings_text(settings, (long)strlen(settings));
    read_online_settings();
    EXPECT_FALSE(online_enabled());
    use_settings_text("", 0);
}
