// board_api.cpp -- the routes of the board: players, caves, runs, boards, the page. Every answer is JSON but the
// page's; every name that reaches the page is escaped.
#include "board/board_api.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

#include "board/board_codec.h"
#include "board/board_store.h"
#include "board/board_workers.h"
#include "game/replay.h"
#include "level/level.h"

RateLimits rate_limits = {30, 5, 10};
std::vector<std::string> campaign_caves;

// SOURCE_MAX and NAME_FIELD_MAX are in bytes, BOARD_SIZE and YOU_AROUND in entries. STEP_MS turns
// a run's step count into time: 500 steps are 5000 ms.
enum { SOURCE_MAX = 1 << 20, NAME_FIELD_MAX = 256, BOARD_SIZE = 100, YOU_AROUND = 2, STEP_MS = 10 };

// Base64 writes each group of three bytes as four characters and pads the last group, so the
// division rounds up: 3 bytes take 4 characters, 4 bytes take 8.
static size_t base64_size(size_t bytes)
{
    return (bytes + 2) / 3 * 4;
}

// The largest body a request may announce, chosen from method and path before any body is parsed.
// The extra 1024 on the run route leaves room for the JSON around the base64, so raising
// RUN_FILE_MAX raises this limit with it.
size_t body_limit(const Request &request)
{
    if (request.method != "POST")
        return 0;
    if (request.path == "/v1/runs")
        return base64_size(RUN_FILE_MAX) + 1024;
    if (request.path == "/v1/caves")   // JSON may escape every character of the source as six
        return base64_size(LEVEL_FILE_MAX) + base64_size(RUN_FILE_MAX) + 6 * (SOURCE_MAX + 256) + 4096;
    return 1024;
}

// ---- answers ----

static Response json(int status, const std::string &body)
{
    // The body goes out as it is given, so callers must pass each free text through json_string
    // first. The newline becomes part of the body and counts towards its length.
    return Response{status, "application/json", body + "\n", 0};
}

// `retry_after` is in seconds and matches the wait named in the reason, such as 3600 for an hourly
// limit; it stays 0 where waiting would not help.
static Response refusal(int status, const std::string &reason, int retry_after = 0)
{
    Response response = json(status, "{\"error\": " + json_string(reason) + "}");
    response.retry_after = retry_after;
    return response;
}

