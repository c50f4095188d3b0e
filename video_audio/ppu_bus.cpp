// The PPU bus: address lines A8-A13 straight from the chip, A0-A7 through the
// external octal latch, and the memories behind them (CIRAM, the cartridge's
// CHR, palette RAM inside the chip).
#include "cartridge/board.h"
#include "cartridge/cart.h"
#include "video_audio/ppu_internal.h"

uint32_t ppu_chr_buffer_size() {
    const uint32_t allocation = cart.chr_pages_1k << 10;
    const uint32_t with_extra_ram = cart.chr_ram_offset + cart.chr_ram_size;
    return allocation > with_extra_ram ? allocation : with_extra_ram;
}

uint16_t ppu_ciram_index(uint16_t bus) {
    uint16_t page;
    if (ppu_board_selects_nametable_page(cart.board)) [[unlikely]] {
        page = uint16_t(board_nametable_page(bus) & 0x0C00);
    } else if (cart.header.four_screen) {
        page = uint16_t(bus & 0x0C00);
    } else {
        switch (cart.mirroring) {
        case mirroring_horizontal: page = uint16_t((bus >> 1) & 0x0400); break;
        case mirroring_vertical: page = uint16_t(bus & 0x0400); break;
        case mirroring_one_screen_0: page = 0; break;
        default: page = 0x0400; break;
        }
    }
    return uint16_t(ppu.octal_latch | (bus & 0x0300) | page);
}

namespace {

inline uint16_t pattern_ciram_index(uint16_t address, unsigned slot) {
    return uint16_t(((address & 0x03FF) | cart.chr_map[slot]) & 0x0FFF);
}

// CHR byte offset of a pattern write, or none when it falls outside the
// buffer (a board may map past a small CHR-RAM).
bool chr_write_offset(uint16_t address, unsigned slot, uint32_t& offset) {
    offset = cart.board == 5 ? board_mmc5_chr_offset(address) : (cart.chr_map[slot] | (address & 0x03FFu));
    if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    return cart.chr && offset < ppu_chr_buffer_size();
}

void pattern_write(uint16_t address, uint8_t value) {
    const unsigned slot = (address >> 10) & 7;
    if ((cart.n163_ciram_slots >> slot) & 1) {
        ppu.ciram[pattern_ciram_index(address, slot)] = value;
        return;
    }
    uint32_t offset;
    if (cart.chr_slot_writable[slot] && chr_write_offset(address, slot, offset)) cart.chr[offset] = value;
}

}  // namespace

uint8_t ppu_bus_read() {
    const uint16_t bus = ppu.vbus;
    const uint16_t address = uint16_t((bus & 0x3F00) | ppu.octal_latch);
    const uint8_t bus_low = uint8_t(bus);
    uint8_t byte;
    if (bus & 0x2000) {
        byte = bus_low;
        if (!board_nametable_read(address, ppu.rd, byte)) byte = ppu.ciram[ppu_ciram_index(bus)];
    } else {
        const unsigned slot = (address >> 10) & 7;
        if ((cart.n163_ciram_slots >> slot) & 1) [[unlikely]] {
            byte = ppu.rd ? ppu.ciram[pattern_ciram_index(address, slot)] : bus_low;
        } else {
            byte = ppu.rd ? board_chr_read(address) : bus_low;
        }
        // A write strobe still high from a $2007 write lands whatever the bus
        // carries in pattern memory.
        if (ppu.wr) [[unlikely]]
            pattern_write(address, bus_low);
    }
    ppu.vbus = uint16_t((bus & 0xFF00) | byte);
    return byte;
}

void ppu_bus_write_cycle(uint8_t value) {
    const uint16_t bus = ppu.vbus;
    if ((bus & 0x3FFF) >= 0x3F00) {
        ppu.palette[ppu_palette_index(bus)] = value & 0x3F;
        return;
    }
    const uint16_t address = uint16_t((bus & 0x3F00) | ppu.octal_latch);
    if (bus & 0x2000) {
        if (!board_nametable_write(address, value)) ppu.ciram[ppu_ciram_index(bus)] = value;
        return;
    }
    // With the palette selected the VRAM write strobe stays low.
    if (!ppu.pal_enable) pattern_write(address, value);
}
