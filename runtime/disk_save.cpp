/*
 * Keeps the sides a disk program rewrites and puts them back at the next start. Loading resets one
 * shared module state, fingerprints the image, applies the runtime's own save, notes the image
 * generation and then applies an IPS import. From then on that noted generation decides whether
 * anything is unsaved: the per-frame step compares it with the current one and picks the moment to
 * write, and ejects go through the same writer. A write stores whole raw sides that differ from
 * their baseline, and the optional export turns the same sides back into the plain layout as an
 * IPS patch.
 */
#include "runtime/disk_save.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cartridge/fds_track.h"
#include "records/atomic_file.h"
#include "records/byte_hash.h"
#include "records/evring.h"
#include "records/input_file.h"
#include "runtime/battery_save.h"
#include "runtime/ips_patch.h"
#include "runtime/rom_image.h"

namespace {

constexpr uint32_t save_version = 1;
// The header counts changed sides in one byte, so 255 is the most a file can describe.
constexpr uint32_t max_entries = 255;
constexpr long idle_frames = 60;
constexpr long timeout_frames = 3600;
constexpr uint64_t fnv64_offset = 0xCBF29CE484222325ull;
constexpr uint64_t fnv64_prime = 0x100000001B3ull;
constexpr size_t crc_size = 4;

// Ties a save to one image. The header stores the same values, and validate_file refuses a save
// when a single one differs.
struct DiskImageIdentity {
    uint32_t crc;
    uint64_t hash;
    uint32_t region_length;
    uint16_t side_count;
    uint16_t side_size;
};

struct PendingLoad {
    bool present;
    uint32_t source;  // 0 own save, 1 the IPS import
    uint32_t count;
    uint32_t length;
};

// The paths and the image are borrowed pointers, not copies, so they must stay valid as long as
// saves can happen: the export reads the image again at each write.
struct DiskSaveModule {
    FdsOptions options;
    const char* save_path;
    bool make_folder;  // the default saves folder, made by the first save
    const char* export_path;
    const uint8_t* image;
    size_t image_size;
    FdsImageInfo info;
    DiskImageIdentity identity;
    uint64_t saved_generation;
    // -1 means nothing is waiting to be saved; frame 0 is a valid first unsaved frame, so zero
    // cannot mean that.
    long first_unsaved = -1;
    long idle_count;
    long frame;
    uint32_t written;
    uint32_t failed;
    PendingLoad pending;
    char status[96] = "SAVING OFF";
};
DiskSaveModule module;

// Assembles the value byte by byte, so the position in the file needs no alignment and the host's
// byte order does not matter.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The side region: side count x side size bytes after the header; bytes the
// file does not hold count as zeros.
DiskImageIdentity compute_identity(const FdsImageInfo& info) {
    DiskImageIdentity id = {};
    id.region_length = info.side_count * info.side_size;
    id.side_count = uint16_t(info.side_count);
    id.side_size = uint16_t(info.side_size);
    uint64_t hash = fnv64_offset;
    uint32_t crc = 0;
    // Clamps to what the file really holds. With two sides of 65500 bytes the region is 131000; a
    // file with 130000 bytes after its header gives present = 130000, and the remaining 1000 are
    // hashed as zeros below.
    const size_t held = info.size > info.header_length ? info.size - info.header_length : 0;
    const size_t present = held < id.region_length ? held : id.region_length;
    const uint8_t* region = info.data + info.header_length;
    crc = crc32_of(region, present);
    for (size_t i = 0; i < present; ++i) hash = (hash ^ region[i]) * fnv64_prime;
    static const uint8_t zeros[4096] = {};
    // Feeds the absent tail in blocks of up to 4096 zeros, carrying the CRC on from block to
    // block. A short image and the same image padded with zeros therefore get the same identity.
    for (size_t left = id.region_length - present; left > 0;) {
        const size_t n = left < sizeof zeros ? left : sizeof zeros;
        crc = crc32_of(zeros, n, crc);
        // XOR with a zero byte changes nothing, so the FNV step shrinks to the multiplication.
        for (size_t i = 0; i < n; ++i) hash *= fnv64_prime;
        left -= n;
    }
    id.crc = crc;
    id.hash = hash;
    return id;
}

// Compares the side with its baseline and not with the last save, so a side that was written back
// to its baseline contents counts as unchanged. The length test comes first, which keeps memcmp
// within both buffers.
bool side_changed(int side) {
    uint32_t length = 0, base_length = 0;
    const uint8_t* current = fds_side_data(side, length);
    const uint8_t* base = fds_side_baseline(side, base_length);
    return length != base_length || std::memcmp(current, base, length) != 0;
}

// Returns null for a usable file, else the words that finish the message "disk save X is ...". It
// only reads, so callers can check a whole file before touching the drive.
const char* validate_file(const uint8_t* file, size_t length) {
    constexpr const char* corrupt = "corrupt or truncated";
    if (length < sizeof(DiskSaveHeader) + crc_size || std::memcmp(file, "QVFDSAV\x1A", 8) != 0) return corrupt;
    // The last four bytes hold the CRC of all before them. This runs ahead of the version test, so
    // a damaged version field is reported as corruption and not as a newer version.
    if (crc32_of(file, length - crc_size) != le32(file + length - crc_size)) return corrupt;
    DiskSaveHeader header;
    std::memcpy(&header, file, sizeof header);
    if (header.version > save_version) return "written by a newer version";
    if (header.version == 0) return corrupt;
    if (header.reserved != 0 || header.side_count < header.changed_sides) return corrupt;
    const size_t end = length - crc_size;
    size_t at = sizeof header;
    int previous = -1;
    for (unsigned i = 0; i < header.changed_sides; ++i) {
        // at never passes end, because each step forward was first checked against the bytes left;
        // the unsigned subtraction cannot wrap.
        if (end - at < sizeof(DiskSaveEntry)) return corrupt;
        DiskSaveEntry entry;
        std::memcpy(&entry, file + at, sizeof entry);
        at += sizeof entry;
        if (entry.zero[0] || entry.zero[1] || entry.zero[2]) return corrupt;
        // Sides must rise strictly, which rules out duplicates: after side 2, another 2 or a 1 is
        // refused.
        if (entry.side >= header.side_count || int(entry.side) <= previous) return corrupt;
        if (entry.length < 1 || entry.length > disk_save_max_side || entry.length > end - at) return corrupt;
        if (crc32_of(file + at, entry.length) != entry.crc) return corrupt;
        previous = entry.side;
        at += entry.length;
    }
    // Bytes left over between the last entry and the CRC make the file invalid.
    if (at != end) return corrupt;
    // Identity is tested last, so "different disk image" is said only of a file that is otherwise
    // intact. The profile, CRC mode and write position bytes are not compared, so a save made
    // under other drive options still loads.
    const DiskImageIdentity& id = module.identity;
    if (header.identity_crc != id.crc || header.identity_hash != id.hash || header.region_length != id.region_length ||
        header.side_count != id.side_count || header.side_size != id.side_size)
        return "made for a different disk image";
    return nullptr;
}

bool load_own_save(const char* path) {
    std::snprintf(module.status, sizeof module.status, "NO SAVE YET");
    std::vector<uint8_t> bytes;
    InputProblem problem;
    // A missing file is a normal first start and succeeds. Any other read failure returns false,
    // which stops disk_save_load.
    if (!input_read_all(path, state_file_cap, bytes, problem)) {
        if (problem.missing) {
            std::printf("fds: no disk save yet at %s; writes will be saved there\n", path);
            return true;
        }
        std::fprintf(stderr, "cannot read disk save %s: %s\n", path, problem.reason);
        return false;
    }
    const uint8_t* file = bytes.data();
    const size_t length = bytes.size();
    // The whole file is validated before the first side is replaced, so a refused save leaves the
    // drive as it was. The loop below relies on this and repeats no bounds checks.
    const char* reason = validate_file(file, length);
    if (reason) {
        std::fprintf(stderr, "disk save %s is %s; not applied, left as it is (move it away to start from the image)\n",
                     path, reason);
        return false;
    }
    // Offset 35 is changed_sides, pinned by a static_assert in the header.
    const unsigned count = file[35];
    size_t at = sizeof(DiskSaveHeader);
    for (unsigned i = 0; i < count; ++i) {
        DiskSaveEntry entry;
        std::memcpy(&entry, file + at, sizeof entry);
        at += sizeof entry;
        // A failure here ends the load, but sides already put back stay replaced.
        if (!fds_replace_side(entry.side, file + at, entry.length)) {
            std::fprintf(stderr, "disk save %s: side %u could not be put back\n", path, unsigned(entry.side));
                return false;
        }
        at += entry.length;
    }
    std::printf("fds: disk save %s: %u changed side%s put back\n", path, count, count == 1 ? "" : "s");
    std::snprintf(module.status, sizeof module.status, "SAVE LOADED");
    module.pending = {true, 0, count, uint32_t(length)};
    return true;
}

// Describes one plain side of an image as input for the raw track builder. A side that starts
// beyond the file's end gets a null pointer and zero bytes. Side 1 after a 16-byte header starts
// at 16 + 65500 = 65516.
FdsTrackSource track_source(const FdsImageInfo& info, uint32_t side) {
    FdsTrackSource source = {};
    const size_t start = info.header_length + size_t(side) * info.side_size;
    source.data = start < info.size ? info.data + start : nullptr;
    source.available = start < info.size ? info.size - start : 0;
    source.side_size = info.side_size;
    source.qd = info.kind == 3;
    // Follows the current drive options, so a track built for the import has the same gaps and CRC
    // style as the sides it is compared with.
    source.gap_profile = module.options.profile != fds_profile_mesen;
    source.placeholder_crc = module.options.crc_mode == fds_crc_mesen;
    return source;
}

// Patches a copy of the original image, builds raw tracks from the result and replaces the sides
// that differ from those in the drive.
bool import_ips(const char* path) {
    std::vector<uint8_t> patch_bytes;
    InputProblem problem;
    if (!input_read_all(path, state_file_cap, patch_bytes, problem)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    const uint8_t* patch = patch_bytes.data();
    const size_t patch_length = patch_bytes.size();
    bool ok = false;
    unsigned replaced = 0;
    IpsLengths lengths;
    std::vector<uint8_t> patched;
    try {
        // The first call has no output buffer and only yields the lengths; the second fills the
        // buffer, which is then cut to the result length.
        if (ips_apply(patch, patch_length, module.image, module.image_size, nullptr, 0, lengths)) {
            // At least one byte is allocated, so data() is not null; a null buffer would make the
            // second call another measuring pass.
            patched.resize(lengths.buffer ? lengths.buffer : 1);
            ok = ips_apply(patch, patch_length, module.image, module.image_size, patched.data(), patched.size(),
                           lengths);
            patched.resize(lengths.result);
        }
        FdsImageInfo info = {};
        // The patched bytes must still probe as a disk with as many sides as the one loaded. info
        // is used with patched in the loop, so that vector must not be resized after this.
        ok = ok && disk_image_probe(patched.data(), patched.size(), module.options.qd ? disk_probe_qd : 0, info) &&
             info.side_count == fds_side_count();
        for (uint32_t side = 0; ok && side < info.side_count; ++side) {
            const FdsTrackSource source = track_source(info, side);
            // Same pattern again: the call without a buffer gives the track's size, and the next
            // one must fill exactly that many bytes.
            std::vector<uint8_t> track(fds_build_raw_side(source, nullptr, 0));
            ok = fds_build_raw_side(source, track.data(), track.size()) == track.size();
            uint32_t length = 0;
            const uint8_t* current = fds_side_data(int(side), length);
            // Sides that already match are left alone and not counted.
            if (ok && (length != track.size() || std::memcmp(current, track.data(), length) != 0)) {
                ok = fds_replace_side(int(side), track.data(), uint32_t(track.size()));
                replaced += 1;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "%s is not a Mesen disk save for this image\n", path);
        return false;
    }
    std::printf("fds: Mesen save %s: %u side%s from it%s\n", path, replaced, replaced == 1 ? "" : "s",
                module.save_path ? " (written to the disk save at the next save)" : "");
    std::snprintf(module.status, sizeof module.status, "MESEN SAVE LOADED");
    // Takes the place of the own save's pending record, so when both were loaded only the import
    // is reported.
    module.pending = {true, 1, replaced, uint32_t(patch_length)};
    return true;
}

// Rewrites the complete file with all sides that differ from the baseline, not just those changed
// since the last write. The file is built in memory first, then handed over in one piece.
bool write_own_save(int reason) {
    std::vector<int> changed;
    for (uint32_t side = 0; side < fds_side_count(); ++side)
        if (side_changed(int(side))) changed.push_back(int(side));
    bool ok = changed.size() <= max_entries;
    if (!ok)
        std::fprintf(stderr, "cannot write disk save %s: %zu changed sides, the file holds at most %u\n",
                     module.save_path, changed.size(), max_entries);
    std::vector<uint8_t> file;
    if (ok) {
        try {
            DiskSaveHeader header = {};
            std::memcpy(header.magic, "QVFDSAV\x1A", 8);
            header.version = save_version;
            header.identity_crc = module.identity.crc;
            header.identity_hash = module.identity.hash;
            header.region_length = module.identity.region_length;
            header.side_count = module.identity.side_count;
            header.side_size = module.identity.side_size;
            // Records the drive options the tracks were made with; validate_file does not check
            // them.
            header.gap_profile = module.options.profile != fds_profile_mesen;
            header.placeholder_crc = module.options.crc_mode == fds_crc_mesen;
            header.write_at = module.options.write_at == fds_write_at_mesen ? 2 : 0;
            header.changed_sides = uint8_t(changed.size());
            const uint8_t* h = reinterpret_cast<const uint8_t*>(&header);
            file.assign(h, h + sizeof header);
            // changed was filled in rising side order, which validate_file demands.
            for (int side : changed) {
                uint32_t length = 0;
                const uint8_t* data = fds_side_data(side, length);
                DiskSaveEntry entry = {uint8_t(side), {0, 0, 0}, length, crc32_of(data, length)};
                const uint8_t* e = reinterpret_cast<const uint8_t*>(&entry);
                file.insert(file.end(), e, e + sizeof entry);
                file.insert(file.end(), data, data + length);
            }
            const uint32_t crc = crc32_of(file.data(), file.size());
            // Lowest byte first, as le32 reads it back.
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(crc >> (8 * i)));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        // The folder must exist before the write, and neither step runs when building the file
        // failed.
        ok = ok && (!module.make_folder || save_folder_make(module.save_path)) &&
             atomic_write_file(module.save_path, file.data(), file.size());
    }
    if (ok) {
        // Bit 0 is success and the bits above it the reason: an idle save (1) gives 3 when written
        // and 2 when it failed.
        evring_record_full(ring_fds_save, uint16_t(reason << 1 | 1), uint32_t(changed.size()), uint32_t(file.size()));
        module.written += 1;
        std::printf("[cyc disk] f=%ld saved %zu changed side%s to %s\n", module.frame, changed.size(),
                    changed.size() == 1 ? "" : "s", module.save_path);
        std::snprintf(module.status, sizeof module.status, "SAVED F%ld", module.frame);
    } else {
        evring_record_full(ring_fds_save, uint16_t(reason << 1), uint32_t(changed.size()), 0);
        module.failed += 1;
        std::fprintf(stderr, "cannot write disk save %s; previous file retained\n", module.save_path);
        std::snprintf(module.status, sizeof module.status, "SAVE FAILED F%ld", module.frame);
    }
    return ok;
}

// A side's drive form back in the plain form: blocks back to back, without
// gaps, start marks or CRCs. Answers false when the blocks did not fit.
bool plain_side(const uint8_t* track, uint32_t length, uint8_t* out) {
    // Clears the whole side, so whatever the blocks do not fill stays zero.
    std::memset(out, 0, fds_side_size);
    uint32_t written = 0;
    bool cut = false;
    uint32_t file_size = 0;
    uint32_t at = 0;
    bool in_gap = true;
    while (at < length) {
        // Skips gap bytes up to the 0x80 start mark and steps over it, so at then points at the
        // block's type byte.
        if (in_gap) {
            while (at < length && track[at] != 0x80) ++at;
            if (at >= length) break;
            ++at;
        }
        if (at >= length) break;
        uint32_t block;
        switch (track[at]) {
        case 1: block = 56; break;
        case 2: block = 2; break;
        case 3:
            // A file header block gives the size of the data block after it, low byte first: bytes
            // 0x00 0x80 mean 32768, so the type 4 block is 32769 long with its type byte.
            block = 16;
            if (at + 14 < length) file_size = track[at + 13] | track[at + 14] << 8;
            break;
        case 4: block = file_size + 1; break;
        // An unknown type is copied as a single byte, and the search for the next mark goes on
        // from there.
        default: block = 1; break;
        }
        // A block that runs past the track's end is dropped whole and ends the conversion; this
        // does not count as cut.
        if (at + block > length) break;
        for (uint32_t i = 0; i < block; ++i) {
            if (written < fds_side_size)
                out[written++] = track[at + i];
            else
                cut = true;
        }
        // Steps over the block and its two CRC bytes. A start mark directly behind them is
        // consumed here, otherwise the next round scans the gap.
        at += block + 2;
        in_gap = !(at < length && track[at] == 0x80);
        if (!in_gap) ++at;
    }
    return !cut;
}

bool write_export(const char* path) {
    try {
        const size_t header = module.info.header_length;
        std::vector<uint8_t> image(header + size_t(fds_side_count()) * fds_side_size, 0);
        // The container header comes from the original image, so the patch never differs there.
        std::memcpy(image.data(), module.image, header);
        bool cut = false;
        for (uint32_t side = 0; side < fds_side_count(); ++side) {
            uint32_t length = 0;
            const uint8_t* track = fds_side_data(int(side), length);
            // plain_side stands first so that it still runs for later sides once cut is true.
            cut = !plain_side(track, length, image.data() + header + size_t(side) * fds_side_size) || cut;
        }
        // Only a warning: the shortened side is still exported.
        if (cut) std::fprintf(stderr, "--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n");
        const size_t compared = image.size() < module.image_size ? image.size() : module.image_size;
        const std::vector<uint8_t> patch = ips_encode(module.image, image.data(), compared);
        if (atomic_write_file(path, patch.data(), patch.size())) return true;
    } catch (const std::bad_alloc&) {
    }
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}

}  // namespace

// Returns false when a given save or import cannot be used. The order of the steps matters: the
// identity must exist before the own save is checked, and the import comes on top of the restored
// sides.
bool disk_save_load(const char* save_path, const char* import_path, const char* export_path, const uint8_t* image,
                    size_t image_size, const FdsOptions& options) {
    module = DiskSaveModule{};
    module.options = options;
    module.save_path = save_path;
    module.export_path = export_path;
    module.image = image;
    module.image_size = image_size;
    disk_image_probe(image, image_size, options.qd ? disk_probe_qd : 0, module.info);
    module.identity = compute_identity(module.info);
    if (import_path || export_path) {
        if (module.info.kind == 3) {
            std::fprintf(stderr, "--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n");
            return false;
        }
        // Both IPS directions assume full 65500-byte sides: two sides behind a 16-byte header must
        // make exactly 131016 bytes.
        if (image_size != module.info.header_length + size_t(module.info.side_count) * fds_side_size) {
            std::fprintf(stderr, "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides (%zu bytes)\n",
                         image_size);
            return false;
        }
    }
    if (save_path && !load_own_save(save_path)) return false;
    if (!save_path) std::snprintf(module.status, sizeof module.status, "SAVING OFF");
    // Taken between the two loads: sides restored from the own save do not count as unsaved, while
    // a generation change made by the import does and leads to a save.
    module.saved_generation = fds_image_generation();
    if (import_path && !import_ips(import_path)) return false;
    return true;
}

// Does nothing and reports success when the generation has not moved. Without any path it just
// marks the state as saved.
bool save_write_disk(int reason) {
    const uint64_t generation = fds_image_generation();
    if (generation == module.saved_generation) return true;
    bool ok = true;
    if (module.save_path) ok = write_own_save(reason);
    // The export is tried even if the own save failed, and either failure makes the whole save
    // fail.
    if (module.export_path) ok = write_export(module.export_path) && ok;
    if (ok) {
        module.first_unsaved = -1;
        module.saved_generation = generation;
    } else {
        // The generation stays unsaved and both timers restart, so a failing disk is retried after
        // another 60 idle frames, or 3600 at most, and not on each frame.
        module.idle_count = 0;
        module.first_unsaved = module.frame;
    }
    return ok;
}

// Must be called after disk_save_load, which resets the flag along with the rest of the state.
void disk_save_make_folder_on_write() { module.make_folder = true; }

void save_disk_on_eject() {
    if (fds_is_loaded()) save_write_disk(disk_save_reason_eject);
}

// Call once per emulated frame: the idle counter counts calls, and the frame number kept here
// appears in later save messages, those of ejects too.
void save_disk_policy_step(long frame) {
    module.frame = frame;
    if (!fds_is_loaded() || fds_image_generation() == module.saved_generation) {
        module.first_unsaved = -1;
        return;
    }
    if (module.first_unsaved < 0) {
        module.first_unsaved = frame;
        module.idle_count = 0;
        // Without a save path the text stays "SAVING OFF".
        if (module.save_path) std::snprintf(module.status, sizeof module.status, "UNSAVED");
    }
    if (fds_motor_on()) {
        module.idle_count = 0;
    } else if (++module.idle_count > idle_frames - 1) {
        save_write_disk(disk_save_reason_idle);
        return;
    }
    // Bounds the wait when the motor keeps coming back on: unsaved since frame 100 means a save at
    // frame 3700.
    if (frame - module.first_unsaved >= timeout_frames) save_write_disk(disk_save_reason_timeout);
}

// Points into the module's own buffer, whose text changes with later saves.
const char* save_disk_status_text() { return module.status; }

const char* disk_save_validate(const uint8_t* file, size_t length) { return validate_file(file, length); }

// Clears the record once it is reported, so further calls add no second event.
void disk_save_record_load_event() {
    if (!module.pending.present) return;
    evring_record_full(ring_fds_load, uint16_t(module.pending.source), module.pending.count, module.pending.length);
    module.pending.present = false;
}

uint32_t disk_saves_written() { return module.written; }
// Null when no save path was given.
const char* disk_save_path() { return module.save_path; }
