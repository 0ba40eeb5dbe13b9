// answers.cpp -- the board server's answers read as untrusted input, and the encodings requests carry.
#include "online/answers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---- the JSON reader: recursive descent, every step bounded by the text's end and the depth ----

struct JsonReader {
    // Held by reference, so the text given to parse_json must outlive the reader. The helpers
    // below pass one reader along and share its position.
    const std::string &text;
    // Next byte to read. It stays at or below text.size(), because the helpers test for the end
    // before they step; compare in take would throw for a position past it.
    size_t at;
};

static void skip_spaces(JsonReader &reader)
{
    // strchr also matches the zero that ends its list, so without the last test a NUL byte in the
    // answer would pass for a space.
    while (reader.at < reader.text.size() && strchr(" \t\r\n", reader.text[reader.at]) && reader.text[reader.at])
        reader.at++;
}

// Consumes word when the text goes on with it and otherwise leaves the position alone, so callers
// can try one alternative after another. Near the end compare sees a shorter piece, which cannot
// equal word.
static bool take(JsonReader &reader, const char *word)
{
    const size_t length = strlen(word);
    if (reader.text.compare(reader.at, length, word) != 0)
        return false;
    reader.at += length;
    return true;
}

// Accepts either case, so 'b' and 'B' both give 11. Anything else gives -1, which read_hex4 takes
// as failure.
static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends one code point as one to four UTF-8 bytes: the first byte tells the length, each later
// one carries six bits under 0x80. For example 0xe9 becomes c3 a9, since 0xe9 >> 6 is 3 and 0xe9 &
// 0x3f is 0x29. Surrogate halves must be joined or refused beforehand, as read_string does.
static void put_utf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xc0 | code >> 6);
        out += (char)(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += (char)(0xe0 | code >> 12);
        out += (char)(0x80 | (code >> 6 & 0x3f));
        out += (char)(0x80 | (code & 0x3f));
    } else {
        out += (char)(0xf0 | code >> 18);
        out += (char)(0x80 | (code >> 12 & 0x3f));
        out += (char)(0x80 | (code >> 6 & 0x3f));
        out += (char)(0x80 | (code & 0x3f));
    }
}

static bool read_hex4(JsonReader &reader, unsigned *code)
{
    if (reader.at + 4 > reader.text.size())
        return false;
    *code = 0;
    for (int i = 0; i < 4; i++) {
        const int digit = hex_digit(reader.text[reader.at++]);
        if (digit < 0)
            return false;
        *code = *code << 4 | (unsigned)digit;
    }
    return true;
}

// Reads a quoted string with its escapes resolved. Bytes from 0x80 up are copied as they come,
// without a check that they form valid UTF-8; shown_text deals with them later. After a false
// return out may hold part of the string.
static bool read_string(JsonReader &reader, std::string *out)
{
    if (!take(reader, "\""))
        return false;
    out->clear();
    while (reader.at < reader.text.size()) {
        const unsigned char c = (unsigned char)reader.text[reader.at++];
        if (c == '"')
            return true;
        // JSON allows control characters inside a string only as escapes, so a raw newline or NUL
        // refuses the text.
        if (c < 0x20)
            return false;
        if (c != '\\') {
            *out += (char)c;
            continue;
        }
        if (reader.at >= reader.text.size())
            return false;
        const char escape = reader.text[reader.at++];
        // The two lists run in step: 'n' is at index 5 of plain and the newline at index 5 of
        // meant. A new escape has to go into both at the same place.
        static const char plain[] = "\"\\/bfnrt", meant[] = "\"\\/\b\f\n\r\t";
        // A zero byte after the backslash would match the end of plain, so it is sorted out before
        // strchr.
        const char *found = escape ? strchr(plain, escape) : nullptr;
        if (found) {
            *out += meant[found - plain];
        } else if (escape == 'u') {
            unsigned code;
            if (!read_hex4(reader, &code))
                return false;
            if (code >= 0xd800 && code < 0xdc00) {   // a pair's first half wants its second
                unsigned low;
                if (!take(reader, "\\u") || !read_hex4(reader, &low) || low < 0xdc00 || low >= 0xe000)
                    return false;
                // Each half carries ten bits above 0x10000. With d83d and de00 this is 0x10000 +
                // (0x3d << 10) + 0x200 = 0x1f600, which put_utf8 writes as four bytes.
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            } else if (code >= 0xdc00 && code < 0xe000) {
                return false;
            }
            put_utf8(*out, code);
        } else {
            return false;
        }
    }
    // The text ended before the closing quote.
    return false;
}

