// The Datach barcode reader of board 157: a typed EAN-13, UPC-A or EAN-8
// number becomes a stream of light and dark modules that the board plays
// back against the CPU cycle counter.
#pragma once

#include <cstdint>

#include "records/cart.h"

constexpr uint32_t barcode_max_module_cycles = 1000000;

// Queues a barcode on board 157: 8, 12 or 13 digits with a valid check
// digit, module_cycles CPU cycles per module (1..1000000). False, with the
// queued barcode unchanged, for anything else.
bool cart_datach_barcode(const char* digits, uint32_t module_cycles);

// The reader's data bit at CPU cycle `cycle`: the stored module (1 light,
// 0 bar) while the swipe is under way, else 0.
inline uint8_t barcode_bit_at(const BarcodeState& barcode, uint64_t cycle) {
    if (barcode.module_cycles == 0 || cycle < barcode.start_cycle) return 0;
    const uint64_t module = (cycle - barcode.start_cycle) / barcode.module_cycles;
    const uint32_t count = barcode.module_count < sizeof barcode.modules ? barcode.module_count
                                                                         : uint32_t(sizeof barcode.modules);
    return module < count ? barcode.modules[module] : 0;
}
