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

// A field read as one little-endian number, for records whose dumps show
// values rather than bytes.
struct StateValueField {
    const char* name;
    uint32_t offset;  // bytes from the start of the record
    uint8_t size;     // 1, 2, 4 or 8 bytes
    bool decimal;     // shown in decimal; else in hex, two digits a byte
};

// One line per row: "<prefix>.<name> <value>".
void state_values_text(FILE* out, const char* prefix, const StateValueField* fields, size_t count,
                       const void* record);

// h := h * 131 + value over the rows in order, from h (0 to start), wrapping.
uint64_t state_values_sum(const StateValueField* fields, size_t count, const void* record, uint64_t h = 0);
