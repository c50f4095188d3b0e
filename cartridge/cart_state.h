// The cartridge record as the "CART" save-state section: its raw bytes with
// the two buffer pointers zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/cart.h"

constexpr size_t cart_block_size = sizeof(CartDescriptor);

void cart_block_save(uint8_t* out);  // cart_block_size bytes

// Checks a block against the running cartridge: the fields that describe
// its buffers (sizes, page counts, the CHR-RAM place, the header, the board)
// must be the running ones, every map entry, window and EEPROM size must
// stay inside them, and every ranged board register must hold a value the
// register can hold. With apply, copies it in, keeping the running buffer
// pointers. A refused block changes nothing.
bool cart_block_load(const uint8_t* data, size_t size, bool apply);
