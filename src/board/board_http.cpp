// board_http.cpp -- sockets, the request reader and the response writer.
#include "board/board_http.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "board/board_api.h"

enum { CONNECTIONS_MAX = 2048, IDLE_SECONDS = 30 };
// Raised by the accept loop and lowered by whichever side closes the socket, the connection's
// thread or the loop's own refusal, hence atomic.
static std::atomic<int> open_connections;

static bool token_char(char c)
{
    // The range test runs first and keeps a zero byte from strchr, which would match it with the
    // terminator. Bytes from 0x80 up fail whether char is signed or not.
    return c > 32 && c < 127 && !strchr("()<>@,;:\\\"/[]?={}", c);
}

static std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

// Fills `request` as it reads, so after a refusal it may be partly set; serve_connection still
// uses its method to decide whether the error gets a body. The method is judged only after the
// headers, so a malformed header gives 400 even with an unsupported method.
int parse_request_head(const std::string &head, Request *request)
{
    *request = Request{};
    if (head.size() > HEAD_MAX)
        return 431;
    size_t line_end = head.find("\r\n");
    if (line_end == std::string::npos)
        return 400;
    const std::string line = head.substr(0, line_end);
    // Splitting at the first and last space leaves any extra space inside the target, where the
    // character check refuses it: "GET /a b HTTP/1.1" gives the target "/a b" and 400.
    const size_t first = line.find(' '), second = line.rfind(' ');
    if (first == std::string::npos || second == first)
        return 400;
    request->method = line.substr(0, first);
    const std::string target = line.substr(first + 1, second - first - 1), version = line.substr(second + 1);
    for (char c : request->method)
        if (!token_char(c))
            return 400;
    // Another HTTP version, such as HTTP/2.0, gets 505; a last word that is not HTTP at all gets
    // 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return version.rfind("HTTP/", 0) == 0 ? 505 : 400;
    if (target.empty() || target[0] != '/')
        return 400;
    for (char c : target)
        if (c <= 32 || c >= 127)
            return 400;
    const size_t question = target.find('?');
    request->path = target.substr(0, question);
    request->query = question == std::string::npos ? "" : target.substr(question + 1);
    // The version sets the default, persistent for 1.1 and closing for 1.0; a Connection header
    // further down may override it.
    request->keep_alive = version == "HTTP/1.1";
    bool has_length = false;
    size_t at = line_end + 2;
    while (at < head.size()) {
        line_end = head.find("\r\n", at);
        if (line_end == std::string::npos)
            return 400;
        if (line_end == at)
            break;   // the blank line
        const std::string header = head.substr(at, line_end - at);
        at = line_end + 2;
        const size_t colon = header.find(':');
        if (colon == std::string::npos || colon == 0)
            return 400;
        const std::string name = lower(header.substr(0, colon));
        for (char c : name)
            if (!token_char(c))
                return 400;
        size_t from = colon + 1, to = header.size();
        while (from < to && (header[from] == ' ' || header[from] == '\t'))
            from++;
        while (to > from && (header[to - 1] == ' ' || header[to - 1] == '\t'))
            to--;
        const std::string value = header.substr(from, to - from);
        // A lone CR or LF within a value is refused here as well; bytes from 0x80 up pass.
        for (char c : value)
            if ((unsigned char)c < 32 && c != '\t')
                return 400;
        if (name == "content-length") {
            // A second Content-Length is refused even when it agrees with the first, since the
            // length decides where the next request starts. Digits only, because strtoull would
            // take a sign, and at most 12 of them, far below its overflow.
            if (has_length || value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos)
                return 400;
            has_length = true;
            request->content_length = (size_t)strtoull(value.c_str(), nullptr, 10);
        } else if (name == "transfer-encoding") {
            // Bodies are read by Content-Length alone, so a transfer coding would leave the end of
            // this request unknown.
            return 501;
        } else if (name == "authorization") {
            request->authorization = value;
        } else if (name == "connection") {
            const std::string option = lower(value);
            // The value may be a list of options, so it is searched rather than compared; "close"
            // wins if both are named.
            if (option.find("close") != std::string::npos)
                request->keep_alive = false;
            else if (option.find("keep-alive") != std::string::npos)
                request->keep_alive = true;
        }
    }
    if (request->method != "GET" && request->method != "POST" && request->method != "HEAD")
        return 405;
    // Without a length, content_length stays 0 and a POST's body would be taken for the next
    // request.
    if (request->method == "POST" && !has_length)
        return 411;
    return 0;
}

