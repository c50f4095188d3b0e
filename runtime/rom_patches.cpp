/*
 * Substitutes bytes on PRG ROM reads by scanning the table in order; the first match wins, so an
 * earlier entry hides later ones.
 */
#include "runtime/rom_patches.h"

#include "cartridge/cart.h"

RomReadPatch rom_patches[rom_patch_capacity];
int rom_patch_total;

uint8_t rom_patch_apply(uint32_t rom_offset, uint16_t address, uint8_t byte) {
    for (int i = 0; i < rom_patch_total; ++i) {
        const RomReadPatch& patch = rom_patches[i];
        // An address entry matches whatever byte was read; an offset entry also needs the compare
        // byte.
        const bool match = patch.by_file_offset
                               ? rom_offset < cart.prg_rom_size && rom_offset == patch.offset && byte == patch.compare
                               : address == patch.address;
        if (match) return patch.value;
    }
    return byte;
}
