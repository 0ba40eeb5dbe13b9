// answers.h -- what the board server says, read as untrusted text: a bounded JSON reader, the answer shapes
// the game reads, and the quoting of the requests' texts (base64 and SHA-256 come from shell/codec).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/codec.h"

enum { ANSWER_MAX_BYTES = 1 << 20 };   // no answer the game reads is larger; the transfer stops there
enum { JSON_MAX_DEPTH = 12 };

enum JsonType { JSON_NULL, JSON_BOOL, JSON_NUMBER, JSON_TEXT, JSON_ARRAY, JSON_OBJECT };
struct JsonValue {
    int type = JSON_NULL;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;      // an array's values, or an object's, in order
    std::vector<std::string> names;    // an object's member names, one for each of items
};

// The whole text must be one value (spaces around it allowed), nested at most JSON_MAX_DEPTH deep, no
// longer than ANSWER_MAX_BYTES. A reason when it is not.
const char *parse_json(const std::string &text, JsonValue *value);
const JsonValue *json_member(const JsonValue &object, const char *name);   // nullptr when missing
// A member's number as an int when it is a whole number within [low, high]; else `fallback`.
int json_int(const JsonValue &object, const char *name, int low, int high, int fallback);

// Text from the server as the game shows it: printable ASCII only (anything else becomes '?'), at most
// `longest` characters.
std::string shown_text(const std::string &text, size_t longest);
// What may go into a request path or a file name: 1 to 64 of letters, digits, '-' and '_'.
bool valid_token(const std::string &text);
bool valid_cave_id(const std::string &text);    // 64 lower-case hex digits
bool valid_board_name(const std::string &name);   // 1 to 16 of letters, digits, space, '-', '_', '.'

// POST /v1/players -> 201
struct PlayerAnswer { std::string player, key; };
const char *read_player_answer(const std::string &body, PlayerAnswer *answer);
// POST /v1/runs -> 202
const char *read_submitted_run(const std::string &body, std::string *run_id);
// GET /v1/runs/ID
enum RunVerdict { RUN_PENDING, RUN_ACCEPTED, RUN_REJECTED };
struct RunStatus { int verdict, time_ms, crashes, rank; std::string reason; };
const char *read_run_status(const std::string &body, RunStatus *status);
// GET /v1/boards/CAVE: the entries in rank order, and the player's own rank with the entries around it.
enum { BOARD_MAX_ENTRIES = 100 };
struct BoardEntry { int rank, time_ms, crashes; std::string name, run_id, at; };
struct Board {
    std::string cave;
    std::vector<BoardEntry> entries;
    int your_rank;                      // 0: not on this board (or no key sent)
    std::vector<BoardEntry> around_you; // by rank, the player's own entry among them
};
const char *read_board(const std::string &body, Board *board);
// GET /v1/caves
struct SharedCave { std::string cave, name, sharer; int entries; };
const char *read_shared_caves(const std::string &body, std::vector<SharedCave> *caves);
// GET /v1/caves/CAVE/files: the level file, its source, its par times and its clearing run.
struct CaveFiles { std::string level, source, par, run; };
const char *read_cave_files(const std::string &body, CaveFiles *files);
// 4xx/5xx: {"error": REASON} in words fit to show; the status alone when there is none.
std::string read_error(int http_status, const std::string &body);

std::string json_quoted(const std::string &text);   // "text" with every needed escape
