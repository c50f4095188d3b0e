// Placeholder until the event ring lands: records nothing.
#include "core/evring.h"

// Behaves as a ring that stays empty: counts read zero and lookups fail, while the frame number is
// live state that cpu_run_frame advances and evring_reset zeroes.
uint32_t machine_frame_number;
uint8_t evring_suppress;

void evring_reset() { machine_frame_number = 0; }
void evring_record(uint32_t, uint16_t, uint32_t) {}
void evring_record_full(uint32_t, uint16_t, uint32_t, uint32_t) {}
uint64_t evring_total() { return 0; }
uint64_t evring_oldest_index() { return 0; }
uint64_t evring_kind_total(uint32_t) { return 0; }
// The event argument is left unwritten, so callers must test the result before reading it.
bool evring_get(uint64_t, RingEvent&) { return false; }
const char* evring_kind_name(uint32_t) { return "?"; }
void evring_dump(FILE*, uint32_t, uint32_t) {}
void evring_arm_exit_dump() {}
void evring_exit_dump() {}