static const char *status_text(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

std::string response_bytes(const Response &response, bool keep_alive)
{
    char head[512];
    // Only the head is built here, but Content-Length counts the body, so a HEAD answer states the
    // size a GET would have.
    snprintf(head, sizeof head,
             "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: no-store\r\n"
             "X-Content-Type-Options: nosniff\r\n%s",
             response.status, status_text(response.status), response.type.c_str(), response.body.size(),
             keep_alive ? "" : "Connection: close\r\n");
    std::string bytes = head;
    // Compared as a prefix, so a type with a charset after it counts too.
    if (response.type.rfind("text/html", 0) == 0)   // the page runs nothing and loads nothing from elsewhere
        bytes += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; img-src 'self'\r\n";
    if (response.retry_after > 0)
        bytes += "Retry-After: " + std::to_string(response.retry_after) + "\r\n";
    if (response.status == 405)
        bytes += "Allow: GET, POST\r\n";
    return bytes + "\r\n";
}

static Response error_response(int status)
{
    // The status texts are fixed words without quotes or backslashes, so they need no JSON
    // escaping.
    return Response{status, "application/json", "{\"error\": \"" + std::string(status_text(status)) + "\"}\n", 0};
}

static bool send_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE that would end the whole server.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

static void send_response(int fd, const Request &request, const Response &response, bool keep_alive)
{
    std::string bytes = response_bytes(response, keep_alive);
    if (request.method != "HEAD")
        bytes += response.body;
    send_all(fd, bytes);
}

// Runs on its own thread and owns `fd`. `buffer` outlives each request: what was received beyond
// one request is the start of the next, so pipelined requests are answered in order.
static void serve_connection(int fd, std::string address)
{
    std::string buffer;
    char chunk[16384];
    for (;;) {
        size_t head_end;
        while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
            // Guards only a head whose end has not come yet; one chunk can bring a complete head
            // above the limit, and parse_request_head refuses that.
            if (buffer.size() > HEAD_MAX) {
                send_response(fd, Request{}, error_response(431), false);
                goto done;
            }
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            // Zero means the peer closed; a negative value is an error or the idle timeout.
            // Neither gets an answer.
            if (n <= 0)
                goto done;
            buffer.append(chunk, (size_t)n);
        }
        Request request;
        const int refused = parse_request_head(buffer.substr(0, head_end + 4), &request);
        if (refused) {
            // The connection always closes after a refusal, because where the next request would
            // begin is not known.
            send_response(fd, request, error_response(refused), false);
            goto done;
        }
        // Set only after parsing, which resets the whole record.
        request.address = address;
        buffer.erase(0, head_end + 4);
        // Checked on the announced length before more of the body is read, so an oversized one is
        // never gathered in memory.
        if (request.content_length > body_limit(request)) {
            send_response(fd, request, error_response(413), false);
            goto done;
        }
        while (buffer.size() < request.content_length) {
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                goto done;
            buffer.append(chunk, (size_t)n);
        }
        request.body = buffer.substr(0, request.content_length);
        buffer.erase(0, request.content_length);
        const Response response = handle_request(request);
        send_response(fd, request, response, request.keep_alive);
        if (!request.keep_alive)
            break;
    }
done:
    close(fd);
    // Every way out of the loop passes here, so the count drops exactly once for each thread.
    open_connections--;
}

bool serve_http(const std::string &listen_at, std::string *error)
{
    const size_t colon = listen_at.rfind(':');
    const std::string host = colon == std::string::npos ? "" : listen_at.substr(0, colon);
    const int port = colon == std::string::npos ? 0 : atoi(listen_at.c_str() + colon + 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    // inet_pton takes only a numeric IPv4 address, so a host name such as localhost, or a missing
    // colon with its empty host, ends in this error.
    if (port < 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        *error = "listen at " + listen_at + ": expected ADDRESS:PORT, such as 127.0.0.1:8620";
        return false;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets a restarted server bind its port while connections of the previous one are still in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (listener < 0 || bind(listener, (sockaddr *)&address, sizeof address) != 0 || listen(listener, 1024) != 0) {
        *error = "listen at " + listen_at + ": " + strerror(errno);
        return false;
    }
    // Port 0 takes any free port (the tests' way): the line says which.
    socklen_t bound_size = sizeof address;
    getsockname(listener, (sockaddr *)&address, &bound_size);
    fprintf(stderr, "vorlake-board: listening at http://%s:%d/\n", host.c_str(), ntohs(address.sin_port));
    for (;;) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const int fd = accept4(listener, (sockaddr *)&peer, &size, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The limit holds for each single recv or send, not for a whole request.
        const timeval idle = {IDLE_SECONDS, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        // The count already includes this connection: the 2048th is served, the 2049th gets 503
        // and is closed here without a thread.
        if (++open_connections > CONNECTIONS_MAX) {
            send_response(fd, Request{}, Response{503, "application/json", "{\"error\": \"too many connections\"}\n", 5},
                          false);
            close(fd);
            open_connections--;
            continue;
        }
        std::thread(serve_connection, fd, std::string(text)).detach();
    }
}
