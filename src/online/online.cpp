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

// Keeps the player's online settings and turns requests from the game's thread into HTTP exchanges
// on a detached background thread. The asking functions leave a request in `shared` and wake the
// thread, which copies it out under the lock, works on it unlocked and puts the answer back for
// the game to poll. A best run takes a longer way: handed over in memory, written as a queue file,
// posted, then asked after until the server gives a verdict. Settings must be read before
// start_online, because the thread works on the copy made there; until it has started, requests
// are dropped.
std::string online_server, online_name, online_key;
int online_send_runs = 1;

static const char SECTION[] = "online";
// Sizes in bytes: 1 << 20 is 1048576 for a level file, 1 << 19 is 524288 for a fetched run.
enum { LEVEL_FILE_MAX = 1 << 20, RUN_ANSWER_MAX = 1 << 19 };
// Waits of the thread: after a pass with runs still pending at the server, after a quiet pass, and the
// back-off after a failure, doubled each time up to its top.
enum { PENDING_POLL_MS = 2000, QUIET_POLL_MS = 60000, FIRST_BACK_OFF_MS = 2000, LONGEST_BACK_OFF_MS = 60000 };

// Missing settings become empty strings, and a name that fails valid_board_name is dropped without
// a message. send_runs defaults to 1 and is reduced to 0 or 1.
void read_online_settings()
{
    const char *server = setting_text(SECTION, "server");
    const char *name = setting_text(SECTION, "name");
    const char *key = setting_text(SECTION, "key");
    online_server = server ? server : "";
    online_name = name && valid_board_name(name) ? name : "";
    online_key = key ? key : "";
    online_send_runs = read_setting_int(SECTION, "send_runs", 1) ? 1 : 0;
    if (!online_server.empty() && !valid_server_address(online_server)) {
        fprintf(stderr, "vorlake: [online] server \"%s\" is no address the game uses (http://HOST:PORT); staying offline.\n",
                shown_text(online_server, 80).c_str());
        // An empty server is what online_enabled takes as offline, so clearing it here keeps
        // start_online from making a thread.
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

struct HandedRun { QueuedRun run; std::string level_path; };

// Made once and never destroyed: a program that ends through exit() (a quit, a signal the library catches)
// tears its statics down while the thread may still wait on these.
struct SharedState {
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<unsigned> version{1};
    // Each thread keeps the number it was started with. If one runs as 1 and stop_online raises
    // this to 2, it leaves at its next look, and the following start gets 3.
    unsigned generation = 0;   // a restart makes the running thread's generation old: it ends
    bool started = false;
    std::vector<HandedRun> handed_runs;   // the game's, until the thread writes them to the queue
    // True from the moment the thread takes runs out of handed_runs until they have been through
    // write_handed_runs; stop_online waits on it.
    bool writing_handed = false;
    // The game's thread changes the online_ globals without the lock, so the thread must read
    // these copies instead.
    std::string server, key;   // the thread's copy of the settings
    int send_runs = 0;
    // The list last read or written by a pass, published so that the game's thread need not open
    // the file.
    std::vector<RunSending> sendings;
    std::string state;
    // An empty name_asked means no request is waiting; name_key holds a new key until
    // poll_name_answer collects it.
    std::string name_asked, name_words, name_key;
    int name_state = NAME_IDLE;
    std::string boards_path;
    bool boards_assisted = false, boards_wanted = false;
    WorldBoards boards = {BOARD_NONE, "", {}, {}};
    // run_asked stays set after the answer has come; it is run_state being RUN_FETCHING that marks
    // a fetch as still to be done.
    std::string run_asked, run_bytes, run_words;
    int run_state = RUN_FETCH_NONE;
    // The thread empties exchange_method when it takes the request, so a non-empty one means
    // nobody has started on it.
    std::string exchange_method, exchange_path, exchange_body;
    int exchange_state = EXCHANGE_NONE;
    unsigned exchange_number = 0;   // which exchange an answer belongs to
    HttpAnswer exchange_answer;
};
static SharedState &shared = *new SharedState;

static void changed()
{
    // The counter is atomic, so online_version can read it at each frame without taking the lock.
    shared.version++;
}

unsigned online_version()
{
    return shared.version.load();
}

bool online_sending(const std::string &record, RunSending *sending)
{
    // Runs still in memory are looked at first: they are newer than what the published list says
    // of the same record, which may be the verdict on an earlier run.
    std::lock_guard<std::mutex> hold(shared.lock);
    for (const HandedRun &handed : shared.handed_runs)
        if (handed.run.record == record) {
            *sending = {record, "", "", "", SEND_WAITING, 0, handed.run.time_ms};
            return true;
        }
    RunSending *found = sending_of(shared.sendings, record);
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
        // A rank of 0 or less means there is none to show: rank 3 gives "#3" in the short form,
        // rank 0 gives "accepted".
        if (short_form)
            return sending.rank > 0 ? "#" + std::to_string(sending.rank) : "accepted";
        return sending.rank > 0 ? "World: accepted, rank " + std::to_string(sending.rank) : "World: accepted";
    default: return short_form ? "refused" : "World: refused -- " + sending.reason;
    }
}

std::string online_state_words()
{
    std::lock_guard<std::mutex> hold(shared.lock);
    return shared.state;
}

static void set_state_words(const std::string &words)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    // Passes set the same words again and again; counting only real differences spares the screens
    // needless redraws.
    if (shared.state != words) {
        shared.state = words;
        changed();
    }
}

