// codec.cpp -- base64 and SHA-256, written out here so the game, its tools and the board server share one
// reading of every file they exchange.
#include "shell/codec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- base64 ----

static const char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of four characters becomes a 24-bit value that yields one to three bytes. The output
// is cleared first, so it must not be the input string, and after a false return it may hold part
// of the result.
bool base64_decode(const std::string &text, std::string *bytes, size_t longest)
{
    bytes->clear();
    const size_t most = text.size() / 4 * 3;   // the bytes it would give with no padding
    // Padding removes at most two bytes, so a text too long even then is refused before memory is
    // reserved. With longest 4, 12 characters give 9 - 2 = 7 and fail here, while 8 give 6 - 2 = 4
    // and are left to the final size check. Testing most > 2 keeps the unsigned subtraction from
    // wrapping.
    if (text.size() % 4 != 0 || (most > 2 && most - 2 > longest))
        return false;
    bytes->reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        unsigned value = 0;
        int padding = 0;
        for (int i = 0; i < 4; i++) {
            const char c = text[at + i];
            // strchr would find the terminator for a zero character and give index 64, so zero is
            // ruled out first.
            const char *found = c ? strchr(BASE64, c) : nullptr;
            // Padding counts only in the last group, as its fourth character, or as its third when
            // the fourth is padding too.
            if (c == '=' && at + 4 == text.size() && i >= 2 && (i == 3 || text[at + 3] == '=')) {
                padding++;
                value <<= 6;
            } else if (found && padding == 0) {
                value = value << 6 | (unsigned)(found - BASE64);
            } else {
                return false;
            }
        }
        // "QQ==" gives 0x410000, whose low 16 bits are clear, and decodes to "A"; "QR==" gives
        // 0x411000 and is refused.
        if ((padding == 1 && (value & 0xff)) || (padding == 2 && (value & 0xffff)))
            return false;   // bits beyond the last byte: one text per file, as the encoder writes it
        *bytes += (char)(value >> 16);
        if (padding < 2)
            *bytes += (char)(value >> 8 & 0xff);
        if (padding < 1)
            *bytes += (char)(value & 0xff);
    }
    return bytes->size() <= longest;
}

std::string base64_encode(const std::string &bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t left = bytes.size() - at;
        // Without the unsigned char cast, bytes from 0x80 up could turn negative and spill ones
        // into the higher bits.
        unsigned value = (unsigned char)bytes[at] << 16;
        if (left > 1)
            value |= (unsigned char)bytes[at + 1] << 8;
        if (left > 2)
            value |= (unsigned char)bytes[at + 2];
        out += BASE64[value >> 18];
        out += BASE64[value >> 12 & 63];
        // The single byte "A" gives 0x410000: two sextets of 16, so "QQ", then "==" for the two
        // absent bytes.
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

// bits must be 1 to 31, since a shift by 32 is undefined; the callers here pass 2 to 25.
static uint32_t rotate_right(uint32_t value, int bits)
{
    return value >> bits | value << (32 - bits);
}

// Mixes exactly 64 bytes into state. Sums rely on uint32_t wrapping modulo 2^32.
static void sha256_block(uint32_t state[8], const unsigned char *block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 | (uint32_t)block[4 * i + 2] << 8 | block[4 * i + 3];
    // Each later word is built from words 2, 7, 15 and 16 places back, so they must be filled in
    // ascending order.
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
        // The variables move along from the back so that each takes its neighbour's old value; e
        // needs d before d is overwritten, and a comes last because b takes the old a.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the incoming state, which chains the blocks: they must be fed in
    // message order.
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
    // The 0x80 marker and the 8-byte length need nine bytes after the remainder: 55 left over fill
    // one block exactly, 56 need a second.
    const size_t tail_size = left < 56 ? 64 : 128;
    const uint64_t bits = (uint64_t)bytes.size() * 8;
    // The message length in bits goes big-endian into the last eight bytes; for 3 bytes it is 24,
    // so the final byte is 0x18.
    for (int i = 0; i < 8; i++)
        tail[tail_size - 1 - i] = (unsigned char)(bits >> (8 * i));
    sha256_block(state, tail);
    if (tail_size == 128)
        sha256_block(state, tail + 64);
    char hex[65];
    // Each snprintf writes eight digits and a terminator, which the next one overwrites; the last
    // terminator lands in hex[64].
    for (int i = 0; i < 8; i++)
        snprintf(hex + 8 * i, 9, "%08x", state[i]);
    return hex;
}
