/*
 * Register writes are kept in the NamcoRegs bytes, and update_maps then derives the PRG windows,
 * CHR slots and PRG-RAM flags in cart from them. Writes to the sound port and the IRQ counter
 * return before that rebuild, since no mapping depends on them. namco163_cycle advances the
 * counter and the sound, while the quiet and steady queries tell how many such steps leave the IRQ
 * output or the mix unchanged. Name-table fetches look up their register directly, so they need no
 * rebuild.
 */
#include "cartridge/board_namco.h"

#include <cmath>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "cartridge/namco163_sound.h"

namespace {

BoardRegs& regs = cart.regs;

// The board's state is a typed view over raw bytes in cart.regs, so the packed layout that
// NamcoRegs asserts has to hold.
NamcoRegs& namco() { return *reinterpret_cast<NamcoRegs*>(regs.namco); }

bool is_163() { return cart.board == board_namco163; }

constexpr uint8_t ciram_threshold = 0xE0;    // bank values from here on select CIRAM
constexpr uint8_t prg0_sound_disable = 0x40;  // register 12
constexpr uint8_t prg1_no_ciram_low = 0x40;   // register 13: slots 0-3
constexpr uint8_t prg1_no_ciram_high = 0x80;  // register 13: slots 4-7
constexpr uint16_t irq_enable_bit = 0x8000;
constexpr uint16_t irq_count_mask = 0x7FFF;

// A slot shows CIRAM when its bank is $E0 or more and register 13 has not forbidden it for that
// half. With $E1 in register 2 and bit 6 of register 13 clear, slot 2 gets offset $400 and bit 2
// of the mask; with bit 6 set it shows CHR bank $E1.
void update_chr_163() {
    const NamcoRegs& n = namco();
    uint8_t ciram_slots = 0;
    for (unsigned slot = 0; slot < 8; ++slot) {
        const uint8_t bank = n.reg[slot];
        const bool ciram_allowed = !(n.reg[13] & (slot < 4 ? prg1_no_ciram_low : prg1_no_ciram_high));
        if (bank >= ciram_threshold && ciram_allowed) {
            cart.chr_map[slot] = (bank & 1u) << 10;
            cart.chr_slot_writable[slot] = 1;
            ciram_slots |= uint8_t(1u << slot);
        } else {
            chr_map_1k(slot, bank);
            cart.chr_slot_writable[slot] = 0;
        }
    }
    // The offsets in chr_map look alike for CIRAM and CHR, so this mask is what tells them apart.
    cart.n163_ciram_slots = ciram_slots;
}

void update_maps() {
    const NamcoRegs& n = namco();
    // Six bits select the bank; the upper two of registers 12 and 13 carry flags and must not
    // reach the bank number.
    for (unsigned i = 0; i < 3; ++i) prg_map_8k(i, n.reg[12 + i] & 0x3Fu);
    // The top window is fixed to the last 8 KB: 64 pages of 4 KB give bank 31.
    prg_map_8k(3, (cart.prg_pages_4k >> 1) - 1);
    if (is_163()) {
        update_chr_163();
        regs.wram_readable = regs.wram_enabled;
        regs.wram_writable = 0;  // writes go through the protect register
        return;
    }
    for (unsigned slot = 0; slot < 8; ++slot) {
        chr_map_1k(slot, n.reg[slot]);
        cart.chr_slot_writable[slot] = 0;
    }
    if (cart.header.submapper == 2) {
        static constexpr uint8_t mirroring[4] = {mirroring_one_screen_0, mirroring_vertical, mirroring_one_screen_1,
                                                 mirroring_horizontal};
        // The top two bits of register 12 index the table: $80 gives 2, one_screen_1.
        cart.mirroring = mirroring[n.reg[12] >> 6];
    }
    regs.wram_readable = regs.wram_writable = (regs.wram_enabled && (n.n175_wram_enable & 1)) ? 1 : 0;
}

uint8_t& sound_port() {
    NamcoRegs& n = namco();
    return namco163_port_byte(cart.exram, n.sound_address, n.auto_increment);
}

// The CHR-ROM byte a name-table register below the CIRAM range shows.
uint8_t chr_nametable_byte(uint8_t bank, uint16_t ppu_address) {
    if (!cart.chr || !cart.chr_pages_1k) return 0;
    // Bank $12 at $2005 gives offset $4805 when there are 256 pages.
    const uint32_t offset = (bank & (cart.chr_pages_1k - 1)) << 10 | (ppu_address & 0x3FFu);
    const uint32_t buffer = cart.chr_is_ram && cart.chr_size ? cart.chr_size : cart.chr_pages_1k << 10;
    return cart.chr[offset % buffer];
}

uint8_t nametable_register(uint16_t ppu_address) { return namco().reg[8 + ((ppu_address >> 10) & 3)]; }

}  // namespace

void namco_power_on() {
    // Only the channel is set here; the mapping is built from the other registers as they stand.
    namco().sound_channel = 7;
    update_maps();
}

