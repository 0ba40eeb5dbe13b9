// stand_in_server.cpp -- a board server that misbehaves, for the end-to-end script and the pacing
// measurement: on 127.0.0.1:PORT it answers every request with junk, answers nothing for a long time, or
// takes the request and drops the connection.
//   online_stand_in junk|slow|drop PORT
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

static void serve(int client, const char *mode)
{
    char request[4096];
    const ssize_t got = recv(client, request, sizeof request, 0);
    (void)got;
    if (strcmp(mode, "junk") == 0) {
        static const char body[] = "{\"run\": [[[[junk!!";
        char answer[256];
        const int length = snprintf(answer, sizeof answer, "HTTP/1.1 202 Accepted\r\nContent-Type: application/json\r\n"
                                    "Content-Length: %zu\r\nConnection: close\r\n\r\n%s", sizeof body - 1, body);
        const ssize_t sent = send(client, answer, length, MSG_NOSIGNAL);
        (void)sent;
    } else if (strcmp(mode, "slow") == 0) {
        sleep(60);   // longer than any wait of the game's
    }
    close(client);
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "junk") && strcmp(argv[1], "slow") && strcmp(argv[1], "drop"))) {
        fprintf(stderr, "usage: online_stand_in junk|slow|drop PORT\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[2]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (sockaddr *)&address, sizeof address) != 0 || listen(listener, 16) != 0) {
        perror("online_stand_in");
        return 1;
    }
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        printf("connection\n");   // one line each: how often the game came
        fflush(stdout);
        std::thread(serve, client, argv[1]).detach();
    }
}
