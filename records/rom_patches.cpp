/*
 * Keeps a small table of byte replacements, packed from index 0 up to rom_patch_total, and looks
 * up each read in it by linear scan. Setters search before appending, so a key holds one entry and
 * a repeated call overwrites it in place.
 */
#include "records/rom_patches.h"

#include <cstring>

#include "records/cart.h"

RomReadPatch rom_patches[rom_patch_capacity];
int rom_patch_total;

namespace {

// Compares just the key of the requested kind; callers pass 0 for the other one.
RomReadPatch* find(bool by_file_offset, uint16_t address, uint32_t rom_offset) {
    for (int i = 0; i < rom_patch_total; ++i) {
        RomReadPatch& patch = rom_patches[i];
        if (patch.by_file_offset != by_file_offset) continue;
        if (by_file_offset ? patch.offset == rom_offset : patch.address == address) return &patch;
    }
    return nullptr;
}

RomReadPatch* append() {
    if (rom_patch_total == rom_patch_capacity) return nullptr;
    RomReadPatch& patch = rom_patches[rom_patch_total++];
    // Removal and clearing leave old bytes behind the count, so a reused slot is zeroed first.
    patch = {};
    return &patch;
}

}  // namespace

bool cyc_rom_patch_address(uint16_t address, uint8_t value) {
    if (address < 0x8000) return false;
    RomReadPatch* patch = find(false, address, 0);
    if (!patch) patch = append();
    if (!patch) return false;
    patch->by_file_offset = 0;
    patch->address = address;
    patch->value = value;
    return true;
}

bool cyc_rom_patch_offset(uint32_t rom_offset, uint8_t expected, uint8_t value) {
    // The range test must precede the indexing. With no ROM loaded both tests are skipped, and
    // rom_patch_apply still compares the byte on each read.
    if (cart.prg_rom && (rom_offset >= cart.prg_rom_size || cart.prg_rom[rom_offset] != expected)) return false;
    RomReadPatch* patch = find(true, 0, rom_offset);
    if (!patch) patch = append();
    if (!patch) return false;
    patch->by_file_offset = 1;
    patch->offset = rom_offset;
    patch->compare = expected;
    patch->value = value;
    return true;
}

bool cyc_rom_unpatch_offset(uint32_t rom_offset) {
    RomReadPatch* patch = find(true, 0, rom_offset);
    if (!patch) return false;
    const int index = int(patch - rom_patches);
    // The ranges overlap, hence memmove: removing index 1 of 5 shifts three entries down, and
    // removing the last shifts none.
    std::memmove(&rom_patches[index], &rom_patches[index + 1],
                 sizeof(RomReadPatch) * size_t(rom_patch_total - index - 1));
    rom_patch_total -= 1;
    return true;
}

void cyc_rom_patch_clear() { rom_patch_total = 0; }

uint8_t rom_patch_apply(uint32_t rom_offset, uint16_t address, uint8_t byte) {
    for (int i = 0; i < rom_patch_total; ++i) {
        const RomReadPatch& patch = rom_patches[i];
        // A failed compare doesn't end the search, so a later address patch can still supply the
        // byte.
        const bool match = patch.by_file_offset
                               ? rom_offset < cart.prg_rom_size && rom_offset == patch.offset && byte == patch.compare
                               : address == patch.address;
        if (match) return patch.value;
    }
    return byte;
}
