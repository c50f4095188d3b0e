// Laying one colour over a stretch of picture values, eight to a store:
// with rendering off most of a picture is laid this way, and a plain loop
// stores the values one by one.
#pragma once

#include <cstdint>
#include <cstring>

inline void fill_picture_values(uint16_t* to, uint32_t count, uint16_t value) {
    using Eight = uint16_t __attribute__((vector_size(16)));
    const Eight eight = Eight{} + value;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(to + i, &eight, sizeof eight);
    for (; i < count; ++i) to[i] = value;
}
