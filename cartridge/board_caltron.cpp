/*
 * Latches bank registers from writes and returns whether one was taken; banks change only in the
 * update, mirroring at once.
 */
#include "cartridge/board_caltron.h"

#include "cartridge/board_maps.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

}  // namespace

bool caltron_latch(uint16_t address, uint8_t value) {
    if (address >= 0x8000) {
        if (!(regs.prg & 4)) return false;
        regs.latch = board_bus_conflict(address, value) & 3;
        return true;
    }
    if (address < 0x6000 || address >= 0x6800) return false;
    regs.prg = address & 7;
    regs.chr0 = (address >> 3) & 3;
    cart.mirroring = (address & 0x20) ? mirroring_horizontal : mirroring_vertical;
    return true;
}

void caltron_update() {
    prg_map_32k(regs.prg);
    // The inner bits survive an outer write: outer 2 with inner 3 selects 8 KB bank 11.
    chr_map_8k(regs.chr0 * 4u + regs.latch);
}
