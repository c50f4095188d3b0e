#include "cartridge/board_oeka_kids.h"

#include "cartridge/board_maps.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

bool in_name_tables(uint16_t ppu_address) {
    return (ppu_address & 0x3FFF) >= 0x2000 && (ppu_address & 0x3FFF) < 0x3000;
}

}  // namespace

// `ctrl` (latch bit 2) picks the upper pair of 4 KB banks for both halves.
void oeka_kids_update() {
    prg_map_32k(regs.latch & 3);
    chr_map_4k(0, regs.chr0 + regs.ctrl);
    chr_map_4k(1, regs.ctrl + 3u);
}

void oeka_kids_watch(uint16_t ppu_address) {
    if (in_name_tables(ppu_address) && !in_name_tables(regs.pattern_addr)) {
        regs.chr0 = (ppu_address >> 8) & 3;
        chr_map_4k(0, regs.chr0 + regs.ctrl);
    }
    regs.pattern_addr = ppu_address;
}
