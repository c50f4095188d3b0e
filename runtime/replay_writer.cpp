/*
 * Moves file work off the calling thread through a byte ring. The producer packs each operation as
 * a type, a length and a payload and publishes it; the thread copies it out, performs it, and only
 * then advances the read position. The two sides share the ring, the two positions, the stop flag
 * and the state. The first failure makes the state unhealthy for good and refuses further records.
 * Call create, start, enqueue, stop, destroy in that order, enqueueing from one thread only.
 */
#include "runtime/replay_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "records/input_file.h"
#include "records/output_file.h"

namespace {

// Positions count bytes and run on through 32 bits; only the masked value indexes the ring. This
// needs a power-of-two ring size, so that a position wrapping past 2^32 still lands on the right
// byte.
constexpr uint32_t ring_mask = uint32_t(replay_ring_bytes - 1);
constexpr size_t head_bytes = 8;
constexpr uint64_t flush_interval_ms = 100;

void set_state(ReplayWriter* w, ReplayWriterState state) {
    uint32_t healthy = replay_writer_healthy;
    // The exchange succeeds only from healthy, so the first cause of failure is kept and later
    // ones are dropped.
    w->state.compare_exchange_strong(healthy, state);
}

void ring_put(ReplayWriter* w, uint32_t position, const void* data, size_t length) {
    // Splits a copy that crosses the end of the ring: at offset 16777210, 8 bytes go as 6 at the
    // end and 2 at the start. Without a crossing the second copy has length 0.
    const size_t first = std::min(length, replay_ring_bytes - (position & ring_mask));
    std::memcpy(w->ring + (position & ring_mask), data, first);
    std::memcpy(w->ring, static_cast<const uint8_t*>(data) + first, length - first);
}

void ring_get(const ReplayWriter* w, uint32_t position, void* data, size_t length) {
    const size_t first = std::min(length, replay_ring_bytes - (position & ring_mask));
    std::memcpy(data, w->ring + (position & ring_mask), first);
    std::memcpy(static_cast<uint8_t*>(data) + first, w->ring, length - first);
}

struct Consumer {
    ReplayWriter* w;
    FILE* file = nullptr;
    // Serves as the stdio buffer of the open file, so the file must be closed before this struct
    // is freed.
    char buffer[64 * 1024];
    uint8_t* payload = nullptr;
    size_t payload_capacity = 0;
    bool unflushed = false;
    uint64_t last_flush_ms = 0;
};

bool copy_file(const char* source, const char* target) {
    InputProblem problem;
    FILE* in = input_open(source, settings_file_cap, problem);
    if (!in) return problem.missing;  // nothing to copy counts as done
    FILE* out = output_create_new(target);
    bool ok = out != nullptr;
    char chunk[8192];
    size_t n;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0) ok = std::fwrite(chunk, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    // Buffered bytes may reach the disk only at the close, so a failed close fails the copy too.
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
}

bool close_file(Consumer& c) {
    if (!c.file) return true;
    const bool ok = std::fclose(c.file) == 0;
    c.file = nullptr;
    return ok;
}

bool open_segment(Consumer& c, size_t length) {
    if (length != sizeof(ReplayOpenSegment)) return false;
    ReplayOpenSegment open;
    std::memcpy(&open, c.payload, sizeof open);
    // Each text field gets a terminator in its last byte, so the string calls below cannot run
    // past it.
    open.segment_path[replay_path_field - 1] = open.settings_source[replay_path_field - 1] = '\0';
    open.mods_source[replay_path_field - 1] = open.header[replay_header_capacity - 1] = '\0';
    if (!close_file(c)) return false;
    c.file = output_create_new(open.segment_path);
    // The buffer has to be set before the first write to the stream.
    if (!c.file || std::setvbuf(c.file, c.buffer, _IOFBF, sizeof c.buffer) != 0) return false;
    if (std::fputs(open.header, c.file) < 0) return false;
    // The longest path has 1279 characters; with the 11 of ".config.ini" and the terminator that
    // makes 1291 of the 1296 bytes.
    char target[replay_path_field + 16];
    if (open.settings_source[0]) {
        std::snprintf(target, sizeof target, "%s.config.ini", open.segment_path);
        if (!copy_file(open.settings_source, target)) return false;
    }
    if (open.mods_source[0]) {
        std::snprintf(target, sizeof target, "%s.mods.toml", open.segment_path);
        if (!copy_file(open.mods_source, target)) return false;
    }
    return true;
}

bool write_checkpoint(Consumer& c, size_t length) {
    if (length < replay_path_field) return false;
    char path[replay_path_field + 8];
    std::memcpy(path, c.payload, replay_path_field);
    path[replay_path_field - 1] = '\0';
    std::strcat(path, ".state");
    FILE* file = output_create_new(path);
    if (!file) return false;
    const size_t image = length - replay_path_field;
    bool ok = std::fwrite(c.payload + replay_path_field, 1, image, file) == image;
    // The close comes first in the expression so that it also happens after a short write.
    return std::fclose(file) == 0 && ok;
}

bool delete_file(Consumer& c, size_t length) {
    if (length == 0 || length > 1399) return false;
    char path[1400];
    std::memcpy(path, c.payload, length);
    path[length] = '\0';
    // A file that is already gone counts as deleted.
    return std::remove(path) == 0 || errno == ENOENT;
}

bool handle(Consumer& c, uint32_t type, size_t length) {
    switch (type) {
    case replay_open_segment: return open_segment(c, length);
    case replay_checkpoint: return write_checkpoint(c, length);
    case replay_append:
        c.unflushed = true;
        // Text that arrives while no segment is open is a failure, which ends the writer.
        return c.file && std::fwrite(c.payload, 1, length, c.file) == length;
    case replay_delete_file: return delete_file(c, length);
    case replay_close: return close_file(c);
    default: return false;
    }
}

// Takes one record off the ring; false on a failure.
bool consume(Consumer& c, uint32_t read) {
    uint32_t head[2];
    ring_get(c.w, read, head, head_bytes);
    const size_t length = head[1];
    if (length > replay_record_limit) return false;
    // The payload buffer only grows and is reused from record to record.
    if (length > c.payload_capacity) {
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(c.payload, length));
        if (!grown) return false;
        c.payload = grown;
        c.payload_capacity = length;
    }
    ring_get(c.w, read + head_bytes, c.payload, length);
    if (!handle(c, head[0], length)) return false;
    // Advancing the position gives these bytes back to the producer, so it must follow the copy
    // out of the ring. After a failure it stays where it was.
    c.w->read.store(read + uint32_t(head_bytes + length), std::memory_order_release);
    return true;
}

