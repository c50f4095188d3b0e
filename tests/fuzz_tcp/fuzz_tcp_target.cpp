// Feeds the bytes to the line reader in chunks whose sizes the input's
// first byte chooses, as recv would hand them over. The table holds the
// chat commands and a probe that runs every argument reader and the reply
// writers on whatever line arrives; without a client the replies are built
// and dropped.
#include <cstdint>
#include <cstring>

#include "fuzz_tcp.h"
#include "qa/tcp_commands.h"
#include "qa/tcp_request.h"

unsigned long long fuzz_tcp_loaded = 0;

namespace {

void probe(int32_t id, const char* line) {
    char text[64];
    int64_t number = 0;
    uint8_t flag = 0;
    json_get_string(line, "text", text, sizeof text);
    json_get_string(line, "path", text, 1);
    json_read_int(line, "addr", &number);
    json_get_bool(line, "on", &flag);
    char quoted[96];
    json_quote(line, quoted, sizeof quoted);
    json_quote(line, quoted, 1);
    tcp_reply_ok(id, quoted);
    tcp_reply_error(id, line);
}

void register_once() {
    if (tcp_command_count()) return;
    tcp_register_command("probe", nullptr, probe);
    chat_register_commands();
    tcp_register_help();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    register_once();
    static TcpLineReader reader;
    tcp_reader_reset(reader);
    const size_t chunk = size ? 1 + data[0] % 64 : 1;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at < size; at += chunk)
        if (!tcp_reader_feed(reader, bytes + at, size - at < chunk ? size - at : chunk)) break;
    fuzz_tcp_loaded += 1;
    return 0;
}
