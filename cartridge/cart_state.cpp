/*
 * Saves the cartridge record as raw bytes and takes it back only once every check has passed.
 * Loading copies the block into a static scratch record, gives that the running buffer pointers,
 * and compares sizes, map entries and board fields there. The running record is overwritten in a
 * single copy at the end, so a refusal at any check leaves it as it was.
 */
#include "cartridge/cart_state.h"

#include <algorithm>
#include <cstring>

#include "cartridge/board_state_ranges.h"

namespace {

CartDescriptor staged;  // the record under check (133 KB: kept off the stack)

bool same_buffers(const CartDescriptor& a, const CartDescriptor& b) {
    return a.prg_rom_size == b.prg_rom_size && a.prg_pages_4k == b.prg_pages_4k && a.chr_size == b.chr_size &&
           a.chr_pages_1k == b.chr_pages_1k && a.chr_is_ram == b.chr_is_ram && a.chr_ram_offset == b.chr_ram_offset &&
           a.chr_ram_size == b.chr_ram_size && a.prg_ram_size == b.prg_ram_size && a.board == b.board &&
           a.is_disk_system == b.is_disk_system && std::memcmp(&a.header, &b.header, sizeof a.header) == 0;
}

bool maps_inside(const CartDescriptor& c) {
    const uint64_t prg_bytes = uint64_t(c.prg_pages_4k) << 12;
    for (uint32_t entry : c.prg_map) {
        if (entry == prg_map_open_bus) continue;
        // PRG entries are byte offsets of whole 4 KB pages, so the low 12 bits must be zero.
        if (entry & 0xFFF) return false;
        if (entry & prg_map_ram_bit) {
            if ((entry & ~prg_map_ram_bit) >= prg_ram_capacity) return false;
        } else if (entry + uint64_t(0x1000) > prg_bytes) {
            return false;
        }
    }
    const uint64_t chr_bytes =
        std::max<uint64_t>(uint64_t(c.chr_pages_1k) << 10, uint64_t(c.chr_ram_offset) + c.chr_ram_size);
    for (uint32_t entry : c.chr_map)
        if (entry + uint64_t(0x400) > chr_bytes) return false;
    return c.prg_ram_window < prg_ram_capacity;
}

}  // namespace

void cart_block_save(uint8_t* out) {
    std::memcpy(out, &cart, sizeof cart);
    constexpr size_t pointer_size = sizeof(uint8_t*);
    std::memset(out + offsetof(CartDescriptor, prg_rom), 0, pointer_size);
    std::memset(out + offsetof(CartDescriptor, chr), 0, pointer_size);
}

bool cart_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != cart_block_size) return false;
    std::memcpy(&staged, data, sizeof staged);
    // The saved pointers are zero, so the live ones go in before the final copy puts this record
    // over the running one.
    staged.prg_rom = cart.prg_rom;
    staged.chr = cart.chr;
    if (!same_buffers(staged, cart) || !maps_inside(staged)) return false;
    if (staged.mirroring > mirroring_one_screen_1) return false;
    if (staged.eeprom_a.size > sizeof staged.eeprom_a.data || staged.eeprom_b.size > sizeof staged.eeprom_b.data)
        return false;
    if (staged.barcode.module_count > sizeof staged.barcode.modules) return false;
    if (!board_fields_in_range(staged)) return false;
    if (apply) std::memcpy(&cart, &staged, sizeof cart);
    return true;
}