void stall_for_tests(ReplayWriter* w) {
    const char* text = std::getenv("CORVANE_REPLAY_TEST_STALL_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    for (long waited = 0; waited < ms && !w->stop.load(); waited += 10) SDL_Delay(10);
}

}  // namespace

ReplayWriter* replay_writer_create() {
    // The empty braces zero the fields: healthy, not stopped, and both positions equal, which
    // means an empty ring.
    ReplayWriter* w = new (std::nothrow) ReplayWriter{};
    if (!w) return nullptr;
    w->ring = static_cast<uint8_t*>(std::malloc(replay_ring_bytes));
    if (!w->ring) {
        delete w;
        return nullptr;
    }
    return w;
}

bool replay_writer_start(ReplayWriter* w) {
    w->thread = SDL_CreateThread(replay_writer_main, "cyc-replay-writer", w);
    return w->thread != nullptr;
}

bool replay_writer_enqueue(ReplayWriter* w, uint32_t type, const void* payload, size_t length) {
    if (!w || w->stop.load() || w->state.load() != replay_writer_healthy) return false;
    const size_t total = head_bytes + length;
    if (total > replay_record_limit) {
        set_state(w, replay_writer_too_large);
        return false;
    }
    const uint32_t read = w->read.load(std::memory_order_acquire);
    // One byte always stays free, since a completely full ring would mask to the same distance as
    // an empty one. With both positions at 0 this gives 16777215, so a record within the limit
    // always fits an empty ring.
    const uint32_t free_bytes = (read - w->private_write - 1) & ring_mask;
    if (free_bytes < total) {
        set_state(w, replay_writer_queue_full);
        return false;
    }
    const uint32_t head[2] = {type, uint32_t(length)};
    ring_put(w, w->private_write, head, head_bytes);
    if (length) ring_put(w, w->private_write + head_bytes, payload, length);
    w->private_write += uint32_t(total);
    const uint32_t in_use = (w->private_write - read) & ring_mask;
    if (in_use > w->high_water) w->high_water = in_use;
    // Publishing comes last: the release store pairs with the thread's acquire load, so a visible
    // record is complete.
    w->write.store(w->private_write, std::memory_order_release);
    return true;
}

int replay_writer_main(void* argument) {
    ReplayWriter* w = static_cast<ReplayWriter*>(argument);
    stall_for_tests(w);
    Consumer* c = new (std::nothrow) Consumer{};
    if (!c) {
        set_state(w, replay_writer_file_failed);
        return 1;
    }
    c->w = w;
    c->last_flush_ms = SDL_GetTicks64();
    for (;;) {
        const uint32_t read = w->read.load(std::memory_order_relaxed);
        if (read == w->write.load(std::memory_order_acquire)) {
            if (w->stop.load() || w->state.load() != replay_writer_healthy) {
                // Looks again after seeing the stop or the bad state, because a record may have
                // been published since the first look. What was queued before a stop or a full
                // ring is thus still written, whereas a file failure leaves the loop at once.
                if (read == w->write.load(std::memory_order_acquire)) break;
                continue;
            }
            SDL_Delay(2);
        } else if (!consume(*c, read)) {
            set_state(w, replay_writer_file_failed);
            break;
        }
        // Checked after idle waits as well, so the last text reaches the file even when no further
        // record comes.
        if (c->unflushed && SDL_GetTicks64() - c->last_flush_ms >= flush_interval_ms) {
            if (c->file && std::fflush(c->file) != 0) {
                set_state(w, replay_writer_file_failed);
                break;
            }
            c->unflushed = false;
            c->last_flush_ms = SDL_GetTicks64();
        }
    }
    if (!close_file(*c)) set_state(w, replay_writer_file_failed);
    std::free(c->payload);
    delete c;
    return w->state.load() != replay_writer_healthy;
}

void replay_writer_stop(ReplayWriter* w) {
    if (!w || !w->thread) return;
    w->stop.store(1);
    // The thread uses the ring until it returns, so destroy relies on this wait before freeing it.
    // Clearing the handle makes a second stop harmless.
    SDL_WaitThread(w->thread, nullptr);
    w->thread = nullptr;
}

void replay_writer_destroy(ReplayWriter* w) {
    if (!w) return;
    replay_writer_stop(w);
    std::free(w->ring);
    delete w;
}
