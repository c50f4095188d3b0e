/*
 * Splits a written address and value into three registers, from which the update derives PRG
 * banks, CHR bank and mirroring; a latch alone remaps nothing until the update runs.
 */
#include "cartridge/board_active_enterprises.h"

#include "cartridge/board_maps.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

}  // namespace

void active_enterprises_power_on() {
    regs.chr1 = 0x80;
    active_enterprises_update();
}

void active_enterprises_latch(uint16_t address, uint8_t value) {
    regs.latch = uint8_t(address);
    regs.chr1 = uint8_t(address >> 8);
    regs.chr0 = value & 3;
}

// The 1.5 MB cartridge (Action 52) fills chip selects 0, 1 and 3, so chip
// 2 reads open bus and chip 3 is its third 512 KB.
void active_enterprises_update() {
    const unsigned chip = (regs.chr1 >> 3) & 3;
    const bool three_chips = cart.prg_rom_size == 1572864;
    if (three_chips && chip == 2) {
        for (unsigned slot = 0; slot < 8; ++slot) prg_map_4k_open_bus(slot);
    } else {
        const uint32_t base = (three_chips && chip == 3) ? 64 : chip * 32;
        // Address bits 6-10 pick the 16 KB bank within the chip: with three chips, $9940 gives 64
        // + 4 + 1 = 69, mapped as 68 and 69 because bit 5 is clear.
        const uint32_t bank = base + ((regs.chr1 << 2) & 0x1F) + (regs.latch >> 6);
        const bool bank_16k = regs.latch & 0x20;
        prg_map_16k_low(bank_16k ? bank : bank & ~1u);
        prg_map_16k_high(bank_16k ? bank : bank | 1u);
    }
    cart.mirroring = (regs.chr1 & 0x20) ? mirroring_horizontal : mirroring_vertical;
    chr_map_8k((regs.latch & 0x0Fu) * 4 + regs.chr0);
}
