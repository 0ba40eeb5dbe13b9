// http.h -- one HTTP exchange with the board server, bounded in time and size: the only place a socket is
// opened. Called by the online thread (and tests), never by the game loop.
#pragma once

#include <string>

enum { CONNECT_TIMEOUT_S = 3, READ_TIMEOUT_S = 5, WRITE_TIMEOUT_S = 5 };

struct HttpAnswer {
    int status;            // 0: no answer at all; failure says why
    std::string body;      // at most the size asked for
    std::string failure;   // in words, for the screens
};

// A server address the game talks to: http:// or https://, a host, an optional port, nothing after.
bool valid_server_address(const std::string &server);
// METHOD PATH on SERVER with a JSON body (empty: none) and, when key is not empty, the player's key.
// An answer longer than `longest` bytes is cut off and counts as none. https checks the server's
// certificate against the system's.
HttpAnswer http_exchange(const std::string &server, const char *method, const std::string &path,
                         const std::string &body, const std::string &key, size_t longest);