// ---- the queue, sent ----

static bool is_success(int status) { return status >= 200 && status < 300; }

// The server is busy or down, or does not know the key: the run stays queued for a later pass.
static bool try_again_later(int status)
{
    // Any other status outside 200 to 299, such as 400 or 404, is taken as final when a run is
    // posted: the run is marked refused and leaves the queue.
    return status == 0 || status == 401 || status == 403 || status == 408 || status == 429 || status >= 500;
}

static void show_sendings(const std::vector<RunSending> &sendings)
{
    // Takes the lock itself, so a caller must not be holding it: std::mutex cannot be locked twice
    // by one thread.
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.sendings = sendings;
    changed();
}

// One pass in two halves: post the queued entries, oldest first, then ask after the runs already
// sent. After the first failure to get through, no more requests are made in the pass. `pending`
// tells the caller that some run still awaits its verdict and a sooner poll is worthwhile. Returns
// false when the server did not take requests or an acknowledgement could not be written.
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
        // The entry's name is compared, not the record's: a record may have an old acknowledged
        // run and a newer entry that still has to go out.
        for (const RunSending &sending : sendings)
            acknowledged = acknowledged || (sending.entry == entry && sending.state != SEND_WAITING);
        if (acknowledged) {
            strike_queued_run(entry);
            continue;
        }
        QueuedRun run;
        // A non-null result is the reason in words. The entry is deleted too, or the same message
        // would come back at every pass.
        if (const char *damage = read_queued_run(entry, &run)) {
            fprintf(stderr, "vorlake: the queued run %s is not sent: %s.\n", entry.c_str(), damage);
            strike_queued_run(entry);
            continue;
        }
        // This points into the vector, so it has to be looked up anew for each entry, and again
        // after push_back, which may move the elements.
        RunSending *sending = sending_of(sendings, run.record);
        if (!sending) {
            sendings.push_back({run.record, entry, "", "", SEND_WAITING, 0, run.time_ms});
            sending = &sendings.back();
        }
        // If the second of five entries fails to get through, the last three are still read and
        // listed but not posted, which avoids waiting out a timeout for each.
        if (!reached)
            continue;   // listed as waiting; sent on a later pass
        // The run is binary and JSON is text, hence the base64.
        const std::string body = "{\"cave\": " + json_quoted(run.cave) + ", \"run\": " + json_quoted(base64_encode(run.run)) + "}";
        const HttpAnswer answer = http_exchange(server, "POST", "/v1/runs", body, key, 4096);
        std::string run_id;
        // Neither the entry nor its sending is touched here, so the next pass finds the run just
        // as it was.
        if (try_again_later(answer.status)) {
            set_state_words(answer.status == 0 ? answer.failure : read_error(answer.status, answer.body));
            reached = false;
            continue;
        }
        if (is_success(answer.status)) {
            // An answer that reports success but cannot be read gives no run id to ask after, so
            // the run ends as refused with that reason.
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
        // Reached for sent and refused runs alike; either way the entry has had its answer.
        strike_queued_run(entry);
    }
    // What became of the runs the server is flying again.
    for (RunSending &sending : sendings) {
        // Runs posted in the first half have just become SEND_SENT, so they are asked after in
        // this same pass.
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
            // From here on the state is final: later passes ask after SEND_SENT runs and skip this
            // one.
            sending.state = status.verdict == RUN_ACCEPTED ? SEND_ACCEPTED : SEND_REFUSED;
            sending.rank = status.rank;
            sending.reason = status.reason;
        }
    }
    // Keeps the verdicts of the second half, and also the waiting entries listed while the server
    // was out of reach.
    write_sendings(sendings);
    show_sendings(sendings);
    // Words left by an earlier failure are cleared only by a pass that got through to its end.
    if (reached)
        set_state_words("");
    return reached;
}

