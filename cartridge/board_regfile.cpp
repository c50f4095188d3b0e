/*
 * Keeps the bank, mirroring and IRQ registers of several unrelated chips in the shared BoardRegs
 * and dispatches on cart.board. A CPU write goes through regfile_cpu_write to the chip's write
 * function, which stores the value and usually calls the chip's update function to rebuild the
 * maps from the stored state. The IRQ counters advance in regfile_cpu_cycle, and
 * regfile_quiet_cycles predicts from the same fields how long the output will hold. The Taito
 * boards also decode their RAM here, through one index function shared by reads and writes.
 */
#include "cartridge/board_regfile.h"

#include <cstddef>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

// The page count is in 4 KB units, so 64 pages make 32 banks of 8 KB and the last is 31.
uint32_t last_bank_8k() { return (cart.prg_pages_4k >> 1) - 1u; }

// ---- Jaleco SS88006 --------------------------------------------------------

// Its block of BoardRegs, a stored format.
struct Ss88006Block {
    uint8_t prg[3];          // $8000, $A000, $C000
    uint8_t chr[8];
    uint8_t ram_control;     // bit 0 enable, bit 1 write enable
    uint8_t reload[4];       // IRQ reload nibbles, low first
    uint8_t irq_control;     // bit 0 enable, bits 1-3 counter size
    uint8_t mirroring;
    uint8_t counter[2];      // 16-bit, little-endian
};
// ss() casts the raw bytes to this struct. The members are bytes, so there is no padding, and the
// checks catch a changed layout that would misread stored state.
static_assert(sizeof(Ss88006Block) == sizeof(BoardRegs::ss88006));
static_assert(offsetof(Ss88006Block, ram_control) == 11);
static_assert(offsetof(Ss88006Block, irq_control) == 16);
static_assert(offsetof(Ss88006Block, counter) == 18);

Ss88006Block& ss() { return *reinterpret_cast<Ss88006Block*>(regs.ss88006); }

// The counter is kept as two bytes and assembled here, so its stored order does not depend on the
// host.
uint16_t ss_counter() { return uint16_t(ss().counter[0] | ss().counter[1] << 8); }
void ss_set_counter(uint16_t value) {
    ss().counter[0] = uint8_t(value);
    ss().counter[1] = uint8_t(value >> 8);
}

void ss_update() {
    Ss88006Block& s = ss();
    for (unsigned i = 0; i < 3; ++i) prg_map_8k(i, s.prg[i] & 0x3F);
    prg_map_8k(3, last_bank_8k());
    for (unsigned slot = 0; slot < 8; ++slot) chr_map_1k(slot, s.chr[slot]);
    cart.mirroring = s.mirroring & 3;  // the register's values are the Mirroring values
    // Both bits are needed for writing: ram_control 1 gives read-only RAM, 3 gives read and write,
    // and 2 gives neither.
    regs.wram_readable = regs.wram_enabled && (s.ram_control & 1);
    regs.wram_writable = regs.wram_enabled && (s.ram_control & 3) == 3;
}

// Even addresses write a register's low nibble, odd ones its high nibble.
void set_nibble(uint8_t& target, uint16_t address, uint8_t value) {
    target = (address & 1) ? uint8_t((target & 0x0F) | (value << 4)) : uint8_t((target & 0xF0) | (value & 0x0F));
}

void ss_write(uint16_t address, uint8_t value) {
    if (address < 0x8000) return;
    Ss88006Block& s = ss();
    // Each group is a pair of addresses holding one register's two nibbles, two groups per 4 KB.
    // $A001 gives 2 * 2 + 0 = 4, the high nibble of chr[0]; $D003 gives 5 * 2 + 1 = 11, the high
    // nibble of chr[7].
    const unsigned group = ((address >> 12) & 7) * 2 + ((address >> 1) & 1);
    if (group <= 2) {
        set_nibble(s.prg[group], address, value);
    } else if (group == 3) {
        if (!(address & 1)) s.ram_control = value & 0x0F;
    } else if (group <= 11) {
        set_nibble(s.chr[group - 4], address, value);
    } else if (group <= 13) {
        // Groups 12 and 13 are $E000-$E003, so the low two address bits number the nibble. The
        // running counter is untouched until $F000 copies the reload value, and no map depends on
        // it, so ss_update is skipped.
        s.reload[address & 3] = value & 0x0F;
        return;
    } else {
        switch (address & 3) {
        case 0:
            // Reload nibbles 4, 3, 2, 1 in index order give 0x1234. The copy also acknowledges the
            // IRQ.
            ss_set_counter(uint16_t(s.reload[3] << 12 | s.reload[2] << 8 | s.reload[1] << 4 | s.reload[0]));
            regs.irq_out = 0;
            return;
        case 1:
            s.irq_control = value & 0x0F;
            regs.irq_out = 0;
            return;
        case 2: s.mirroring = value & 3; break;
        default: return;
        }
    }
    ss_update();
}

