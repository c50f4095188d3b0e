// The disk's save-state block ("FDSM": the options, the disk record's fields
// and every side's current bytes behind its baseline's length and CRC), the
// in-memory snapshot of the disk record, and the disk's memory-hash term.
// The drive registers travel with the board registers in the cartridge
// section.
#pragma once

#include <cstddef>
#include <cstdint>

// The block's fixed part; the sides follow it.
struct FdsStateHead {
    uint8_t options[20];
    uint32_t side_count;
    int32_t current_side;
    uint8_t qd;
    uint8_t zero29[3];
    uint64_t contents_hash;
    uint32_t write_count;
    uint32_t zero44;
    uint64_t generation;        // written, not read back
    uint8_t write_run[32];
    uint32_t block_code;
    uint32_t zero92;
};
static_assert(sizeof(FdsStateHead) == 96);
static_assert(offsetof(FdsStateHead, contents_hash) == 32);
static_assert(offsetof(FdsStateHead, generation) == 48);
static_assert(offsetof(FdsStateHead, write_run) == 56);
static_assert(offsetof(FdsStateHead, block_code) == 88);

// Writes the block when buffer holds it; always answers the full size.
size_t fds_state_save(uint8_t* buffer, size_t capacity);
// Checks the block against the loaded disk; with apply also restores it.
bool fds_state_load(const uint8_t* data, size_t size, bool apply);

size_t fds_disk_record_size();
void fds_disk_record_save(uint8_t* buffer);
void fds_disk_record_load(const uint8_t* buffer);

uint64_t fds_disk_hash(uint64_t seed);
