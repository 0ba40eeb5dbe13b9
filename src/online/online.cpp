// online.cpp -- the [online] settings and the one background thread that talks to the board server.
// The game's thread and this one share only the small records below, under `shared_lock`; the thread
// never holds it across a file or a network call, so the game never waits on either.
#include "online/online.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

#include "online/http.h"
#include "shell/files.h"
#include "shell/settings.h"

std::string online_server, online_name, online_key;
int online_send_runs = 1;

static const char SECTION[] = "online";
enum { LEVEL_FILE_MAX = 1 << 20, RUN_ANSWER_MAX = 1 << 19 };
// Waits of the thread: after a pass with runs still pending at the server, after a quiet pass, and the
// back-off after a failure, doubled each time up to its top.
enum { PENDING_POLL_MS = 2000, QUIET_POLL_MS = 60000, FIRST_BACK_OFF_MS = 2000, LONGEST_BACK_OFF_MS = 60000 };

void read_online_settings()
{
    const char *server = setting_text(SECTION, "server");
    const char *name = setting_text(SECTION, "name");
    const char *key = setting_text(SECTION, "key");
    online_server = server ? server : "";
    online_name = name && valid_player_name(name) ? name : "";
    online_key = key ? key : "";
    online_send_runs = read_setting_int(SECTION, "send_runs", 1) ? 1 : 0;
    if (!online_server.empty() && !valid_server_address(online_server)) {
        fprintf(stderr, "vorlake: [online] server \"%s\" is no address the game uses (http://HOST:PORT); staying offline.\n",
                shown_text(online_server, 80).c_str());
        online_server.clear();
    }
}

void store_online_settings()
{
    store_setting_text(SECTION, "server", online_server.c_str());
    store_setting_text(SECTION, "name", online_name.c_str());
    store_setting_text(SECTION, "key", online_key.c_str());
    store_setting(SECTION, "send_runs", online_send_runs);
    save_settings();
}

bool online_enabled()
{
    return !online_server.empty();
}

// ---- what the two threads share ----

static std::mutex shared_lock;
static std::condition_variable thread_wake;
static std::atomic<unsigned> shown_version{1};
static unsigned thread_generation;   // a restart makes the running thread's generation old: it ends
static bool thread_started;

struct HandedRun { QueuedRun run; std::string level_path; };
static std::vector<HandedRun> handed_runs;   // the game's, until the thread writes them to the queue
static bool writing_handed;
static std::string link_server, link_key;   // the thread's copy of the settings
static int link_send_runs;

static std::vector<RunSending> shown_sendings;
static std::string shown_state;

static std::string name_asked;
static int name_state = NAME_IDLE;
static std::string name_words, name_key;

static std::string boards_asked_path;
static bool boards_asked_assisted, boards_wanted;
static WorldBoards shown_boards = {BOARD_NONE, "", {}, {}};

static std::string run_asked;
static int run_state = RUN_FETCH_NONE;
static std::string run_bytes, run_words;

static void changed()
{
    shown_version++;
}

unsigned online_version()
{
    return shown_version.load();
}

bool online_sending(const std::string &record, RunSending *sending)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    for (const HandedRun &handed : handed_runs)
        if (handed.run.record == record) {
            *sending = {record, "", "", "", SEND_WAITING, 0, handed.run.time_ms};
            return true;
        }
    RunSending *found = sending_of(shown_sendings, record);
    if (found)
        *sending = *found;
    return found != nullptr;
}

std::string sending_words(const RunSending &sending, bool short_form)
{
    switch (sending.state) {
    case SEND_WAITING: return short_form ? "waiting" : "World: waiting to be sent";
    case SEND_SENT: return short_form ? "sent" : "World: sent, the server is flying it again";
    case SEND_ACCEPTED:
        if (short_form)
            return sending.rank > 0 ? "#" + std::to_string(sending.rank) : "accepted";
        return sending.rank > 0 ? "World: accepted, rank " + std::to_string(sending.rank) : "World: accepted";
    default: return short_form ? "refused" : "World: refused -- " + sending.reason;
    }
}

std::string online_state_words()
{
    std::lock_guard<std::mutex> hold(shared_lock);
    return shown_state;
}

static void set_state_words(const std::string &words)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    if (shown_state != words) {
        shown_state = words;
        changed();
    }
}

// ---- the queue, sent ----

static bool is_success(int status) { return status >= 200 && status < 300; }

// The server is busy or down, or does not know the key: the run stays queued for a later pass.
static bool try_again_later(int status)
{
    return status == 0 || status == 401 || status == 403 || status == 408 || status == 429 || status >= 500;
}

static void show_sendings(const std::vector<RunSending> &sendings)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    shown_sendings = sendings;
    changed();
}

