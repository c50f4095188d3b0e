/*
 * Turns register writes into bank maps, mirroring and IRQ state for two related boards. A bank or
 * mirroring write lands in `regs`, and update() then rebuilds the maps from the registers, the
 * same path that power-on takes. The IRQ output rises when the countdown in regs.latch, stepped
 * once per CPU cycle, reaches zero.
 */
#include "cartridge/board_taito_tc.h"

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

void update() {
    const uint32_t last = (cart.prg_pages_4k >> 1) - 1u;
    prg_map_8k(0, regs.reg[0] & 0x3F);
    prg_map_8k(1, regs.reg[1] & 0x3F);
    prg_map_8k(2, last - 1);
    prg_map_8k(3, last);
    chr_map_2k(0, regs.reg[2]);
    chr_map_2k(1, regs.reg[3]);
    for (unsigned i = 0; i < 4; ++i) chr_map_1k(4 + i, regs.reg[4 + i]);
    cart.mirroring = (regs.mirror_reg & 0x40) ? mirroring_horizontal : mirroring_vertical;
}

// TC0690's counter registers at $C000-$C003 and its mirroring at $E000.
void tc0690_control_write(uint16_t address, uint8_t value) {
    switch (address & 0xE003) {
    case 0xC000: regs.irq_latch = value ^ 0xFF; break;
    case 0xC001:
        regs.irq_counter = 0;
        regs.irq_reload = 1;
        break;
    case 0xC002: regs.irq_enable = 1; break;
    case 0xC003:
        regs.irq_enable = 0;
        regs.irq_out = 0;
        // Cancels an IRQ still waiting out its delay, which would otherwise rise after this write.
        regs.latch = 0;
        break;
    case 0xE000:
        regs.mirror_reg = value;
        update();
        break;
    default: break;
    }
}

}  // namespace

void taito_tc_power_on() { update(); }

void taito_tc_write(uint16_t address, uint8_t value) {
    const bool tc0190 = cart.board == board_tc0190;
    // The TC0190 mask leaves out A14, so $E001 becomes $A001 and the branch below is never taken
    // there.
    const uint16_t decoded = address & (tc0190 ? 0xA003 : 0xE003);
    if (decoded >= 0xC000) {
        tc0690_control_write(address, value);
        return;
    }
    // $8000-$8003: R0-R3, $A000-$A003: R4-R7.
    const unsigned index = (decoded & 3) + ((decoded & 0x2000) ? 4 : 0);
    regs.reg[index] = value;
    // Bit 6 of this register is the TC0190's mirroring; update() masks it off the bank number.
    if (tc0190 && index == 0) regs.mirror_reg = value;
    update();
}

void taito_tc_cpu_cycle() {
    if (regs.latch && --regs.latch == 0) regs.irq_out = 1;
}

// With 22 left, 21 steps are quiet and the 22nd raises the output.
uint32_t taito_tc_quiet_cycles() { return regs.latch ? regs.latch - 1u : UINT32_MAX; }
