// board_codec.cpp -- JSON, base64, SHA-256, names and keys for the board server.
#include "board/board_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/random.h>

// ---- UTF-8 ----

// The code point at `at`, advancing it; -1 for a malformed or overlong sequence or a surrogate.
static long next_code_point(const std::string &text, size_t *at)
{
    // A failure moves `at` on too, so a caller that carries on cannot loop on one spot: by a
    // single byte for a broken sequence, past the whole sequence for an overlong form or a
    // surrogate.
    const unsigned char first = (unsigned char)text[*at];
    int extra = first < 0x80 ? 0 : (first & 0xe0) == 0xc0 ? 1 : (first & 0xf0) == 0xe0 ? 2 : (first & 0xf8) == 0xf0 ? 3 : -1;
    // The last continuation byte must lie inside the text: a two-byte lead in the final position
    // gives `*at + 1 == size` and is malformed.
    if (extra < 0 || *at + extra >= text.size()) {
        (*at)++;
        return -1;
    }
    // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three bytes more.
    // For C3 A9 that gives 3, then 3 << 6 | 0x29 = 0xe9.
    long point = extra == 0 ? first : first & (0x3f >> extra);
    for (int i = 1; i <= extra; i++) {
        const unsigned char next = (unsigned char)text[*at + i];
        if ((next & 0xc0) != 0x80) {
            (*at)++;
            return -1;
        }
        point = point << 6 | (next & 0x3f);
    }
    *at += extra + 1;
    static const long smallest[4] = {0, 0x80, 0x800, 0x10000};
    if (point < smallest[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return -1;
    return point;
}

static void put_utf8(std::string &out, long point)
{
    // Takes the code point as already checked: the JSON reader passes only values up to 0x10ffff,
    // with surrogates paired or refused.
    if (point < 0x80) {
        out += (char)point;
    } else if (point < 0x800) {
        out += (char)(0xc0 | point >> 6);
        out += (char)(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        out += (char)(0xe0 | point >> 12);
        out += (char)(0x80 | (point >> 6 & 0x3f));
        out += (char)(0x80 | (point & 0x3f));
    } else {
        out += (char)(0xf0 | point >> 18);
        out += (char)(0x80 | (point >> 12 & 0x3f));
        out += (char)(0x80 | (point >> 6 & 0x3f));
        out += (char)(0x80 | (point & 0x3f));
    }
}

// ---- JSON ----

static void skip_space(const std::string &text, size_t *at)
{
    while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t' || text[*at] == '\n' || text[*at] == '\r'))
        (*at)++;
}

static int hex_value(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

static bool read_hex4(const std::string &text, size_t at, long *value)
{
    // The bounds test comes first, so callers may pass a position near or at the end of the text.
    if (at + 4 > text.size())
        return false;
    *value = 0;
    for (size_t i = at; i < at + 4; i++) {
        const int digit = hex_value(text[i]);
        if (digit < 0)
            return false;
        *value = *value << 4 | digit;
    }
    return true;
}

static bool read_json_string(const std::string &text, size_t *at, std::string *out)
{
    if (*at >= text.size() || text[*at] != '"')
        return false;
    (*at)++;
    // `out` is filled as the string is read, so after a false return it may hold the part before
    // the error.
    out->clear();
    while (*at < text.size()) {
        const unsigned char c = (unsigned char)text[*at];
        if (c == '"') {
            (*at)++;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c != '\\') {
            const size_t from = *at;
            // Raw text is copied byte for byte once a whole code point has proved valid, so
            // invalid UTF-8 makes the string fail instead of reaching a field.
            if (next_code_point(text, at) < 0)
                return false;
            out->append(text, from, *at - from);
            continue;
        }
        if (++*at >= text.size())
            return false;
        const char escape = text[(*at)++];
        static const char plain[] = "\"\\/bfnrt", meant[] = "\"\\/\b\f\n\r\t";
        // `plain` and `meant` run in parallel: the index of the letter in one is the index of its
        // character in the other. A zero byte is kept from strchr, which would otherwise find the
        // terminator.
        if (const char *found = escape ? strchr(plain, escape) : nullptr) {
            *out += meant[found - plain];
            continue;
        }
        long point;
        if (escape != 'u' || !read_hex4(text, *at, &point))
            return false;
        *at += 4;
        if (point >= 0xd800 && point <= 0xdbff) {   // a pair of surrogates makes one code point
            long low;
            // The length test must stay first, as it covers both the two direct reads and the four
            // digits after them.
            if (*at + 6 > text.size() || text[*at] != '\\' || text[*at + 1] != 'u' || !read_hex4(text, *at + 2, &low) ||
                low < 0xdc00 || low > 0xdfff)
                return false;
            *at += 6;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            point = 0x10000 + ((point - 0xd800) << 10) + (low - 0xdc00);
        } else if (point >= 0xdc00 && point <= 0xdfff) {
            return false;
        }
        put_utf8(*out, point);
    }
    return false;
}

bool parse_json_object(const std::string &text, std::map<std::string, std::string> *fields)
{
    // Fields are added as they are read; after a false return the map may hold some of them and
    // must not be used.
    fields->clear();
    std::set<std::string> seen;   // fields of other values than strings
    size_t at = 0;
    skip_space(text, &at);
    if (at >= text.size() || text[at++] != '{')
        return false;
    skip_space(text, &at);
    if (at < text.size() && text[at] == '}') {
        at++;
    } else {
        for (;;) {
            std::string name, value;
            skip_space(text, &at);
            if (!read_json_string(text, &at, &name))
                return false;
            skip_space(text, &at);
            if (at >= text.size() || text[at++] != ':')
                return false;
            skip_space(text, &at);
            if (at < text.size() && text[at] == '"') {
                if (!read_json_string(text, &at, &value))
                    return false;
            } else {
                const size_t from = at;
                while (at < text.size() && (isalnum((unsigned char)text[at]) || strchr("+-.", text[at])))
                    at++;
                // An opening '[' or '{' takes no characters above, and this is where nested arrays
                // and objects are refused.
                if (at == from)
                    return false;
                // Numbers, true, false and null are no text: the field reads as absent, but only once.
                if (fields->count(name) || !seen.insert(name).second)
                    return false;
                goto next;
            }
            // The name is checked against both sets, so a repeat is refused whichever kind of
            // value came first.
            if (seen.count(name) || !fields->emplace(name, value).second)
                return false;
        next:
            skip_space(text, &at);
            if (at < text.size() && text[at] == ',') {
                at++;
                // After a comma the loop demands another quoted name, so a trailing comma as in
                // {"a":"b",} fails.
                continue;
            }
            if (at < text.size() && text[at] == '}') {
                at++;
                break;
            }
            return false;
        }
    }
    skip_space(text, &at);
    // Anything but white space after the closing brace makes the whole text invalid.
    return at == text.size();
}

std::string json_string(const std::string &text)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const long point = next_code_point(text, &at);
        if (point < 0) {
            out += "\\ufffd";
        } else if (point == '"' || point == '\\') {
            out += '\\';
            // Both characters are ASCII, so the cast loses nothing.
            out += (char)point;
        } else if (point < 0x20 || point == 0x2028 || point == 0x2029) {
            char escaped[8];
            // Only points up to 0x2029 come here, so the text is six characters and the terminator
            // and fits in eight bytes. The two line separators are escaped because older
            // JavaScript ends a string literal at them.
            snprintf(escaped, sizeof escaped, "\\u%04lx", point);
            out += escaped;
        } else {
            out.append(text, from, at - from);
        }
    }
    return out + "\"";
}

bool is_sha256_hex(const std::string &text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// ---- keys ----

std::string new_player_key()
{
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from `got` until all
    // 32 are in; the key is never made from a partly filled array.
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += (size_t)n;
    }
    char hex[65];
    // Each call writes two digits and a terminator, which the next call overwrites; the last one
    // lands in hex[64].
    for (int i = 0; i < 32; i++)
        snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    return hex;
}

bool same_secret(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length with no early exit, and volatile keeps the
    // compiler from adding one. Only a difference in length returns at once.
    volatile unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); i++)
        differ = differ | (unsigned char)(a[i] ^ b[i]);
    return differ == 0;
}

