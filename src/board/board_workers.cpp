// board_workers.cpp -- the queue, the worker processes and the threads that feed them. A request is a kind byte
// ('r' a run, 'c' a cave) and its files, each a 4-byte length and the bytes; a verdict is accepted, assisted,
// steps, crashes and the reason, the same way.
#include "board/board_workers.h"

#include <allegro.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/board_store.h"
#include "shell/files.h"

struct SharedCaveCheck {
    std::string level, source, par, run;
    bool done = false;
    Verdict verdict{};
};

struct Job {
    long long run;                      // or 0 for a cave
    std::shared_ptr<SharedCaveCheck> cave;
};

struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1;   // its stdin and stdout
};

int queue_max = 4000;
static std::deque<Job> queue;
static std::mutex queue_lock;
static std::condition_variable queue_filled, cave_checked;
static std::vector<std::thread> feeders;
static bool stopping;
static std::string worker_program, worker_game;
static int budget;

// ---- the wire ----

static void put_u32(std::string &out, unsigned value)
{
    for (int i = 0; i < 4; i++)
        out += (char)(value >> (8 * i) & 0xff);
}

static unsigned get_u32(const unsigned char *at)
{
    return at[0] | (unsigned)at[1] << 8 | (unsigned)at[2] << 16 | (unsigned)at[3] << 24;
}

// `size` bytes before `deadline` (none: wait for ever): READ_DONE, or READ_ENDED at the end of the stream, or
// READ_LATE at the deadline.
enum ReadResult { READ_DONE, READ_ENDED, READ_LATE };
static ReadResult read_all(int fd, void *into, size_t size, const std::chrono::steady_clock::time_point *deadline)
{
    size_t done = 0;
    while (done < size) {
        if (deadline) {
            const long long left = std::chrono::duration_cast<std::chrono::microseconds>(
                                       *deadline - std::chrono::steady_clock::now()).count();
            pollfd ready = {fd, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, (int)((left + 999) / 1000)) == 0)
                return READ_LATE;
        }
        const ssize_t n = read(fd, (char *)into + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return READ_ENDED;
        done += (size_t)n;
    }
    return READ_DONE;
}

enum { FILE_MAX = 16 << 20 };   // no file of a request comes near it

static ReadResult read_string(int fd, std::string *text, const std::chrono::steady_clock::time_point *deadline)
{
    unsigned char length[4];
    ReadResult result = read_all(fd, length, 4, deadline);
    if (result != READ_DONE)
        return result;
    if (get_u32(length) > FILE_MAX)
        return READ_ENDED;
    text->resize(get_u32(length));
    return read_all(fd, text->data(), text->size(), deadline);
}

// ---- the worker process ----

int run_worker(const char *game_folder)
{
    signal(SIGPIPE, SIG_IGN);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    if (!start_verifier(game_folder))
        return 1;
    for (;;) {
        char kind;
        if (read_all(0, &kind, 1, nullptr) != READ_DONE)
            return 0;
        const int count = kind == 'c' ? 4 : 2;
        std::string files[4];
        for (int i = 0; i < count; i++)
            if (read_string(0, &files[i], nullptr) != READ_DONE)
                return 1;
        const Verdict verdict = kind == 'c' ? verify_cave(files[0], files[1], files[2], files[3])
                                            : verify_run(files[0], files[1]);
        std::string answer;
        answer += (char)verdict.accepted;
        answer += (char)verdict.assisted;
        put_u32(answer, (unsigned)verdict.steps);
        put_u32(answer, (unsigned)verdict.crashes);
        put_u32(answer, (unsigned)verdict.reason.size());
        answer += verdict.reason;
        if (!write_all(1, answer))
            return 1;
    }
}

// ---- the server's side ----

