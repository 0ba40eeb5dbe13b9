// codec.h -- the encodings a run or a cave travels in between the game and a board server: base64 and
// SHA-256, one implementation for both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Standard alphabet, padded, in the one form the encoder writes (stray bits after the last byte refused);
// false also when the bytes would be longer than `longest`.
bool base64_decode(const std::string &text, std::string *bytes, size_t longest = SIZE_MAX);
std::string base64_encode(const std::string &bytes);
std::string sha256_hex(const std::string &bytes);   // 64 lower-case hex digits