void namco_write(uint16_t address, uint8_t value) {
    NamcoRegs& n = namco();
    if (address < 0x6000) {
        if (!is_163() || address < 0x4800) return;
        if (address < 0x5000) {
            sound_port() = value;
        } else {
            // Each half is replaced alone, and bit 7 of the high byte becomes the enable bit.
            // Either write also drops a raised IRQ.
            n.irq_counter = address < 0x5800 ? uint16_t((n.irq_counter & 0xFF00) | value)
                                             : uint16_t((n.irq_counter & 0x00FF) | value << 8);
            regs.irq_out = 0;
        }
        return;
    }
    if (address < 0x8000) return;
    if (address < 0xC000) {
        // One register per 2 KB: $8000 reaches register 0 and $B800 register 7.
        n.reg[(address >> 11) & 0x0F] = value;
    } else if (address < 0xE000) {
        if (is_163())
            n.reg[8 + ((address >> 11) & 3)] = value;
        else if (address < 0xC800 && cart.header.submapper == 1)
            n.n175_wram_enable = value;
        else
            return;
    } else if (address < 0xF800) {
        n.reg[12 + ((address - 0xE000) >> 11)] = value;
    } else {
        if (!is_163()) return;
        // One byte serves twice: namco163_wram_write_allowed reads it as the PRG-RAM protection,
        // and the sound port takes its address and increment flag from it.
        n.reg[15] = value;
        n.sound_address = value & 0x7F;
        n.auto_increment = value >> 7;
    }
    update_maps();
}

bool namco163_wram_write_allowed(uint16_t address) {
    const uint8_t protect = namco().reg[15];
    // With $42 in register 15, the upper nibble opens the RAM but bit 1 closes $6800-$6FFF, while
    // $6000 stays writable.
    return regs.wram_enabled && (protect >> 4) == 4 && !((protect >> ((address >> 11) & 3)) & 1);
}

bool namco_read(uint16_t address, uint8_t& value, bool& handled) {
    // `handled` with a false result means the range is claimed but no value was supplied.
    handled = address < 0x6000;
    if (!handled || !is_163() || address < 0x4800) return false;
    if (address < 0x5000)
        value = sound_port();
    else
        value = uint8_t(address < 0x5800 ? namco().irq_counter : namco().irq_counter >> 8);
    return true;
}

void namco163_cycle() {
    NamcoRegs& n = namco();
    // The count stops at $7FFF, so it can't carry into the enable bit, and the IRQ is raised only
    // on the step that arrives there. A counter written as $FFFF raises nothing.
    if ((n.irq_counter & irq_enable_bit) && (n.irq_counter & irq_count_mask) < irq_count_mask) {
        n.irq_counter += 1;
        if ((n.irq_counter & irq_count_mask) == irq_count_mask) regs.irq_out = 1;
    }
    // This comes after the counter, so disabling the sound leaves the IRQ running.
    if (n.reg[12] & prg0_sound_disable) return;
    namco163_sound_cycle(cart.exram, {n.sound_divider, n.sound_channel, n.sound_output});
}

uint32_t namco163_quiet_cycles() {
    const uint16_t counter = namco().irq_counter;
    const uint32_t count = counter & irq_count_mask;
    if (regs.irq_out || !(counter & irq_enable_bit) || count == irq_count_mask) return UINT32_MAX;
    // From $7FFC, two steps reach $7FFE quietly and the third raises the IRQ, hence 2.
    return irq_count_mask - count - 1;
}

uint32_t namco163_steady_cycles() {
    const NamcoRegs& n = namco();
    return (n.reg[12] & prg0_sound_disable) ? UINT32_MAX : namco163_sound_steady_cycles(n.sound_divider);
}

bool namco163_has_sound() {
    const unsigned submapper = cart.header.submapper;
    return is_163() && submapper != 2 && submapper <= 5;
}

double namco163_mix() {
    const NamcoRegs& n = namco();
    const unsigned submapper = cart.header.submapper;
    if (n.reg[12] & prg0_sound_disable) return 0.0;
    // Boards differ in the resistor that sets the sound level.
    static const double gain_12 = std::pow(10.0, 12.0 / 20) * 0.1488 / 225;
    static const double gain_16_5 = std::pow(10.0, 16.5 / 20) * 0.1488 / 225;
    static const double gain_18_75 = std::pow(10.0, 18.75 / 20) * 0.1488 / 225;
    const double gain = submapper == 4 ? gain_16_5 : submapper == 5 ? gain_18_75 : gain_12;
    return n.sound_output * gain;
}

uint16_t namco163_nametable_page(uint16_t ppu_address) {
    return uint16_t((nametable_register(ppu_address) & 1u) << 10);
}

bool namco163_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    const uint8_t bank = nametable_register(ppu_address);
    // False leaves the fetch to CIRAM, at the page namco163_nametable_page gives. Otherwise the
    // fetch is claimed even without a strobe, and `value` stays untouched.
    if (bank >= ciram_threshold) return false;
    if (read_strobe) value = chr_nametable_byte(bank, ppu_address);
    return true;
}

// A write to a name table shown from CHR is claimed but stored nowhere.
bool namco163_nametable_write(uint16_t ppu_address) { return nametable_register(ppu_address) < ciram_threshold; }
