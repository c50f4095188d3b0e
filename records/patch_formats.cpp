/*
 * Applies IPS, IPS32 and BPS patches held in memory to a source image and builds the result in a
 * caller's vector. The leading bytes choose the format. IPS goes through two passes, one that
 * checks each record and gathers it into a reading and one that writes the records over a copy of
 * the source, while BPS is decoded and written in a single pass between checksum tests. Both run
 * inside one guard that empties the output on failure, so a caller gets a whole image or nothing.
 * Neither the source nor the patch may point into the output vector, which is resized while they
 * are still being read.
 */
#include "records/patch_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "records/byte_hash.h"

namespace {

// Three little-endian CRC-32 values: the source's at the footer's start, the target's 4 bytes on
// and the patch's own 8 bytes on.
constexpr size_t bps_footer_size = 12;
constexpr int bps_number_bytes = 10;  // enough for any 64-bit number

// Returning false lets a check refuse and leave in one statement. A null problem drops the reason
// but still fails.
bool fail(PatchProblem* problem, const char* reason) {
    if (problem) std::snprintf(problem->reason, sizeof problem->reason, "%s", reason);
    return false;
}

bool fail_too_large(PatchProblem* problem) {
    if (problem)
        std::snprintf(problem->reason, sizeof problem->reason,
                      "The patch would make an image larger than %llu MiB.",
                      static_cast<unsigned long long>(patch_output_cap >> 20));
    return false;
}

// The first byte is the most significant: 01 02 03 gives 0x010203. At most 8 bytes fit the result,
// and the caller must have checked that they are there.
uint64_t read_be(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The IPS and IPS32 layouts differ only in the width of offsets and the
// end marker.
struct IpsLayout {
    int offset_bytes;
    const char* end_marker;
};

// Each marker is exactly as long as its layout's offset, so the one length check made before
// reading an offset also covers the marker comparison.
IpsLayout ips_layout(PatchKind kind) { return kind == patch_kind_ips ? IpsLayout{3, "EOF"} : IpsLayout{4, "EEOF"}; }

// The BPS reader: variable-length numbers and the patch position, which
// must stay before the footer.
struct BpsCursor {
    // Every reader keeps at <= footer, which is why footer - at can be used as the bytes left
    // without wrapping.
    const uint8_t* patch;
    size_t at;
    size_t footer;

    // Seven bits a byte, lowest group first, with the high bit set on the last byte. False means
    // the number ran into the footer, overflowed 64 bits or did not end in time.
    bool number(uint64_t& out) {
        uint64_t data = 0, shift = 1;
        for (int i = 0; i < bps_number_bytes; ++i) {
            if (at >= footer) return false;
            const uint8_t byte = patch[at++];
            uint64_t part;
            if (__builtin_mul_overflow(uint64_t(byte & 0x7F), shift, &part) ||
                __builtin_add_overflow(data, part, &data))
                return false;
            if (byte & 0x80) {
                out = data;
                return true;
            }
            // Adding the new shift for each further byte gives every value a single encoding. 7F
            // 80 is 127 + 128 + 0 = 255, and 00 80 is 128, the smallest two-byte number.
            if (__builtin_mul_overflow(shift, uint64_t(128), &shift) || __builtin_add_overflow(data, shift, &data))
                return false;
        }
        return false;
    }
};

// A relative offset of SourceCopy and TargetCopy: bit 0 the sign, the rest
// the magnitude, moved onto the command's running offset.
bool move_relative(uint64_t encoded, uint64_t& offset) {
    // With the running offset at 10, an encoded 5 is minus 2 and gives 8, while an encoded 4 is
    // plus 2 and gives 12. A move below zero or past 64 bits is refused.
    const uint64_t magnitude = encoded >> 1;
    if (encoded & 1) {
        if (magnitude > offset) return false;
        offset -= magnitude;
        return true;
    }
    return !__builtin_add_overflow(offset, magnitude, &offset);
}

bool bps_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
               std::vector<uint8_t>& out, PatchProblem* problem) {
    if (length < 4 + bps_footer_size || std::memcmp(patch, "BPS1", 4) != 0)
        return fail(problem, "This is not a BPS patch.");
    const size_t footer = length - bps_footer_size;
    // The patch's own checksum covers all but its last four bytes. It is tested first, so that a
    // damaged patch is not reported as one made for a different ROM.
    if (crc32_of(patch, length - 4) != read_le32(patch + length - 4))
        return fail(problem, "The patch file is damaged: its checksum does not match.");
    if (crc32_of(source, source_length) != read_le32(patch + footer))
        return fail(problem, "The patch is for a different ROM: the source checksum does not match.");
    BpsCursor cursor = {patch, 4, footer};
    uint64_t source_size = 0, target_size = 0, metadata_size = 0;
    if (!cursor.number(source_size) || !cursor.number(target_size) || !cursor.number(metadata_size))
        return fail(problem, "The patch header is damaged.");
    if (source_size != source_length) return fail(problem, "The patch is for a ROM of another size.");
    if (metadata_size > footer - cursor.at) return fail(problem, "The patch header is damaged.");
    cursor.at += size_t(metadata_size);
    // The declared size is tested before the resize, so a header alone cannot ask for more memory
    // than the cap.
    if (target_size > patch_output_cap) return fail_too_large(problem);
    out.resize(size_t(target_size));
    // The two copy offsets are kept apart and carry over from one action to the next, since each
    // relative number moves on from where the last copy of its kind ended.
    uint64_t written = 0, source_offset = 0, target_offset = 0;
    while (written < target_size) {
        uint64_t action = 0;
        if (!cursor.number(action)) return fail(problem, "The patch ends before its target is complete.");
        // The low two bits select the action and the rest is the length less one: 13 is action 1
        // with 4 bytes. A count is therefore at least 1, so every pass moves the output forward
        // and the loop ends.
        const uint64_t count = (action >> 2) + 1;
        if (count > target_size - written) return fail(problem, "A patch action writes past the target's end.");
        uint8_t* to = out.data() + written;
        switch (action & 3) {
        case 0:  // SourceRead: the source's bytes at the output position
            // Testing the position first keeps the subtraction from wrapping once the output has
            // grown longer than the source.
            if (written > source_length || count > source_length - written)
                return fail(problem, "A patch action reads past the source's end.");
            std::memcpy(to, source + written, size_t(count));
            break;
        case 1:  // TargetRead: bytes from the patch
            if (count > footer - cursor.at) return fail(problem, "The patch ends before its target is complete.");
            std::memcpy(to, patch + cursor.at, size_t(count));
            cursor.at += size_t(count);
            break;
        case 2: {  // SourceCopy
            uint64_t relative = 0;
            if (!cursor.number(relative) || !move_relative(relative, source_offset))
                return fail(problem, "A patch action has a bad offset.");
            if (source_offset > source_length || count > source_length - source_offset)
                return fail(problem, "A patch action reads past the source's end.");
            std::memcpy(to, source + source_offset, size_t(count));
            source_offset += count;
            break;
        }
        default: {  // TargetCopy: only bytes already written
            uint64_t relative = 0;
            if (!cursor.number(relative) || !move_relative(relative, target_offset))
                return fail(problem, "A patch action has a bad offset.");
            // Copied byte by byte because the ranges may overlap. With 10 bytes written, an offset
            // of 9 and a count of 4, each byte read is the one just stored, so byte 9 is repeated
            // four times. The limit moves with i for the same reason, and a memcpy would not give
            // this result.
            for (uint64_t i = 0; i < count; ++i) {
                if (target_offset >= written + i) return fail(problem, "A patch action copies bytes not yet written.");
                to[i] = out[size_t(target_offset++)];
            }
            break;
        }
        }
        written += count;
    }
    if (cursor.at != footer) return fail(problem, "The patch has extra bytes after its last action.");
    // The last test, run on the finished image. The bytes are already in out by then, and it is
    // the guard around this call that removes them on a mismatch.
    if (crc32_of(out.data(), out.size()) != read_le32(patch + footer + 4))
        return fail(problem, "The patched image's checksum does not match the patch.");
    return true;
}

// Runs an apply function with the output emptied on failure and an
// allocation failure turned into a refusal.
template <typename Apply>
int guarded(std::vector<uint8_t>& out, PatchProblem* problem, Apply apply) {
    // Stays false when apply throws, and the handler's fail keeps it so, which sends every failure
    // through the same emptying below.
    bool ok = false;
    try {
        ok = apply();
    } catch (const std::bad_alloc&) {
        ok = fail(problem, "There is not enough memory to apply the patch.");
    }
    if (!ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return ok ? 1 : 0;
}

bool bps_apply_allowed(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                       PatchProblem* problem) {
    // The shortest patch that can be read is 19 bytes: 4 of magic, three one-byte numbers and the
    // 12-byte footer.
    if (!patch || length <= 18) return fail(problem, "The patch is too short to be a BPS patch.");
    if (!source && source_length) return fail(problem, "There is no source image.");
    return true;
}

}  // namespace

PatchKind patch_detect_kind(const uint8_t* patch, size_t length) {
    // Four bytes are enough for the BPS magic. The two IPS magics need five, so their length is
    // tested separately.
    if (!patch || length < 4) return patch_kind_none;
    if (length >= 5 && std::memcmp(patch, "PATCH", 5) == 0) return patch_kind_ips;
    if (length >= 5 && std::memcmp(patch, "IPS32", 5) == 0) return patch_kind_ips32;
    if (std::memcmp(patch, "BPS1", 4) == 0) return patch_kind_bps;
    return patch_kind_none;
}

// Checks the whole patch without touching an image. The records point into the patch, which must
// outlive the reading, and out is complete only when the answer is true.
bool ips_read(const uint8_t* patch, size_t length, size_t source_length, IpsReading& out, PatchProblem& problem) {
    out = {};
    const PatchKind kind = patch_detect_kind(patch, length);
    if (kind != patch_kind_ips && kind != patch_kind_ips32) return fail(&problem, "This is not an IPS patch.");
    const IpsLayout layout = ips_layout(kind);
    const size_t marker_length = std::strlen(layout.end_marker);
    if (length < 5 + marker_length) return fail(&problem, "The patch is too short.");
    size_t at = 5;
    for (;;) {
        if (length - at < size_t(layout.offset_bytes))
            return fail(&problem, "The patch is truncated: its end marker is missing.");
        // Tested before the offset is decoded, so in an IPS patch the bytes 45 4F 46 end the list
        // and are never taken as offset 0x454F46.
        if (std::memcmp(patch + at, layout.end_marker, marker_length) == 0) break;
        IpsRecord record = {};
        record.offset = read_be(patch + at, layout.offset_bytes);
        at += size_t(layout.offset_bytes);
        if (length - at < 2) return fail(&problem, "The patch is truncated inside a record.");
        record.size = uint32_t(read_be(patch + at, 2));
        at += 2;
        // A size of zero marks a run: a two-byte length and one fill byte follow in place of data.
        // 00 00 00 10 FF fills 16 bytes with FF.
        if (record.size == 0) {
            if (length - at < 3) return fail(&problem, "The patch is truncated inside a record.");
            record.run = true;
            record.size = uint32_t(read_be(patch + at, 2));
            record.fill = patch[at + 2];
            at += 3;
        } else {
            if (length - at < record.size) return fail(&problem, "The patch is truncated inside a record.");
            record.data = patch + at;
            at += record.size;
        }
        // The end is the furthest byte reached by any record, as records need not be in order.
        // Testing it here bounds what the caller later allocates.
        out.end = std::max(out.end, record.offset + record.size);
        if (out.end > patch_output_cap) return fail_too_large(&problem);
        out.records.push_back(record);
    }
    at += marker_length;
    out.kind = kind;
    out.result_length = std::max<uint64_t>(source_length, out.end);
    // Some IPS tools put the image's new length after "EOF" to shorten it.
    if (kind == patch_kind_ips && length - at >= 3) out.result_length = std::min(out.result_length, read_be(patch + at, 3));
    return true;
}

// The destination must hold reading.end bytes, which can be more than result_length. Records are
// written in patch order, so where two overlap the later one wins.
void ips_write_records(const IpsReading& reading, uint8_t* destination) {
    for (const IpsRecord& record : reading.records) {
        uint8_t* to = destination + record.offset;
        if (record.run)
            std::memset(to, record.fill, record.size);
        else
            std::memcpy(to, record.data, record.size);
    }
}

int patch_apply_ips(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                    std::vector<uint8_t>& out, PatchProblem* problem) {
    return guarded(out, problem, [&] {
        if (!source && source_length) return fail(problem, "There is no source image.");
        // A local problem is needed because ips_read takes a reference, while the caller's pointer
        // may be null.
        PatchProblem reason;
        IpsReading reading;
        if (!ips_read(patch, length, source_length, reading, reason)) return fail(problem, reason.reason);
        // Sized for the furthest write and cut to the result length only afterwards, since records
        // may lie beyond a shortened end. Bytes past the source that no record covers stay zero.
        out.assign(size_t(std::max<uint64_t>(source_length, reading.end)), 0);
        if (source_length) std::memcpy(out.data(), source, source_length);
        ips_write_records(reading, out.data());
        out.resize(size_t(reading.result_length));
        return true;
    });
}

int patch_apply_bps(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                    std::vector<uint8_t>& out, PatchProblem* problem) {
    return guarded(out, problem, [&] {
        if (!patch) return fail(problem, "This is not a BPS patch.");
        if (!source && source_length) return fail(problem, "There is no source image.");
        return bps_apply(source, source_length, patch, length, out, problem);
    });
}

int patch_apply_bps_checked(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                            std::vector<uint8_t>& out, PatchProblem* problem) {
    if (!bps_apply_allowed(source, source_length, patch, length, problem)) {
        // This refusal happens outside the guard, so the output has to be emptied here.
        out.clear();
        return 0;
    }
    return patch_apply_bps(source, source_length, patch, length, out, problem);
}

int patch_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                std::vector<uint8_t>& out, PatchProblem* problem) {
    if (patch_detect_kind(patch, length) == patch_kind_bps)
        return patch_apply_bps_checked(source, source_length, patch, length, out, problem);
    // Unrecognised or null patches also come this way, and ips_read refuses them with its own
    // message.
    return patch_apply_ips(source, source_length, patch, length, out, problem);
}
