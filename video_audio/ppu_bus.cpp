// The PPU bus: address lines A8-A13 straight from the chip, A0-A7 through the
// external octal latch, and the memories behind them (CIRAM, the cartridge's
// CHR, palette RAM inside the chip).
#include "records/board_ports.h"
#include "records/cart.h"
#include "video_audio/ppu_steps.h"

uint32_t ppu_chr_buffer_size() {
    const uint32_t allocation = cart.chr_pages_1k << 10;
    const uint32_t with_extra_ram = cart.chr_ram_offset + cart.chr_ram_size;
    return allocation > with_extra_ram ? allocation : with_extra_ram;
}

namespace {

// CHR byte offset of a pattern write, or none when it falls outside the
// buffer (a board may map past a small CHR-RAM).
bool chr_write_offset(uint16_t address, unsigned slot, uint32_t& offset) {
    offset = cart.board == board_mmc5 ? board_mmc5_chr_offset(address) : (cart.chr_map[slot] | (address & 0x03FFu));
    if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    return cart.chr && offset < ppu_chr_buffer_size();
}

}  // namespace

void ppu_pattern_write(uint16_t address, uint8_t value) {
    const unsigned slot = (address >> 10) & 7;
    if ((cart.n163_ciram_slots >> slot) & 1) {
        ppu.ciram[ppu_pattern_ciram_index(address, slot)] = value;
        return;
    }
    uint32_t offset;
    if (cart.chr_slot_writable[slot] && chr_write_offset(address, slot, offset)) cart.chr[offset] = value;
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
    if (!ppu.pal_enable) ppu_pattern_write(address, value);
}
