/*
 * Holds the inserted disk as raw tracks, one pair of buffers per side: the current bytes and the
 * baseline they started from. Parsing recognises the image form, builds all sides aside and swaps
 * them in only when complete. Writes from the drive then change the current track and update the
 * counters, the running hash and the write-run events. Other code sees the tracks through pointer
 * views in fds_disk, which must be refreshed after a buffer may have moved.
 */
#include "cartridge/fds_disk.h"

#include <cstring>
#include <new>
#include <vector>

#include "cartridge/fds_crc.h"
#include "cartridge/fds_drive.h"
#include "cartridge/fds_hle.h"
#include "cartridge/fds_track.h"
#include "records/byte_hash.h"
#include "records/cart.h"
#include "records/evring.h"

FdsDisk fds_disk = {};

namespace {

// The baseline is set at parse time and no later write, replacement or restore touches it.
struct SideBuffers {
    std::vector<uint8_t> current;
    std::vector<uint8_t> baseline;
};
std::vector<SideBuffers> side_buffers;
std::vector<FdsSide> side_views;
FdsDiskEventObserver disk_event_observer = nullptr;

constexpr uint64_t fnv64_prime = 0x100000001B3ull;

bool starts_with_disk_info(const uint8_t* image, size_t size) {
    return size >= 15 && image[0] == 0x01 && std::memcmp(image + 1, "*NINTENDO-HVC*", 14) == 0;
}

struct ImageForm {
    size_t data_start;
    uint32_t side_size;
    uint32_t side_count;
    bool qd;
};

// Tells the image form apart. A file with the FDS header gives its side count in byte 4, while a
// bare image must open with the disk-info block, unless the qd option forces that form, and its
// sides are counted from the file size.
bool recognise(const uint8_t* image, size_t size, const FdsOptions& options, ImageForm& form) {
    form = {0, fds_side_size, 0, false};
    if (size >= 16 && std::memcmp(image, "FDS\x1A", 4) == 0 && !options.qd) {
        form.data_start = fds_fwnes_header_size;
        form.side_count = image[4];
    } else {
        if (starts_with_disk_info(image, size)) {
            if (options.qd) {
                form.qd = true;
            } else {
                if (size < 59) return false;
                const uint16_t stored = uint16_t(image[56] | image[57] << 8);
                // The qd form is recognised by a matching CRC, low byte first, right after the
                // 56-byte block, with a block code of 2 behind it.
                form.qd = image[58] == 2 && fds_block_crc(image, 56) == stored;
            }
        } else if (options.qd && size > 0) {
            form.qd = true;
        } else {
            return false;
        }
        form.side_size = form.qd ? fds_qd_side_size : fds_side_size;
        // A partial side at the end is dropped; an image shorter than one side counts 0 and is
        // refused below.
        form.side_count = uint32_t(size / form.side_size);
    }
    return form.side_count != 0;
}

// The views hold raw pointers into the vectors, so skipping this after a resize, swap or clear
// would leave fds_disk pointing at freed memory.
void refresh_side_views() {
    side_views.resize(side_buffers.size());
    for (size_t i = 0; i < side_buffers.size(); ++i)
        side_views[i] = {side_buffers[i].current.data(), uint32_t(side_buffers[i].current.size()),
                         side_buffers[i].baseline.data(), uint32_t(side_buffers[i].baseline.size())};
    fds_disk.sides = side_views.empty() ? nullptr : side_views.data();
    fds_disk.side_count = uint32_t(side_views.size());
}

bool side_in_range(int side) { return side >= 0 && uint32_t(side) < side_buffers.size(); }

}  // namespace

void fds_options_init(FdsOptions& options) { options = {}; }

