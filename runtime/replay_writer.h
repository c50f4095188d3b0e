// The replay writer: a bounded single-producer, single-consumer byte ring
// of file operations, and the thread that performs them, so the frame loop
// never waits for the disk. When the disk falls behind the ring fills and
// the recording stops; the game does not slow down.
#pragma once

#include <SDL.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

enum ReplayRecordType : uint32_t {
    replay_open_segment = 0,  // ReplayOpenSegment
    replay_checkpoint = 1,    // segment path (1280 bytes), then the CYCSTATE image
    replay_append = 2,        // text for the open segment file
    replay_delete_file = 3,   // a path of at most 1399 bytes, not terminated
    replay_close = 4,
};

enum ReplayWriterState : uint32_t {
    replay_writer_healthy = 0,
    replay_writer_queue_full = 1,
    replay_writer_too_large = 2,
    replay_writer_file_failed = 3,
};

constexpr size_t replay_path_field = 1280;
constexpr size_t replay_header_capacity = 6144;
constexpr size_t replay_ring_bytes = size_t(16) << 20;
constexpr size_t replay_record_limit = 8388607;  // head and payload

struct ReplayOpenSegment {
    char segment_path[replay_path_field];
    char settings_source[replay_path_field];
    char mods_source[replay_path_field];
    char header[replay_header_capacity];
};
static_assert(sizeof(ReplayOpenSegment) == 9984);

struct ReplayWriter {
    SDL_Thread* thread;
    std::atomic<uint32_t> stop;
    std::atomic<uint32_t> state;  // ReplayWriterState; leaves healthy once
    std::atomic<uint32_t> read;   // the consumer's position
    std::atomic<uint32_t> write;  // the producer's published position
    uint32_t private_write;
    uint32_t high_water;          // bytes in use at the most
    uint8_t* ring;                // replay_ring_bytes
};

// Allocates the ring; null when out of memory.
ReplayWriter* replay_writer_create();
bool replay_writer_start(ReplayWriter* writer);
// Producer side. Refused when stopped, unhealthy, too large (state 2) or
// when the ring lacks room (state 1); a refused record is never retried.
bool replay_writer_enqueue(ReplayWriter* writer, uint32_t type, const void* payload, size_t length);
// Asks the thread to finish what was queued and waits for it.
void replay_writer_stop(ReplayWriter* writer);
void replay_writer_destroy(ReplayWriter* writer);
// The thread body; its result is whether the writer ended unhealthy.
int replay_writer_main(void* writer);
