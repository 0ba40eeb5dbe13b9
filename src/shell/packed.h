// packed.h -- the library's packed file format ("slh!" and LZSS), made and read in memory: a file is read
// whole through the checked reader first, and a save is made whole before anything is written.
#pragma once

#include <string>

// The file's bytes for these contents, byte for byte what pack_fopen(path, "wp") writes without a password.
std::string pack_file_bytes(const std::string &plain);
// The contents of a packed (or stored, "slh.") file; false when it is neither or unpacks to more than limit.
bool unpack_file_bytes(const std::string &file, std::string *plain, size_t limit);
