// Placeholder until the board table lands: generic PRG-RAM at $6000-$7FFF and
// straight bank maps only.
#include "cartridge/board.h"

#include <cstring>

#include "cartridge/cart.h"

CartDescriptor cart;

void board_power_on() {
    std::memset(cart.prg_map, 0, sizeof cart.prg_map);
    for (uint32_t slot = 0; slot < 8; ++slot) {
        uint32_t pages = cart.prg_pages_4k ? cart.prg_pages_4k : 1;
        cart.prg_map[slot] = (slot & (pages - 1)) << 12;
        cart.chr_map[slot] = slot << 10;
    }
    cart.regs.wram_enabled = cart.regs.wram_readable = cart.regs.wram_writable = cart.prg_ram_size != 0;
}

static uint32_t wram_index(uint16_t address) {
    return ((address & 0x1FFFu) + cart.prg_ram_window) % cart.prg_ram_size;
}

void board_cpu_write(uint16_t address, uint8_t value) {
    if (address >= 0x6000 && address < 0x8000 && cart.regs.wram_enabled && cart.regs.wram_writable &&
        cart.prg_ram_size)
        cart.prg_ram[wram_index(address)] = value;
}

bool board_cpu_read(uint16_t address, uint8_t& value) {
    if (address < 0x6000 || !cart.regs.wram_enabled || !cart.regs.wram_readable || !cart.prg_ram_size)
        return false;
    value = cart.prg_ram[wram_index(address)];
    return true;
}

void board_cpu_read_snoop(uint16_t, uint8_t) {}
void board_cpu_cycle() {}
void board_drive_tick() {}
bool board_irq_line() { return cart.regs.irq_out != 0; }
uint8_t board_chr_read(uint16_t ppu_address) {
    if (!cart.chr) return 0;
    return cart.chr[(cart.chr_map[(ppu_address >> 10) & 7] + (ppu_address & 0x3FF)) % (cart.chr_pages_1k << 10)];
}
bool board_addr_is_prg_rom(uint16_t address) {
    return address >= 0x8000 && !(cart.prg_map[(address >> 12) & 7] & (prg_map_ram_bit | prg_map_open_bus));
}
bool board_prg_outer_bank_settled() { return true; }
bool board_mmc1_plain_wram() { return false; }
uint64_t board_state_hash(uint64_t seed) { return seed; }
void board_state_text(FILE*) {}
