#include "runtime/ips_patch.h"

#include <cstring>

namespace {

constexpr size_t max_record = 65535;
constexpr size_t run_threshold = 4;
constexpr size_t literal_run_break = 14;
constexpr size_t max_offset = 0xFFFFFF;

uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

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
    if (!patch || patch_length <= 7 || std::memcmp(patch, "PATCH", 5) != 0) return false;
    size_t result = source_length;
    size_t truncate = 0;
    bool truncated = false;
    size_t at = 5;
    for (;;) {
        if (patch_length - at < 3) return false;
        if (std::memcmp(patch + at, "EOF", 3) == 0) {
            if (patch_length - at >= 6) {
                truncate = be24(patch + at + 3);
                truncated = true;
            }
            break;
        }
        if (patch_length - at < 5) return false;
        const size_t offset = be24(patch + at);
        size_t size = be16(patch + at + 3);
        at += 5;
        if (size == 0) {
            if (patch_length - at < 3) return false;
            size = be16(patch + at);
            at += 3;
        } else {
            if (patch_length - at < size) return false;
            at += size;
        }
        if (patch_length - at < 3) return false;
        if (offset + size > result) result = offset + size;
    }
    lengths.buffer = result;
    lengths.result = truncated && truncate < result ? truncate : result;
    if (!destination) return true;
    if (capacity < lengths.buffer) return false;
    std::memcpy(destination, source, source_length < result ? source_length : result);
    if (result > source_length) std::memset(destination + source_length, 0, result - source_length);
    at = 5;
    while (std::memcmp(patch + at, "EOF", 3) != 0) {
        const size_t offset = be24(patch + at);
        const size_t size = be16(patch + at + 3);
        at += 5;
        if (size == 0) {
            std::memset(destination + offset, patch[at + 2], be16(patch + at));
            at += 3;
        } else {
            std::memcpy(destination + offset, patch + at, size);
            at += size;
        }
    }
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
            if (r.length > max_record) r.length = max_record;
        }
        put24(out, uint32_t(r.start));
        if (r.run) {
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
