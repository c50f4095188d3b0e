/*
 * Register writes are stored in cart.regs, and the PRG and CHR maps are then rebuilt from those
 * registers as a whole. The Namco 108 boards share that rebuild, apart from board 76 with its own
 * layout. Separately, PPU addresses go through an A12 edge filter, and a rise that passes it
 * clocks the IRQ counter, which raises irq_out or, on TC0690, starts a delay.
 */
#include "cartridge/board_mmc3.h"

#include <cstdio>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/ppu_types.h"
#include "records/trace.h"

namespace {

BoardRegs& regs = cart.regs;

// TC0690 raises its IRQ this many CPU cycles after the counter reaches 0.
constexpr uint8_t tc0690_irq_delay = 22;

uint32_t last_bank_8k() { return (cart.prg_pages_4k >> 1) - 1u; }  // wraps below 8 KB; the page mask fixes it

// The 1 KB bank each CHR slot shows: the two 2 KB registers fill the half
// that bank_select bit 7 picks, the four 1 KB registers the other.
void chr_banks(uint8_t (&bank)[8]) {
    // With bit 7 set and reg[0] = 5, slots 4 and 5 show banks 4 and 5, while reg[2] to reg[5] fill
    // slots 0-3.
    const unsigned two_k = (regs.bank_select & 0x80) ? 4 : 0;
    bank[two_k + 0] = regs.reg[0] & 0xFE;
    bank[two_k + 1] = regs.reg[0] | 1;
    bank[two_k + 2] = regs.reg[1] & 0xFE;
    bank[two_k + 3] = regs.reg[1] | 1;
    for (unsigned i = 0; i < 4; ++i) bank[(two_k ^ 4) + i] = regs.reg[2 + i];
}

void map_chr() {
    uint8_t bank[8];
    chr_banks(bank);
    for (unsigned slot = 0; slot < 8; ++slot) {
        uint8_t page = bank[slot];
        // Set again on each rebuild, because a TQROM slot can move between RAM and ROM.
        cart.chr_slot_writable[slot] = cart.chr_is_ram;
        switch (cart.board) {
        case board_tqrom:  // bit 6 picks the 8 KB of CHR-RAM beside the CHR ROM
            if (page & 0x40) {
                chr_map_ram_1k(slot, page & 7);
                cart.chr_slot_writable[slot] = 1;
                // Skips chr_map_1k below, which would replace the RAM entry with a ROM one.
                continue;
            }
            cart.chr_slot_writable[slot] = 0;
            page &= 0x3F;
            break;
        case board_namco118_a12:
        case board_namco118_one_screen:  // CHR A16 follows PPU A12
            page = uint8_t((page & 0x3F) | (slot >= 4 ? 0x40 : 0));
            break;
        default: break;
        }
        chr_map_1k(slot, page);
    }
}

void trace_counted_edge() {
    if (!board_options.trace_mmc3_counter) return;
    std::fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", trace_state.cycle_counter,
                 ppu.scanline, ppu.dot, regs.irq_counter, regs.irq_out, ppu.vbus);
}

void clock_counter() {
    // The zero test comes after the reload or decrement. With a latch of 3, clocks after a reload
    // give 3, 2, 1, 0 and the IRQ comes on the fourth; a latch of 0 asks for one on each clock.
    regs.irq_counter = (regs.irq_counter == 0 || regs.irq_reload) ? regs.irq_latch : uint8_t(regs.irq_counter - 1);
    regs.irq_reload = 0;
    if (regs.irq_counter == 0 && regs.irq_enable) {
        // TC0690 stores its delay in regs.latch instead of raising the line here; a delay already
        // running, or a line already up, is not restarted.
        if (cart.board != board_tc0690)
            regs.irq_out = 1;
        else if (!regs.latch && !regs.irq_out)
            regs.latch = tc0690_irq_delay;
    }
    trace_counted_edge();
}

// The Namco 108's registers: three bank-select bits, six-bit CHR and four-bit
// PRG banks.
void namco108_register_write(uint16_t address, uint8_t value) {
    if (!(address & 1)) {
        // Bits 6 and 7 are dropped, so mmc3_update and chr_banks stay in their unswapped layout.
        regs.bank_select = value & 7;
        return;
    }
    regs.reg[regs.bank_select & 7] = value & (regs.bank_select < 6 ? 0x3F : 0x0F);
}

void namco109_update() {  // board 76: four 2 KB CHR banks, the upper 16 KB fixed
    // Leaves $C000-$FFFF as namco108_power_on mapped it.
    prg_map_8k(0, regs.reg[6] & 0x0F);
    prg_map_8k(1, regs.reg[7] & 0x0F);
    for (unsigned i = 0; i < 4; ++i) chr_map_2k(i, regs.reg[2 + i]);
}

}  // namespace

