// Battery-backed memory seen as flat byte strings ("save regions"), so that
// a battery save file is simply the region's bytes. Region 0 is the
// cartridge's own: PRG NV-RAM, then CHR NV-RAM, then the expansion RAM the
// board keeps powered (MMC5, Namco 163), or the Bandai boards' EEPROM.
// Region 1 exists only on the Datach (board 157): its barcode unit's EEPROM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/cart.h"

// The expansion RAM bytes a board's region 0 holds with this header: board
// power-on keeps them, since a save is loaded before it.
size_t cart_exram_saved_bytes(const NesHeaderInfo& header, uint16_t board);

size_t cart_save_size(unsigned region);  // 0 when the region is absent
// Both refuse (copying nothing) unless size is exactly the region's size
// and the buffer is non-null for a non-zero size.
bool cart_save_export(unsigned region, uint8_t* destination, size_t size);
bool cart_save_import(unsigned region, const uint8_t* source, size_t size);
