// ROM read patches: mods replace bytes of PRG ROM as the CPU fetches and
// reads them, either at a CPU address or at a PRG ROM offset that must still
// hold an expected byte. The bus applies them while any exist.
#pragma once

#include <cstdint>

constexpr int rom_patch_capacity = 64;

struct RomReadPatch {
    uint16_t address;        // address patch: the CPU address whose reads are patched
    uint8_t value;           // the byte the CPU receives
    uint8_t compare;         // offset patch: the ROM byte that must be there
    uint8_t by_file_offset;  // 0 address patch, 1 offset patch
    uint32_t offset;         // offset patch: the PRG ROM offset
};

extern RomReadPatch rom_patches[rom_patch_capacity];
extern int rom_patch_total;

inline int cyc_rom_patch_count() { return rom_patch_total; }

// The address must be $8000 or above. An address patch for it is updated,
// else one is appended; false when the table is full.
bool cyc_rom_patch_address(uint16_t address, uint8_t value);
// With a PRG ROM loaded, the offset must lie inside it and hold the
// expected byte. An offset patch for it is updated, else one is appended.
bool cyc_rom_patch_offset(uint32_t rom_offset, uint8_t expected, uint8_t value);
// Removes that offset patch (later entries move up). Address patches go
// only with cyc_rom_patch_clear.
bool cyc_rom_unpatch_offset(uint32_t rom_offset);
void cyc_rom_patch_clear();

// The bus's lookup for one PRG read: the first matching patch gives the
// byte. rom_offset is the PRG map entry of the address's slot plus its low
// 12 bits; RAM and open-bus entries carry flag bits that put it past any ROM.
uint8_t rom_patch_apply(uint32_t rom_offset, uint16_t address, uint8_t byte);
