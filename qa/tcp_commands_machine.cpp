// QA commands on the machine itself: RAM, cheats, save states and the event
// ring dump.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bus.h"
#include "qa/tcp_commands.h"
#include "qa/tcp_file_kinds.h"
#include "records/atomic_file.h"
#include "records/evring.h"
#include "runtime/cyc_state.h"
#include "session/session.h"
#include "window/window_ops.h"

namespace {

// The shared success reply of tcp_write_ram and tcp_cheat, so a client sees the resulting holds
// after either. json_quote fits the list into at most 1199 characters, which leaves about 100
// bytes of fragment for the two keys and the count.
void reply_holds(int32_t id) {
    const SessionHolds holds = session_cheat_holds();
    char quoted[1200];
    json_quote(holds.list, quoted, sizeof quoted);
    char fragment[1300];
    std::snprintf(fragment, sizeof fragment, "\"holds\":%u,\"active\":%s", holds.count, quoted);
    tcp_reply_ok(id, fragment);
}

// A state command's reply: the frame counter after it, or why it failed.
void reply_with_frame(int32_t id, const SessionResult& result) {
    if (!result.ok) {
        tcp_reply_error(id, result.message);
        return;
    }
    char fragment[48];
    std::snprintf(fragment, sizeof fragment, "\"frame\":%ld", long(session_state.frame));
    tcp_reply_ok(id, fragment);
}

}  // namespace

void tcp_read_ram(int32_t id, const char* line) {
    int64_t addr = 0, len = 1;
    bool bad = false;
    tcp_int_arg(line, "addr", addr, bad);
    tcp_int_arg(line, "len", len, bad);
    // Ranges first, each alone: a sum of two client numbers may overflow.
    if (bad || len < 1 || len > 4096 || addr < 0 || addr > 65536 - len) {
        tcp_reply_error(id, "read_ram: addr, len (<= 4096)");
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string fragment = "\"hex\":\"";
    for (int64_t a = addr; a < addr + len; ++a) {
        uint8_t value = 0;
        // A byte that bus_peek refuses is reported as 00, so the text keeps two digits per byte
        // and digit pair k belongs to addr + k.
        if (!bus_peek(uint16_t(a), value)) value = 0;
        fragment += digits[value >> 4];
        fragment += digits[value & 15];
    }
    fragment += "\"";
    tcp_reply_ok(id, fragment.c_str());
}

void tcp_write_ram(int32_t id, const char* line) {
    // Both start outside their accepted ranges, so an argument left unset is refused by the check
    // below.
    int64_t addr = -1, val = -1;
    bool bad = false;
    tcp_int_arg(line, "addr", addr, bad);
    tcp_int_arg(line, "val", val, bad);
    // $2000-$5FFF and everything from $E000 up are refused here, before session_poke is called.
    const bool in_window = (addr >= 0 && addr <= 0x1FFF) || (addr >= 0x6000 && addr <= 0xDFFF);
    if (bad || !in_window || val < 0 || val > 255) {
        tcp_reply_error(id, "write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255");
        return;
    }
    const SessionResult poked = session_poke(uint16_t(addr), uint8_t(val));
    if (!poked.ok) {
        // The prefix is 11 characters, so the 16 extra bytes hold it without cutting the message.
        char message[sizeof poked.message + 16];
        std::snprintf(message, sizeof message, "write_ram: %s", poked.message);
        tcp_reply_error(id, message);
        return;
    }
    reply_holds(id);
}

void tcp_cheat(int32_t id, const char* line) {
    char text[128];
    // text is optional: without it no cheat is applied and the reply just lists the current holds.
    if (json_get_string(line, "text", text, sizeof text)) {
        const SessionResult applied = session_cheat(text);
        if (!applied.ok) {
            tcp_reply_error(id, applied.message);
            return;
        }
    }
    reply_holds(id);
}

void tcp_ring_dump(int32_t id, const char* line) {
    char path[window_path_capacity];
    // These values ask for an open-ended range from 0: a negative last becomes UINT32_MAX in the
    // evring_dump call.
    int64_t first = 0, last = -1;
    bool bad = false;
    tcp_int_arg(line, "first", first, bad);
    tcp_int_arg(line, "last", last, bad);
    if (!json_get_string(line, "path", path, sizeof path) || !path[0] || bad || first < 0 || first > UINT32_MAX ||
        last > UINT32_MAX) {
        tcp_reply_error(id, "ring_dump: path [first, last]");
        return;
    }
    char error[window_path_capacity + 64];
    if (!tcp_may_replace(path, ring_dump_file_magic, "an event ring dump", error, sizeof error)) {
        tcp_reply_error(id, error);
        return;
    }
    // The dump is built in memory and replaces the file in one rename.
    char* text = nullptr;
    size_t length = 0;
    FILE* memory = open_memstream(&text, &length);
    bool written = false;
    if (memory) {
        evring_dump(memory, uint32_t(first), last < 0 ? UINT32_MAX : uint32_t(last));
        // text and length are only final once the stream is closed, so fclose must come before
        // atomic_write_file. The && keeps that order and skips the write when closing fails.
        written = std::fclose(memory) == 0 && atomic_write_file(path, text, length);
    }
    // The caller of open_memstream owns the buffer; if the stream was never opened, text is still
    // null, which free accepts.
    std::free(text);
    if (written) tcp_reply_ok(id, nullptr);
    else tcp_reply_error(id, "cannot write the file");
}

void tcp_save_state(int32_t id, const char* line) {
    char path[window_path_capacity];
    if (!json_get_string(line, "path", path, sizeof path) || !path[0]) {
        tcp_reply_error(id, "save_state: path");
        return;
    }
    char error[window_path_capacity + 64];
    if (!tcp_may_replace(path, state_file_magic, "a save state", error, sizeof error)) {
        tcp_reply_error(id, error);
        return;
    }
    reply_with_frame(id, session_save_state_file(path));
}

void tcp_load_state(int32_t id, const char* line) {
    char path[window_path_capacity];
    if (!json_get_string(line, "path", path, sizeof path) || !path[0]) {
        tcp_reply_error(id, "load_state: path");
        return;
    }
    // The frame in the reply is read after the load, so it is the counter as the load left it.
    reply_with_frame(id, session_load_state_file(path));
}
