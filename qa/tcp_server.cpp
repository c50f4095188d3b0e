// The listener and the one client slot. Replies are queued and sent without
// ever blocking the frame loop; a client that stops reading (its replies
// wait past the send deadline or pile up) is dropped, and an idle client
// makes way for a connection that waits.
#include "qa/tcp_server.h"

#include <SDL.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "qa/tcp_json.h"
#include "qa/tcp_request.h"

namespace {

// What one frame spends on a client at most, so that a flood of requests
// (a thousand screenshots or state saves in one write) costs the game a
// bounded time per frame; the rest waits in the inbox for the next frame.
// Received bytes wait unread in the socket once the inbox holds this much.
// The first few requests of a frame always run together: a client's short
// script sent in one write (load a state, hold buttons, read RAM) takes
// effect between the same two frames. Beyond them a request runs only while
// the frame has spent less than the time and reply budgets.
constexpr size_t inbox_limit = 64 * 1024;
constexpr int frame_request_floor = 4;
constexpr int frame_request_budget = 64;
constexpr uint64_t frame_time_budget_us = 4000;
constexpr size_t frame_reply_budget = 256 * 1024;
// While this much of its replies waits to be sent, a client's requests are
// not served: a client that pipelines faster than it reads is slowed, never
// dropped (one frame's replies on top stay far below tcp_queue_limit).
constexpr size_t reply_backlog_limit = 1u << 20;

struct TcpClient {
    int fd = -1;
    std::string queue;        // replies not sent yet
    size_t sent = 0;          // bytes of queue already sent
    uint64_t waiting_since;   // since when queued bytes wait without any being taken
    // SDL milliseconds of the last whole line (or of the connection): a
    // line trickled in a byte at a time holds the slot no longer than a
    // silent client does.
    uint64_t last_request;
    std::string inbox;        // received bytes not fed yet
    size_t inbox_used = 0;    // bytes of inbox already fed
    bool ended = false;       // the client sent its last byte: serve the inbox, then close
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
    client.inbox.clear();
    client.inbox_used = 0;
    client.ended = false;
    if (disconnect_hook) disconnect_hook();
}

// The owner of the peer's end of a loopback connection: its row in
// /proc/net/tcp is the one whose local address is the peer's and whose
// remote address is ours (addresses as the kernel prints them: the raw
// 32-bit value and the port in host order, in hex). -1 when not found.
long peer_uid(int fd) {
    sockaddr_in mine = {}, peer = {};
    socklen_t mine_length = sizeof mine, peer_length = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mine_length) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0 || peer.sin_family != AF_INET)
        return -1;
    char local[32], remote[32];
    std::snprintf(local, sizeof local, "%08X:%04X", unsigned(peer.sin_addr.s_addr), unsigned(ntohs(peer.sin_port)));
    std::snprintf(remote, sizeof remote, "%08X:%04X", unsigned(mine.sin_addr.s_addr), unsigned(ntohs(mine.sin_port)));
    FILE* table = std::fopen("/proc/net/tcp", "r");
    if (!table) return -1;
    long uid = -1;
    char row[512];
    while (uid < 0 && std::fgets(row, sizeof row, table)) {
        char row_local[64], row_remote[64];
        unsigned state = 0;
        long row_uid = -1;
        if (std::sscanf(row, " %*[0-9]: %63s %63s %x %*s %*s %*s %ld", row_local, row_remote, &state, &row_uid) == 4 &&
            std::strcmp(row_local, local) == 0 && std::strcmp(row_remote, remote) == 0)
            uid = row_uid;
    }
    std::fclose(table);
    return uid;
}

bool connection_waiting() {
    pollfd entry = {listen_fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

void accept_client() {
    const int fd = accept(listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    // Loopback is open to every user of the machine: only the game's own
    // user may drive it (load states in its folders, poke its RAM).
    const long uid = peer_uid(fd);
    if (uid != long(geteuid())) {
        if (uid < 0) std::fprintf(stderr, "[cyc tcp] refused a connection whose user cannot be found\n");
        else std::fprintf(stderr, "[cyc tcp] refused a connection from another user (uid %ld)\n", uid);
        close(fd);
        return;
    }
    if (!make_non_blocking(fd)) {
        close(fd);
        return;
    }
    client.fd = fd;
    client.queue.clear();
    client.sent = 0;
    client.inbox.clear();
    client.inbox_used = 0;
    client.ended = false;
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

size_t waiting_replies() { return client.queue.size() - client.sent; }

// Tops the inbox up from the socket; false when the connection failed.
bool receive() {
    if (client.inbox_used == client.inbox.size()) {
        client.inbox.clear();
        client.inbox_used = 0;
    }
    char data[4096];
    while (!client.ended && client.inbox.size() - client.inbox_used < inbox_limit) {
        const ssize_t n = recv(client.fd, data, sizeof data, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0) return false;
        if (n == 0) client.ended = true;
        else client.inbox.append(data, size_t(n));
    }
    return true;
}

uint64_t microseconds() { return SDL_GetPerformanceCounter() * 1000000 / SDL_GetPerformanceFrequency(); }

// Serves the inbox's requests while the frame's budget lasts.
void serve_inbox() {
    const uint64_t start = microseconds();
    const size_t queued_before = client.queue.size();
    for (int served = 0; client.fd >= 0 && client.inbox_used < client.inbox.size();) {
        if (waiting_replies() >= reply_backlog_limit) return;
        if (served >= frame_request_floor &&
            (served >= frame_request_budget || microseconds() - start >= frame_time_budget_us ||
             client.queue.size() - queued_before >= frame_reply_budget))
            return;
        size_t used = 0;
        bool ended = false;
        const bool keep = tcp_reader_feed_line(client.reader, client.inbox.data() + client.inbox_used,
                                               client.inbox.size() - client.inbox_used, used, ended);
        client.inbox_used += used;
        if (!keep) {
            std::fprintf(stderr, "[cyc tcp] closed a connection whose first line is not a JSON object\n");
            close_client();
            return;
        }
        if (ended) {
            served += 1;
            client.last_request = SDL_GetTicks64();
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
    if (!receive()) {
        close_client();
        return;
    }
    serve_inbox();
    if (client.fd >= 0 && !flush_queue()) {
        std::fprintf(stderr, "[cyc tcp] dropped a client that does not read its replies\n");
        close_client();
    }
    // A client that has said all it will is closed once every reply is out.
    if (client.fd >= 0 && client.ended && client.inbox_used == client.inbox.size() && client.queue.empty())
        close_client();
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
