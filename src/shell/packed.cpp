// packed.cpp -- LZSS with a 4096-byte window and matches of 3 to 18 bytes, the binary-tree coder the
// library's packer uses, so a cave saved from memory is the file the maker writes.
#include "shell/packed.h"

#include <cstring>

// NONE is one past the last window position, so it can't be mistaken for a node, and parent[] has
// a spare slot there that takes writes made for absent children.
enum { WINDOW = 4096, LONGEST = 18, SHORTEST_SAVED = 2, NONE = WINDOW };

static const char PACKED_MAGIC[] = "slh!", STORED_MAGIC[] = "slh.";

// The coder's state: the window, and a binary search tree of the strings that start in it.
static unsigned char window[WINDOW + LONGEST - 1];
// Nodes are window positions. The extra 256 entries of right_child are the tree roots, one for
// each first byte, at WINDOW + 1 + byte; a root has no left side.
static int left_child[WINDOW + 1], right_child[WINDOW + 257], parent[WINDOW + 1];
static int match_position, match_length;

// Adds the string at r to its tree and, on the way down, leaves the longest match met in
// match_position and match_length for pack_file_bytes.
static void insert_node(int r)
{
    // Starting positive sends the first step to the right, the only side a root has.
    int cmp = 1;
    const unsigned char *key = &window[r];
    int p = WINDOW + 1 + key[0];
    right_child[r] = left_child[r] = NONE;
    match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (right_child[p] != NONE) {
                p = right_child[p];
            } else {
                right_child[p] = r;
                parent[r] = p;
                return;
            }
        } else {
            if (left_child[p] != NONE) {
                p = left_child[p];
            } else {
                left_child[p] = r;
                parent[r] = p;
                return;
            }
        }
        int i;
        // Byte 0 is equal already, as the root was chosen by it.
        for (i = 1; i < LONGEST; i++)
            if ((cmp = key[i] - window[p + i]) != 0)
                break;
        if (i > match_length) {
            match_position = p;
            if ((match_length = i) >= LONGEST)
                break;
        }
    }
    // All LONGEST bytes are equal, so r takes over p's place in the tree; the newer position stays
    // in the window longer.
    parent[r] = parent[p];
    left_child[r] = left_child[p];
    right_child[r] = right_child[p];
    parent[left_child[p]] = r;
    parent[right_child[p]] = r;
    if (right_child[parent[p]] == p)
        right_child[parent[p]] = r;
    else
        left_child[parent[p]] = r;
    parent[p] = NONE;
}

static void delete_node(int p)
{
    // The position was never inserted, or insert_node replaced it.
    if (parent[p] == NONE)
        return;
    int q;
    if (right_child[p] == NONE) {
        q = left_child[p];
    } else if (left_child[p] == NONE) {
        q = right_child[p];
    } else {
        // With two children, the largest node of the left subtree moves up, which keeps the order.
        q = left_child[p];
        if (right_child[q] != NONE) {
            do
                q = right_child[q];
            while (right_child[q] != NONE);
            right_child[parent[q]] = left_child[q];
            parent[left_child[q]] = parent[q];
            left_child[q] = left_child[p];
            parent[left_child[p]] = q;
        }
        right_child[q] = right_child[p];
        parent[right_child[p]] = q;
    }
    parent[q] = parent[p];
    if (right_child[parent[p]] == p)
        right_child[parent[p]] = q;
    else
        left_child[parent[p]] = q;
    parent[p] = NONE;
}

