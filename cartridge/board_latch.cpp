#include "cartridge/board_latch.h"

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

// Each half shows the bank its latch picks ($FD: the first register, $FE:
// the second). The latches come from save states too, so only bit 0 counts.
void map_chr() {
    chr_map_4k(0, regs.reg[regs.chr0 & 1]);
    chr_map_4k(1, regs.reg[2 + (regs.chr1 & 1)]);
}

// MMC2 sets latch 0 on the two exact tile-row addresses only; MMC4 on the
// eight bytes of each, as both do for latch 1. True when the address set
// a latch (and mapped the CHR again).
bool set_latches(uint16_t address) {
    switch (address & 0x1FF8) {
    case 0x1FD8: regs.chr1 = 0; break;
    case 0x1FE8: regs.chr1 = 1; break;
    case 0x0FD8:
        if (cart.board == board_mmc4 || address == 0x0FD8) regs.chr0 = 0;
        break;
    case 0x0FE8:
        if (cart.board == board_mmc4 || address == 0x0FE8) regs.chr0 = 1;
        break;
    default: return false;
    }
    map_chr();
    return true;
}

}  // namespace

void latch_power_on() {
    regs.chr0 = regs.chr1 = 1;
    if (cart.board == board_mmc2) {
        const uint32_t last = (cart.prg_pages_4k >> 1) - 1u;
        prg_map_8k(0, 0);
        for (unsigned slot8 = 1; slot8 < 4; ++slot8) prg_map_8k(slot8, last - 3 + slot8);
    } else {
        prg_map_default();
    }
    map_chr();
}

void latch_write(uint16_t address, uint8_t value) {
    switch (address >> 12) {
    case 0xA:
        regs.prg = value & 0x0F;
        if (cart.board == board_mmc2)
            prg_map_8k(0, regs.prg);
        else
            prg_map_16k_low(regs.prg);
        break;
    case 0xB:
    case 0xC:
    case 0xD:
    case 0xE:
        regs.reg[(address >> 12) - 0xB] = value & 0x1F;
        map_chr();
        break;
    case 0xF: cart.mirroring = (value & 1) ? mirroring_horizontal : mirroring_vertical; break;
    default: break;
    }
}

uint8_t latch_chr_read(uint16_t ppu_address) {
    if (!regs.pattern_pending) {
        regs.pattern_pending = 1;
        regs.pattern_addr = ppu_address;
    }
    return chr_map_read(ppu_address);
}

void latch_read_strobe(uint8_t level) {
    if (level || !regs.pattern_pending) return;
    regs.pattern_pending = 0;
    set_latches(regs.pattern_addr);
}

bool latch_pattern_fetched(uint16_t ppu_address) {
    const bool mapped = regs.pattern_pending && set_latches(regs.pattern_addr);
    regs.pattern_pending = 1;
    regs.pattern_addr = ppu_address;
    return mapped;
}