// The counter's size is its low 4, 8, 12 or 16 bits; the bits above stay.
uint16_t ss_counter_mask(uint8_t control) {
    // The tests run from bit 3 down, so when several size bits are set the smallest counter wins.
    return (control & 8) ? 0x000F : (control & 4) ? 0x00FF : (control & 2) ? 0x0FFF : 0xFFFF;
}

void ss_cycle() {
    const uint8_t control = ss().irq_control;
    if (!(control & 1)) return;
    const uint16_t mask = ss_counter_mask(control);
    const uint16_t counter = ss_counter();
    // The test comes before the decrement, so a counter of 3 raises the IRQ on the fourth step.
    // regfile_quiet_cycles relies on this order.
    if ((counter & mask) == 0) regs.irq_out = 1;
    // Only the masked bits borrow: with an 8-bit size, 0x1200 becomes 0x12FF and counting goes on.
    ss_set_counter(uint16_t((counter & ~mask) | ((counter - 1) & mask)));
}

// ---- Irem G-101 and H3001 --------------------------------------------------

void g101_update() {
    const uint32_t last = last_bank_8k();
    // Submapper 1 ignores the swap bit, and below it also gets fixed one-screen mirroring instead
    // of the ctrl bit.
    const bool swapped = (regs.ctrl & 2) && cart.header.submapper != 1;
    // The swap exchanges slots 0 and 2 between reg[0] and the second-to-last bank. Slots 1 and 3
    // are the same in both modes.
    prg_map_8k(swapped ? 2 : 0, regs.reg[0] & 0x1F);
    prg_map_8k(swapped ? 0 : 2, last - 1);
    prg_map_8k(1, regs.reg[1] & 0x1F);
    prg_map_8k(3, last);
    if (cart.header.submapper == 1)
        cart.mirroring = mirroring_one_screen_1;
    else
        cart.mirroring = (regs.ctrl & 1) ? mirroring_horizontal : mirroring_vertical;
}

void g101_write(uint16_t address, uint8_t value) {
    switch (address & 0xF000) {
    case 0x8000: regs.reg[0] = value; break;
    case 0x9000: regs.ctrl = value; break;
    case 0xA000: regs.reg[1] = value; break;
    // The bank goes straight to the mapper and is not kept in regs, so g101_update cannot rebuild
    // CHR and has no need to run.
    case 0xB000: chr_map_1k(address & 7, value); return;
    default: return;
    }
    g101_update();
}

void h3001_update() {
    const uint32_t last = last_bank_8k();
    const bool swapped = regs.ctrl & 0x80;
    // Works like the G-101 swap, but the bit is 7 of ctrl and the bank values are passed on
    // unmasked.
    prg_map_8k(swapped ? 2 : 0, regs.reg[0]);
    prg_map_8k(swapped ? 0 : 2, last - 1);
    prg_map_8k(1, regs.reg[1]);
    prg_map_8k(3, last);
    const uint8_t m = regs.mirror_reg;
    cart.mirroring = m < 0x40 ? mirroring_vertical : m >= 0xC0 ? mirroring_horizontal : mirroring_one_screen_0;
}

void h3001_control_write(uint16_t address, uint8_t value) {
    switch (address & 0xF007) {
    case 0x9000: regs.ctrl = value; break;
    case 0x9001: regs.mirror_reg = value; break;
    // Writing the enable bit acknowledges the IRQ but leaves the counter where it was. Only $9004
    // loads it.
    case 0x9003:
        regs.irq_out = 0;
        regs.irq_enable = value >> 7;
        return;
    case 0x9004:
        regs.irq_out = 0;
        regs.irq_counter16 = regs.irq_latch16;
        return;
    // $9005 sets the latch's high byte and $9006 its low byte. A count in progress is unaffected
    // until $9004 copies the latch.
    case 0x9005: regs.irq_latch16 = uint16_t((regs.irq_latch16 & 0x00FF) | value << 8); return;
    case 0x9006: regs.irq_latch16 = uint16_t((regs.irq_latch16 & 0xFF00) | value); return;
    default: return;
    }
    h3001_update();
}