// Walks the JSON grammar first and converts afterwards, because strtod alone would also take hex,
// "inf" or a leading plus.
static bool read_number(JsonReader &reader, double *out)
{
    const size_t start = reader.at;
    const std::string &t = reader.text;
    // Steps over a run of digits and tells whether there was at least one, which is what refuses
    // "-", "1." and "1e".
    auto digits = [&]() {
        const size_t from = reader.at;
        while (reader.at < t.size() && t[reader.at] >= '0' && t[reader.at] <= '9')
            reader.at++;
        return reader.at > from;
    };
    if (reader.at < t.size() && t[reader.at] == '-')
        reader.at++;
    // "01" is refused, while "0", "-0" and "0.5" pass, because only a digit right after the zero
    // counts.
    const bool leading_zero = reader.at + 1 < t.size() && t[reader.at] == '0' && isdigit((unsigned char)t[reader.at + 1]);
    if (leading_zero || !digits())
        return false;
    if (reader.at < t.size() && t[reader.at] == '.') {
        reader.at++;
        if (!digits())
            return false;
    }
    if (reader.at < t.size() && (t[reader.at] == 'e' || t[reader.at] == 'E')) {
        reader.at++;
        if (reader.at < t.size() && (t[reader.at] == '+' || t[reader.at] == '-'))
            reader.at++;
        if (!digits())
            return false;
    }
    // Sign, point and exponent count towards the forty characters.
    if (reader.at - start > 40)
        return false;
    *out = strtod(t.substr(start, reader.at - start).c_str(), nullptr);
    // "1e999" fits the grammar but converts to infinity; refusing it here means the range checks
    // further on see finite numbers only.
    return std::isfinite(*out);
}

// Chooses the kind of value by its first character and calls itself for members and elements with
// depth one higher. The position ends just behind the value; what may follow is for the caller to
// check. A false return passes straight up through the recursion and may leave value partly
// filled.
static bool read_value(JsonReader &reader, JsonValue *value, int depth)
{
    skip_spaces(reader);
    if (reader.at >= reader.text.size())
        return false;
    const char c = reader.text[reader.at];
    // Only objects and arrays use up depth. The outermost has depth 0, so twelve may be nested and
    // the thirteenth is refused, which also bounds the recursion on the stack.
    if ((c == '{' || c == '[') && depth >= JSON_MAX_DEPTH)
        return false;
    *value = JsonValue{};
    if (c == '{') {
        reader.at++;
        value->type = JSON_OBJECT;
        skip_spaces(reader);
        // The empty object is settled before the loop. Inside it a comma must be followed by
        // another name, so {"a":1,} is refused.
        if (take(reader, "}"))
            return true;
        for (;;) {
            skip_spaces(reader);
            std::string name;
            if (!read_string(reader, &name))
                return false;
            skip_spaces(reader);
            JsonValue member;
            if (!take(reader, ":") || !read_value(reader, &member, depth + 1))
                return false;
            // Name and value are added together, after both were read, so names[i] belongs to
            // items[i]; json_member depends on that.
            value->names.push_back(std::move(name));
            value->items.push_back(std::move(member));
            skip_spaces(reader);
            if (take(reader, "}"))
                return true;
            if (!take(reader, ","))
                return false;
        }
    }
    if (c == '[') {
        reader.at++;
        value->type = JSON_ARRAY;
        skip_spaces(reader);
        if (take(reader, "]"))
            return true;
        for (;;) {
            // The element is added first and filled in place. The nested call touches only the
            // element's own lists, so the pointer to it stays valid.
            value->items.emplace_back();
            if (!read_value(reader, &value->items.back(), depth + 1))
                return false;
            skip_spaces(reader);
            if (take(reader, "]"))
                return true;
            if (!take(reader, ","))
                return false;
        }
    }
    if (c == '"') {
        value->type = JSON_TEXT;
        return read_string(reader, &value->text);
    }
    // Nothing checks here that the word ends: in "truex" the x is left over, and the caller
    // refuses it as neither a comma, a closing bracket nor the end.
    if (take(reader, "true")) {
        value->type = JSON_BOOL;
        value->number = 1;
        return true;
    }
    if (take(reader, "false")) {
        value->type = JSON_BOOL;
        return true;
    }
    // The reset above already made the value JSON_NULL.
    if (take(reader, "null"))
        return true;
    value->type = JSON_NUMBER;
    return read_number(reader, &value->number);
}

