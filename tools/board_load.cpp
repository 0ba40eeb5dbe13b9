// board_load -- load for the board server on loopback: readers that ask for a board as fast as it answers, and a
// steady stream of run submissions, each over keep-alive connections of its own; prints the answers' times.
//   board_load read HOST:PORT[,HOST:PORT...] PATH CLIENTS SECONDS [INTERVAL_MS]
//   board_load submit HOST:PORT[,...] CAVE RUN_FILE KEYS_FILE RATE SECONDS ACKED_FILE
// A submission's time is from its planned moment, so a slow answer delays no count (no coordinated omission).
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Puts a measured load on one or more servers and prints how long the answers took. main fills the
// shared server list before any worker thread starts, then hands over to the reading or the
// submitting load. In both, a thread owns one connection and sends one request at a time through
// exchange, which connects again when its descriptor is -1. The times meet in a vector guarded by
// a mutex and reach report only after the threads are joined; failures are counted apart.
typedef std::chrono::steady_clock Clock;

// Written only by main before the threads start, so they read it without a lock. It must not be
// empty when connect_to takes its remainder.
static std::vector<sockaddr_in> servers;

static int connect_to(size_t which)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Without this the kernel may hold back a small request to join it with later data, and that
    // wait would be measured as the server's.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The same number leads to the same server each time, so a reconnect goes back where it was:
    // with two servers, clients 0, 2, 4 use the first and 1, 3, 5 the second.
    if (connect(fd, (sockaddr *)&servers[which % servers.size()], sizeof servers[0]) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request on a kept connection (made again when it fails): the status, or 0 when no answer came.
static int exchange(int *fd, size_t which, const std::string &request, std::string *body)
{
    if (*fd < 0 && (*fd = connect_to(which)) < 0)
        return 0;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
    // would end the process. A short send counts as failure too, and the socket is dropped because
    // half a request is on it.
    if (send(*fd, request.data(), request.size(), MSG_NOSIGNAL) != (ssize_t)request.size()) {
        close(*fd);
        *fd = -1;
        return 0;
    }
    std::string got;
    char chunk[65536];
    size_t head_end = std::string::npos, length = 0;
    // The answer is whole once the head, its four closing bytes and the body are in: a head ending
    // at 100 with a length of 50 needs 154 bytes. Stopping there, not at the connection's end, is
    // what lets the connection be kept.
    while (head_end == std::string::npos || got.size() < head_end + 4 + length) {
        const ssize_t n = recv(*fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            close(*fd);
            *fd = -1;
            return 0;
        }
        got.append(chunk, (size_t)n);
        if (head_end == std::string::npos && (head_end = got.find("\r\n\r\n")) != std::string::npos) {
            const size_t at = got.find("Content-Length: ");
            // A missing header gives npos, which is never below head_end, so the length is 0; a
            // match inside the body is ruled out the same way. The 16 skips the header's name,
            // colon and space.
            length = at < head_end ? strtoul(got.c_str() + at + 16, nullptr, 10) : 0;
        }
    }
    if (body)
        *body = got.substr(head_end + 4, length);
    // The status follows the nine characters of "HTTP/1.1 ".
    return atoi(got.c_str() + 9);
}

static void report(const char *what, std::vector<double> &ms, int errors, double seconds)
{
    std::sort(ms.begin(), ms.end());
    // Takes the sample at share times count, rounded down and held to the last one: of 5 sorted
    // times, p50 is index 2, the third smallest.
    auto at = [&](double share) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, (size_t)(share * ms.size()))]; };
    printf("%s: %zu answered in %.1f s (%.0f/s), %d errors; p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", what, ms.size(),
           seconds, ms.size() / seconds, errors, at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back());
}

// Each client reads, and reads again INTERVAL_MS after its last read began (0: at once, as fast as answered).
static int read_load(const std::string &path, int clients, double seconds, int interval_ms)
{
    std::mutex lock;
    std::vector<double> all;
    std::atomic<int> errors{0};
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: board\r\n\r\n";
    for (int c = 0; c < clients; c++)
        threads.emplace_back([&, c] {
            std::vector<double> mine;
            int fd = -1;
            // The clients' first reads spread over one interval, not all at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms * c / clients));
            // The end is checked only between requests, so a read begun before it still runs to
            // its answer and is counted.
            while (Clock::now() < end) {
                const auto start = Clock::now();
                const int status = exchange(&fd, (size_t)c, request, nullptr);
                if (status != 200)
                    errors++;
                else
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // Counted from the read's start: at 100 ms, an answer after 30 ms leaves a 70 ms
                // wait, and one after 130 ms leaves none.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(interval_ms));
            }
            if (fd >= 0)
                close(fd);
            // Each client adds its times once, at its end, so the lock never delays a read.
            std::lock_guard<std::mutex> hold(lock);
            all.insert(all.end(), mine.begin(), mine.end());
        });
    for (std::thread &thread : threads)
        thread.join();
    report("board reads", all, errors, seconds);
    return errors ? 1 : 0;
}

