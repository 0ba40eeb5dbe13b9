// queue.h -- best runs waiting for the board server, one file each in online/queue/, and what became of
// every run sent, kept in online/sent: written whole (a new file flushed and renamed into place), so a
// kill at any moment leaves each file as it was or as it became. A run is sent once: its entry is struck
// from the queue only after the server's acknowledgement is kept, and an entry whose acknowledgement is
// kept is never sent again.
#pragma once

#include <string>
#include <vector>

extern const char *online_folder;   // "online", under the game folder

// One best run to send: which record it was (the hub's row: "level01", "level01-assisted", "cave_1a2b3c4d"),
// the cave's id on the server (the SHA-256 of its level file), its time and the run file's bytes.
struct QueuedRun { std::string record, cave; int time_ms; std::string run; };

enum SendState { SEND_WAITING, SEND_SENT, SEND_ACCEPTED, SEND_REFUSED };
// The latest run of one record: waiting in the queue, sent (the server's run id), accepted with the
// world rank, or refused with the server's reason.
struct RunSending {
    std::string record, entry, run_id, reason;
    int state, rank, time_ms;
};

std::string queue_folder();   // online/queue
// Writes the run as a new entry after every other; its name in *entry. False when it could not be written.
bool queue_run(const QueuedRun &run, std::string *entry);
// The entries in the order they were queued; leftovers of a write cut short are removed, never listed.
void list_queue(std::vector<std::string> *entries);
const char *read_queued_run(const std::string &entry, QueuedRun *run);   // a reason when damaged
void strike_queued_run(const std::string &entry);

// online/sent: one line per record. Unknown or damaged lines are skipped.
void read_sendings(std::vector<RunSending> *sendings);
bool write_sendings(const std::vector<RunSending> &sendings);
RunSending *sending_of(std::vector<RunSending> &sendings, const std::string &record);   // nullptr: none