bool send_queue_once()
{
    // Runs on the caller's thread with the globals, not the thread's copies, and blocks for as
    // long as the exchanges take.
    bool pending;
    return send_queue_with(online_server, online_key, &pending);
}

// ---- the other requests ----

static std::string cave_id_of(const std::string &level_path)
{
    // A cave is identified by the SHA-256 of its level file, so changing a single byte makes it
    // another cave with boards of its own. Empty when the file cannot be read.
    std::string bytes;
    if (read_game_file(level_path.c_str(), LEVEL_FILE_MAX, bytes) != GAME_FILE_READ)
        return "";
    return sha256_hex(bytes);
}

static void take_name(const std::string &server, const std::string &name)
{
    // Sent without a key, since the answer is what brings one. The lock is taken after the
    // exchange, not before, so the game is not held up by it.
    const HttpAnswer answer = http_exchange(server, "POST", "/v1/players", "{\"name\": " + json_quoted(name) + "}", "", 4096);
    PlayerAnswer player;
    std::lock_guard<std::mutex> hold(shared.lock);
    if (answer.status == 0) {
        shared.name_state = NAME_REFUSED;
        shared.name_words = answer.failure;
    } else if (answer.status == 409) {
        shared.name_state = NAME_REFUSED;
        shared.name_words = "that name is taken";
    } else if (!is_success(answer.status)) {
        shared.name_state = NAME_REFUSED;
        shared.name_words = read_error(answer.status, answer.body);
    } else if (const char *junk = read_player_answer(answer.body, &player)) {
        shared.name_state = NAME_REFUSED;
        shared.name_words = junk;
    } else {
        shared.name_state = NAME_TAKEN;
        shared.name_key = player.key;
        shared.name_words = "";
    }
    changed();
}

static std::string board_cache_path(const std::string &cave, const char *period, bool assisted)
{
    // Each combination has its own file, for instance board-CAVE-week-assisted.json and
    // board-CAVE-week.json, so one never overwrites another.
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
        // Read before it is stored: an answer that cannot be understood must not replace a good
        // copy.
        const char *junk = read_board(answer.body, board);
        if (!junk) {
            // Fails harmlessly when the folder is already there.
            mkdir(online_folder, 0755);
            write_file_atomically(cache, answer.body);
            return true;
        }
        *failure = junk;
    } else {
        *failure = answer.status == 0 ? answer.failure : read_error(answer.status, answer.body);
    }
    std::string kept;
    // The kept copy goes through the same reader as a fresh answer, so a damaged one counts as
    // none. `failure` stays set when the copy is used, and the caller shows it.
    if (read_game_file(cache.c_str(), ANSWER_MAX_BYTES, kept) == GAME_FILE_READ && !read_board(kept, board)) {
        *from_copy = true;
        return true;
    }
    return false;
}

// Both periods or nothing: if either has neither an answer nor a copy, the whole result is
// BOARD_FAILED. One period from a copy is enough to make the state BOARD_KEPT.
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
    std::lock_guard<std::mutex> hold(shared.lock);
    // While this fetch ran, the player may have asked for another cave or for the same one again.
    // The result is then dropped, and the waiting request is served on the thread's next round.
    if (shared.boards_path == level_path && shared.boards_assisted == assisted && !shared.boards_wanted)
        shared.boards = boards;
    changed();
}