bool fds_parse_image(const uint8_t* image, size_t size, const FdsOptions* given) {
    FdsOptions options = {};
    if (given) options = *given;
    if (!image) return false;
    ImageForm form;
    if (!recognise(image, size, options, form)) return false;

    // All work goes into this local list, so a refused image or a failed allocation leaves the
    // loaded disk as it was.
    std::vector<SideBuffers> built;
    try {
        built.resize(form.side_count);
        for (uint32_t side = 0; side < form.side_count; ++side) {
            const size_t start = form.data_start + size_t(side) * form.side_size;
            FdsTrackSource source = {};
            // The header may announce more sides than the file holds; those get no source data
            // instead of a read past the end.
            source.data = start < size ? image + start : nullptr;
            source.available = start < size ? size - start : 0;
            source.side_size = form.side_size;
            source.qd = form.qd;
            source.gap_profile = options.profile != fds_profile_mesen;
            source.placeholder_crc = options.crc_mode == fds_crc_mesen;
            // The first call, without a buffer, only measures the track; the second fills it and
            // must arrive at the same length.
            const size_t length = fds_build_raw_side(source, nullptr, 0);
            built[side].current.resize(length);
            if (fds_build_raw_side(source, built[side].current.data(), length) != length) return false;
            built[side].baseline = built[side].current;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    side_buffers.swap(built);
    refresh_side_views();
    fds_disk.options = options;
    fds_disk.qd = form.qd;
    fds_disk.contents_hash = 0;
    fds_disk.write_count = 0;
    fds_disk.generation = 0;
    fds_disk.write_run = {};
    fds_disk.block_code = 0;
    // A boot side the image does not have means starting with no disk inserted.
    fds_disk.current_side =
        options.boot_side >= 0 && uint32_t(options.boot_side) < form.side_count ? options.boot_side : -1;
    return true;
}

void fds_unload() {
    side_buffers.clear();
    refresh_side_views();
    fds_disk = {};
    // Side 0 is a real side, so the cleared value would read as an inserted disk.
    fds_disk.current_side = -1;
}

bool fds_is_loaded() { return cart.board == 20 && !side_buffers.empty(); }
uint32_t fds_side_count() { return uint32_t(side_buffers.size()); }
int fds_current_side() { return fds_disk.current_side; }

const uint8_t* fds_side_data(int side, uint32_t& length) {
    length = 0;
    if (!side_in_range(side)) return nullptr;
    length = uint32_t(side_buffers[side].current.size());
    return side_buffers[side].current.data();
}

const uint8_t* fds_side_baseline(int side, uint32_t& length) {
    length = 0;
    if (!side_in_range(side)) return nullptr;
    length = uint32_t(side_buffers[side].baseline.size());
    return side_buffers[side].baseline.data();
}

uint32_t fds_disk_write_count() { return fds_disk.write_count; }
uint64_t fds_image_generation() { return fds_disk.generation; }

bool fds_motor_on() { return fds_is_loaded() && fds_disk.current_side >= 0 && fds_drive().motor; }
bool fds_write_in_progress() { return fds_motor_on() && fds_disk.write_run.open; }

// Swaps in a whole track from outside, but not under a running motor on the inserted side. The
// generation rises on a new length and again on new bytes, so compare it for change and not for a
// count. The hash moves on even when the bytes are the same.
bool fds_replace_side(int side, const uint8_t* bytes, uint32_t length) {
    if (!side_in_range(side) || !bytes || length == 0) return false;
    if (side == fds_disk.current_side && fds_motor_on()) return false;
    std::vector<uint8_t>& current = side_buffers[side].current;
    try {
        if (current.size() != length) {
            current.resize(length);
            fds_disk.generation += 1;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (std::memcmp(current.data(), bytes, length) != 0) {
        std::memcpy(current.data(), bytes, length);
        fds_disk.generation += 1;
    }
    refresh_side_views();
    const uint64_t crc = crc32_of(bytes, length);
    fds_disk.contents_hash = (fds_disk.contents_hash ^ (crc | uint64_t(side) << 40)) * fnv64_prime;
    FdsDriveState& drive = fds_drive();
    // A shorter track could leave the head past the end, so it is moved back to the last byte.
    if (side == fds_disk.current_side && drive.position >= length) drive.position = length - 1;
    return true;
}

// Unlike fds_replace_side, this changes the bytes alone: generation, hash, write count and head
// position stay, and a running motor does not block it.
bool fds_restore_side(int side, const uint8_t* bytes, uint32_t length) {
    if (!side_in_range(side) || !bytes || length == 0) return false;
    try {
        side_buffers[side].current.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    refresh_side_views();
    return true;
}

// Writes one byte under the head. A protected disk, an empty drive or a position past the track's
// end returns before flags is touched; an accepted write sets 0x20 even if the byte was already
// the same.
void fds_disk_write_byte(uint32_t position, uint8_t value, uint32_t& flags) {
    const int side = fds_disk.current_side;
    if (fds_disk.options.write_protect || !side_in_range(side)) return;
    std::vector<uint8_t>& track = side_buffers[side].current;
    if (position >= track.size()) return;
    const bool changed = track[position] != value;
    if (changed) {
        track[position] = value;
        fds_disk.write_count += 1;
        fds_disk.generation += 1;
        // Side, position and value fill separate bits: side 1, position 0x123, value 0x45 mix in
        // as 0x100012345. Multiplying after each step makes the hash depend on the order of
        // writes.
        fds_disk.contents_hash =
            ((uint64_t(side) << 32 | uint64_t(position) << 8 | value) ^ fds_disk.contents_hash) * fnv64_prime;
    }
    flags |= 0x20;

    FdsWriteRun& run = fds_disk.write_run;
    if (!run.open) {
        run = {};
        run.open = 1;
        run.side = uint32_t(side);
        run.first_position = position;
        run.bytes_written = 1;
    } else {
        run.bytes_written += 1;
    }
    if (changed) run.bytes_changed += 1;

    // Block tracking, for the "fds.wblock" events: mark, code, data, then
    // the two CRC bytes written under CRC control.
    const FdsDriveState& drive = fds_drive();
    // Turning transfer off abandons a half-tracked block, but the write run stays open.
    if (!drive.transfer_enable) {
        run.block_state = 0;
        return;
    }
    switch (run.block_state) {
    case 0:
        // Zero bytes are passed over as gap; the first non-zero one outside CRC control is the
        // mark.
        if (value != 0 && !drive.crc_control) {
            run.block_state = 1;
            run.block_start = position;
            run.block_counter = 0;
        }
        break;
    case 1:
        run.block_state = 2;
        fds_disk.block_code = value;
        break;
    default:
        // Data bytes are not counted, only those under CRC control. With the mark at 1000, the
        // code at 1001 and the CRC at 1057 and 1058, the recorded length is 59.
        if (drive.crc_control && ++run.block_counter == 2) {
            evring_record_full(ring_fds_wblock, uint16_t(side << 8 | (fds_disk.block_code & 0xFF)), run.block_start,
                               position - run.block_start + 1);
            run.block_state = 0;
        }
        break;
    }
}

// Ends the open run with one event and clears it; without an open run it does nothing. Side and
// position share a word: side 1 at 0x1234 becomes 0x01001234.
void fds_close_write_run() {
    FdsWriteRun& run = fds_disk.write_run;
    if (!run.open) return;
    evring_record_full(ring_fds_wrun, uint16_t(run.bytes_changed > 0xFFFF ? 0xFFFF : run.bytes_changed),
                       run.side << 24 | (run.first_position & 0xFFFFFF), run.bytes_written);
    run = {};
}

bool fds_eject_tagged(int origin) {
    if (fds_disk.current_side < 0) return false;
    // Closing first puts the run's event ahead of the side change in the ring.
    fds_close_write_run();
    fds_disk.current_side = -1;
    // 255 in the event means that no side is inserted.
    evring_record(ring_fds_side, uint16_t(origin), 255);
    return true;
}

// Refuses while a side is in, so changing sides takes an eject first.
bool fds_insert_tagged(int side, int origin) {
    if (fds_disk.current_side >= 0 || !side_in_range(side)) return false;
    fds_disk.current_side = side;
    evring_record(ring_fds_side, uint16_t(origin), uint32_t(side));
    return true;
}

// Wraps the tagged eject with origin 0. The cancel happens even if the drive turns out empty,
// while the observer hears only of ejects that took place. Callers of the tagged form get neither.
bool fds_eject() {
    fds_hle_cancel();
    if (!fds_eject_tagged(0)) return false;
    if (disk_event_observer) disk_event_observer('E', 0);
    return true;
}

bool fds_insert(int side) {
    fds_hle_cancel();
    if (!fds_insert_tagged(side, 0)) return false;
    if (disk_event_observer) disk_event_observer('I', side);
    return true;
}

// One observer at a time: a new one replaces the last, and null turns the calls off.
void fds_set_disk_event_observer(FdsDiskEventObserver observer) { disk_event_observer = observer; }
