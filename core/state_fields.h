// A chip's constant table of named fields drives its text dump and its state
// hash, so adding a field takes one new row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct StateFieldInfo {
    const char* name;
    size_t offset;
    size_t size;
};

// h = h * 131 + byte over every byte of every row, in order, from 0.
template <size_t N>
uint64_t state_fields_sum(const StateFieldInfo (&fields)[N], const void* record) {
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    uint64_t h = 0;
    for (const StateFieldInfo& field : fields)
        for (size_t i = 0; i < field.size; ++i) h = h * 131 + bytes[field.offset + i];
    return h;
}

// One line per row: prefix, name, then the bytes in memory order as %02X,
// with a blank before byte 0, 32, 64 ...
template <size_t N>
void state_fields_text(FILE* out, const char* prefix, const StateFieldInfo (&fields)[N], const void* record) {
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    for (const StateFieldInfo& field : fields) {
        std::fprintf(out, "%s%s", prefix, field.name);
        for (size_t i = 0; i < field.size; ++i)
            std::fprintf(out, "%s%02X", i % 32 == 0 ? " " : "", bytes[field.offset + i]);
        std::fputc('\n', out);
    }
}
