// http.cpp -- one exchange with the board server through cpp-httplib.
#include "online/http.h"

#include <httplib.h>

// Carries out one request and hands back either a status with its body or words for what went
// wrong. http_exchange lets an address through only if this check finds a scheme, a plain host
// name and an optional port, then sends the request and collects the body piece by piece up to the
// caller's limit. When the exchange fails, the status stays 0 and the body is empty. Each call
// makes its own client, so no connection is shared between calls.
bool valid_server_address(const std::string &server)
{
    // The length of the prefix, and so where the host begins; 0 means neither scheme matched.
    const size_t scheme = server.rfind("http://", 0) == 0 ? 7 : server.rfind("https://", 0) == 0 ? 8 : 0;
    if (scheme == 0 || server.size() > 200)
        return false;
    const size_t colon = server.find(':', scheme);
    const std::string host = server.substr(scheme, colon == std::string::npos ? std::string::npos : colon - scheme);
    // Without a colon the port is a stand-alone "1", there only to pass the checks below.
    const std::string port = colon == std::string::npos ? "1" : server.substr(colon + 1);
    // At most five characters reach atoi, so its result cannot overflow.
    if (host.empty() || port.empty() || port.size() > 5 || atoi(port.c_str()) < 1 || atoi(port.c_str()) > 65535)
        return false;
    for (char c : host)
        if (!isalnum((unsigned char)c) && c != '.' && c != '-')
            return false;
    // atoi accepts "+80" and stops quietly at the slash of "80/"; this loop refuses both.
    for (char c : port)
        if (!isdigit((unsigned char)c))
            return false;
    return true;
}

static std::string failure_words(httplib::Error error)
{
    switch (error) {
    case httplib::Error::Connection: return "the server cannot be reached";
    case httplib::Error::Read: return "the server stopped answering";
    case httplib::Error::Write: return "the server dropped the connection";
    case httplib::Error::Canceled: return "the server's answer was too long";
    case httplib::Error::SSLConnection: return "no secure connection to the server";
    case httplib::Error::SSLServerVerification: return "the server's certificate is not trusted";
    case httplib::Error::ConnectionTimeout: return "the server does not answer";
    default: return "the server cannot be reached";
    }
}

HttpAnswer http_exchange(const std::string &server, const char *method, const std::string &path,
                         const std::string &body, const std::string &key, size_t longest)
{
    HttpAnswer answer{0, "", ""};
    if (!valid_server_address(server)) {
        answer.failure = "the server's address is not one the game uses";
        return answer;
    }
    httplib::Client client(server);
    client.set_connection_timeout(CONNECT_TIMEOUT_S, 0);
    client.set_read_timeout(READ_TIMEOUT_S, 0);
    client.set_write_timeout(WRITE_TIMEOUT_S, 0);
    // A redirect comes back as its 3xx status, since following it could lead to an address that
    // was not checked.
    client.set_follow_location(false);
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);   // the system's certificates (OpenSSL's defaults)

    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers.emplace("Accept", "application/json");
    if (!key.empty())
        request.headers.emplace("Authorization", "Bearer " + key);
    if (!body.empty()) {
        request.body = body;
        request.headers.emplace("Content-Type", "application/json");
    }
    bool too_long = false;
    request.content_receiver = [&](const char *data, size_t size, uint64_t, uint64_t) {
        // A body of exactly longest bytes still passes. Returning false stops the transfer, and
        // too_long keeps the reason apart from other failures.
        if (answer.body.size() + size > longest) {
            too_long = true;
            return false;
        }
        answer.body.append(data, size);
        return true;
    };
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    if (!client.send(request, response, error) || too_long) {
        answer.body.clear();
        answer.failure = too_long ? "the server's answer was too long" : failure_words(error);
        return answer;
    }
    // Statuses such as 404 or 500 count as a completed exchange: failure stays empty and the body
    // is kept for the caller.
    answer.status = response.status;
    return answer;
}
