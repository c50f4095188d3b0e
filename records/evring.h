// The event ring: the runtime's flight recorder. A fixed-capacity circular
// log of small typed records, each stamped with the CPU cycle and the machine
// frame number; same-frame repeats of three high-rate kinds fold into one.
#pragma once

#include <cstdint>
#include <cstdio>

enum RingEventKind : uint16_t {
    ring_none = 0,
    ring_fds_read = 1,
    ring_fds_write = 2,
    ring_fds_irq = 3,
    ring_fds_ack = 4,
    ring_fds_byte = 5,
    ring_fds_motor = 6,
    ring_fds_rewind = 7,
    ring_fds_ready = 8,
    ring_fds_end = 9,
    ring_fds_side = 10,
    ring_fds_crc = 11,
    ring_fds_wrun = 12,
    ring_fds_wblock = 13,
    ring_fds_save = 14,
    ring_fds_load = 15,
    ring_view_valid = 16,
    ring_view_reject = 17,
    ring_view_invalid = 18,
    ring_view_exit = 19,
    ring_ram_interp = 20,
    ring_view_frame = 21,
    ring_fds_env = 22,
    ring_fds_audio = 23,
    ring_fds_idreq = 24,
    ring_fds_idbytes = 25,
    ring_fds_span = 26,
    ring_fds_hle = 27,
    ring_mod_hook = 28,
    ring_mod_call = 29,
    ring_mod_fail = 30,
    ring_state = 31,
    ring_video = 32,
    ring_cheat = 33,
    ring_replay = 34,
};
constexpr int ring_kind_count = 35;
constexpr uint32_t ring_capacity = 1u << 20;

struct RingEvent {
    uint64_t cycle;  // hw.cycles when recorded
    uint32_t frame;  // machine frame number when recorded
    uint16_t kind;
    uint16_t a;
    uint32_t b;
    uint32_t c;      // fold count for the folding kinds, else data
};
static_assert(sizeof(RingEvent) == 24);

// While set, recording does nothing (isolated mod calls leave no trace).
extern uint8_t evring_suppress;

void evring_reset();
void evring_record(uint32_t kind, uint16_t a, uint32_t b);
void evring_record_full(uint32_t kind, uint16_t a, uint32_t b, uint32_t c);
// How many more evring_record(kind, a, b) calls from now would each fold
// into the newest record (0 when the next would start one of its own;
// UINT64_MAX while recording is suppressed). Up to that many calls may be
// made at once by evring_fold_repeats(kind, count).
uint64_t evring_fold_room(uint32_t kind, uint16_t a, uint32_t b);
void evring_fold_repeats(uint32_t kind, uint64_t count);
uint64_t evring_total();
uint64_t evring_oldest_index();
uint64_t evring_kind_total(uint32_t kind);
bool evring_get(uint64_t index, RingEvent& out);
const char* evring_kind_name(uint32_t kind);
void evring_dump(FILE* file, uint32_t first_frame, uint32_t last_frame);
void evring_arm_exit_dump();
void evring_exit_dump();