static bool send_queue_with(const std::string &server, const std::string &key, bool *pending)
{
    std::vector<RunSending> sendings;
    std::vector<std::string> entries;
    read_sendings(&sendings);
    list_queue(&entries);
    *pending = false;
    bool reached = true;
    for (const std::string &entry : entries) {
        // An entry whose acknowledgement is kept was sent: a kill came before it was struck.
        bool acknowledged = false;
        for (const RunSending &sending : sendings)
            acknowledged = acknowledged || (sending.entry == entry && sending.state != SEND_WAITING);
        if (acknowledged) {
            strike_queued_run(entry);
            continue;
        }
        QueuedRun run;
        if (const char *damage = read_queued_run(entry, &run)) {
            fprintf(stderr, "vorlake: the queued run %s is not sent: %s.\n", entry.c_str(), damage);
            strike_queued_run(entry);
            continue;
        }
        RunSending *sending = sending_of(sendings, run.record);
        if (!sending) {
            sendings.push_back({run.record, entry, "", "", SEND_WAITING, 0, run.time_ms});
            sending = &sendings.back();
        }
        if (!reached)
            continue;   // listed as waiting; sent on a later pass
        const std::string body = "{\"cave\": " + json_quoted(run.cave) + ", \"run\": " + json_quoted(base64_encode(run.run)) + "}";
        const HttpAnswer answer = http_exchange(server, "POST", "/v1/runs", body, key, 4096);
        std::string run_id;
        if (try_again_later(answer.status)) {
            set_state_words(answer.status == 0 ? answer.failure : read_error(answer.status, answer.body));
            reached = false;
            continue;
        }
        if (is_success(answer.status)) {
            const char *junk = read_submitted_run(answer.body, &run_id);
            *sending = junk ? RunSending{run.record, entry, "", std::string("the server's answer was not understood: ") + junk,
                                         SEND_REFUSED, 0, run.time_ms}
                            : RunSending{run.record, entry, run_id, "", SEND_SENT, 0, run.time_ms};
        } else {
            *sending = {run.record, entry, "", read_error(answer.status, answer.body), SEND_REFUSED, 0, run.time_ms};
        }
        // The acknowledgement is kept before the entry goes: a kill between the two sends nothing twice.
        if (!write_sendings(sendings))
            return false;
        strike_queued_run(entry);
    }
    // What became of the runs the server is flying again.
    for (RunSending &sending : sendings) {
        if (!reached || sending.state != SEND_SENT || sending.run_id.empty())
            continue;
        const HttpAnswer answer = http_exchange(server, "GET", "/v1/runs/" + sending.run_id, "", key, 4096);
        RunStatus status;
        if (answer.status == 0 || answer.status >= 500) {
            set_state_words(answer.status == 0 ? answer.failure : read_error(answer.status, answer.body));
            reached = false;
        } else if (!is_success(answer.status)) {
            sending.state = SEND_REFUSED;
            sending.reason = read_error(answer.status, answer.body);
        } else if (read_run_status(answer.body, &status)) {
            *pending = true;   // junk now; asked again later
        } else if (status.verdict == RUN_PENDING) {
            *pending = true;
        } else {
            sending.state = status.verdict == RUN_ACCEPTED ? SEND_ACCEPTED : SEND_REFUSED;
            sending.rank = status.rank;
            sending.reason = status.reason;
        }
    }
    write_sendings(sendings);
    show_sendings(sendings);
    if (reached)
        set_state_words("");
    return reached;
}

bool send_queue_once()
{
    bool pending;
    return send_queue_with(online_server, online_key, &pending);
}

// ---- the other requests ----

static std::string cave_id_of(const std::string &level_path)
{
    std::string bytes;
    if (read_game_file(level_path.c_str(), LEVEL_FILE_MAX, bytes) != GAME_FILE_READ)
        return "";
    return sha256_hex(bytes);
}

static void take_name(const std::string &server, const std::string &name)
{
    const HttpAnswer answer = http_exchange(server, "POST", "/v1/players", "{\"name\": " + json_quoted(name) + "}", "", 4096);
    PlayerAnswer player;
    std::lock_guard<std::mutex> hold(shared_lock);
    if (answer.status == 0) {
        name_state = NAME_REFUSED;
        name_words = answer.failure;
    } else if (answer.status == 409) {
        name_state = NAME_REFUSED;
        name_words = "that name is taken";
    } else if (!is_success(answer.status)) {
        name_state = NAME_REFUSED;
        name_words = read_error(answer.status, answer.body);
    } else if (const char *junk = read_player_answer(answer.body, &player)) {
        name_state = NAME_REFUSED;
        name_words = junk;
    } else {
        name_state = NAME_TAKEN;
        name_key = player.key;
        name_words = "";
    }
    changed();
}