// nullptr means success here and in the read_ functions that return a reason, hence their pattern
// of returning whatever is not null.
const char *parse_json(const std::string &text, JsonValue *value)
{
    if (text.size() > ANSWER_MAX_BYTES)
        return "the answer is too long";
    JsonReader reader{text, 0};
    if (!read_value(reader, value, 0))
        return "the answer is no JSON the game reads";
    skip_spaces(reader);
    // A second value or stray characters after the first refuse the whole text.
    if (reader.at != text.size())
        return "the answer is no JSON the game reads";
    return nullptr;
}

// With a duplicate name the first one counts. The result points into object, so it must not be
// used after object is changed or gone.
const JsonValue *json_member(const JsonValue &object, const char *name)
{
    if (object.type != JSON_OBJECT)
        return nullptr;
    for (size_t i = 0; i < object.names.size(); i++)
        if (object.names[i] == name)
            return &object.items[i];
    return nullptr;
}

int json_int(const JsonValue &object, const char *name, int low, int high, int fallback)
{
    const JsonValue *member = json_member(object, name);
    // The limits are compared as doubles before the cast, so a number such as 1e12 never reaches
    // an int it would not fit. 3.0 passes, 3.5 gives the fallback. Callers that must notice a
    // missing number choose a fallback outside the range.
    if (!member || member->type != JSON_NUMBER || member->number != std::floor(member->number) ||
        member->number < low || member->number > high)
        return fallback;
    return (int)member->number;
}

// ---- checks of what the answers carry ----

std::string shown_text(const std::string &text, size_t longest)
{
    std::string shown;
    for (size_t i = 0; i < text.size() && shown.size() < longest; i++) {
        const unsigned char c = (unsigned char)text[i];
        // A byte from 0x80 up starts a run: the continuation bytes behind it (10xxxxxx) are
        // skipped with it, so the two bytes c3 a9 become a single '?'. The limit counts characters
        // put out, not bytes read.
        if (c >= 0x80) {
            while (i + 1 < text.size() && ((unsigned char)text[i + 1] & 0xc0) == 0x80)
                i++;   // one '?' for one character, however many bytes it took
            shown += '?';
        } else {
            shown += c >= 0x20 && c < 0x7f ? (char)c : '?';
        }
    }
    return shown;
}

bool valid_token(const std::string &text)
{
    if (text.empty() || text.size() > 64)
        return false;
    // The cast is needed: isalnum is undefined for negative values, and bytes from 0x80 up are
    // negative where char is signed.
    for (char c : text)
        if (!isalnum((unsigned char)c) && c != '-' && c != '_')
            return false;
    return true;
}

bool valid_cave_id(const std::string &text)
{
    if (text.size() != 64)
        return false;
    // Upper-case digits are refused, so one cave has one spelling and ids can be compared as plain
    // text.
    for (char c : text)
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f'))
            return false;
    return true;
}

