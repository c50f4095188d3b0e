// The listener and the one client slot. Replies are queued and sent without
// ever blocking the frame loop; a client that stops reading (its replies
// wait past the send deadline or pile up) is dropped, and an idle client
// makes way for a connection that waits.
#include "qa/tcp_server.h"

#include <SDL.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "qa/tcp_json.h"
#include "qa/tcp_request.h"

namespace {

// Bytes read in one frame at most, so a flooding client cannot hold the
// frame up.
constexpr size_t receive_budget = 64 * 1024;

struct TcpClient {
    int fd = -1;
    std::string queue;        // replies not sent yet
    size_t sent = 0;          // bytes of queue already sent
    uint64_t waiting_since;   // since when queued bytes wait without any being taken
    uint64_t last_request;    // SDL milliseconds
    TcpLineReader reader;
};

int listen_fd = -1;
int listen_port = 0;
TcpClient client;
void (*disconnect_hook)() = nullptr;

bool make_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void close_client() {
    if (client.fd < 0) return;
    close(client.fd);
    client.fd = -1;
    client.queue.clear();
    client.sent = 0;
    if (disconnect_hook) disconnect_hook();
}

bool connection_waiting() {
    pollfd entry = {listen_fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

void accept_client() {
    const int fd = accept(listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    if (!make_non_blocking(fd)) {
        close(fd);
        return;
    }
    client.fd = fd;
    client.queue.clear();
    client.sent = 0;
    client.last_request = SDL_GetTicks64();
    tcp_reader_reset(client.reader);
}

// Sends what the socket takes now; false when the client is gone.
bool flush_queue() {
    while (client.sent < client.queue.size()) {
        const ssize_t n = send(client.fd, client.queue.data() + client.sent, client.queue.size() - client.sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            client.sent += size_t(n);
            client.waiting_since = SDL_GetTicks64();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    if (client.sent == client.queue.size()) {
        client.queue.clear();
        client.sent = 0;
        return true;
    }
    if (client.queue.size() - client.sent > tcp_queue_limit) return false;
    return SDL_GetTicks64() - client.waiting_since < tcp_send_deadline_ms;
}

void queue_line(const std::string& text) {
    if (client.fd < 0) return;
    if (client.queue.empty()) client.waiting_since = SDL_GetTicks64();
    client.queue += text;
    client.queue += '\n';
}

void receive() {
    char data[2048];
    for (size_t total = 0; total < receive_budget && client.fd >= 0;) {
        const ssize_t n = recv(client.fd, data, sizeof data, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            close_client();
            return;
        }
        total += size_t(n);
        client.last_request = SDL_GetTicks64();
        if (!tcp_reader_feed(client.reader, data, size_t(n))) {
            std::fprintf(stderr, "[cyc tcp] closed a connection whose first line is not a JSON object\n");
            close_client();
            return;
        }
    }
}

}  // namespace

bool tcp_listen(int port) {
    if (port <= 0 || port > 65535) return false;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int one = 1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        !make_non_blocking(fd)) {
        close(fd);
        return false;
    }
    listen_fd = fd;
    listen_port = port;
    tcp_register_help();
    return true;
}

void tcp_poll() {
    if (listen_fd < 0) return;
    if (client.fd < 0) accept_client();
    if (client.fd < 0) return;
    receive();
    if (client.fd >= 0 && !flush_queue()) {
        std::fprintf(stderr, "[cyc tcp] dropped a client that does not read its replies\n");
        close_client();
    }
    if (client.fd >= 0 && client.queue.empty() && SDL_GetTicks64() - client.last_request >= tcp_idle_ms &&
        connection_waiting()) {
        std::fprintf(stderr, "[cyc tcp] dropped an idle client: another connection waits\n");
        close_client();
    }
}

void tcp_close() {
    close_client();
    if (listen_fd >= 0) close(listen_fd);
    listen_fd = -1;
    listen_port = 0;
}

int tcp_listen_port() { return listen_port; }

bool tcp_client_connected() { return client.fd >= 0; }

void tcp_set_disconnect_hook(void (*hook)()) { disconnect_hook = hook; }

void tcp_reply_ok(int32_t id, const char* fragment) {
    const bool has_fragment = fragment && *fragment;
    char head[64];
    std::snprintf(head, sizeof head, "{\"id\":%d,\"ok\":true%s", int(id), has_fragment ? "," : "");
    std::string text = head;
    if (has_fragment) text += fragment;
    text += "}";
    queue_line(text);
}

void tcp_reply_error(int32_t id, const char* message) {
    char quoted[512];
    json_quote(message, quoted, sizeof quoted);
    char text[600];
    std::snprintf(text, sizeof text, "{\"id\":%d,\"ok\":false,\"err\":%s}", int(id), quoted);
    queue_line(text);
}
