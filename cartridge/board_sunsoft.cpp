/*
 * Emulates three chips that share BoardRegs and one mirroring table, chosen by cart.board.
 * sunsoft_write hands a CPU write to the chip's handler, which stores it and rebuilds the maps
 * when a bank, mirroring or RAM setting may have changed. Sunsoft-3 and FME-7 count down in
 * sunsoft_cycle; sunsoft_run_cycles does many steps at once and sunsoft_quiet_cycles predicts the
 * next IRQ, so these three must agree on when it rises. FME-7 cycles also drive the 5B sound
 * state. Sunsoft-4 can instead show CHR banks as name tables.
 */
#include "cartridge/board_sunsoft.h"

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "cartridge/sunsoft5b_sound.h"

namespace {

BoardRegs& regs = cart.regs;

Fme7Regs& fme7() { return *reinterpret_cast<Fme7Regs*>(regs.fme7); }
Sunsoft5bSound& sound() { return *reinterpret_cast<Sunsoft5bSound*>(regs.sunsoft5b); }

// The mirroring register's four values, shared by all three chips.
constexpr uint8_t mirroring_by_register[4] = {mirroring_vertical, mirroring_horizontal, mirroring_one_screen_0,
                                              mirroring_one_screen_1};

constexpr uint8_t sunsoft4_chr_nametables = 0x10;  // $E000 bit 4
constexpr uint8_t sunsoft4_wram_enable = 0x10;     // $F000 bit 4
constexpr uint8_t fme7_ram_select = 0x40;          // $6000 register bit 6
// Both top bits set means a value of at least 0xC0, so fme7_update can test them with one >=.
constexpr uint8_t fme7_ram_enabled = 0xC0;         // RAM selected and enabled
constexpr uint8_t fme7_irq_enable = 0x01;
constexpr uint8_t fme7_count_enable = 0x80;

// ---- Sunsoft-3 -----------------------------------------------------------

void sunsoft3_update() {
    for (unsigned i = 0; i < 4; ++i) chr_map_2k(i, regs.reg[i]);
    prg_map_16k_low(regs.prg);
    prg_map_16k_high(prg_last_bank_16k());
    cart.mirroring = mirroring_by_register[regs.mirror_reg & 3];
}

void sunsoft3_write(uint16_t address, uint8_t value) {
    switch (address & 0xF800) {
    case 0x8000: regs.irq_out = 0; return;  // acknowledge
    case 0x8800:
    case 0x9800:
    case 0xA800:
    // Address bits 12-13 number the register: $8800 is 0 and $B800 is 3.
    case 0xB800: regs.reg[(address >> 12) & 3] = value; break;
    case 0xC800:
        // High byte first after a $D800 write, then alternating.
        regs.irq_counter16 = regs.irq_mode ? uint16_t((regs.irq_counter16 & 0xFF00) | value)
                                           : uint16_t((regs.irq_counter16 & 0x00FF) | value << 8);
        // irq_mode is the byte selector: 0 means the next write is the high byte. Writing 0x12
        // then 0x34 after $D800 gives 0x1234.
        regs.irq_mode ^= 1;
        return;
    case 0xD800:
        regs.irq_mode = 0;
        regs.irq_enable = (value >> 4) & 1;
        return;
    case 0xE800: regs.mirror_reg = value & 3; break;
    case 0xF800: regs.prg = value; break;
    default: return;
    }
    sunsoft3_update();
}

void sunsoft3_cycle() {
    if (!regs.irq_enable) return;
    // Tests the old value, so a counter of 2 raises the IRQ on the third step and wraps to 0xFFFF.
    // Clearing the enable makes it fire once until $D800 is written again.
    if (regs.irq_counter16-- == 0) {
        regs.irq_enable = 0;
        regs.irq_out = 1;
    }
}

// ---- Sunsoft-4 -----------------------------------------------------------

void sunsoft4_update() {
    for (unsigned i = 0; i < 4; ++i) chr_map_2k(i, regs.reg[i]);
    prg_map_16k_low(regs.prg & 0x0Fu);
    prg_map_16k_high(prg_last_bank_16k());
    cart.mirroring = mirroring_by_register[regs.ctrl & 3];
    // Bit 4 of the PRG register switches RAM reads and writes together, so it is masked off the
    // bank number above.
    regs.wram_readable = regs.wram_writable = (regs.prg & sunsoft4_wram_enable) ? 1 : 0;
}

void sunsoft4_write(uint16_t address, uint8_t value) {
    const unsigned n = (address >> 12) & 7;
    if (n < 4)
        regs.reg[n] = value;
    else if (n < 6)
        regs.reg[n] = value | 0x80;  // the name-table banks sit in the upper 128 KB
    else if (n == 6)
        regs.ctrl = value;
    else
        regs.prg = value;
    sunsoft4_update();
}

// The name-table register (4 or 5) that name table n shows.
unsigned sunsoft4_nametable_register(uint16_t ppu_address) {
    if (cart.header.four_screen) return ((ppu_address >> 10) & 3) ? 5 : 4;
    switch (cart.mirroring) {
    // Vertical mirroring follows address bit 10, so $2400 uses register 5. Horizontal follows bit
    // 11, so $2400 uses register 4 and $2800 register 5.
    case mirroring_vertical: return 4 + ((ppu_address >> 10) & 1);
    case mirroring_horizontal: return 4 + ((ppu_address >> 11) & 1);
    case mirroring_one_screen_0: return 4;
    default: return 5;
    }
}

// ---- FME-7 ---------------------------------------------------------------

uint32_t prg_8k_mask() { return cart.prg_pages_4k >= 2 ? (cart.prg_pages_4k >> 1) - 1 : 0; }

void fme7_update() {
    const Fme7Regs& f = fme7();
    for (unsigned slot = 0; slot < 8; ++slot) chr_map_1k(slot, f.chr[slot]);
    // prg[0] belongs to the $6000 window, so the three switchable ROM slots start at prg[1].
    for (unsigned i = 0; i < 3; ++i) prg_map_8k(i, f.prg[1 + i] & 0x3Fu);
    prg_map_8k(3, (cart.prg_pages_4k >> 1) - 1);
    cart.mirroring = mirroring_by_register[f.mirroring & 3];
    // The bank number is scaled to bytes and wrapped to the RAM present: with 8 KB, every bank
    // lands on offset 0. The guard avoids dividing by zero.
    if (cart.prg_ram_size) cart.prg_ram_window = ((f.prg[0] & 0x3Fu) << 13) % cart.prg_ram_size;
    regs.wram_readable = regs.wram_writable = f.prg[0] >= fme7_ram_enabled ? 1 : 0;
}

void fme7_parameter(uint8_t value) {
    Fme7Regs& f = fme7();
    // Commands 0-7 are CHR banks, 8 is the $6000 window, 9-11 are PRG slots, 12 is mirroring and
    // 13-15 belong to the IRQ.
    const uint8_t command = f.command & 0x0F;
    if (command < 8) {
        f.chr[command] = value;
    } else if (command < 12) {
        f.prg[command - 8] = value;
    } else if (command == 12) {
        f.mirroring = value & 3;
    } else if (command == 13) {
        f.irq_ctrl = value;
        // Any write to the IRQ control acknowledges, even one that leaves the IRQ enabled.
        regs.irq_out = 0;
        return;
    } else {
        // Writes go straight into the live counter, with no latch: command 14 sets the low byte
        // and 15 the high byte.
        f.counter = command == 14 ? uint16_t((f.counter & 0xFF00) | value) : uint16_t((f.counter & 0x00FF) | value << 8);
        return;
    }
    fme7_update();
}

void fme7_write(uint16_t address, uint8_t value) {
    switch (address & 0xE000) {
    case 0x8000: fme7().command = value & 0x0F; break;
    case 0xA000: fme7_parameter(value); break;
    case 0xC000: sound().address = value; break;
    default: sunsoft5b_write(sound(), value); break;
    }
}

void fme7_cycle() {
    Fme7Regs& f = fme7();
    if (f.irq_ctrl & fme7_count_enable) {
        // The decrement sits first in the condition so that the counter runs even with the IRQ
        // disabled. It wraps from 0 to 0xFFFF and keeps going.
        if (f.counter-- == 0 && (f.irq_ctrl & fme7_irq_enable)) regs.irq_out = 1;
    }
    sunsoft5b_cycle(sound());
}

}  // namespace

