// The QA command server: one client at a time on 127.0.0.1, JSON lines in
// and out, polled once a frame on the main thread so that every command
// runs between two frames.
#pragma once

#include <cstddef>
#include <cstdint>

// Must send exactly one reply (or, for a deferred reply, arrange for one).
using TcpHandler = void (*)(int32_t id, const char* line);

struct TcpCommand {
    const char* name;
    const char* summary;  // "" when none was given
    TcpHandler handler;
};

constexpr int tcp_command_capacity = 128;
constexpr size_t tcp_line_limit = 8191;  // bytes of one request line
// A client that takes no byte of its waiting replies for this long, or lets
// this much pile up, is not reading them: it is dropped so the game never
// waits.
constexpr uint64_t tcp_send_deadline_ms = 3000;
constexpr size_t tcp_queue_limit = 4u << 20;
// A client idle this long gives the slot up to a connection that waits.
constexpr uint64_t tcp_idle_ms = 5000;

// Registration order is the order of "help" and of lookup.
void tcp_register_command(const char* name, const char* summary, TcpHandler handler);
int tcp_command_count();
const TcpCommand* tcp_command_at(int index);
// Runs the first row of that name; false when there is none.
bool tcp_dispatch(const char* name, int32_t id, const char* line);
// Adds "help" as the last row unless one exists.
void tcp_register_help();

// Listens on 127.0.0.1:port (never any other address).
bool tcp_listen(int port);
void tcp_poll();
void tcp_close();
int tcp_listen_port();  // 0 when not listening
bool tcp_client_connected();

// {"id":N,"ok":true,FRAGMENT} and {"id":N,"ok":false,"err":"..."}; without
// a client they are dropped.
void tcp_reply_ok(int32_t id, const char* fragment);
void tcp_reply_error(int32_t id, const char* message);
// Called when the connection of the client changes (a deferred reply
// waiting for the old one is forgotten).
void tcp_set_disconnect_hook(void (*hook)());