static bool start_worker(Worker *worker)
{
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0)
        return false;
    if (pipe2(from, O_CLOEXEC) != 0) {
        close(to[0]);
        close(to[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        execl(worker_program.c_str(), worker_program.c_str(), "worker", "--game", worker_game.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    if (pid < 0) {
        close(to[1]);
        close(from[0]);
        return false;
    }
    *worker = {pid, to[1], from[0]};
    return true;
}

static void end_worker(Worker *worker)
{
    if (worker->pid > 0) {
        kill(worker->pid, SIGKILL);
        waitpid(worker->pid, nullptr, 0);
    }
    if (worker->to >= 0)
        close(worker->to);
    if (worker->from >= 0)
        close(worker->from);
    *worker = Worker{};
}

// One request to the worker and its verdict; on a death or an overrun the worker is replaced and the verdict
// says which.
static Verdict ask_worker(Worker *worker, const std::string &request)
{
    // A worker that died while it waited took no run with it: a new one takes this run.
    if (worker->pid > 0 && waitpid(worker->pid, nullptr, WNOHANG) == worker->pid) {
        worker->pid = -1;
        end_worker(worker);
    }
    if (worker->pid < 0 && !start_worker(worker))
        return Verdict{false, 0, 0, false, "the server could not start a verifier"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget);
    unsigned char head[10];
    Verdict verdict{};
    ReadResult result = write_all(worker->to, request) ? read_all(worker->from, head, sizeof head, &deadline) : READ_ENDED;
    if (result == READ_DONE) {
        verdict.accepted = head[0] != 0;
        verdict.assisted = head[1] != 0;
        verdict.steps = (int)get_u32(head + 2);
        verdict.crashes = (int)get_u32(head + 6);
        result = read_string(worker->from, &verdict.reason, &deadline);
    }
    if (result == READ_DONE)
        return verdict;
    end_worker(worker);
    start_worker(worker);
    return Verdict{false, 0, 0, false,
                   result == READ_LATE ? "the verification overran its time budget" : "the verifier stopped before its verdict"};
}

static std::string run_request(const std::string &level, const std::string &run)
{
    std::string request = "r";
    for (const std::string *file : {&level, &run}) {
        put_u32(request, (unsigned)file->size());
        request += *file;
    }
    return request;
}

static void feed_worker()
{
    Worker worker;
    start_worker(&worker);
    std::map<std::string, std::string> levels;   // this feeder's own copy of the caves it has read
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(queue_lock);
            queue_filled.wait(hold, [] { return stopping || !queue.empty(); });
            if (stopping)
                break;
            job = queue.front();
            queue.pop_front();
        }
        if (job.cave) {
            std::string request = "c";
            for (const std::string *file : {&job.cave->level, &job.cave->source, &job.cave->par, &job.cave->run}) {
                put_u32(request, (unsigned)file->size());
                request += *file;
            }
            const Verdict verdict = ask_worker(&worker, request);
            std::lock_guard<std::mutex> hold(queue_lock);
            job.cave->verdict = verdict;
            job.cave->done = true;
            cave_checked.notify_all();
            continue;
        }
        RunRow run;
        std::string file;
        if (!find_run(job.run, &run, &file) || run.status != "pending")
            continue;
        auto level = levels.find(run.cave);
        if (level == levels.end()) {
            StoredCave cave;
            if (!find_cave(run.cave, &cave))
                continue;   // the database is away: the run stays pending for the next start
            level = levels.emplace(run.cave, cave.level).first;
        }
        const Verdict verdict = ask_worker(&worker, run_request(level->second, file));
        settle_run(run.id, verdict.accepted, verdict.reason, verdict.steps, verdict.crashes, verdict.assisted);
    }
    end_worker(&worker);
}

bool start_workers(int count, const std::string &program, const std::string &game_folder, int budget_ms)
{
    signal(SIGPIPE, SIG_IGN);
    worker_program = program;
    worker_game = game_folder;
    budget = budget_ms;
    stopping = false;
    for (int i = 0; i < count; i++)
        feeders.emplace_back(feed_worker);
    return true;
}

void stop_workers()
{
    {
        std::lock_guard<std::mutex> hold(queue_lock);
        stopping = true;
    }
    queue_filled.notify_all();
    for (std::thread &feeder : feeders)
        feeder.join();
    feeders.clear();
}

bool queue_run(long long id, bool always)
{
    {
        std::lock_guard<std::mutex> hold(queue_lock);
        if (!always && (int)queue.size() >= queue_max)
            return false;
        queue.push_back(Job{id, nullptr});
    }
    queue_filled.notify_one();
    return true;
}

int queued_runs()
{
    std::lock_guard<std::mutex> hold(queue_lock);
    return (int)queue.size();
}

Verdict check_cave(const std::string &level, const std::string &source, const std::string &par, const std::string &run)
{
    auto check = std::make_shared<SharedCaveCheck>();
    check->level = level;
    check->source = source;
    check->par = par;
    check->run = run;
    std::unique_lock<std::mutex> hold(queue_lock);
    queue.push_front(Job{0, check});   // a sharer waits for the answer: before the runs
    queue_filled.notify_one();
    // A worker answers within the budget once it starts on it; the runs before it are the queue's own wait.
    if (!cave_checked.wait_for(hold, std::chrono::milliseconds(budget * 2 + 30000), [&] { return check->done; }))
        return Verdict{false, 0, 0, false, "the server is too busy to check the cave now"};
    return check->verdict;
}