void sunsoft_power_on() {
    switch (cart.board) {
    case board_sunsoft3: sunsoft3_update(); break;
    case board_sunsoft4: sunsoft4_update(); break;
    default:
        sunsoft5b_power_on(sound());
        fme7_update();
        break;
    }
}

void sunsoft_write(uint16_t address, uint8_t value) {
    if (address < 0x8000) return;
    switch (cart.board) {
    case board_sunsoft3: sunsoft3_write(address, value); break;
    case board_sunsoft4: sunsoft4_write(address, value); break;
    default: fme7_write(address, value); break;
    }
}

// The two results are separate: handled says ROM is selected at $6000, and the return value says a
// byte was supplied. With RAM selected both are false and the access is left to the caller.
bool sunsoft_read(uint16_t address, uint8_t& value, bool& handled) {
    handled = false;
    if (cart.board != board_fme7 || address < 0x6000) return false;
    const uint8_t bank = fme7().prg[0];
    if (bank & fme7_ram_select) return false;
    handled = true;
    if (!cart.prg_rom) return false;
    // Bank 5 read at $6123 gives 0xA000 | 0x0123 = 0xA123 in a ROM of 64 pages.
    const uint32_t offset = ((bank & 0x3Fu) & prg_8k_mask()) << 13 | (address & 0x1FFFu);
    value = cart.prg_rom[offset & ((cart.prg_pages_4k << 12) - 1)];
    return true;
}

