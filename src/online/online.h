// online.h -- the game and a board server: the [online] settings, best runs handed to one background thread
// that queues and sends them, and the boards, runs and caves it fetches. The thread owns every socket and
// every file of online/; the game's thread only hands requests over and copies results, under one lock,
// never waiting on the network. With no server set no thread starts and nothing here touches anything.
#pragma once

#include <string>
#include <vector>

#include "online/answers.h"
#include "online/queue.h"

// [online]: server (an address such as http://127.0.0.1:8620; empty: never online), name, key (the
// player's secret, never shown), send_runs (1: best runs are sent; the default once a name is taken).
extern std::string online_server, online_name, online_key;
extern int online_send_runs;

void read_online_settings();
void store_online_settings();   // into the settings held in memory, and written out at once
bool online_enabled();          // a server is set: the thread runs
void start_online();            // starts the thread when a server is set; nothing otherwise
// At quit: runs handed over but not yet written are written here, then the thread is left to end with
// the program (an exchange in progress is cut off; its run stays queued).
void stop_online();
void restart_online();          // the server or the key changed: the thread starts over with them

// A flight set the player's own record: its run, for the record named `record` (the hub's row), flown in
// the level file at level_path. Handed to the thread, which writes it to the queue and sends it.
void queue_best_run(const std::string &record, const std::string &level_path, int time_ms, const std::string &run);

// Changes whenever anything the screens show from here has changed: a screen redraws when it moves.
unsigned online_version();
// What became of the record's latest run; false when it was never queued. The words the hub shows.
bool online_sending(const std::string &record, RunSending *sending);
std::string sending_words(const RunSending &sending, bool short_form);
std::string online_state_words();   // the connection as last seen: "", or why nothing gets through

// Taking a name: POST /v1/players in the background. The answer's key is stored by poll_name_answer.
void ask_for_name(const std::string &name);
enum NameState { NAME_IDLE, NAME_ASKING, NAME_TAKEN, NAME_REFUSED };
int poll_name_answer(std::string *words);   // NAME_TAKEN once: the key is in the settings then

// A world board of a cave, both periods, fetched in the background; the last copy fetched is kept in
// online/ and shown while a new one comes, or when none can.
enum BoardState { BOARD_NONE, BOARD_FETCHING, BOARD_FRESH, BOARD_KEPT, BOARD_FAILED };
struct WorldBoards {
    int state;
    std::string words;   // why it failed, or where the shown copy is from
    Board week, all_time;
};
void ask_for_boards(const std::string &level_path, bool assisted);
void world_boards(WorldBoards *boards);   // of the last cave asked for

// A run of a board, fetched for the ghost: RUN_FETCHING until it comes, then the run file's bytes.
enum RunFetch { RUN_FETCH_NONE, RUN_FETCHING, RUN_FETCHED, RUN_FETCH_FAILED };
void ask_for_run(const std::string &run_id);
int fetched_run(std::string *bytes, std::string *words);

// Any other exchange (the shared caves' list and files, a cave shared), one at a time, in the background:
// EXCHANGE_WAITING until its answer (or failure) is there. A new one replaces an unanswered one.
enum ExchangeState { EXCHANGE_NONE, EXCHANGE_WAITING, EXCHANGE_DONE };
void ask_exchange(const char *method, const std::string &path, const std::string &body);
int exchange_answer(struct HttpAnswer *answer);

// For the thread and the tests: one pass over the queue (send what waits, ask after what was sent),
// synchronously. Returns false when the server could not be reached.
bool send_queue_once();