// ---- names ----

static bool name_letter(long point)
{
    if ((point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z') || (point >= '0' && point <= '9'))
        return true;
    // In the ranges below, the gap from 0x482 to 0x489 leaves out the Cyrillic thousands sign and
    // combining marks, which would draw over the letter before them.
    if (point == ' ' || point == '-' || point == '_' || point == '.')
        return true;
    // Latin-1 letters (not the multiplication and division signs), Latin Extended-A and -B, Greek, Cyrillic.
    return (point >= 0xc0 && point <= 0x24f && point != 0xd7 && point != 0xf7) || (point >= 0x386 && point <= 0x3ff) ||
           (point >= 0x400 && point <= 0x481) || (point >= 0x48a && point <= 0x52f);
}

bool valid_player_name(const std::string &name)
{
    int count = 0;
    long previous = -1;
    for (size_t at = 0; at < name.size();) {
        const long point = next_code_point(name, &at);
        // `previous` starts at -1, so one test catches both a leading space and a double one; a
        // trailing space is left for the return below.
        if (point < 0 || !name_letter(point) || (point == ' ' && (previous == ' ' || previous < 0)))
            return false;
        previous = point;
        count++;
    }
    // The count is of code points, not bytes: 16 Cyrillic letters pass though they take 32 bytes.
    return count >= 1 && count <= 16 && previous != ' ';
}

std::string name_key(const std::string &name)
{
    std::string key = name;
    // Bytes of multi-byte characters lie outside A to Z and stay as they are, so the UTF-8 remains
    // valid; accented capitals are therefore not folded.
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return key;
}

std::string html_escape(const std::string &text)
{
    std::string out;
    // One pass over the source, so the '&' of an entity just written is not escaped again. With
    // both quotes covered, the result also fits a quoted attribute value.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