static std::string board_cache_path(const std::string &cave, const char *period, bool assisted)
{
    return std::string(online_folder) + "/board-" + cave + "-" + period + (assisted ? "-assisted" : "") + ".json";
}

// One period's board: fetched and kept, or the kept copy; the failure's words when neither.
static bool fetch_board(const std::string &server, const std::string &key, const std::string &cave, const char *period,
                        bool assisted, Board *board, std::string *failure, bool *from_copy)
{
    const std::string path = "/v1/boards/" + cave + "?period=" + period + "&assisted=" + (assisted ? "1" : "0");
    const HttpAnswer answer = http_exchange(server, "GET", path, "", key, ANSWER_MAX_BYTES);
    const std::string cache = board_cache_path(cave, period, assisted);
    *from_copy = false;
    if (is_success(answer.status)) {
        const char *junk = read_board(answer.body, board);
        if (!junk) {
            mkdir(online_folder, 0755);
            write_file_atomically(cache, answer.body);
            return true;
        }
        *failure = junk;
    } else {
        *failure = answer.status == 0 ? answer.failure : read_error(answer.status, answer.body);
    }
    std::string kept;
    if (read_game_file(cache.c_str(), ANSWER_MAX_BYTES, kept) == GAME_FILE_READ && !read_board(kept, board)) {
        *from_copy = true;
        return true;
    }
    return false;
}

static void fetch_boards(const std::string &server, const std::string &key, const std::string &level_path, bool assisted)
{
    WorldBoards boards = {BOARD_FRESH, "", {}, {}};
    const std::string cave = cave_id_of(level_path);
    if (cave.empty()) {
        boards = {BOARD_FAILED, "the cave's level file cannot be read", {}, {}};
    } else {
        std::string failure;
        bool week_copy = false, all_copy = false;
        if (!fetch_board(server, key, cave, "week", assisted, &boards.week, &failure, &week_copy) ||
            !fetch_board(server, key, cave, "all", assisted, &boards.all_time, &failure, &all_copy)) {
            boards = {BOARD_FAILED, failure, {}, {}};
        } else if (week_copy || all_copy) {
            boards.state = BOARD_KEPT;
            boards.words = "the last copy fetched: " + failure;
        }
    }
    std::lock_guard<std::mutex> hold(shared_lock);
    if (boards_asked_path == level_path && boards_asked_assisted == assisted && !boards_wanted)
        shown_boards = boards;
    changed();
}

static void fetch_run(const std::string &server, const std::string &key, const std::string &run_id)
{
    const HttpAnswer answer = http_exchange(server, "GET", "/v1/runs/" + run_id + "/file", "", key, RUN_ANSWER_MAX);
    std::lock_guard<std::mutex> hold(shared_lock);
    if (run_asked != run_id)
        return;
    run_state = is_success(answer.status) ? RUN_FETCHED : RUN_FETCH_FAILED;
    run_bytes = run_state == RUN_FETCHED ? answer.body : "";
    run_words = answer.status == 0 ? answer.failure : is_success(answer.status) ? "" : read_error(answer.status, answer.body);
    changed();
}

// ---- the thread ----

static void write_handed_runs(const std::vector<HandedRun> &runs)
{
    if (runs.empty())
        return;
    std::vector<RunSending> sendings;
    read_sendings(&sendings);
    for (const HandedRun &handed : runs) {
        QueuedRun run = handed.run;
        run.cave = cave_id_of(handed.level_path);
        std::string entry;
        if (run.cave.empty() || !queue_run(run, &entry)) {
            fprintf(stderr, "vorlake: the best run of %s could not be queued.\n", run.record.c_str());
            continue;
        }
        RunSending *sending = sending_of(sendings, run.record);
        const RunSending waiting = {run.record, entry, "", "", SEND_WAITING, 0, run.time_ms};
        if (sending)
            *sending = waiting;
        else
            sendings.push_back(waiting);
    }
    write_sendings(sendings);
    show_sendings(sendings);
}