static std::string iso_time(long long seconds)
{
    const time_t when = (time_t)seconds;
    struct tm parts;
    gmtime_r(&when, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

static long long now_seconds()
{
    return (long long)time(nullptr);
}

// Midnight UTC of the Monday on or before `now`. At 0, a Thursday, day is 0 and weekday 3, which
// gives -259200, three days earlier. The result stays the same all week, so board_entries can use
// it in the name of a kept board.
long long week_start(long long now)
{
    // Division truncates towards zero, so times before 1970 need the shift to round down: -1
    // becomes -86400 / 86400 = day -1, not day 0.
    const long long day = now >= 0 ? now / 86400 : (now - 86399) / 86400;
    const long long weekday = ((day + 3) % 7 + 7) % 7;   // 1 January 1970 was a Thursday: Monday is 0
    return (day - weekday) * 86400;
}

// The value of `name` in a query such as "period=week&assisted=1"; `fallback` when absent.
static std::string query_value(const std::string &query, const char *name, const char *fallback)
{
    size_t at = 0;
    // `<=` lets an empty query make one pass with an empty pair; `at` then lies beyond the end and
    // the loop stops.
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(at, end - at);
        const size_t equals = pair.find('=');
        // Without '=' substr takes the whole pair, so a bare "assisted" matches and gives "", not
        // the fallback. The first match wins, and values are compared as sent, without percent
        // decoding.
        if (pair.substr(0, equals) == name)
            return equals == std::string::npos ? "" : pair.substr(equals + 1);
        at = end + 1;
    }
    return fallback;
}

// ---- rate limits: a window of the last hour of events per name ----

static std::mutex limits_lock;
// Times in milliseconds of the steady clock, oldest first. The name carries a prefix such as
// "player " or "runs " so that different limits do not share a count.
static std::map<std::string, std::deque<long long>> events;

// Counts one event for `name` and tells whether it fits. Asking is what counts it, so callers put
// their cheaper checks first and call this just before the work it limits.
static bool within_limit(const std::string &name, int allowed, int window_seconds)
{
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> hold(limits_lock);
    // Sweeps out names with no event in the last hour. The hour is fixed here, so a window longer
    // than 3600 seconds would lose events it still needs.
    if (events.size() > 100000)   // a flood of addresses: forget the idle ones
        for (auto it = events.begin(); it != events.end();)
            it = it->second.empty() || it->second.back() < now - 3600000 ? events.erase(it) : std::next(it);
    std::deque<long long> &times = events[name];
    // Drops events that have left the window: with 60 seconds, one at 1000 ms goes once `now`
    // reaches 61000.
    while (!times.empty() && times.front() <= now - window_seconds * 1000LL)
        times.pop_front();
    // A refused event is not recorded, so repeated tries do not lengthen the wait. An `allowed` of
    // 0 refuses everything.
    if ((int)times.size() >= allowed)
        return false;
    times.push_back(now);
    return true;
}

// ---- what does not change, or may be a moment old: kept in memory ----

// Players and caves are never removed or renamed: once read, a key's player and a cave's existence are kept.
static std::mutex memory_lock;
// The value is the player's number and name. Both this map and the store are asked by the key's
// hash, so the key itself is not kept here.
static std::map<std::string, std::pair<long long, std::string>> players_by_key;   // by the key's hash
// Holds found caves only. A missing cave is not remembered, because it may be shared a moment
// later and must then be found.
static std::map<std::string, bool> caves_known;
// A board read from the store serves for BOARD_FRESH_MS: the readers of a busy board share one query.
enum { BOARD_FRESH_MS = 250, MEMORY_MAX = 100000 };
// `read_at` is when the store's answer arrived, in now_ms() time. `refreshing` is set while a
// reader fetches a newer copy, and `entries` is the whole board, not cut to BOARD_SIZE.
struct KeptBoard { long long read_at; bool refreshing; std::vector<StoredEntry> entries; };
static std::map<std::string, KeptBoard> boards_kept;

static long long now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The store is asked without the lock, so a slow query does not hold up other readers. Two threads
// may both ask about the same cave and both write true, which does no harm. Once the map is full,
// new caves are still answered from the store.
static bool known_cave(const std::string &id)
{
    {
        std::lock_guard<std::mutex> hold(memory_lock);
        if (caves_known.count(id))
            return true;
    }
    if (!cave_known(id))
        return false;
    std::lock_guard<std::mutex> hold(memory_lock);
    if (caves_known.size() < MEMORY_MAX)
        caves_known[id] = true;
    return true;
}

// While one reader reads a board again, the others are given the one it replaces.
static bool board_entries(const std::string &cave, int assisted, long long since, std::vector<StoredEntry> *entries)
{
    // All three arguments shape the result, so all are in the name; leaving one out would serve,
    // say, the weekly board for the all-time one.
    const std::string name = cave + "/" + std::to_string(assisted) + "/" + std::to_string(since);
    {
        std::lock_guard<std::mutex> hold(memory_lock);
        auto kept = boards_kept.find(name);
        // A copy under 250 ms old is served as it is; an older one is served only while another
        // reader is already fetching its replacement.
        if (kept != boards_kept.end() && (kept->second.refreshing || now_ms() - kept->second.read_at < BOARD_FRESH_MS)) {
            *entries = kept->second.entries;
            return true;
        }
        // Marked under the same lock that found the copy stale, so one reader alone goes on to
        // refresh it. A board not yet kept has no copy to lend, so its first readers may each
        // query the store.
        if (kept != boards_kept.end())
            kept->second.refreshing = true;
    }
    // Read with the lock released, so readers of other boards and the key and cave lookups go on
    // meanwhile.
    const bool read = read_board(cave, assisted, since, entries);
    std::lock_guard<std::mutex> hold(memory_lock);
    // Each week brings new `since` values and so new names; clearing at the cap bounds the map,
    // and boards return to it as they are read.
    if (boards_kept.size() >= MEMORY_MAX)
        boards_kept.clear();
    // Success replaces the copy and ends the refresh. Failure must also take the mark off, or the
    // old copy would be served from then on without another try; its age is unchanged, so the next
    // reader asks the store again.
    if (read)
        boards_kept[name] = KeptBoard{now_ms(), false, *entries};
    else if (boards_kept.count(name))
        boards_kept[name].refreshing = false;
    return read;
}

// ---- who asks ----

static bool authorised(const Request &request, long long *player, std::string *name)
{
    static const char BEARER[] = "Bearer ";
    if (request.authorization.rfind(BEARER, 0) != 0)
        return false;
    const std::string key = request.authorization.substr(sizeof BEARER - 1);
    // The form is checked before hashing, so a malformed key costs neither a hash nor a query.
    if (key.size() != 64 || !is_sha256_hex(key))
        return false;
    const std::string hash = sha256_hex(key);
    {
        std::lock_guard<std::mutex> hold(memory_lock);
        auto known = players_by_key.find(hash);
        if (known != players_by_key.end() && same_secret(known->first, hash)) {
            *player = known->second.first;
            *name = known->second.second;
            return true;
        }
    }
    if (!find_player(hash, player, name))
        return false;
    std::lock_guard<std::mutex> hold(memory_lock);
    // When the map is full the player is still authorised, just looked up in the store each time.
    if (players_by_key.size() < MEMORY_MAX)
        players_by_key[hash] = {*player, *name};
    return true;
}

static bool parse_body(const Request &request, std::map<std::string, std::string> *fields)
{
    return parse_json_object(request.body, fields);
}

// ---- players ----

static Response new_player(const Request &request)
{
    std::map<std::string, std::string> fields;
    if (!parse_body(request, &fields) || !fields.count("name"))
        return refusal(400, "expected {\"name\": NAME}");
    const std::string &name = fields["name"];
    if (!valid_player_name(name))
        return refusal(400, "a name is 1 to 16 letters, digits, spaces, '-', '_' or '.'");
    // Comes after the name check, so a mistyped name does not use up the address's allowance. A
    // name that turns out to be taken does.
    if (!within_limit("player " + request.address, rate_limits.players_per_hour, 3600))
        return refusal(429, "too many new players from this address; wait an hour", 3600);
    // This answer is the one place the key is handed out: add_player receives only its hash, so
    // the player has to keep it.
    const std::string key = new_player_key();
    long long player;
    // Whether the name is free is settled by the insert itself, not by a lookup before it, so two
    // requests for one name cannot both pass an earlier check.
    switch (add_player(name, sha256_hex(key), now_seconds(), &player)) {
    case STORE_DONE: return json(201, "{\"player\": " + std::to_string(player) + ", \"key\": " + json_string(key) + "}");
    case STORE_TAKEN: return refusal(409, "that name is taken");
    default: return refusal(503, "the board cannot be written now", 5);
    }
}

// ---- caves ----

static Response share_cave(const Request &request)
{
    long long player;
    std::string player_name;
    if (!authorised(request, &player, &player_name))
        return refusal(401, "a player's key is needed: Authorization: Bearer KEY");
    std::map<std::string, std::string> fields;
    if (!parse_body(request, &fields))
        return refusal(400, "expected a JSON object");
    // "par" is not in this list: it is optional, and reading fields["par"] below gives an empty
    // text when it is absent.
    for (const char *field : {"name", "level", "source", "run"})
        if (!fields.count(field))
            return refusal(400, std::string("the field \"") + field + "\" is missing");
    StoredCave cave;
    cave.name = fields["name"];
    cave.source = fields["source"];
    cave.par = fields["par"];
    if (!valid_player_name(cave.name))
        return refusal(400, "a cave's name is 1 to 16 letters, digits, spaces, '-', '_' or '.'");
    // The size limits apply to the decoded bytes, not to the base64 text, which is a third longer.
    if (!base64_decode(fields["level"], &cave.level) || cave.level.empty() || cave.level.size() > LEVEL_FILE_MAX)
        return refusal(400, "\"level\" is no level file in base64");
    if (!base64_decode(fields["run"], &cave.run) || cave.run.empty() || cave.run.size() > RUN_FILE_MAX)
        return refusal(400, "\"run\" is no run file in base64");
    if (cave.source.size() > SOURCE_MAX || cave.par.size() > NAME_FIELD_MAX)
        return refusal(400, "the source or the par text is too long");
    // A cave is known by its level bytes alone: the same level under another name, source or par
    // text gets the same id and counts as shared already.
    cave.id = sha256_hex(cave.level);
    // An early answer that spares the limit and the costly check. Another request may still share
    // the same cave while check_cave runs, which is why STORE_TAKEN is handled again below.
    if (cave_known(cave.id))
        return refusal(409, "that cave is shared already");
    // Counted before the check, so a cave that the check then turns down has used one of the
    // hour's places.
    if (!within_limit("cave " + std::to_string(player), rate_limits.caves_per_hour, 3600))
        return refusal(429, "too many caves shared with this key; wait an hour", 3600);
    const Verdict verdict = check_cave(cave.level, cave.source, cave.par, cave.run);
    if (!verdict.accepted)
        return refusal(422, verdict.reason);
    // The run sent with the cave is stored along with it, using the steps and crashes from the
    // verdict rather than figures claimed by the sender; this receives its id.
    long long run;
    switch (add_shared_cave(cave, player, verdict.steps, verdict.crashes, now_seconds(), &run)) {
    case STORE_DONE:
        return json(201, "{\"cave\": " + json_string(cave.id) + ", \"status\": \"accepted\", \"run\": " +
                             std::to_string(run) + "}");
    case STORE_TAKEN: return refusal(409, "that cave is shared already");
    default: return refusal(503, "the board cannot be written now", 5);
    }
}

static Response cave_list(const Request &request)
{
    const std::string sort = query_value(request.query, "sort", "new");
    if (sort != "new" && sort != "flown")
        return refusal(400, "sort is new or flown");
    std::vector<CaveListing> caves;
    if (!list_caves(sort == "flown", &caves))
        return refusal(503, "the board cannot be read now", 5);
    std::string shared, campaign;
    for (const CaveListing &cave : caves) {
        // One pass fills both lists: a nonzero `campaign` is the cave's number and sends it to the
        // campaign list, 0 to the shared one. Each list keeps the order list_caves gave.
        std::string &list = cave.campaign ? campaign : shared;
        list += list.empty() ? "" : ", ";
        list += "{\"cave\": " + json_string(cave.id) + ", \"name\": " + json_string(cave.name);
        if (cave.campaign)
            list += ", \"number\": " + std::to_string(cave.campaign);
        else
            list += ", \"sharer\": " + json_string(cave.sharer) + ", \"at\": " + json_string(iso_time(cave.at));
        list += ", \"entries\": " + std::to_string(cave.entries) + ", \"flown\": " + std::to_string(cave.flown) + "}";
    }
    return json(200, "{\"caves\": [" + shared + "], \"campaign\": [" + campaign + "]}");
}

static Response cave_files(const std::string &id)
{
    StoredCave cave;
    if (!is_sha256_hex(id) || !find_cave(id, &cave))
        return refusal(404, "no such cave");
    // The level and run are binary, so they travel as base64; source and par are text and only
    // need escaping.
    return json(200, "{\"cave\": " + json_string(cave.id) + ", \"name\": " + json_string(cave.name) +
                         ", \"sharer\": " + json_string(cave.sharer) + ", \"level\": " +
                         json_string(base64_encode(cave.level)) + ", \"source\": " + json_string(cave.source) +
                         ", \"par\": " + json_string(cave.par) + ", \"run\": " + json_string(base64_encode(cave.run)) +
                         "}");
}

// ---- runs ----

static Response submit_run(const Request &request)
{
    long long player;
    std::string name;
    if (!authorised(request, &player, &name))
        return refusal(401, "a player's key is needed: Authorization: Bearer KEY");
    std::map<std::string, std::string> fields;
    if (!parse_body(request, &fields) || !fields.count("cave") || !fields.count("run"))
        return refusal(400, "expected {\"cave\": SHA256-HEX, \"run\": BASE64}");
    std::string file;
    if (!base64_decode(fields["run"], &file) || file.empty() || file.size() > RUN_FILE_MAX)
        return refusal(400, "\"run\" is no run file in base64");
    const std::string &cave = fields["cave"];
    if (!is_sha256_hex(cave) || !known_cave(cave))
        return refusal(404, "no such cave");
    // The key is counted first, and the address only if the key passes. The address gets ten times
    // the allowance, so several players behind one address can all send runs, while many keys from
    // one address still meet a limit.
    if (!within_limit("runs " + std::to_string(player), rate_limits.runs_per_minute, 60) ||
        !within_limit("runs " + request.address, rate_limits.runs_per_minute * 10, 60))
        return refusal(429, "too many runs; wait a minute", 60);
    // Asked before add_run, so a run refused for a full queue leaves no pending row behind. It has
    // already counted towards the rate limits.
    if (queued_runs() >= queue_max)
        return refusal(503, "the verifiers are busy; send it again later", 10);
    const long long id = add_run(player, cave, file, now_seconds());
    if (id < 0)
        return refusal(503, "the board cannot be written now", 5);
    queue_run(id, true);   // stored first: a kill now leaves it pending for the next start
    return json(202, "{\"run\": " + std::to_string(id) + ", \"status\": \"pending\"}");
}

// Fewer steps win, then fewer crashes, then the earlier time, then the lower run id: 500 steps
// with 2 crashes beat 501 with none. The id settles ties within one second, so two different runs
// do not compare as equal.
static bool better(const StoredEntry &a, const RunRow &b)
{
    if (a.steps != b.steps)
        return a.steps < b.steps;
    if (a.crashes != b.crashes)
        return a.crashes < b.crashes;
    return a.at != b.at ? a.at < b.at : a.run < b.id;
}

static Response run_status(long long id)
{
    RunRow run;
    if (!find_run(id, &run, nullptr))
        return refusal(404, "no such run");
    std::string body = "{\"run\": " + std::to_string(run.id) + ", \"cave\": " + json_string(run.cave) +
                       ", \"status\": " + json_string(run.status);
    if (run.status == "rejected")
        body += ", \"reason\": " + json_string(run.reason);
    if (run.status == "accepted") {
        std::vector<StoredEntry> board;
        // The all-time board of the run's own kind, assisted or not. It may be a copy from just
        // before this run was accepted, so the rank is worked out by comparison below, not by
        // looking for the run in it.
        if (!board_entries(run.cave, run.assisted, 0, &board))
            return refusal(503, "the board cannot be read now", 5);
        // One more than the number of other players whose entry beats this run. The player's own
        // entry is passed over: with others at 480 and 490 steps and the player's best at 470, a
        // run of 500 ranks 3.
        int rank = 1;
        for (const StoredEntry &entry : board)
            if (entry.player != run.player && better(entry, run))
                rank++;
        body += ", \"time\": " + std::to_string(run.steps) + ", \"ms\": " + std::to_string(run.steps * STEP_MS) +
                ", \"crashes\": " + std::to_string(run.crashes) + ", \"assisted\": " + std::to_string(run.assisted) +
                ", \"rank\": " + std::to_string(rank);
    }
    return json(200, body + ", \"at\": " + json_string(iso_time(run.at)) + "}");
}

static Response run_file(long long id)
{
    RunRow run;
    std::string file;
    if (!find_run(id, &run, &file))
        return refusal(404, "no such run");
    return Response{200, "application/octet-stream", file, 0};
}

// ---- boards ----

static std::string entry_json(const StoredEntry &entry, int rank)
{
    return "{\"rank\": " + std::to_string(rank) + ", \"name\": " + json_string(entry.name) + ", \"time\": " +
           std::to_string(entry.steps) + ", \"ms\": " + std::to_string(entry.steps * STEP_MS) + ", \"crashes\": " +
           std::to_string(entry.crashes) + ", \"run\": " + std::to_string(entry.run) + ", \"at\": " +
           json_string(iso_time(entry.at)) + "}";
}

static Response board(const Request &request, const std::string &cave)
{
    const std::string period = query_value(request.query, "period", "all"),
                      assisted = query_value(request.query, "assisted", "0");
    if ((period != "all" && period != "week") || (assisted != "0" && assisted != "1"))
        return refusal(400, "period is all or week, assisted 0 or 1");
    if (!is_sha256_hex(cave) || !known_cave(cave))
        return refusal(404, "no such cave");
    // 0 stands for a reader without a key, who gets the board without the "you" part.
    long long player = 0;
    std::string name;
    // The header is optional here, but a key that is sent must be valid; otherwise a mistyped key
    // would look like a board without the reader on it.
    if (!request.authorization.empty() && !authorised(request, &player, &name))
        return refusal(401, "that key is no player's");
    std::vector<StoredEntry> entries;
    if (!board_entries(cave, assisted == "1", period == "week" ? week_start(now_seconds()) : 0, &entries))
        return refusal(503, "the board cannot be read now", 5);
    std::string body = "{\"cave\": " + json_string(cave) + ", \"period\": " + json_string(period) +
                       ", \"assisted\": " + assisted + ", \"entries\": [";
    for (size_t i = 0; i < entries.size() && i < BOARD_SIZE; i++)
        body += (i ? ", " : "") + entry_json(entries[i], (int)i + 1);
    body += "]";
    if (player) {
        // An index into the whole board, not the first 100, so a player at rank 150 still learns
        // the rank; -1 becomes a null rank with no entries.
        int mine = -1;
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].player == player)
                mine = (int)i;
        body += ", \"you\": {\"rank\": " + (mine < 0 ? std::string("null") : std::to_string(mine + 1)) + ", \"entries\": [";
        // Up to two entries on each side, clipped at the ends: index 0 shows ranks 1 to 3, and
        // index 149 on a long board shows 148 to 152.
        if (mine >= 0)
            for (int i = std::max(0, mine - YOU_AROUND); i <= std::min((int)entries.size() - 1, mine + YOU_AROUND); i++)
                body += (i > std::max(0, mine - YOU_AROUND) ? ", " : "") + entry_json(entries[i], i + 1);
        body += "]}";
    }
    return json(200, body + "}");
}

