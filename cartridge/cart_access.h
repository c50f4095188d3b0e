// The loaded cartridge's memories and identity as the machine, the save
// states and the runtime read them.
#pragma once

#include <cstddef>
#include <cstdint>

uint8_t* cart_prg_ram(size_t& size);  // null and 0 without PRG-RAM
uint8_t* cart_chr_ram(size_t& size);  // null and 0 without CHR-RAM

// FNV-1a 32 over the PRG ROM; cached until the ROM is patched at run time.
uint32_t cart_prg_hash();
bool cart_header_pal();
