// One table of named fields per chip record drives its text dump and its
// state hash, so a new field needs one new row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct StateFieldInfo {
    const char* name;
    uint32_t offset;  // bytes from the start of the record
    uint32_t size;    // bytes
};

// One line per row: "<prefix>.<name>", then the field's bytes in memory
// order as %02X, with a blank before the first byte and before every 32nd.
void state_fields_text(FILE* out, const char* prefix, const StateFieldInfo* fields, size_t count,
                       const void* record);

// h := h * 131 + byte over every byte of every row in order, from 0, wrapping.
uint64_t state_fields_sum(const StateFieldInfo* fields, size_t count, const void* record);