// ---- the page ----

static std::string time_text(int steps)
{
    char text[32];
    const int ms = steps * STEP_MS;
    snprintf(text, sizeof text, "%d:%02d.%02d", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
    return text;
}

// A printf format, not plain text: the one %s takes the title, and a percent sign meant for the
// style sheet must be written twice.
static const char PAGE_HEAD[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%s</title>\n"
    "<style>body{font-family:sans-serif;background:#10141c;color:#e8e4d8;margin:2em auto;max-width:56em}"
    "a{color:#f2b84b}table{border-collapse:collapse;margin-bottom:1.5em;width:100%%}"
    "th,td{padding:.25em .8em;text-align:left;border-bottom:1px solid #2c3444}th{color:#9fb3c8}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}h1{color:#f2b84b}</style></head><body>\n";

static std::string page_head(const std::string &title)
{
    // The 256 bytes beyond the template are for the escaped title. snprintf cuts what does not
    // fit, and that would be the end of the head, so titles must stay short.
    char head[sizeof PAGE_HEAD + 256];
    snprintf(head, sizeof head, PAGE_HEAD, html_escape(title).c_str());
    return head;
}

static Response front_page()
{
    std::vector<CaveListing> caves;
    if (!list_caves(false, &caves))
        return Response{503, "text/plain; charset=utf-8", "The board cannot be read now.\n", 5};
    std::string page = page_head("Vorlake boards") + "<h1>Vorlake boards</h1>\n<p>Every time here was flown again by "
                       "the server through the game's own flight before it counted.</p>\n";
    page += "<h2>The campaign</h2>\n<table><tr><th>Cave</th><th>Best</th><th>By</th><th>Players</th></tr>\n";
    // Campaign rows go straight into the open table while shared rows wait here, so one pass over
    // the caves fills both tables.
    std::string shared;
    for (const CaveListing &cave : caves) {
        std::vector<StoredEntry> entries;
        board_entries(cave.id, 0, 0, &entries);
        // The first entry is taken as the best, which relies on the board coming in rank order.
        const std::string best = entries.empty() ? "&ndash;" : time_text(entries[0].steps);
        const std::string holder = entries.empty() ? "" : html_escape(entries[0].name);
        const std::string link = "<a href=\"/caves/" + cave.id + "\">" + html_escape(cave.name) + "</a>";
        if (cave.campaign)
            page += "<tr><td>" + link + "</td><td class=\"n\">" + best + "</td><td>" + holder + "</td><td class=\"n\">" +
                    std::to_string(cave.entries) + "</td></tr>\n";
        else
            shared += "<tr><td>" + link + "</td><td>" + html_escape(cave.sharer) + "</td><td class=\"n\">" + best +
                      "</td><td>" + holder + "</td><td class=\"n\">" + std::to_string(cave.entries) + "</td></tr>\n";
    }
    page += "</table>\n<h2>Shared caves</h2>\n";
    page += shared.empty() ? "<p>None yet.</p>\n"
                           : "<table><tr><th>Cave</th><th>Shared by</th><th>Best</th><th>By</th><th>Players</th></tr>\n" +
                                 shared + "</table>\n";
    return Response{200, "text/html; charset=utf-8", page + "</body></html>\n", 0};
}

static Response cave_page(const std::string &id)
{
    StoredCave cave;
    if (!is_sha256_hex(id) || !find_cave(id, &cave))
        return Response{404, "text/plain; charset=utf-8", "No such cave.\n", 0};
    std::string page = page_head(cave.name + " - Vorlake boards") + "<p><a href=\"/\">All boards</a></p>\n<h1>" +
                       html_escape(cave.name) + "</h1>\n";
    if (!cave.sharer.empty())
        page += "<p>Shared by " + html_escape(cave.sharer) + ".</p>\n";
    // Each row is one table on the page; a new board needs only a title, its assisted flag and
    // whether it starts at this week's Monday.
    static const struct { const char *title; int assisted; bool week; } boards[] = {
        {"All time", 0, false}, {"This week", 0, true}, {"With assists", 1, false}};
    for (const auto &kind : boards) {
        std::vector<StoredEntry> entries;
        board_entries(id, kind.assisted, kind.week ? week_start(now_seconds()) : 0, &entries);
        page += std::string("<h2>") + kind.title + "</h2>\n";
        if (entries.empty()) {
            page += "<p>No runs yet.</p>\n";
            continue;
        }
        page += "<table><tr><th>#</th><th>Pilot</th><th>Time</th><th>Crashes</th><th>Run</th></tr>\n";
        for (size_t i = 0; i < entries.size() && i < BOARD_SIZE; i++)
            page += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" + html_escape(entries[i].name) +
                    "</td><td class=\"n\">" + time_text(entries[i].steps) + "</td><td class=\"n\">" +
                    std::to_string(entries[i].crashes) + "</td><td><a href=\"/v1/runs/" + std::to_string(entries[i].run) +
                    "/file\">file</a></td></tr>\n";
        page += "</table>\n";
    }
    return Response{200, "text/html; charset=utf-8", page + "</body></html>\n", 0};
}

// ---- the routes ----

// "/v1/runs/123" -> 123 with `rest` "", "/v1/runs/123/file" -> 123 with "/file"; -1 when no number.
static long long path_number(const std::string &path, size_t at, std::string *rest)
{
    long long number = 0;
    size_t end = at;
    // Stops after 18 digits, which always fit in a long long. A 19th digit ends up in `rest`,
    // matches no route and so gets a 404 instead of overflowing the number.
    while (end < path.size() && end - at < 18 && path[end] >= '0' && path[end] <= '9')
        number = number * 10 + (path[end++] - '0');
    if (end == at)
        return -1;
    *rest = path.substr(end);
    return number;
}

Response handle_request(const Request &request)
{
    const std::string &path = request.path;
    // HEAD takes the same routes as GET and gets the same Response, body included.
    const bool get = request.method == "GET" || request.method == "HEAD", post = request.method == "POST";
    if (get && path == "/healthz")
        return json(200, "{\"status\": \"ok\", \"queued\": " + std::to_string(queued_runs()) + "}");
    if (post && path == "/v1/players")
        return new_player(request);
    if (post && path == "/v1/caves")
        return share_cave(request);
    if (post && path == "/v1/runs")
        return submit_run(request);
    if (get && path == "/v1/caves")
        return cave_list(request);
    // 9 is the length of "/v1/runs/". A path without a number, or with any other ending, falls
    // through to the 404 at the bottom.
    if (get && path.rfind("/v1/runs/", 0) == 0) {
        std::string rest;
        const long long id = path_number(path, 9, &rest);
        if (id >= 0 && rest.empty())
            return run_status(id);
        if (id >= 0 && rest == "/file")
            return run_file(id);
    }
    // What follows the prefix goes on unchecked; board itself refuses anything that is not a
    // SHA-256 in hex.
    if (get && path.rfind("/v1/boards/", 0) == 0)
        return board(request, path.substr(11));
    // The prefix is 10 characters, the id 64 and "/files" 6, so the suffix starts at 74. The size
    // is tested first, so both cuts stay inside the path.
    if (get && path.rfind("/v1/caves/", 0) == 0 && path.size() == 10 + 64 + 6 && path.compare(74, 6, "/files") == 0)
        return cave_files(path.substr(10, 64));
    if (get && path == "/")
        return front_page();
    if (get && path.rfind("/caves/", 0) == 0)
        return cave_page(path.substr(7));
    // Also reached by a known path with the wrong method, such as a POST to "/healthz".
    return refusal(404, "no such path");
}
