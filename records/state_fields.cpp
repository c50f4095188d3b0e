#include "records/state_fields.h"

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
