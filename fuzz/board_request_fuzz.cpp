// The board server's edge on any bytes: the request parser, the JSON and base64 readers, and every route but the
// cave check (which waits for a worker) answered from a scratch SQLite board. Whatever comes in, the answer is a
// well-formed response of a status the server knows, and the readers keep their promises: a JSON string read
// back from its own escaping is the same text, a base64 body decodes only from its canonical form.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "board/board_api.h"
#include "board/board_codec.h"
#include "board/board_http.h"
#include "board/board_store.h"

static char folder[] = "/tmp/vorlake-board-fuzz-XXXXXX";

static void remove_scratch_board()
{
    close_store();
    for (const char *file : {"/board.sqlite", "/board.sqlite-wal", "/board.sqlite-shm"})
        remove((std::string(folder) + file).c_str());
    rmdir(folder);
}

static bool open_scratch_board()
{
    std::string error;
    if (!mkdtemp(folder) || !open_store(folder, "", &error) || !add_campaign_cave(sha256_hex("cave"), 1, "cave", 0))
        abort();
    atexit(remove_scratch_board);
    rate_limits = {1000000, 1000000, 1000000};
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static const bool ready = open_scratch_board();
    (void)ready;
    const std::string bytes((const char *)data, size);
    const size_t head_end = bytes.find("\r\n\r\n");
    const std::string head = bytes.substr(0, head_end == std::string::npos ? bytes.size() : head_end + 4);
    const std::string body = head_end == std::string::npos ? "" : bytes.substr(head_end + 4);

    std::map<std::string, std::string> fields;
    if (parse_json_object(body, &fields))
        for (const auto &field : fields) {
            std::map<std::string, std::string> again;
            if (!parse_json_object("{" + json_string(field.first) + ": " + json_string(field.second) + "}", &again) ||
                again.size() != 1 || again.begin()->first != field.first || again.begin()->second != field.second)
                abort();
            std::string decoded;
            if (base64_decode(field.second, &decoded) && base64_encode(decoded) != field.second)
                abort();
        }

    Request request;
    const int refused = parse_request_head(head, &request);
    if (refused != 0 && refused != 400 && refused != 405 && refused != 411 && refused != 431 && refused != 501 &&
        refused != 505)
        abort();
    if (refused || request.content_length > body_limit(request) || body.size() < request.content_length)
        return 0;
    if (request.method == "POST" && request.path == "/v1/caves")
        return 0;   // it waits for a worker, which a fuzzer has not
    request.body = body.substr(0, request.content_length);
    request.address = "127.0.0.1";
    const Response response = handle_request(request);
    const std::string answer = response_bytes(response, request.keep_alive);
    if (response.status < 200 || response.status > 599 || answer.rfind("HTTP/1.1 ", 0) != 0 ||
        answer.find("Content-Length: " + std::to_string(response.body.size()) + "\r\n") == std::string::npos ||
        answer.size() < 4 || answer.compare(answer.size() - 4, 4, "\r\n\r\n") != 0)
        abort();
    return 0;
}
