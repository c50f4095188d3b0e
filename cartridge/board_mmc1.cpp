#include "cartridge/board_mmc1.h"

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"

namespace {

constexpr uint32_t kib = 1024;
BoardRegs& regs = cart.regs;

// MMC1A ignores the PRG-RAM disable bit and uses bit 3 of the PRG register
// as an outer bit of the fixed bank.
bool mmc1a_rules() { return cart.board == board_mmc1a || cart.header.submapper == 3; }

bool prg_above_256k() { return cart.prg_pages_4k > 64; }

// The CHR register that drives the extra bits: in 4 KB mode the one of the
// pattern table the PPU last addressed.
uint8_t chr_register_in_force() { return ((regs.ctrl & 0x10) && regs.a12) ? regs.chr1 : regs.chr0; }

void update_mirroring() {
    if (cart.header.submapper == 7) {
        cart.mirroring = cart.header.vertical_mirroring ? mirroring_vertical : mirroring_horizontal;
        return;
    }
    static constexpr uint8_t by_ctrl[4] = {mirroring_one_screen_0, mirroring_one_screen_1, mirroring_vertical,
                                           mirroring_horizontal};
    cart.mirroring = by_ctrl[regs.ctrl & 3];
}

void update_prg(uint8_t outer) {
    uint32_t fixed_low = 0;
    uint32_t fixed_high = 15;
    if (mmc1a_rules() && (regs.prg & 0x10)) {
        fixed_low = regs.prg & 8;
        fixed_high = fixed_low | 7;
    }
    const uint32_t bank = (regs.prg & 0x0Fu) | outer;
    switch ((regs.ctrl >> 2) & 3) {
    case 0:
    case 1: prg_map_32k(bank >> 1); break;
    case 2:
        prg_map_16k_low(fixed_low | outer);
        prg_map_16k_high(bank);
        break;
    default:
        prg_map_16k_low(bank);
        prg_map_16k_high(outer | fixed_high);
        break;
    }
    if (cart.header.submapper == 5) prg_map_32k(0);  // SEROM / SHROM: no PRG banking
}

void update_prg_ram(uint8_t chr_in_force) {
    bool disabled = mmc1a_rules() ? false : (regs.prg & 0x10);
    uint32_t window = 0;
    if (cart.chr_size > 8 * kib) {
        if (cart.prg_ram_size >= 16 * kib) window = (chr_in_force & 0x10u) << 9;
    } else if (cart.prg_ram_size == 32 * kib) {
        window = (chr_in_force & 0x0Cu) << 11;  // SXROM
    } else if (cart.prg_ram_size == 16 * kib) {
        window = (chr_in_force & 0x08u) << 10;  // SOROM
    } else if (!prg_above_256k() && cart.prg_ram_size == 8 * kib) {
        disabled |= (chr_in_force & 0x10) != 0;  // SNROM: CHR bit 4 is a second RAM enable
    }
    cart.prg_ram_window = window;
    regs.wram_readable = regs.wram_writable = !disabled;
}

}  // namespace

void mmc1_update() {
    update_mirroring();
    const uint8_t chr_in_force = chr_register_in_force();
    const uint8_t outer = prg_above_256k() ? (chr_in_force & 0x10) : 0;  // SUROM, SXROM: 256 KB halves
    update_prg(outer);
    if (regs.ctrl & 0x10) {
        chr_map_4k(0, regs.chr0);
        chr_map_4k(1, regs.chr1);
    } else {
        chr_map_8k(regs.chr0 >> 1);
    }
    update_prg_ram(chr_in_force);
}

void mmc1_power_on() {
    regs.ctrl = 0x0C;
    mmc1_update();
}

void mmc1_write(uint16_t address, uint8_t value) {
    // The serial port takes one write per M2 edge pair: the second of two
    // writes on consecutive cycles (a read-modify-write) is lost.
    const uint64_t now = clock_bus.hw.cycles;
    if (now == regs.write_cycle + 1) return;
    regs.write_cycle = now;
    if (value & 0x80) {
        regs.ctrl |= 0x0C;
        regs.shift = 0;
        regs.shift_count = 0;
        mmc1_update();
        return;
    }
    regs.shift = uint8_t((regs.shift >> 1) | ((value & 1) << 4));
    if (++regs.shift_count < 5) return;
    uint8_t* const targets[4] = {&regs.ctrl, &regs.chr0, &regs.chr1, &regs.prg};
    *targets[(address >> 13) & 3] = regs.shift;
    regs.shift = 0;
    regs.shift_count = 0;
    mmc1_update();
}

// The CHR-register bits that reach past CHR on this board, as the updates
// above take them: PRG A18 past 256 KB (SUROM, SXROM), and the PRG-RAM
// bank or second enable (SOROM, SXROM, SNROM).
uint8_t chr_bits_beyond_chr() {
    const uint8_t outer = prg_above_256k() ? 0x10 : 0;
    if (cart.chr_size > 8 * kib) return outer | (cart.prg_ram_size >= 16 * kib ? 0x10 : 0);
    if (cart.prg_ram_size == 32 * kib) return outer | 0x0C;
    if (cart.prg_ram_size == 16 * kib) return outer | 0x08;
    return outer | (!prg_above_256k() && cart.prg_ram_size == 8 * kib ? 0x10 : 0);
}

bool mmc1_a12_switches_banks() { return (regs.ctrl & 0x10) && ((regs.chr0 ^ regs.chr1) & chr_bits_beyond_chr()); }

void mmc1_ppu_addr_watch(uint16_t ppu_address) {
    const uint8_t a12 = (ppu_address >> 12) & 1;
    if (a12 == regs.a12) return;
    regs.a12 = a12;
    if (mmc1_a12_switches_banks()) mmc1_update();
}

bool mmc1_plain_wram() {
    return cart.board == board_mmc1 && cart.header.submapper == 0 && regs.wram_enabled &&
           cart.prg_ram_size == 8 * kib && cart.chr_is_ram && cart.chr_pages_1k <= 8 && cart.prg_pages_4k <= 64;
}

bool mmc1_wram_open() {
    if (!mmc1_plain_wram() || !regs.wram_readable || cart.prg_ram_window != 0) return false;
    return !(regs.prg & 0x10) && !(regs.chr0 & 0x10) && (!(regs.ctrl & 0x10) || !(regs.chr1 & 0x10));
}

bool mmc1_prg_outer_bank_settled() {
    if (cart.prg_rom_size <= 256 * kib || !(regs.ctrl & 0x10)) return true;
    return ((regs.chr0 ^ regs.chr1) & 0x10) == 0;
}
