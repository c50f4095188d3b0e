#include "cartridge/board_cnrom_protected.h"

#include "records/cart.h"

bool cnrom_protected_chr_enabled() {
    // Submappers 4-7 name the latch value the enable pins want. Without one
    // (submapper 0) it answers once the game has made more than two $2007
    // reads, past the protection check (verify per game).
    const BoardRegs& regs = cart.regs;
    const uint8_t sub = cart.header.submapper;
    if (sub >= 4 && sub <= 7) return (regs.latch & 3) + 4 == sub;
    return sub == 0 && regs.ppudata_reads > 2;
}
