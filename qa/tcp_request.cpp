#include "qa/tcp_request.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qa/tcp_json.h"

namespace {

constexpr size_t command_name_capacity = 64;  // names of at most 63 characters

// Errors name no id: a line that is refused as a whole is not trusted for
// one either.
void serve_line(TcpLineReader& reader) {
    char* line = reader.line;
    line[reader.fill] = '\0';
    if (reader.overflow) {
        char message[80];
        std::snprintf(message, sizeof message, "request line longer than %zu bytes", tcp_line_limit);
        tcp_reply_error(0, message);
        return;
    }
    if (std::memchr(line, '\0', reader.fill)) {
        tcp_reply_error(0, "request line holds a NUL byte");
        return;
    }
    if (!utf8_valid(line, reader.fill)) {
        tcp_reply_error(0, "request line is not valid UTF-8");
        return;
    }
    const size_t length = std::strlen(line);
    if (line[0] != '{' || line[length - 1] != '}') {
        tcp_reply_error(0, "a request is one JSON object on one line");
        return;
    }
    char name[command_name_capacity];
    if (!json_get_string(line, "cmd", name, sizeof name)) std::snprintf(name, sizeof name, "%.*s", int(sizeof name - 1), line);
    int64_t id = 0;
    if (!json_get_int(line, "id", &id) || id < INT32_MIN || id > INT32_MAX) id = 0;
    if (!tcp_dispatch(name, int32_t(id), line)) tcp_reply_error(int32_t(id), "unknown command (try help)");
}

// False when the line ends the connection.
bool end_line(TcpLineReader& reader) {
    if (!reader.overflow)
        while (reader.fill && (reader.line[reader.fill - 1] == '\r' || reader.line[reader.fill - 1] == ' '))
            --reader.fill;
    if (reader.fill == 0 && !reader.overflow) return true;
    // Another protocol (an HTTP request from a web page) shows itself on the
    // first line: nothing after it is looked at.
    if (!reader.first_done && reader.line[0] != '{') return false;
    reader.first_done = true;
    serve_line(reader);
    reader.fill = 0;
    reader.overflow = false;
    return true;
}

}  // namespace

void tcp_reader_reset(TcpLineReader& reader) {
    reader.fill = 0;
    reader.overflow = false;
    reader.first_done = false;
}

bool tcp_reader_feed_line(TcpLineReader& reader, const char* data, size_t length, size_t& used, bool& ended) {
    ended = false;
    for (used = 0; used < length;) {
        const char c = data[used++];
        if (c == '\n') {
            ended = true;
            return end_line(reader);
        }
        if (reader.fill < tcp_line_limit) reader.line[reader.fill++] = c;
        else reader.overflow = true;
    }
    return true;
}

bool tcp_reader_feed(TcpLineReader& reader, const char* data, size_t length) {
    while (length) {
        size_t used = 0;
        bool ended = false;
        if (!tcp_reader_feed_line(reader, data, length, used, ended)) return false;
        data += used;
        length -= used;
    }
    return true;
}
