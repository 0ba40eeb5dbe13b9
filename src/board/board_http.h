// board_http.h -- the board's HTTP/1.1 edge: a request parsed once into a plain record, its limits checked there,
// then handed to the API (board_api.h); a thread per connection, keep-alive, no chunked bodies.
#pragma once

#include <cstddef>
#include <string>

struct Request {
    std::string method, path, query;   // the target split at '?', not decoded
    std::string authorization;         // the Authorization header's value
    std::string address;               // the peer's IP address
    size_t content_length;
    bool keep_alive;
    std::string body;
};

struct Response {
    int status;
    std::string type;   // Content-Type
    std::string body;
    int retry_after;    // seconds, for 429 and 503; 0: no header
};

enum { HEAD_MAX = 8192 };   // request line and headers

// A request's head (up to and with its blank line): 0 when it is a request the server takes, else the status
// to answer it with (400, 405 for a method it has no use for, 411, 431, 501, 505).
int parse_request_head(const std::string &head, Request *request);
std::string response_bytes(const Response &response, bool keep_alive);

// Listens on ADDR:PORT (port 0: any free one, said on stderr) and serves until the process ends; false with the
// reason when it cannot listen.
bool serve_http(const std::string &listen_at, std::string *error);
