/*
 * Prints and hashes records by walking tables of name, offset and size. The state_fields functions
 * take a field byte by byte in memory order, while the state_values functions read it as one
 * number through value_of. Row order sets both the line order and the hash.
 */
#include "records/state_fields.h"

#include <cstring>

namespace {

uint64_t value_of(const StateValueField& field, const void* record) {
    uint64_t value = 0;  // the host is little-endian, as the state files are
    // A short field fills the low bytes and the rest stay zero: bytes 34 12 give 0x1234. A size
    // above 8 would overrun value.
    std::memcpy(&value, static_cast<const uint8_t*>(record) + field.offset, field.size);
    return value;
}

}  // namespace

void state_fields_text(FILE* out, const char* prefix, const StateFieldInfo* fields, size_t count,
                       const void* record) {
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    for (size_t row = 0; row < count; ++row) {
        std::fprintf(out, "%s.%s", prefix, fields[row].name);
        for (uint32_t i = 0; i < fields[row].size; ++i) {
            if (i % 32 == 0) std::fputc(' ', out);
            std::fprintf(out, "%02X", bytes[fields[row].offset + i]);
        }
        std::fputc('\n', out);
    }
}

uint64_t state_fields_sum(const StateFieldInfo* fields, size_t count, const void* record) {
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    uint64_t h = 0;
    for (size_t row = 0; row < count; ++row)
        for (uint32_t i = 0; i < fields[row].size; ++i) h = h * 131 + bytes[fields[row].offset + i];
    return h;
}

void state_values_text(FILE* out, const char* prefix, const StateValueField* fields, size_t count,
                       const void* record) {
    for (size_t row = 0; row < count; ++row) {
        const unsigned long long value = value_of(fields[row], record);
        // The hex width is twice the size, so a 2-byte 0x1F prints as 001F.
        if (fields[row].decimal)
            std::fprintf(out, "%s.%s %llu\n", prefix, fields[row].name, value);
        else
            std::fprintf(out, "%s.%s %0*llX\n", prefix, fields[row].name, 2 * fields[row].size, value);
    }
}

uint64_t state_values_sum(const StateValueField* fields, size_t count, const void* record, uint64_t h) {
    for (size_t row = 0; row < count; ++row) h = h * 131 + value_of(fields[row], record);
    return h;
}