static void fetch_run(const std::string &server, const std::string &key, const std::string &run_id)
{
    const HttpAnswer answer = http_exchange(server, "GET", "/v1/runs/" + run_id + "/file", "", key, RUN_ANSWER_MAX);
    std::lock_guard<std::mutex> hold(shared.lock);
    // Another run was asked for meanwhile. run_state is still RUN_FETCHING on its behalf, so the
    // thread takes it up next round.
    if (shared.run_asked != run_id)
        return;
    shared.run_state = is_success(answer.status) ? RUN_FETCHED : RUN_FETCH_FAILED;
    shared.run_bytes = shared.run_state == RUN_FETCHED ? answer.body : "";
    shared.run_words = answer.status == 0 ? answer.failure : is_success(answer.status) ? "" : read_error(answer.status, answer.body);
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
        // A run that fails here is dropped with a message; the others are still queued.
        if (run.cave.empty() || !queue_run(run, &entry)) {
            fprintf(stderr, "vorlake: the best run of %s could not be queued.\n", run.record.c_str());
            continue;
        }
        // One sending per record: the new run replaces whatever was known of the earlier one, even
        // an accepted rank.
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
    // Every signal goes to the game's thread, whose handlers expect to run there (the library's, on a
    // kill, shuts itself down); and a peer that closes the connection gives a failed write (EPIPE), never
    // the SIGPIPE that would end the game.
    sigset_t signals;
    sigfillset(&signals);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    using Clock = std::chrono::steady_clock;
    // Already due, so the first wait ends at once and a pass over runs left from an earlier
    // session follows.
    Clock::time_point next_pass = Clock::now();
    int back_off_ms = FIRST_BACK_OFF_MS;
    {
        // Shows what is on disk before any exchange, so the hub has its words even when the server
        // is out of reach.
        std::vector<RunSending> sendings;
        read_sendings(&sendings);
        show_sendings(sendings);
    }
    for (;;) {
        std::vector<HandedRun> runs;
        std::string server, key, name, boards_path, run_id, exchange_method, exchange_path, exchange_body;
        unsigned exchange_number = 0;
        bool boards_assisted = false, send_runs;
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            // Sleeps until the next pass is due or there is something to do. The condition is
            // checked under the lock before sleeping, so a request made while the thread was busy
            // is not missed.
            shared.wake.wait_until(hold, next_pass, [&] {
                return shared.generation != generation || !shared.handed_runs.empty() || !shared.name_asked.empty() ||
                       shared.boards_wanted || !shared.exchange_method.empty() ||
                       (!shared.run_asked.empty() && shared.run_state == RUN_FETCHING);
            });
            if (shared.generation != generation)
                return;
            // The swap takes the runs and empties the shared list in one step; writing_handed must
            // be set under the same lock, or stop_online could find neither the runs nor a reason
            // to wait.
            runs.swap(shared.handed_runs);
            shared.writing_handed = !runs.empty();
            server = shared.server;
            key = shared.key;
            send_runs = shared.send_runs;
            name.swap(shared.name_asked);
            if (shared.boards_wanted) {
                boards_path = shared.boards_path;
                boards_assisted = shared.boards_assisted;
                // Cleared as the request is taken, so a true value found after the fetch means a
                // new request.
                shared.boards_wanted = false;
            }
            if (shared.run_state == RUN_FETCHING)
                run_id = shared.run_asked;
            if (shared.exchange_state == EXCHANGE_WAITING && !shared.exchange_method.empty()) {
                exchange_method.swap(shared.exchange_method);
                exchange_path = shared.exchange_path;
                exchange_body = shared.exchange_body;
                exchange_number = shared.exchange_number;
            }
        }
        // Before any exchange, so that runs are on disk and not just in memory while the network
        // is slow.
        write_handed_runs(runs);
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.writing_handed = false;
        }
        // Wakes stop_online, which may be waiting for writing_handed to fall.
        shared.wake.notify_all();
        if (!name.empty())
            take_name(server, name);
        if (!boards_path.empty())
            fetch_boards(server, key, boards_path, boards_assisted);
        if (!run_id.empty())
            fetch_run(server, key, run_id);
        if (!exchange_method.empty()) {
            const HttpAnswer answer = http_exchange(server, exchange_method.c_str(), exchange_path, exchange_body, key,
                                                    ANSWER_MAX_BYTES);
            std::lock_guard<std::mutex> hold(shared.lock);
            // With exchange 4 under way and a new request numbered 5, the answer to 4 no longer
            // matches and is dropped.
            if (shared.exchange_number == exchange_number) {
                shared.exchange_answer = answer;
                shared.exchange_state = EXCHANGE_DONE;
                changed();
            }
        }
        // A new run starts a pass at once, even during a back-off; other requests leave the
        // schedule alone.
        if (Clock::now() >= next_pass || !runs.empty()) {
            bool pending = false;
            // With sending switched off or no key there is nothing to try, which counts as success
            // and leads to the quiet poll.
            const bool reached = !send_runs || key.empty() || send_queue_with(server, key, &pending);
            if (reached) {
                back_off_ms = FIRST_BACK_OFF_MS;
                next_pass = Clock::now() + std::chrono::milliseconds(pending ? PENDING_POLL_MS : QUIET_POLL_MS);
            } else {
                next_pass = Clock::now() + std::chrono::milliseconds(back_off_ms);
                // Repeated failures wait 2, 4, 8, 16, 32 and then 60 seconds, since 64 is over the
                // top; one success goes back to 2.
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
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.server = online_server;
        shared.key = online_key;
        shared.send_runs = online_send_runs;
        // The new thread is given the raised number, so an older one still inside an exchange
        // finds its own out of date and ends.
        generation = ++shared.generation;
        shared.started = true;
    }
    // Never joined: at quit it is left to end with the program (stop_online), so it is detached.
    std::thread(online_thread, generation).detach();
}