bool valid_board_name(const std::string &name)
{
    if (name.empty() || name.size() > 16)
        return false;
    for (char c : name)
        if (!isalnum((unsigned char)c) && !strchr(" -_.", c))
            return false;
    return true;
}

// An id may come as a number or as text; either way it must be a token.
static bool read_id(const JsonValue &object, const char *name, std::string *id)
{
    const JsonValue *member = json_member(object, name);
    if (!member)
        return false;
    if (member->type == JSON_NUMBER) {
        // Whole numbers up to 1e15 are held exactly by a double, so the printed digits are the
        // ones sent: 42 becomes "42", without point or exponent.
        if (member->number != std::floor(member->number) || member->number < 0 || member->number > 1e15)
            return false;
        char text[32];
        snprintf(text, sizeof text, "%.0f", member->number);
        *id = text;
    } else if (member->type == JSON_TEXT) {
        *id = member->text;
    } else {
        return false;
    }
    // The id is already stored when this check fails, so a caller that goes on regardless has to
    // clear it, as read_entry does.
    return valid_token(*id);
}

// Parses a body that must be an object at the top; the answer readers use it before they look up
// members.
static const char *read_object(const std::string &body, JsonValue *value)
{
    if (const char *reason = parse_json(body, value))
        return reason;
    return value->type == JSON_OBJECT ? nullptr : "the answer is no JSON object";
}

// The player is stored before the key is checked, so after a reason answer may be half filled and
// should not be used.
const char *read_player_answer(const std::string &body, PlayerAnswer *answer)
{
    JsonValue value;
    if (const char *reason = read_object(body, &value))
        return reason;
    const JsonValue *key = json_member(value, "key");
    if (!read_id(value, "player", &answer->player))
        return "the answer names no player";
    if (!key || key->type != JSON_TEXT || key->text.size() < 16 || key->text.size() > 128)
        return "the answer carries no key";
    for (char c : key->text)
        if (!isalnum((unsigned char)c) && !strchr("+/=-_", c))
            return "the answer carries no key";
    answer->key = key->text;
    return nullptr;
}

const char *read_submitted_run(const std::string &body, std::string *run_id)
{
    JsonValue value;
    if (const char *reason = read_object(body, &value))
        return reason;
    return read_id(value, "run", run_id) ? nullptr : "the answer names no run";
}

// Upper limits for numbers from the server. LONGEST_MS is a hundred hours, 360000000 ms, which
// fits an int, so times sent in tens of milliseconds can be multiplied back without overflow.
enum { LONGEST_MS = 100 * 3600 * 1000, MOST_CRASHES = 1000000, LOWEST_RANK = 100000000 };

const char *read_run_status(const std::string &body, RunStatus *status)
{
    JsonValue value;
    if (const char *reason = read_object(body, &value))
        return reason;
    const JsonValue *verdict = json_member(value, "status");
    if (!verdict || verdict->type != JSON_TEXT)
        return "the answer has no status";
    // The order must match RunVerdict, because the index found becomes the verdict.
    static const char *const verdicts[] = {"pending", "accepted", "rejected"};
    status->verdict = -1;
    for (int i = 0; i < 3; i++)
        if (verdict->text == verdicts[i])
            status->verdict = i;
    if (status->verdict < 0)
        return "the answer's status is none the game knows";
    // A time of 1234 becomes 12340 ms. A missing or unusable one stays -1, which the test below
    // keeps from being multiplied.
    status->time_ms = json_int(value, "time", 0, LONGEST_MS / 10, -1);   // steps of 10 ms
    if (status->time_ms >= 0)
        status->time_ms *= 10;
    // Missing numbers do not refuse the status: crashes becomes -1 and rank 0, both outside what
    // the server can validly send.
    status->crashes = json_int(value, "crashes", 0, MOST_CRASHES, -1);
    status->rank = json_int(value, "rank", 1, LOWEST_RANK, 0);
    const JsonValue *reason = json_member(value, "reason");
    status->reason = reason && reason->type == JSON_TEXT ? shown_text(reason->text, 120) : "";
    if (status->verdict == RUN_REJECTED && status->reason.empty())
        status->reason = "no reason given";
    return nullptr;
}

