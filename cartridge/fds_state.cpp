/*
 * Packs the loaded disk into a save-state block and restores it, and also copies the bare disk
 * record for snapshots. Loading walks the block twice: the first pass checks sizes, options and
 * baselines without touching the disk, and the second copies the side bytes and record fields in.
 * The sides must therefore be loaded already, since their baselines decide whether a block belongs
 * to this disk. The snapshot functions copy the record alone, not the side bytes it points to.
 */
#include "cartridge/fds_state.h"

#include <cstring>
#include <new>
#include <vector>

#include "cartridge/fds_disk.h"
#include "records/byte_hash.h"
#include "records/trace.h"

namespace {

// Three 32-bit words: baseline length at 0, baseline CRC at 4, current length at 8.
constexpr size_t side_head_size = 12;

// Copies byte by byte because a side's odd length can leave the next words unaligned.
uint32_t read32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

size_t fds_state_save(uint8_t* buffer, size_t capacity) {
    size_t size = sizeof(FdsStateHead);
    for (uint32_t side = 0; side < fds_side_count(); ++side) {
        uint32_t length = 0;
        fds_side_data(int(side), length);
        size += side_head_size + length;
    }
    // A call with a null buffer is the way to ask for the size; nothing is written then.
    if (!buffer || capacity < size) return size;
    FdsStateHead head = {};
    std::memcpy(head.options, &fds_disk.options, sizeof head.options);
    head.side_count = fds_side_count();
    head.current_side = fds_disk.current_side;
    head.qd = fds_disk.qd;
    head.contents_hash = fds_disk.contents_hash;
    head.write_count = fds_disk.write_count;
    head.generation = fds_disk.generation;
    std::memcpy(head.write_run, &fds_disk.write_run, sizeof head.write_run);
    head.block_code = fds_disk.block_code;
    std::memcpy(buffer, &head, sizeof head);
    size_t at = sizeof head;
    for (uint32_t side = 0; side < fds_side_count(); ++side) {
        uint32_t length = 0, base_length = 0;
        const uint8_t* current = fds_side_data(int(side), length);
        const uint8_t* base = fds_side_baseline(int(side), base_length);
        const uint32_t words[3] = {base_length, crc32_of(base, base_length), length};
        std::memcpy(buffer + at, words, sizeof words);
        std::memcpy(buffer + at + side_head_size, current, length);
        at += side_head_size + length;
    }
    return size;
}

bool fds_state_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size < sizeof(FdsStateHead)) return false;
    FdsStateHead head;
    std::memcpy(&head, data, sizeof head);
    if (head.side_count != fds_side_count() || std::memcmp(head.options, &fds_disk.options, sizeof head.options) != 0)
        return false;
    // -1 passes as the one value that selects no side.
    if (head.current_side < -1 || (head.current_side >= 0 && uint32_t(head.current_side) >= head.side_count))
        return false;
    size_t at = sizeof head;
    for (uint32_t side = 0; side < head.side_count; ++side) {
        if (size - at < side_head_size) return false;
        uint32_t base_length = 0;
        const uint8_t* base = fds_side_baseline(int(side), base_length);
        const uint32_t stored_base = read32(data + at);
        const uint32_t stored_crc = read32(data + at + 4);
        const uint32_t length = read32(data + at + 8);
        at += side_head_size;
        if (stored_base != base_length || stored_crc != crc32_of(base, base_length)) return false;
        // Comparing with the bytes left, not adding to the offset, keeps a huge stored length from
        // overflowing the sum.
        if (length == 0 || length > size - at) return false;
        at += length;
    }
    if (at != size) return false;
    if (!apply) return true;

    at = sizeof head;
    for (uint32_t side = 0; side < head.side_count; ++side) {
        const uint32_t length = read32(data + at + 8);
        if (!fds_restore_side(int(side), data + at + side_head_size, length)) return false;
        at += side_head_size + length;
    }
    fds_disk.current_side = head.current_side;
    fds_disk.contents_hash = head.contents_hash;
    fds_disk.qd = head.qd;
    fds_disk.write_count = head.write_count;
    std::memcpy(&fds_disk.write_run, head.write_run, sizeof fds_disk.write_run);
    fds_disk.block_code = head.block_code;
    // Counts on from the live value, so the generation differs from the one before the load.
    fds_disk.generation += 1;
    return true;
}

size_t fds_disk_record_size() { return sizeof(FdsDisk); }

void fds_disk_record_save(uint8_t* buffer) { std::memcpy(buffer, &fds_disk, sizeof fds_disk); }

// The side pointer and count stay those of the live disk; a pointer copied from the snapshot could
// be stale.
void fds_disk_record_load(const uint8_t* buffer) {
    FdsSide* const sides = fds_disk.sides;
    const uint32_t side_count = fds_disk.side_count;
    std::memcpy(&fds_disk, buffer, sizeof fds_disk);
    fds_disk.sides = sides;
    fds_disk.side_count = side_count;
}

uint64_t fds_disk_hash(uint64_t seed) {
    // Adding 1 maps side -1 to 0 and side 0 to 1, so the top byte tells them apart.
    return trace_hash_combine(seed, (uint64_t(int64_t(fds_disk.current_side) + 1) << 56) ^ fds_disk.contents_hash);
}