// Packs by greedy matching: r is the string being coded, s the slot LONGEST ahead of it (modulo
// WINDOW) where the next byte goes. The tree is static, so calls must not overlap.
std::string pack_file_bytes(const std::string &plain)
{
    std::string out(PACKED_MAGIC, 4);
    for (int i = WINDOW + 1; i <= WINDOW + 256; i++)
        right_child[i] = NONE;
    for (int i = 0; i < WINDOW; i++)
        parent[i] = NONE;
    // One flag byte and up to eight items of two bytes each.
    unsigned char code[17];
    int code_length = 1;
    unsigned char mask = 1;
    code[0] = 0;
    int s = 0, r = WINDOW - LONGEST;
    memset(window, 0, WINDOW - LONGEST);
    size_t next = 0;
    int length = 0;
    for (; length < LONGEST && next < plain.size(); length++)
        window[r + length] = (unsigned char)plain[next++];
    if (length == 0)
        return out;
    // Strings of the zeroed window go in first, so leading zeros can match at once.
    for (int i = 1; i <= LONGEST; i++)
        insert_node(r - i);
    insert_node(r);
    do {
        // Near the end of the input a match may run past the bytes that are left.
        if (match_length > length)
            match_length = length;
        if (match_length <= SHORTEST_SAVED) {
            match_length = 1;
            code[0] |= mask;
            code[code_length++] = window[r];
        } else {
            // Position 4077 (0xFED) with length 18 becomes 0xED, 0xFF: low eight bits, then the
            // high four bits above length - 3.
            code[code_length++] = (unsigned char)match_position;
            code[code_length++] =
                (unsigned char)(((match_position >> 4) & 0xf0) | (match_length - (SHORTEST_SAVED + 1)));
        }
        if ((mask <<= 1) == 0) {
            out.append((const char *)code, code_length);
            code[0] = 0;
            code_length = 1;
            mask = 1;
        }
        // Kept because insert_node overwrites match_length below.
        const int last_match_length = match_length;
        int i;
        for (i = 0; i < last_match_length && next < plain.size(); i++) {
            const unsigned char c = (unsigned char)plain[next++];
            // The old string must leave the tree before its first byte changes, or later searches
            // would go astray.
            delete_node(s);
            window[s] = c;
            // The first LONGEST - 1 bytes are repeated past the end, so comparisons need not wrap.
            if (s < LONGEST - 1)
                window[s + WINDOW] = c;
            s = (s + 1) & (WINDOW - 1);
            r = (r + 1) & (WINDOW - 1);
            insert_node(r);
        }
        // Input has run out: the window still advances, but the lookahead shrinks.
        while (i++ < last_match_length) {
            delete_node(s);
            s = (s + 1) & (WINDOW - 1);
            r = (r + 1) & (WINDOW - 1);
            if (--length)
                insert_node(r);
        }
    } while (length > 0);
    if (code_length > 1)
        out.append((const char *)code, code_length);
    return out;
}

// False for an unknown header or output beyond limit, when plain may already hold the first part.
// No length is stored, so running out of bytes ends the data.
bool unpack_file_bytes(const std::string &file, std::string *plain, size_t limit)
{
    plain->clear();
    if (file.size() < 4)
        return false;
    if (file.compare(0, 4, STORED_MAGIC) == 0) {
        if (file.size() - 4 > limit)
            return false;
        plain->assign(file, 4, std::string::npos);
        return true;
    }
    if (file.compare(0, 4, PACKED_MAGIC) != 0)
        return false;
    unsigned char ring[WINDOW];
    memset(ring, 0, sizeof ring);
    // Start position and zeroed ring must equal the packer's, as matches name absolute positions.
    int r = WINDOW - LONGEST;
    unsigned flags = 0;
    size_t at = 4;
    const size_t end = file.size();
    for (;;) {
        if (((flags >>= 1) & 256) == 0) {
            if (at >= end)
                break;
            // The high bits count the items: after eight shifts bit 8 is clear and a new flag byte
            // is read.
            flags = (unsigned char)file[at++] | 0xff00;
        }
        if (flags & 1) {
            if (at >= end)
                break;
            const unsigned char c = (unsigned char)file[at++];
            if (plain->size() >= limit)
                return false;
            plain->push_back((char)c);
            ring[r++] = c;
            r &= WINDOW - 1;
        } else {
            if (at + 1 >= end)
                break;
            int i = (unsigned char)file[at++];
            int j = (unsigned char)file[at++];
            i |= (j & 0xf0) << 4;
            j = (j & 0x0f) + SHORTEST_SAVED;
            for (int k = 0; k <= j; k++) {
                // Byte by byte, since a match may overlap its own output: one starting at r - 1
                // repeats the last byte.
                const unsigned char c = ring[(i + k) & (WINDOW - 1)];
                if (plain->size() >= limit)
                    return false;
                plain->push_back((char)c);
                ring[r++] = c;
                r &= WINDOW - 1;
            }
        }
    }
    return true;
}
