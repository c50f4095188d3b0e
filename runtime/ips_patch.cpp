/*
 * Applies and writes IPS patches. ips_apply reads the whole patch before it writes, so a call with
 * a null destination measures and a second one with a large enough buffer does the work.
 * ips_encode walks both images, lets next_record shape each changed stretch, and emits it as a
 * literal or a run.
 */
#include "runtime/ips_patch.h"

#include <algorithm>
#include <cstring>

#include "records/patch_formats.h"

namespace {

constexpr size_t max_record = 65535;
// A run record takes 8 bytes, a literal 5 plus its data: four equal bytes cost 8 instead of 9.
constexpr size_t run_threshold = 4;
// Splitting a literal can add a run (8 bytes) and another literal header (5), 13 in all, so 14 is
// the first length that gains.
constexpr size_t literal_run_break = 14;
constexpr size_t max_offset = 0xFFFFFF;

void put24(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

struct Record {
    size_t start;
    size_t length;
    bool run;
};

// The record starting at s: grows while the new bytes differ from the old.
Record next_record(const uint8_t* old_image, const uint8_t* new_image, size_t length, size_t s) {
    Record r = {s, 1, false};
    size_t same = 1;  // trailing bytes of one value
    // If all bytes differ from the old, 7 7 7 7 7 9 gives a run of 5. 1 2 and fourteen zeros reach
    // length 16, then fall back to 2, leaving the zeros to the next call.
    while (s + r.length < length && new_image[s + r.length] != old_image[s + r.length]) {
        const uint8_t byte = new_image[s + r.length];
        const bool continues = byte == new_image[s + r.length - 1];
        if (r.run) {
            if (!continues || r.length == max_record) break;
            r.length += 1;
            continue;
        }
        if (r.length == max_record) break;
        same = continues ? same + 1 : 1;
        r.length += 1;
        if (same == r.length && r.length == run_threshold) {
            r.run = true;
        } else if (same == literal_run_break && r.length > same) {
            // A long stretch of one value inside a literal: end before it so
            // that it becomes a run record of its own.
            r.length -= same;
            break;
        }
    }
    return r;
}

}  // namespace

bool ips_apply(const uint8_t* patch, size_t patch_length, const uint8_t* source, size_t source_length,
               uint8_t* destination, size_t capacity, IpsLengths& lengths) {
    lengths = {};
    IpsReading reading;
    PatchProblem problem;
    if (patch_detect_kind(patch, patch_length) != patch_kind_ips ||
        !ips_read(patch, patch_length, source_length, reading, problem))
        return false;
    // A 10-byte source with records ending at 16 needs 16 bytes, of which 10 to 15 are zeroed
    // first.
    lengths.buffer = size_t(std::max<uint64_t>(source_length, reading.end));
    lengths.result = size_t(reading.result_length);
    if (!destination) return true;
    if (capacity < lengths.buffer) return false;
    if (source_length) std::memcpy(destination, source, source_length);
    std::memset(destination + source_length, 0, lengths.buffer - source_length);
    ips_write_records(reading, destination);
    return true;
}

std::vector<uint8_t> ips_encode(const uint8_t* old_image, const uint8_t* new_image, size_t length) {
    std::vector<uint8_t> out = {'P', 'A', 'T', 'C', 'H'};
    if (length > max_offset + 1) length = max_offset + 1;
    size_t s = 0;
    while (s < length) {
        if (new_image[s] == old_image[s]) {
            ++s;
            continue;
        }
        Record r = next_record(old_image, new_image, length, s);
        if (r.start == ips_eof_offset) {
            // Start one byte earlier, rewriting that byte with its new value.
            r = {r.start - 1, r.length + 1, false};
            // The byte cut off is picked up by the next pass, as s advances by the final length.
            if (r.length > max_record) r.length = max_record;
        }
        put24(out, uint32_t(r.start));
        if (r.run) {
            // Length 0 marks a run; next_record keeps literals at 1 byte or more, so the two stay
            // distinct.
            put16(out, 0);
            put16(out, uint32_t(r.length));
            out.push_back(new_image[r.start]);
        } else {
            put16(out, uint32_t(r.length));
            out.insert(out.end(), new_image + r.start, new_image + r.start + r.length);
        }
        s = r.start + r.length;
    }
    out.insert(out.end(), {'E', 'O', 'F'});
    return out;
}