void stop_online()
{
    std::unique_lock<std::mutex> hold(shared.lock);
    if (!shared.started)
        return;
    // An idle thread wakes and leaves; one inside an exchange sees the change when it comes back
    // to its wait.
    ++shared.generation;
    shared.started = false;
    shared.wake.notify_all();
    // A run the thread took is being written: give it a moment. One it did not take is written here.
    shared.wake.wait_for(hold, std::chrono::seconds(2), [] { return !shared.writing_handed; });
    // Taken out under the lock, so no run is written both here and by the thread.
    std::vector<HandedRun> runs;
    runs.swap(shared.handed_runs);
    // write_handed_runs publishes its list through show_sendings, which takes this lock; still
    // holding it would deadlock.
    hold.unlock();
    write_handed_runs(runs);
}

void restart_online()
{
    stop_online();
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        // The words and boards came from the former server or key and must not be shown for the
        // new one.
        shared.state.clear();
        shared.boards = {BOARD_NONE, "", {}, {}};
        changed();
    }
    start_online();
}

void queue_best_run(const std::string &record, const std::string &level_path, int time_ms, const std::string &run)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.started || !shared.send_runs)
        return;
    // The cave is left empty here; the thread fills it in from level_path.
    shared.handed_runs.push_back({{record, "", time_ms, run}, level_path});
    changed();
    shared.wake.notify_all();
}

void ask_for_name(const std::string &name)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.started)
        return;
    shared.name_asked = name;
    shared.name_state = NAME_ASKING;
    shared.name_words.clear();
    changed();
    shared.wake.notify_all();
}

// Hands out a finished answer once: NAME_TAKEN or NAME_REFUSED goes back to NAME_IDLE as it is
// read, while NAME_ASKING stays until the answer comes.
int poll_name_answer(std::string *words)
{
    std::string key;
    int state;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        state = shared.name_state;
        *words = shared.name_words;
        key.swap(shared.name_key);
        if (state == NAME_TAKEN || state == NAME_REFUSED)
            shared.name_state = NAME_IDLE;
    }
    // Outside the lock, because storing the settings writes a file and the thread would have to
    // wait for it. The lock is taken again just to pass on the key.
    if (state == NAME_TAKEN) {
        online_key = key;
        online_send_runs = 1;
        store_online_settings();
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.key = online_key;
        shared.send_runs = 1;
        shared.wake.notify_all();
    }
    return state;
}

void ask_for_boards(const std::string &level_path, bool assisted)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.started)
        return;
    shared.boards_path = level_path;
    shared.boards_assisted = assisted;
    shared.boards_wanted = true;
    // The boards themselves stay in place, so the earlier ones can still be shown during the
    // fetch.
    shared.boards.state = BOARD_FETCHING;
    shared.boards.words.clear();
    changed();
    shared.wake.notify_all();
}

void world_boards(WorldBoards *boards)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    *boards = shared.boards;
}

void ask_for_run(const std::string &run_id)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    // The id becomes part of a request path, so anything but a valid token is ignored.
    if (!shared.started || !valid_token(run_id))
        return;
    shared.run_asked = run_id;
    shared.run_state = RUN_FETCHING;
    shared.run_bytes.clear();
    changed();
    shared.wake.notify_all();
}

int fetched_run(std::string *bytes, std::string *words)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    *bytes = shared.run_bytes;
    *words = shared.run_words;
    return shared.run_state;
}

void ask_exchange(const char *method, const std::string &path, const std::string &body)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.started)
        return;
    shared.exchange_method = method;
    shared.exchange_path = path;
    shared.exchange_body = body;
    shared.exchange_state = EXCHANGE_WAITING;
    // Raised for each request, so an answer to the one it replaces can be told apart.
    shared.exchange_number++;
    changed();
    shared.wake.notify_all();
}

int exchange_answer(HttpAnswer *answer)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    // `answer` is left untouched in any other state, so the caller must look at the returned state
    // first.
    if (shared.exchange_state == EXCHANGE_DONE)
        *answer = shared.exchange_answer;
    return shared.exchange_state;
}
