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
    const unsigned char first = (unsigned char)text[*at];
    int extra = first < 0x80 ? 0 : (first & 0xe0) == 0xc0 ? 1 : (first & 0xf0) == 0xe0 ? 2 : (first & 0xf8) == 0xf0 ? 3 : -1;
    if (extra < 0 || *at + extra >= text.size()) {
        (*at)++;
        return -1;
    }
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
            if (next_code_point(text, at) < 0)
                return false;
            out->append(text, from, *at - from);
            continue;
        }
        if (++*at >= text.size())
            return false;
        const char escape = text[(*at)++];
        static const char plain[] = "\"\\/bfnrt", meant[] = "\"\\/\b\f\n\r\t";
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
            if (*at + 6 > text.size() || text[*at] != '\\' || text[*at + 1] != 'u' || !read_hex4(text, *at + 2, &low) ||
                low < 0xdc00 || low > 0xdfff)
                return false;
            *at += 6;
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
                if (at == from)
                    return false;
                // Numbers, true, false and null are no text: the field reads as absent, but only once.
                if (fields->count(name) || !seen.insert(name).second)
                    return false;
                goto next;
            }
            if (seen.count(name) || !fields->emplace(name, value).second)
                return false;
        next:
            skip_space(text, &at);
            if (at < text.size() && text[at] == ',') {
                at++;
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
            out += (char)point;
        } else if (point < 0x20 || point == 0x2028 || point == 0x2029) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04lx", point);
            out += escaped;
        } else {
            out.append(text, from, at - from);
        }
    }
    return out + "\"";
}

// ---- base64 ----

static const char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool base64_decode(const std::string &text, std::string *bytes)
{
    bytes->clear();
    if (text.size() % 4 != 0)
        return false;
    bytes->reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        unsigned value = 0;
        int padding = 0;
        for (int i = 0; i < 4; i++) {
            const char c = text[at + i];
            const char *found = c ? strchr(BASE64, c) : nullptr;
            if (c == '=' && at + 4 == text.size() && i >= 2 && (i == 3 || text[at + 3] == '=')) {
                padding++;
                value <<= 6;
            } else if (found && padding == 0) {
                value = value << 6 | (unsigned)(found - BASE64);
            } else {
                return false;
            }
        }
        if ((padding == 1 && (value & 0xff)) || (padding == 2 && (value & 0xffff)))
            return false;   // bits beyond the last byte: one text per file, as the encoder writes it
        *bytes += (char)(value >> 16);
        if (padding < 2)
            *bytes += (char)(value >> 8 & 0xff);
        if (padding < 1)
            *bytes += (char)(value & 0xff);
    }
    return true;
}

std::string base64_encode(const std::string &bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t left = bytes.size() - at;
        unsigned value = (unsigned char)bytes[at] << 16;
        if (left > 1)
            value |= (unsigned char)bytes[at + 1] << 8;
        if (left > 2)
            value |= (unsigned char)bytes[at + 2];
        out += BASE64[value >> 18];
        out += BASE64[value >> 12 & 63];
        out += left > 1 ? BASE64[value >> 6 & 63] : '=';
        out += left > 2 ? BASE64[value & 63] : '=';
    }
    return out;
}

// ---- SHA-256 (FIPS 180-4) ----

static const uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

static uint32_t rotate_right(uint32_t value, int bits)
{
    return value >> bits | value << (32 - bits);
}

static void sha256_block(uint32_t state[8], const unsigned char *block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 | (uint32_t)block[4 * i + 2] << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; i++) {
        const uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; i++) {
        const uint32_t t1 = h + (rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25)) + ((e & f) ^ (~e & g)) +
                            ROUND_CONSTANTS[i] + w[i];
        const uint32_t t2 = (rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a; state[1] += b; state[2] += c; state[3] += d;
    state[4] += e; state[5] += f; state[6] += g; state[7] += h;
}

std::string sha256_hex(const std::string &bytes)
{
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t at = 0;
    for (; at + 64 <= bytes.size(); at += 64)
        sha256_block(state, (const unsigned char *)bytes.data() + at);
    unsigned char tail[128] = {};
    const size_t left = bytes.size() - at;
    memcpy(tail, bytes.data() + at, left);
    tail[left] = 0x80;
    const size_t tail_size = left < 56 ? 64 : 128;
    const uint64_t bits = (uint64_t)bytes.size() * 8;
    for (int i = 0; i < 8; i++)
        tail[tail_size - 1 - i] = (unsigned char)(bits >> (8 * i));
    sha256_block(state, tail);
    if (tail_size == 128)
        sha256_block(state, tail + 64);
    char hex[65];
    for (int i = 0; i < 8; i++)
        snprintf(hex + 8 * i, 9, "%08x", state[i]);
    return hex;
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
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += (size_t)n;
    }
    char hex[65];
    for (int i = 0; i < 32; i++)
        snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    return hex;
}

bool same_secret(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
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
        if (point < 0 || !name_letter(point) || (point == ' ' && (previous == ' ' || previous < 0)))
            return false;
        previous = point;
        count++;
    }
    return count >= 1 && count <= 16 && previous != ' ';
}

std::string name_key(const std::string &name)
{
    std::string key = name;
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return key;
}

std::string html_escape(const std::string &text)
{
    std::string out;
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