static void online_thread(unsigned generation)
{
    // A peer that closes the connection must not end the game: a write then fails with EPIPE instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    using Clock = std::chrono::steady_clock;
    Clock::time_point next_pass = Clock::now();
    int back_off_ms = FIRST_BACK_OFF_MS;
    {
        std::vector<RunSending> sendings;
        read_sendings(&sendings);
        show_sendings(sendings);
    }
    for (;;) {
        std::vector<HandedRun> runs;
        std::string server, key, name, boards_path, run_id;
        bool boards_assisted = false, send_runs;
        {
            std::unique_lock<std::mutex> hold(shared_lock);
            thread_wake.wait_until(hold, next_pass, [&] {
                return thread_generation != generation || !handed_runs.empty() || !name_asked.empty() || boards_wanted ||
                       (!run_asked.empty() && run_state == RUN_FETCHING);
            });
            if (thread_generation != generation)
                return;
            runs.swap(handed_runs);
            writing_handed = !runs.empty();
            server = link_server;
            key = link_key;
            send_runs = link_send_runs;
            name.swap(name_asked);
            if (boards_wanted) {
                boards_path = boards_asked_path;
                boards_assisted = boards_asked_assisted;
                boards_wanted = false;
            }
            if (run_state == RUN_FETCHING)
                run_id = run_asked;
        }
        write_handed_runs(runs);
        {
            std::lock_guard<std::mutex> hold(shared_lock);
            writing_handed = false;
        }
        thread_wake.notify_all();
        if (!name.empty())
            take_name(server, name);
        if (!boards_path.empty())
            fetch_boards(server, key, boards_path, boards_assisted);
        if (!run_id.empty())
            fetch_run(server, key, run_id);
        if (Clock::now() >= next_pass || !runs.empty()) {
            bool pending = false;
            const bool reached = !send_runs || key.empty() || send_queue_with(server, key, &pending);
            if (reached) {
                back_off_ms = FIRST_BACK_OFF_MS;
                next_pass = Clock::now() + std::chrono::milliseconds(pending ? PENDING_POLL_MS : QUIET_POLL_MS);
            } else {
                next_pass = Clock::now() + std::chrono::milliseconds(back_off_ms);
                back_off_ms = std::min(back_off_ms * 2, (int)LONGEST_BACK_OFF_MS);
            }
        }
    }
}

void start_online()
{
    if (!online_enabled())
        return;
    unsigned generation;
    {
        std::lock_guard<std::mutex> hold(shared_lock);
        link_server = online_server;
        link_key = online_key;
        link_send_runs = online_send_runs;
        generation = ++thread_generation;
        thread_started = true;
    }
    // Never joined: at quit it is left to end with the program (stop_online), so it is detached.
    std::thread(online_thread, generation).detach();
}

void stop_online()
{
    std::unique_lock<std::mutex> hold(shared_lock);
    if (!thread_started)
        return;
    ++thread_generation;
    thread_started = false;
    thread_wake.notify_all();
    // A run the thread took is being written: give it a moment. One it did not take is written here.
    thread_wake.wait_for(hold, std::chrono::seconds(2), [] { return !writing_handed; });
    std::vector<HandedRun> runs;
    runs.swap(handed_runs);
    hold.unlock();
    write_handed_runs(runs);
}

void restart_online()
{
    stop_online();
    {
        std::lock_guard<std::mutex> hold(shared_lock);
        shown_state.clear();
        shown_boards = {BOARD_NONE, "", {}, {}};
        changed();
    }
    start_online();
}

void queue_best_run(const std::string &record, const std::string &level_path, int time_ms, const std::string &run)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    if (!thread_started || !link_send_runs)
        return;
    handed_runs.push_back({{record, "", time_ms, run}, level_path});
    changed();
    thread_wake.notify_all();
}

void ask_for_name(const std::string &name)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    if (!thread_started)
        return;
    name_asked = name;
    name_state = NAME_ASKING;
    name_words.clear();
    changed();
    thread_wake.notify_all();
}

int poll_name_answer(std::string *words)
{
    std::string key;
    int state;
    {
        std::lock_guard<std::mutex> hold(shared_lock);
        state = name_state;
        *words = name_words;
        key.swap(name_key);
        if (state == NAME_TAKEN || state == NAME_REFUSED)
            name_state = NAME_IDLE;
    }
    if (state == NAME_TAKEN) {
        online_key = key;
        online_send_runs = 1;
        store_online_settings();
        std::lock_guard<std::mutex> hold(shared_lock);
        link_key = online_key;
        link_send_runs = 1;
        thread_wake.notify_all();
    }
    return state;
}

void ask_for_boards(const std::string &level_path, bool assisted)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    if (!thread_started)
        return;
    boards_asked_path = level_path;
    boards_asked_assisted = assisted;
    boards_wanted = true;
    shown_boards.state = BOARD_FETCHING;
    shown_boards.words.clear();
    changed();
    thread_wake.notify_all();
}

void world_boards(WorldBoards *boards)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    *boards = shown_boards;
}

void ask_for_run(const std::string &run_id)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    if (!thread_started || !valid_token(run_id))
        return;
    run_asked = run_id;
    run_state = RUN_FETCHING;
    run_bytes.clear();
    changed();
    thread_wake.notify_all();
}

int fetched_run(std::string *bytes, std::string *words)
{
    std::lock_guard<std::mutex> hold(shared_lock);
    *bytes = run_bytes;
    *words = run_words;
    return run_state;
}