static bool read_entry(const JsonValue &item, BoardEntry *entry)
{
    if (item.type != JSON_OBJECT)
        return false;
    const JsonValue *name = json_member(item, "name");
    const JsonValue *at = json_member(item, "at");
    // The fallbacks of rank, time and crashes lie outside their ranges, so the test below catches
    // a missing and a bad number alike.
    entry->rank = json_int(item, "rank", 1, LOWEST_RANK, 0);
    const int steps = json_int(item, "time", 1, LONGEST_MS / 10, 0);
    entry->time_ms = steps * 10;
    entry->crashes = json_int(item, "crashes", 0, MOST_CRASHES, -1);
    if (!name || name->type != JSON_TEXT || entry->rank == 0 || steps == 0 || entry->crashes < 0)
        return false;
    entry->name = shown_text(name->text, 16);
    entry->at = at && at->type == JSON_TEXT ? shown_text(at->text, 32) : "";
    if (!read_id(item, "run", &entry->run_id))
        entry->run_id.clear();   // shown, not fetched
    return true;
}

// Up to `most` entries of an array; a malformed entry makes the whole answer refused.
static bool read_entries(const JsonValue *array, std::vector<BoardEntry> *entries, size_t most)
{
    // Cleared first, so a refused answer leaves no entries of an earlier one, though it may leave
    // those read before the damaged one.
    entries->clear();
    if (!array || array->type != JSON_ARRAY)
        return false;
    for (const JsonValue &item : array->items) {
        // Tested before the entry is read: entries beyond the limit are ignored, damaged or not.
        if (entries->size() == most)
            break;
        BoardEntry entry;
        if (!read_entry(item, &entry))
            return false;
        entries->push_back(entry);
    }
    return true;
}

const char *read_board(const std::string &body, Board *board)
{
    JsonValue value;
    if (const char *reason = read_object(body, &value))
        return reason;
    const JsonValue *cave = json_member(value, "cave");
    // An absent or malformed id gives an empty cave and does not refuse the board, so a caller
    // that needs the id has to check it.
    board->cave = cave && cave->type == JSON_TEXT && valid_cave_id(cave->text) ? cave->text : "";
    if (!read_entries(json_member(value, "entries"), &board->entries, BOARD_MAX_ENTRIES))
        return "the board's entries are damaged";
    board->your_rank = 0;
    board->around_you.clear();
    // "you": the player's rank, and the entries either side in any array it holds.
    const JsonValue *you = json_member(value, "you");
    if (you && you->type == JSON_OBJECT) {
        board->your_rank = json_int(*you, "rank", 1, LOWEST_RANK, 0);
        // The arrays are taken under whatever name they have; other members, the rank among them,
        // are passed over.
        for (const JsonValue &member : you->items) {
            if (member.type != JSON_ARRAY)
                continue;
            std::vector<BoardEntry> some;
            if (!read_entries(&member, &some, 8))
                return "the board's entries are damaged";
            // Eight is the limit for all arrays together, applied in the order they arrive and
            // before the sort.
            for (const BoardEntry &entry : some)
                if (board->around_you.size() < 8)
                    board->around_you.push_back(entry);
        }
        // Insertion sort, enough for at most eight entries: ranks 5, 3, 4 become 3, 5, 4 and then
        // 3, 4, 5. Equal ranks keep their order, because only a smaller rank moves forward.
        for (size_t i = 1; i < board->around_you.size(); i++)   // by rank
            for (size_t j = i; j > 0 && board->around_you[j].rank < board->around_you[j - 1].rank; j--)
                std::swap(board->around_you[j], board->around_you[j - 1]);
    }
    return nullptr;
}