void mmc3_update() {
    const uint32_t last = last_bank_8k();
    if (cart.board == board_dxrom && cart.header.submapper == 1) {
        prg_map_32k(0);
    } else {
        // Bit 6 exchanges $8000 and $C000: one shows reg[6], the other the second-last bank. With
        // 128 KB, last is 15 and that bank is 14.
        const bool swapped = regs.bank_select & 0x40;
        prg_map_8k(swapped ? 2 : 0, regs.reg[6]);
        prg_map_8k(swapped ? 0 : 2, last - 1);
        prg_map_8k(1, regs.reg[7]);
        prg_map_8k(3, last);
    }
    map_chr();
}

void mmc3_power_on() {
    regs.bank_select = 0;
    for (unsigned i = 0; i < 7; ++i) regs.reg[i] = 0;
    // Together with reg[6] = 0 this puts the first 16 KB at $8000 in order. The registers must be
    // set before mmc3_update derives the maps.
    regs.reg[7] = 1;
    regs.irq_latch = regs.irq_counter = regs.irq_reload = regs.irq_enable = regs.irq_out = 0;
    regs.a12 = 0;
    regs.a12_low_since = 0;
    regs.wram_readable = regs.wram_writable = 1;
    mmc3_update();
    cart.mirroring = mirroring_vertical;
}

void mmc3_write(uint16_t address, uint8_t value) {
    // Only A15-A13 and A0 count, so $9FFF acts as $8001.
    switch (address & 0xE001) {
    case 0x8000:
        regs.bank_select = value;
        // Bits 6 and 7 rearrange the windows at once, even though no bank number has changed.
        mmc3_update();
        break;
    case 0x8001:
        regs.reg[regs.bank_select & 7] = value;
        mmc3_update();
        break;
    case 0xA000:
        regs.mirror_reg = value;
        if (cart.board != board_txsrom) cart.mirroring = (value & 1) ? mirroring_horizontal : mirroring_vertical;
        break;
    case 0xA001:
        regs.ram_protect = value;
        regs.wram_readable = (value >> 7) & 1;
        // 0x80 allows reads and writes, 0xC0 reads only, and 0x00 neither.
        regs.wram_writable = (value & 0xC0) == 0x80;
        break;
    case 0xC000: regs.irq_latch = value; break;
    case 0xC001:
        // The latch is not copied here; the next counter clock does that.
        regs.irq_counter = 0;
        regs.irq_reload = 1;
        break;
    case 0xE000:
        regs.irq_enable = 0;
        regs.irq_out = 0;
        break;
    default:  // 0xE001
        regs.irq_enable = 1;
        break;
    }
}

uint16_t mmc3_txsrom_nametable_page(uint16_t ppu_address) {
    // Undoes the bit 7 swap to find the register behind the slot: $2400 gives slot 1 and reg[0],
    // or slot 5 and reg[3] when bit 7 is set.
    const unsigned slot = (((regs.bank_select & 0x80) ? 4u : 0u) ^ ((ppu_address >> 10) & 7u)) & 7u;
    const uint8_t bank = slot < 4 ? regs.reg[slot >> 1] : regs.reg[2 + (slot - 4)];
    return (bank & 0x80) ? 0x400 : 0;
}

void namco108_power_on() {
    regs.reg[7] = 1;
    if (cart.board == board_namco109) {
        prg_map_default();
        for (unsigned i = 0; i < 4; ++i) chr_map_2k(i, 0);
        return;
    }
    mmc3_update();
    if (cart.board == board_namco118_one_screen) cart.mirroring = mirroring_one_screen_0;
}

void namco108_write(uint16_t address, uint8_t value) {
    // Comes before the range check, so writes at $A000 and above switch the screen too.
    if (cart.board == board_namco118_one_screen)
        cart.mirroring = (value & 0x40) ? mirroring_one_screen_1 : mirroring_one_screen_0;
    if (address >= 0xA000) return;
    namco108_register_write(address, value);
    if (cart.board == board_namco109)
        namco109_update();
    else
        mmc3_update();
}

uint16_t namco108_nametable_page(uint16_t ppu_address) {
    // $2000-$27FF follows reg[0] and $2800-$2FFF reg[1], so both nametables of a pair show the
    // same page.
    const uint8_t bank = (ppu_address & 0x800) ? regs.reg[1] : regs.reg[0];
    return (bank & 0x20) ? 0x400 : 0;
}

bool a12_counted_rise(uint16_t ppu_address) {
    const uint8_t a12 = (ppu_address >> 12) & 1;
    if (!a12) {
        if (regs.a12) {
            regs.a12 = 0;
            // Noted only on the fall, so further low addresses do not restart the measurement.
            regs.a12_low_since = clock_bus.hw.cycles;
        }
        return false;
    }
    if (regs.a12) return false;
    regs.a12 = 1;
    // Low since cycle 100, a rise at 102 is ignored and one at 103 counts. This filters out the
    // quick A12 toggles between pattern fetches within a scanline.
    return clock_bus.hw.cycles - regs.a12_low_since > 2;
}

void mmc3_ppu_addr_watch(uint16_t ppu_address) {
    // Low addresses must be passed in as well: without a seen fall, no later rise is detected.
    if (a12_counted_rise(ppu_address)) clock_counter();
}
