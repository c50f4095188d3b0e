/*
 * Fixed PRG windows surround a bank latched in regs.prg, and a one-shot cycle counter drives
 * regs.irq_out. Writes below $A000 stop and clear the counter, those at $A000-$BFFF start it, and
 * ntdec_2722_cycle steps it until it stays at 4096.
 */
#include "cartridge/board_ntdec_2722.h"

#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"

namespace {

BoardRegs& regs = cart.regs;

}  // namespace

void ntdec_2722_power_on() {
    prg_map_8k(0, 4);
    prg_map_8k(1, 5);
    prg_map_8k(2, 0);
    prg_map_8k(3, 7);
}

bool ntdec_2722_latch(uint16_t address, uint8_t value) {
    if (address < 0xA000) {
        regs.irq_enable = 0;
        regs.irq_out = 0;
        regs.irq_counter16 = 0;
    } else if (address < 0xC000) {
        // The counter starts one cycle after the write (verify on hardware).
        if (!regs.irq_enable) regs.write_cycle = clock_bus.hw.cycles + 1;
        regs.irq_enable = 1;
    } else if (address >= 0xE000) {
        // No window is remapped here; the true result tells the caller that the latch was written.
        regs.prg = value & 7;
        return true;
    }
    return false;
}

bool ntdec_2722_read(uint16_t address, uint8_t& value) {
    if (address < 0x6000 || !cart.prg_rom) return false;
    const uint32_t mask = cart.prg_pages_4k - 1;
    // $6000 selects 4 KB page 12 and $7000 page 13, before the mask.
    const uint32_t page = (6u * 2 + ((address >> 12) & 1)) & mask;  // 8 KB bank 6
    value = cart.prg_rom[(page << 12) | (address & 0xFFFu)];
    return true;
}

void ntdec_2722_cycle() {
    if (!regs.irq_enable || clock_bus.hw.cycles == regs.write_cycle || regs.irq_counter16 >= 4096) return;
    if (++regs.irq_counter16 == 4096) regs.irq_out = 1;
}

uint32_t ntdec_2722_quiet_cycles() {
    if (!regs.irq_enable || regs.irq_out || regs.irq_counter16 >= 4096) return UINT32_MAX;
    // At 4094 one step is still quiet, as the second reaches 4096.
    return 4095u - regs.irq_counter16;
}