void h3001_write(uint16_t address, uint8_t value) {
    switch (address & 0xF000) {
    case 0x8000: regs.reg[0] = value; break;
    case 0x9000: h3001_control_write(address, value); return;
    case 0xA000: regs.reg[1] = value; break;
    case 0xB000: chr_map_1k(address & 7, value); return;
    default: return;
    }
    h3001_update();
}

// Counts down while enabled and stops at 0, where the IRQ rises.
void h3001_cycle() {
    if (!regs.irq_enable || regs.irq_counter16 == 0) return;
    if (--regs.irq_counter16 == 0) regs.irq_out = 1;
}

// ---- Taito X1-005 and X1-017 -----------------------------------------------
// Registers at $7EF0-$7EFF; the RAM-enable registers live in vrc_chr.

bool is_x1_017() { return cart.board == board_x1_017 || cart.board == board_x1_017_reversed; }

// Bit 0 <-> 5, 1 <-> 4, 2 <-> 3 (board 552's wiring of the PRG lines).
uint8_t reversed_6_bits(uint8_t value) {
    uint8_t out = 0;
    for (unsigned bit = 0; bit < 6; ++bit)
        if (value & (1u << bit)) out |= uint8_t(1u << (5 - bit));
    return out;
}

uint8_t x1_017_prg_bank(uint8_t value) {
    // Board 552 reverses the low six bits, so 0x01 selects bank 32. The other board takes bits
    // 2-5, so 0x3C selects bank 15.
    return cart.board == board_x1_017_reversed ? reversed_6_bits(value & 0x3F) : (value >> 2) & 0x0F;
}

// The CHR registers count 1 KB pages; a 2 KB bank ignores bit 0 (and on
// board 207 bit 7, which picks the CIRAM page).
void x1_map_chr(unsigned first_2k_slot, unsigned first_1k_slot) {
    // On board 207 a register value of 0x85 maps pages 4 and 5. Its bit 7 stays in regs.reg, where
    // regfile_nametable_page reads it.
    const uint8_t page_mask = cart.board == board_x1_005_chr_mirroring ? 0x7E : 0xFE;
    for (unsigned i = 0; i < 2; ++i) {
        const uint8_t page = regs.reg[i] & page_mask;
        chr_map_1k(first_2k_slot + i * 2, page);
        chr_map_1k(first_2k_slot + i * 2 + 1, page | 1u);
    }
    for (unsigned i = 0; i < 4; ++i) chr_map_1k(first_1k_slot + i, regs.reg[2 + i]);
}

void x1_update() {
    if (is_x1_017()) {
        prg_map_8k(0, x1_017_prg_bank(regs.reg[6]));
        prg_map_8k(1, x1_017_prg_bank(regs.reg[7]));
        prg_map_8k(2, x1_017_prg_bank(regs.chr0));
        // Inversion swaps the two CHR halves: the 2 KB pairs move to slots 4-7 and the four 1 KB
        // banks to slots 0-3.
        const bool inverted = regs.ctrl & 2;
        x1_map_chr(inverted ? 4 : 0, inverted ? 0 : 4);
    } else {
        prg_map_8k(0, regs.reg[6] & 0x3F);
        prg_map_8k(1, regs.reg[7] & 0x3F);
        prg_map_8k(2, regs.chr0 & 0x3F);
        x1_map_chr(0, 4);
    }
    prg_map_8k(3, last_bank_8k());
    // Board 207 takes its name-table pages from the CHR registers, so ctrl must not set its
    // mirroring.
    if (cart.board != board_x1_005_chr_mirroring)
        cart.mirroring = (regs.ctrl & 1) ? mirroring_vertical : mirroring_horizontal;
}

// Indexes 0-6 mean the same on both chips; from 7 up the layouts differ. The X1-005 answers each
// of its upper registers at two neighbouring indexes, while the X1-017 has three RAM-enable
// registers and one index per PRG bank.
void x1_register_write(unsigned index, uint8_t value) {
    if (index <= 5) {
        regs.reg[index] = value;
    } else if (index == 6) {
        regs.ctrl = value;
    } else if (is_x1_017()) {
        switch (index) {
        case 7:
        case 8:
        case 9: regs.vrc_chr[index - 7] = value; break;
        case 0x0A: regs.reg[6] = value; break;
        case 0x0B: regs.reg[7] = value; break;
        case 0x0C: regs.chr0 = value; break;
        default: break;
        }
    } else {
        switch (index) {
        case 8:
        case 9: regs.vrc_chr[0] = value; break;
        case 0x0A:
        case 0x0B: regs.reg[6] = value; break;
        case 0x0C:
        case 0x0D: regs.reg[7] = value; break;
        case 0x0E:
        case 0x0F: regs.chr0 = value; break;
        default: return;  // 7
        }
    }
    x1_update();
}

