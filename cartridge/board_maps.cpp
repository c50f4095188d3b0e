/*
 * Turns bank numbers into byte offsets in cart.prg_map and cart.chr_map, one entry for each 4 KB
 * PRG or 1 KB CHR window. Wider mappings split into single pages, where the page mask is applied.
 * Readers add the low address bits to an entry, and the CHR readers bound the result again.
 */
#include "cartridge/board_maps.h"

#include <algorithm>

#include "records/cart.h"
#include "records/clock_bus_state.h"

namespace {

// The count minus one works as a mask when the count is a power of two: 32 pages give 31. An empty
// ROM gives 0, so each bank becomes page 0.
uint32_t prg_mask() { return cart.prg_pages_4k ? cart.prg_pages_4k - 1 : 0; }
uint32_t chr_mask() { return cart.chr_pages_1k ? cart.chr_pages_1k - 1 : 0; }

}  // namespace

void prg_map_4k(unsigned slot, uint32_t page) { cart.prg_map[slot & 7] = (page & prg_mask()) << 12; }

void prg_map_8k(unsigned slot8, uint32_t bank) {
    for (unsigned i = 0; i < 2; ++i) prg_map_4k(slot8 * 2 + i, bank * 2 + i);
}

void prg_map_16k_low(uint32_t bank) {
    for (unsigned i = 0; i < 4; ++i) prg_map_4k(i, bank * 4 + i);
}

void prg_map_16k_high(uint32_t bank) {
    for (unsigned i = 0; i < 4; ++i) prg_map_4k(4 + i, bank * 4 + i);
}

void prg_map_32k(uint32_t bank) {
    for (unsigned i = 0; i < 8; ++i) prg_map_4k(i, bank * 8 + i);
}

void prg_map_default() {
    prg_map_16k_low(0);
    prg_map_16k_high(prg_last_bank_16k());
    chr_map_8k(0);
}

void prg_map_4k_open_bus(unsigned slot) { cart.prg_map[slot & 7] = prg_map_open_bus; }

// With 8 KB of ROM, (2 >> 2) - 1 is 0xFFFFFFFF; prg_map_16k_high then masks with 1 and gets pages
// 0, 1, 0, 1.
uint32_t prg_last_bank_16k() { return (cart.prg_pages_4k >> 2) - 1u; }

void chr_map_1k(unsigned slot, uint32_t page) { cart.chr_map[slot & 7] = (page & chr_mask()) << 10; }

void chr_map_2k(unsigned slot2, uint32_t bank) {
    for (unsigned i = 0; i < 2; ++i) chr_map_1k(slot2 * 2 + i, bank * 2 + i);
}

void chr_map_4k(unsigned half, uint32_t bank) {
    for (unsigned i = 0; i < 4; ++i) chr_map_1k(half * 4 + i, bank * 4 + i);
}

void chr_map_8k(uint32_t bank) {
    for (unsigned i = 0; i < 8; ++i) chr_map_1k(i, bank * 8 + i);
}

// Leaves cart.chr_slot_writable alone, so the caller has to set it. With 8 KB of RAM, page 9
// becomes page 1.
void chr_map_ram_1k(unsigned slot, uint32_t page) {
    const uint32_t ram_pages = cart.chr_ram_size >> 10;
    const uint32_t mask = ram_pages ? ram_pages - 1 : 0;
    cart.chr_map[slot & 7] = cart.chr_ram_offset + ((page & mask) << 10);
}

uint8_t chr_map_read(uint16_t ppu_address) {
    uint32_t offset = cart.chr_map[(ppu_address >> 10) & 7] + (ppu_address & 0x3FFu);
    if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    return chr_buffer_read(offset);
}

const uint8_t* chr_map_page(unsigned slot) {
    const uint32_t first = cart.chr_map[slot & 7];
    const uint32_t last = first + 0x3FFu;
    // An entry near the top of 32 bits makes last wrap below first, which the later bound checks
    // would miss.
    if (last < first || !cart.chr) return nullptr;
    if (cart.chr_is_ram && cart.chr_size && last >= cart.chr_size) return nullptr;
    const uint32_t buffer = std::max(cart.chr_pages_1k << 10, cart.chr_ram_offset + cart.chr_ram_size);
    return last < buffer ? cart.chr + first : nullptr;
}

uint8_t chr_buffer_read(uint32_t offset) {
    // Maps come from board registers and save states: whatever they hold,
    // the read stays inside the buffer (CHR ROM, then any extra CHR-RAM).
    const uint32_t buffer = std::max(cart.chr_pages_1k << 10, cart.chr_ram_offset + cart.chr_ram_size);
    if (!cart.chr || buffer == 0) return 0;
    if (offset >= buffer) offset %= buffer;
    return cart.chr[offset];
}

void board_default_maps() {
    for (unsigned slot = 0; slot < 8; ++slot) {
        prg_map_4k(slot, slot);
        chr_map_1k(slot, slot);
    }
}

uint8_t board_bus_conflict(uint16_t address, uint8_t value) {
    const uint32_t entry = cart.prg_map[(address >> 12) & 7];
    const uint32_t low = address & 0xFFFu;
    uint8_t driven = clock_bus.hw.data_bus;  // an open-bus slot leaves the bus as it was
    if (entry & prg_map_open_bus) return value & driven;
    if (entry & prg_map_ram_bit)
        driven = cart.prg_ram[(entry | low) & (prg_ram_capacity - 1)];
    else if (cart.prg_rom)
        driven = cart.prg_rom[(entry | low) & ((cart.prg_pages_4k << 12) - 1)];
    // A 0 bit from either side wins: writing 0x35 over a ROM byte of 0x13 gives 0x11.
    return value & driven;
}
