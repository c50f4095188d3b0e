// ROM read patches: mods replace bytes of PRG ROM as the CPU reads them.
#pragma once

#include <cstdint>

constexpr int rom_patch_capacity = 64;

struct RomReadPatch {
    uint8_t by_file_offset;  // 1: match a PRG ROM offset and a compare byte; 0: match a CPU address
    uint8_t compare;
    uint8_t value;
    uint8_t pad;
    uint32_t offset;         // PRG ROM offset (file-offset mode)
    uint16_t address;        // CPU address (address mode)
};

extern RomReadPatch rom_patches[rom_patch_capacity];
extern int rom_patch_total;

inline int cyc_rom_patch_count() { return rom_patch_total; }

// The first matching patch replaces the byte. rom_offset is the PRG ROM
// offset the CPU address maps to (only meaningful for ROM-mapped slots).
uint8_t rom_patch_apply(uint32_t rom_offset, uint16_t address, uint8_t byte);