void sunsoft_cycle() {
    if (cart.board == board_sunsoft3)
        sunsoft3_cycle();
    else if (cart.board == board_fme7)
        fme7_cycle();
}

uint32_t sunsoft_quiet_cycles() {
    // Cycles never lower the output; it takes a register write.
    if (regs.irq_out) return UINT32_MAX;
    // Both counters raise the IRQ at the step that finds them at 0.
    if (cart.board == board_sunsoft3) return regs.irq_enable ? regs.irq_counter16 : UINT32_MAX;
    const Fme7Regs& f = fme7();
    const bool raises = (f.irq_ctrl & fme7_count_enable) && (f.irq_ctrl & fme7_irq_enable);
    return cart.board == board_fme7 && raises ? f.counter : UINT32_MAX;
}

void sunsoft_run_cycles(uint32_t cycles) {
    if (cart.board != board_fme7) {
        // The Sunsoft-3 counter can switch itself off part way, so it is stepped one cycle at a
        // time.
        for (uint32_t i = 0; i < cycles; ++i) sunsoft_cycle();
        return;
    }
    Fme7Regs& f = fme7();
    if (f.irq_ctrl & fme7_count_enable) {
        // The IRQ rises at the step that finds the counter at 0.
        if (cycles > f.counter && (f.irq_ctrl & fme7_irq_enable)) regs.irq_out = 1;
        // The cast wraps modulo 65536, as single steps would.
        f.counter = uint16_t(f.counter - cycles);
    }
    sunsoft5b_run_cycles(sound(), cycles);
}

double sunsoft_mix() { return sunsoft5b_mix(sound()); }
uint32_t sunsoft_steady_cycles() { return sunsoft5b_steady_cycles(sound()); }

bool sunsoft4_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    // False means the CHR name tables are off. True is returned even when no byte is read, in
    // which case value is unchanged.
    if (!(regs.ctrl & sunsoft4_chr_nametables)) return false;
    if (read_strobe && cart.chr && cart.chr_pages_1k) {
        // Each name table is one 1 KB page of CHR; the mask wraps the bank and relies on a page
        // count that is a power of two.
        const uint32_t bank = regs.reg[sunsoft4_nametable_register(ppu_address)] & (cart.chr_pages_1k - 1);
        value = cart.chr[bank << 10 | (ppu_address & 0x3FFu)];
    }
    return true;
}

bool sunsoft4_nametable_write() { return regs.ctrl & sunsoft4_chr_nametables; }

// Only reads the state, so printing does not disturb emulation.
void fme7_state_text(FILE* out) {
    const Fme7Regs& f = fme7();
    const Sunsoft5bSound& s = sound();
    std::fprintf(out,
                 "cart.fme7.command %X\ncart.fme7.prg %02X %02X %02X %02X\ncart.fme7.mirror %u\n"
                 "cart.fme7.irq_ctrl %02X\ncart.fme7.counter %04X\n",
                 f.command, f.prg[0], f.prg[1], f.prg[2], f.prg[3], f.mirroring, f.irq_ctrl, f.counter);
    for (unsigned i = 0; i < 8; ++i) std::fprintf(out, "cart.fme7.chr[%u] %02X\n", i, f.chr[i]);
    std::fprintf(out, "cart.5b.address %02X\ncart.5b.env %u up=%u hold=%u count=%u\ncart.5b.lfsr %05X\n", s.address,
                 s.envelope_level, s.envelope_up, s.envelope_hold, s.envelope_divider, s.noise);
    for (unsigned i = 0; i < 16; ++i) std::fprintf(out, "cart.5b.reg%X %02X\n", i, s.reg[i]);
}
