// board_codec.h -- the board's encodings: flat JSON objects, base64, SHA-256 and hex, player names, HTML text,
// keys made from the system's random source and compared in constant time.
#pragma once

#include <map>
#include <string>

#include "shell/codec.h"   // base64 and SHA-256

// A JSON object of strings, numbers, true, false and null, one level deep: its string fields, unescaped to UTF-8
// (the others are left out). False for anything else, a repeated field included.
bool parse_json_object(const std::string &text, std::map<std::string, std::string> *fields);
std::string json_string(const std::string &text);   // quoted and escaped; invalid UTF-8 becomes U+FFFD

bool is_sha256_hex(const std::string &text);   // 64 lower-case hex digits

std::string new_player_key();   // 32 random bytes as 64 hex digits
bool same_secret(const std::string &a, const std::string &b);   // time independent of where they differ

// 1-16 characters: letters, digits, space, '-', '_', '.'; no control, direction or other marks, no space at
// either end or two in a row. The letters are Latin, Greek and Cyrillic.
bool valid_player_name(const std::string &name);
std::string name_key(const std::string &name);   // the form two names that look alike share (ASCII case folded)

std::string html_escape(const std::string &text);
