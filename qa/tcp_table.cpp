// The QA command table: rows in registration order, lookup by exact name,
// and "help", which lists them.
#include <cstdio>
#include <cstring>
#include <string>

#include "qa/tcp_json.h"
#include "qa/tcp_server.h"

namespace {

TcpCommand rows[tcp_command_capacity];
int row_count = 0;

// Only the summary is quoted; names are inserted as they stand, so a name must need no JSON
// escaping.
void help(int32_t id, const char*) {
    std::string fragment = "\"commands\":[";
    for (int i = 0; i < row_count; ++i) {
        char summary[512];
        json_quote(rows[i].summary, summary, sizeof summary);
        fragment += i ? "," : "";
        fragment += "{\"name\":\"";
        fragment += rows[i].name;
        fragment += "\",\"summary\":";
        fragment += summary;
        fragment += "}";
    }
    fragment += "]";
    tcp_reply_ok(id, fragment.c_str());
}

}  // namespace

// The table keeps the pointers, not copies, so both strings must outlive it. Duplicate names are
// accepted, but dispatch reaches only the first.
void tcp_register_command(const char* name, const char* summary, TcpHandler handler) {
    if (row_count == tcp_command_capacity) {
        std::fprintf(stderr, "[cyc tcp] command table full: %s is not served\n", name);
        return;
    }
    rows[row_count++] = TcpCommand{name, summary ? summary : "", handler};
}

int tcp_command_count() { return row_count; }

const TcpCommand* tcp_command_at(int index) { return index >= 0 && index < row_count ? &rows[index] : nullptr; }

// True means a handler ran, even if it replied with an error; the caller sends its own error only
// on false, which keeps it to one reply per request.
bool tcp_dispatch(const char* name, int32_t id, const char* line) {
    for (int i = 0; i < row_count; ++i) {
        if (std::strcmp(rows[i].name, name) == 0) {
            rows[i].handler(id, line);
            return true;
        }
    }
    return false;
}

// Each successful tcp_listen calls this, so the search keeps a second listen from adding another
// row.
void tcp_register_help() {
    for (int i = 0; i < row_count; ++i)
        if (std::strcmp(rows[i].name, "help") == 0) return;
    tcp_register_command("help", "list the commands", help);
}
