// queue.cpp -- the queue of best runs and the record of what became of them, as whole files.
#include "online/queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>

#include "online/answers.h"
#include "shell/files.h"
#include "shell/settings.h"

// Stores queued best runs as one file each under online/queue, and the fate of each record's
// latest run as lines of a single file, online/sent. A run is written by queue_run, found by
// list_queue, read back by read_queued_run and deleted by strike_queued_run once it is dealt with.
// Everything read from disk is checked again: a damaged entry is reported to the caller, a damaged
// line of online/sent is skipped. There is no lock here, so callers must not change these files at
// the same time.
const char *online_folder = "online";

// The fixed 16 digits make sorting names as text the same as sorting them by time.
enum { QUEUE_ENTRY_MAX = 1 << 20, SENDINGS_MAX = 1 << 20, QUEUE_NUMBER_DIGITS = 16 };
static const char ENTRY_SUFFIX[] = ".queued";
static const char QUEUE_MAGIC[] = "vorlake-queued-run 1";

std::string queue_folder()
{
    return std::string(online_folder) + "/queue";
}

static std::string sendings_path()
{
    return std::string(online_folder) + "/sent";
}

// Entries are named by the microsecond they were queued at, "1797580800000000.queued" (one more than the
// last when the clock has not moved on): a name is never used twice, so online/sent may name old entries.
static bool is_entry_name(const char *name)
{
    // 16 digits and the 7 characters of ".queued" make 23. Since nothing else passes, a name read
    // from a file cannot hold a slash and lead out of the folder.
    const size_t length = strlen(name);
    if (length != QUEUE_NUMBER_DIGITS + strlen(ENTRY_SUFFIX) || strcmp(name + QUEUE_NUMBER_DIGITS, ENTRY_SUFFIX) != 0)
        return false;
    for (int i = 0; i < QUEUE_NUMBER_DIGITS; i++)
        if (!isdigit((unsigned char)name[i]))
            return false;
    return true;
}

void list_queue(std::vector<std::string> *entries)
{
    // A missing folder gives an empty list, not an error.
    entries->clear();
    DIR *folder = opendir(queue_folder().c_str());
    if (!folder)
        return;
    // Leftovers of interrupted writes are collected first and removed after closedir, so the
    // folder does not change while it is being read.
    std::vector<std::string> unfinished;
    while (dirent *item = readdir(folder)) {
        const std::string name = item->d_name;
        const size_t saving = name.find(".saving-");
        if (is_entry_name(name.c_str()))
            entries->push_back(name);
        else if (saving != std::string::npos && is_entry_name(name.substr(0, saving).c_str()))
            unfinished.push_back(name.substr(0, saving));
    }
    closedir(folder);
    // readdir promises no order; sorted, the oldest entry comes first and back() is the newest.
    std::sort(entries->begin(), entries->end());
    for (const std::string &entry : unfinished)
        remove_unfinished_saves(queue_folder() + "/" + entry);
}

bool queue_run(const QueuedRun &run, std::string *entry)
{
    mkdir(online_folder, 0755);
    mkdir(queue_folder().c_str(), 0755);
    std::vector<std::string> entries;
    list_queue(&entries);
    timeval now;
    gettimeofday(&now, nullptr);
    long long next = (long long)now.tv_sec * 1000000 + now.tv_usec;
    // atoll stops at the dot, giving the number alone. If the clock was set back and the newest
    // entry is 1797580800000000, this one becomes 1797580800000001 and still sorts last.
    if (!entries.empty() && atoll(entries.back().c_str()) >= next)
        next = atoll(entries.back().c_str()) + 1;
    char name[40];
    snprintf(name, sizeof name, "%0*lld%s", QUEUE_NUMBER_DIGITS, next, ENTRY_SUFFIX);
    // The new entry's name may be one a write killed halfway left its unfinished file beside.
    remove_unfinished_saves(queue_folder() + "/" + name);
    // Five lines, each but the first a word and a value. read_queued_run expects exactly this
    // order, so the two must change together.
    std::string text = std::string(QUEUE_MAGIC) + "\nrecord " + run.record + "\ncave " + run.cave + "\ntime " +
                       std::to_string(run.time_ms) + "\nrun " + base64_encode(run.run) + "\n";
    if (!write_file_atomically(queue_folder() + "/" + name, text))
        return false;
    *entry = name;
    return true;
}