// The PRG-RAM index an address reaches, or false while its enable value is
// not written. X1-005: 128 bytes at $7F00-$7FFF behind 0xA3; X1-017: three
// windows of $6000-$73FF, each behind its own value.
bool x1_ram_index(uint16_t address, uint32_t& index) {
    // A RAM size of 0 has to be refused here, as the size is the divisor below.
    if (!regs.wram_enabled || !cart.prg_ram_size) return false;
    if (!is_x1_017()) {
        if (address < 0x7F00 || regs.vrc_chr[0] != 0xA3) return false;
        // The 128 bytes appear twice in the range: $7F05 and $7F85 both reach index 5.
        index = (address & 0x7Fu) % cart.prg_ram_size;
        return true;
    }
    static constexpr uint8_t enable_value[3] = {0xCA, 0x69, 0x84};
    if (address < 0x6000 || address >= 0x7400) return false;
    // The windows start at $6000, $6800 and $7000; the last is 1 KB, the others 2 KB. One can be
    // open while its neighbours are closed.
    const unsigned window = address < 0x6800 ? 0 : address < 0x7000 ? 1 : 2;
    if (regs.vrc_chr[window] != enable_value[window]) return false;
    index = (address - 0x6000u) % cart.prg_ram_size;
    return true;
}

void x1_write(uint16_t address, uint8_t value) {
    // Registers are decoded first and need no enable value; otherwise the RAM could never be
    // unlocked.
    if (address >= 0x7EF0 && address <= 0x7EFF) {
        x1_register_write(address & 0x0F, value);
        return;
    }
    uint32_t index;
    if (x1_ram_index(address, index)) cart.prg_ram[index] = value;
}

}  // namespace

void regfile_power_on() {
    switch (cart.board) {
    case board_ss88006: ss_update(); break;
    case board_g101: g101_update(); break;
    case board_h3001:
        // Gives $A000 bank 1 before the first write. reg[0] is used as it stands.
        regs.reg[1] = 1;
        h3001_update();
        break;
    default: x1_update(); break;
    }
}

void regfile_cpu_write(uint16_t address, uint8_t value) {
    switch (cart.board) {
    case board_ss88006: ss_write(address, value); break;
    case board_g101:
        if (address >= 0x8000) g101_write(address, value);
        break;
    case board_h3001:
        if (address >= 0x8000) h3001_write(address, value);
        break;
    default:
        // The Taito registers and RAM lie below $8000, so writes to the ROM area are dropped.
        // ss_write makes its own address check.
        if (address < 0x8000) x1_write(address, value);
        break;
    }
}

bool regfile_taito_read(uint16_t address, uint8_t& value) {
    uint32_t index;
    if (address >= 0x7EF0 && address <= 0x7EFF) return false;
    // Reads use the same index function as writes, so a closed window is closed in both directions
    // and value is left unchanged.
    if (!x1_ram_index(address, index)) return false;
    value = cart.prg_ram[index];
    return true;
}

bool regfile_is_taito_x1() {
    switch (cart.board) {
    case board_x1_005:
    case board_x1_005_chr_mirroring:
    case board_x1_017:
    case board_x1_017_reversed: return true;
    default: return false;
    }
}

void regfile_cpu_cycle() {
    if (cart.board == board_ss88006)
        ss_cycle();
    else
        h3001_cycle();
}

uint32_t regfile_quiet_cycles() {
    // Stepping never lowers the output, only a register write does, so once it is up no number of
    // steps changes it.
    if (regs.irq_out) return UINT32_MAX;
    if (cart.board == board_ss88006) {
        // The step that finds the counter's live bits at 0 raises the IRQ.
        const uint8_t control = ss().irq_control;
        return (control & 1) ? ss_counter() & ss_counter_mask(control) : UINT32_MAX;
    }
    // This counter decrements before it tests: from 3, two steps are quiet and the third raises
    // the IRQ. The SS88006 case above tests first and so has no - 1.
    return regs.irq_enable && regs.irq_counter16 ? regs.irq_counter16 - 1u : UINT32_MAX;
}

uint16_t regfile_nametable_page(uint16_t ppu_address) {
    // Address bit 11 picks the register, so $2000 and $2400 share reg[0] while $2800 and $2C00
    // share reg[1].
    const uint8_t bank = (ppu_address & 0x800) ? regs.reg[1] : regs.reg[0];
    return (bank & 0x80) ? 0x400 : 0;
}