const char *read_shared_caves(const std::string &body, std::vector<SharedCave> *caves)
{
    JsonValue value;
    if (const char *reason = parse_json(body, &value))
        return reason;
    // The list may be the whole answer or the "caves" member of an object. For any other kind of
    // value json_member gives nullptr, which the next test refuses.
    const JsonValue *list = value.type == JSON_ARRAY ? &value : json_member(value, "caves");
    if (!list || list->type != JSON_ARRAY)
        return "the answer lists no caves";
    caves->clear();
    for (const JsonValue &item : list->items) {
        if (caves->size() == BOARD_MAX_ENTRIES)
            break;
        const JsonValue *id = json_member(item, "cave");
        if (!id)
            id = json_member(item, "id");
        const JsonValue *name = json_member(item, "name"), *sharer = json_member(item, "sharer");
        // An item that is no object ends here too, since its id was not found. One bad item
        // refuses the list, and caves then still holds the items before it.
        if (!id || id->type != JSON_TEXT || !valid_cave_id(id->text) || !name || name->type != JSON_TEXT)
            return "a listed cave is damaged";
        caves->push_back({id->text, shown_text(name->text, 32),
                          sharer && sharer->type == JSON_TEXT ? shown_text(sharer->text, 16) : "",
                          json_int(item, "entries", 0, LOWEST_RANK, 0)});
    }
    return nullptr;
}

enum { LEVEL_FILE_MAX = 1 << 19, SOURCE_MAX = 1 << 19, PAR_MAX = 256, RUN_BYTES_MAX = 1 << 19 };

// The four fields go through one loop, each with its own target and limit. All must be present as
// text; a reason may leave files partly filled.
const char *read_cave_files(const std::string &body, CaveFiles *files)
{
    JsonValue value;
    if (const char *reason = read_object(body, &value))
        return reason;
    // The level file and the run are binary, always base64; the source and par times are text, sent as
    // they are (as the cave was shared) or in base64.
    struct FileField { const char *name; std::string CaveFiles::*file; size_t longest; bool binary; };
    static const FileField fields[] = {
        {"level", &CaveFiles::level, LEVEL_FILE_MAX, true},
        {"source", &CaveFiles::source, SOURCE_MAX, false},
        {"par", &CaveFiles::par, PAR_MAX, false},
        {"run", &CaveFiles::run, RUN_BYTES_MAX, true},
    };
    for (const FileField &field : fields) {
        const JsonValue *member = json_member(value, field.name);
        if (!member || member->type != JSON_TEXT)
            return "the cave's files are not all there";
        std::string &file = files->*field.file;
        // A space or newline marks plain text, so decoding is tried only without one. When a text
        // field does not decode, it falls through and is kept as sent; a binary field has no such
        // second reading.
        if (field.binary || member->text.find_first_of(" \n") == std::string::npos) {
            if (base64_decode(member->text, &file, field.longest))
                continue;
            if (field.binary)
                return "the cave's files are damaged";
        }
        // Decoded files had their limit passed to base64_decode; this is the same limit for text
        // kept as it came.
        if (member->text.size() > field.longest)
            return "the cave's files are damaged";
        file = member->text;
    }
    return nullptr;
}

std::string read_error(int http_status, const std::string &body)
{
    JsonValue value;
    // parse_json gives nullptr on success, so this branch is for a body that parsed. A body that
    // is no JSON, or has no usable "error", falls through to the status number.
    if (!parse_json(body, &value)) {
        const JsonValue *error = json_member(value, "error");
        if (error && error->type == JSON_TEXT && !error->text.empty())
            return shown_text(error->text, 120);
    }
    char text[64];
    snprintf(text, sizeof text, "the server answered %d", http_status);
    return text;
}

// ---- encodings ----

std::string json_quoted(const std::string &text)
{
    std::string out = "\"";
    // Read as unsigned char so that UTF-8 bytes do not count as negative and below 0x20; they are
    // copied unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}