// A record's name: what the hub names a row by, also a token.
static bool valid_record(const std::string &record)
{
    return valid_token(record);
}

// Returns nullptr on success, otherwise the reason in words; `run` may then be partly filled and
// must not be used.
const char *read_queued_run(const std::string &entry, QueuedRun *run)
{
    std::string text;
    if (!is_entry_name(entry.c_str()) || read_game_file((queue_folder() + "/" + entry).c_str(), QUEUE_ENTRY_MAX, text) != GAME_FILE_READ)
        return "it cannot be read";
    std::istringstream lines(text);
    std::string magic, word, time, base64;
    // Read as a whole line because the magic contains a space; the values after it are single
    // words.
    std::getline(lines, magic);
    lines >> word >> run->record;
    if (magic != QUEUE_MAGIC || word != "record" || !valid_record(run->record))
        return "it is damaged";
    lines >> word >> run->cave;
    if (word != "cave" || !valid_cave_id(run->cave))
        return "it is damaged";
    lines >> word >> time;
    run->time_ms = atoi(time.c_str());
    // Nine characters at most keep the time within an int: the largest is 999999999.
    if (word != "time" || run->time_ms < 1 || time.size() > 9)
        return "it is damaged";
    lines >> word >> base64;
    if (word != "run" || !base64_decode(base64, &run->run, QUEUE_ENTRY_MAX) || run->run.empty())
        return "it is damaged";
    return nullptr;
}

void strike_queued_run(const std::string &entry)
{
    // Anything that is not an entry's name is ignored, so this cannot delete another file.
    if (is_entry_name(entry.c_str()))
        remove((queue_folder() + "/" + entry).c_str());
}

// "RECORD STATE ENTRY RUN_ID RANK TIME_MS REASON...": '-' for an empty entry or run id.
static const char *const STATE_NAMES[] = {"waiting", "sent", "accepted", "refused"};

void read_sendings(std::vector<RunSending> *sendings)
{
    sendings->clear();
    std::string text;
    if (read_game_file(sendings_path().c_str(), SENDINGS_MAX, text) != GAME_FILE_READ)
        return;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        RunSending sending;
        std::string state;
        // A line with too few fields or a rank that is no number is skipped, and the rest are
        // still read.
        if (!(fields >> sending.record >> state >> sending.entry >> sending.run_id >> sending.rank >> sending.time_ms))
            continue;
        // The reason may contain spaces, which is why it comes last and takes the rest of the
        // line, less the space that separates it.
        std::getline(fields, sending.reason);
        if (!sending.reason.empty() && sending.reason[0] == ' ')
            sending.reason.erase(0, 1);
        sending.reason = shown_text(sending.reason, 120);
        sending.state = -1;
        // The position in STATE_NAMES is the state's value, and write_sendings indexes the table
        // the same way; reordering either would change the meaning of files already written.
        for (int i = 0; i < 4; i++)
            if (state == STATE_NAMES[i])
                sending.state = i;
        if (sending.entry == "-")
            sending.entry.clear();
        if (sending.run_id == "-")
            sending.run_id.clear();
        // The last test keeps one sending per record: of two lines for the same record, the first
        // wins.
        if (sending.state < 0 || !valid_record(sending.record) || (!sending.entry.empty() && !is_entry_name(sending.entry.c_str())) ||
            (!sending.run_id.empty() && !valid_token(sending.run_id)) || sending_of(*sendings, sending.record))
            continue;
        sendings->push_back(sending);
    }
}

// Writes the whole list anew. False means it was not kept, and a pass then leaves the queue entry
// in place.
bool write_sendings(const std::vector<RunSending> &sendings)
{
    mkdir(online_folder, 0755);
    std::string text;
    for (const RunSending &sending : sendings) {
        text += sending.record + " " + STATE_NAMES[sending.state] + " " + (sending.entry.empty() ? "-" : sending.entry) +
                " " + (sending.run_id.empty() ? "-" : sending.run_id) + " " + std::to_string(sending.rank) + " " +
                std::to_string(sending.time_ms) + " " + shown_text(sending.reason, 120) + "\n";
    }
    return write_file_atomically(sendings_path(), text);
}

// The pointer leads into the caller's vector and is good until that vector grows or is replaced.
RunSending *sending_of(std::vector<RunSending> &sendings, const std::string &record)
{
    for (RunSending &sending : sendings)
        if (sending.record == record)
            return &sending;
    return nullptr;
}