static std::string base64(const std::string &bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) v |= (unsigned char)bytes[i + 2];
        // v holds at most 24 bits, so the top six need no mask. A lone byte 77 gives indices 19
        // and 16 and two pads: "TQ==".
        out += table[v >> 18];
        out += table[v >> 12 & 63];
        out += i + 1 < bytes.size() ? table[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? table[v & 63] : '=';
    }
    return out;
}

static int submit_load(const std::string &cave, const std::string &run_path, const std::string &keys_path, double rate,
                       double seconds, const std::string &acked_path)
{
    std::ifstream run_file(run_path, std::ios::binary), keys_file(keys_path);
    std::stringstream run_bytes;
    run_bytes << run_file.rdbuf();
    std::vector<std::string> keys;
    for (std::string key; std::getline(keys_file, key);)
        if (!key.empty())
            keys.push_back(key);
    if (keys.empty())
        return 2;
    const std::string body = "{\"cave\": \"" + cave + "\", \"run\": \"" + base64(run_bytes.str()) + "\"}";
    // The 32 senders bound the requests under way. When all are waiting, later ones go out late,
    // and that delay shows in their times.
    const int total = (int)(rate * seconds), senders = 32;
    std::mutex lock;
    std::vector<double> all;
    std::vector<std::string> acked;
    std::atomic<int> errors{0}, next{0};
    const auto begin = Clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; s++)
        threads.emplace_back([&, s] {
            int fd = -1;
            // The atomic counter gives each submission number to exactly one sender, whichever is
            // free first.
            for (int i; (i = next++) < total;) {
                // At a rate of 20, submission 50 is due 2.5 s after the start, whatever happened
                // to those before it.
                const auto planned = begin + std::chrono::duration<double>(i / rate);
                std::this_thread::sleep_until(planned);
                const std::string &key = keys[(size_t)i % keys.size()];
                const std::string request = "POST /v1/runs HTTP/1.1\r\nHost: board\r\nAuthorization: Bearer " + key +
                                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                std::string answer;
                const int status = exchange(&fd, (size_t)s, request, &answer);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - planned).count();
                // Taken after the exchange and released at the end of each round, so no sender
                // waits for the network or sleeps while holding it.
                std::lock_guard<std::mutex> hold(lock);
                if (status == 202) {
                    all.push_back(ms);
                    const size_t at = answer.find("\"run\": ");
                    // Skips the seven characters of the key and copies up to the comma: in {"run":
                    // 42, ...} at is 1, the comma is at 10, and two characters remain.
                    acked.push_back(answer.substr(at + 7, answer.find(',', at) - at - 7));
                } else {
                    errors++;
                }
            }
            if (fd >= 0)
                close(fd);
        });
    for (std::thread &thread : threads)
        thread.join();
    // Uses the time really passed, since late answers can stretch the run beyond the planned
    // seconds.
    report("submissions acknowledged", all, errors, std::chrono::duration<double>(Clock::now() - begin).count());
    std::ofstream out(acked_path);
    for (const std::string &id : acked)
        out << id << "\n";
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: board_load read HOST:PORT[,...] PATH CLIENTS SECONDS [INTERVAL_MS]\n"
                        "       board_load submit HOST:PORT[,...] CAVE RUN_FILE KEYS_FILE RATE SECONDS ACKED_FILE\n");
        return 2;
    }
    std::stringstream list(argv[2]);
    for (std::string item; std::getline(list, item, ',');) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        const size_t colon = item.rfind(':');
        address.sin_port = htons((uint16_t)atoi(item.c_str() + colon + 1));
        inet_pton(AF_INET, item.substr(0, colon).c_str(), &address.sin_addr);
        servers.push_back(address);
    }
    if (!strcmp(argv[1], "read") && (argc == 6 || argc == 7))
        return read_load(argv[3], atoi(argv[4]), atof(argv[5]), argc == 7 ? atoi(argv[6]) : 0);
    if (!strcmp(argv[1], "submit") && argc == 9)
        return submit_load(argv[3], argv[4], argv[5], atof(argv[6]), atof(argv[7]), argv[8]);
    return 2;
}
