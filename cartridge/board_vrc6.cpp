/*
 * Turns register writes into bank maps, name table choices, IRQ settings and sound state. The
 * $B003 value in ctrl governs much of it: how the eight CHR registers spread over pattern slots
 * and name tables, and whether the name tables come from CHR memory. Name table lookups work out
 * their bank from the registers on each access, so a write has to rebuild just the PRG and CHR
 * maps and the PRG-RAM enable.
 */
#include "cartridge/board_vrc6.h"

#include "cartridge/board_maps.h"
#include "cartridge/vrc6_sound.h"
#include "cartridge/vrc_irq.h"
#include "records/cart.h"

namespace {

// The sound state lives in raw bytes of the cartridge registers, so Vrc6Sound must fit them in
// size and alignment.
Vrc6Sound& sound() { return *reinterpret_cast<Vrc6Sound*>(cart.regs.vrc6); }

// $B003 bits
constexpr uint8_t ctrl_chr_nametables = 0x10;
constexpr uint8_t ctrl_chr_a10 = 0x20;  // 2 KB-style banks use register bit 0 as A10
constexpr uint8_t ctrl_wram_enable = 0x80;

void update_chr() {
    const uint16_t* r = cart.regs.vrc_chr;
    const uint8_t ctrl = cart.regs.ctrl;
    const bool a10 = ctrl & ctrl_chr_a10;
    // With ctrl_chr_a10 set, a register of 5 puts banks 4 and 5 in the two slots; without it both
    // slots show bank 5.
    const auto pair = [&](unsigned slot, uint16_t bank) {
        chr_map_1k(slot, a10 ? bank & 0xFE : bank);
        chr_map_1k(slot + 1, a10 ? bank | 1 : bank);
    };
    // Mode 1 fills all eight slots from registers 0-3, which leaves 4-7 to give each name table a
    // bank of its own.
    if ((ctrl & 3) == 1) {
        for (unsigned i = 0; i < 4; ++i) pair(2 * i, r[i]);
        return;
    }
    for (unsigned i = 0; i < 4; ++i) chr_map_1k(i, r[i]);
    if (ctrl & 2) {
        pair(4, r[4]);
        pair(6, r[5]);
    } else {
        for (unsigned i = 4; i < 8; ++i) chr_map_1k(i, r[i]);
    }
}

void update_maps() {
    const BoardRegs& r = cart.regs;
    prg_map_16k_low(r.prg);
    prg_map_8k(2, r.chr0);
    prg_map_8k(3, (cart.prg_pages_4k >> 1) - 1);
    update_chr();
    cart.regs.wram_readable = cart.regs.wram_writable = (r.ctrl & ctrl_wram_enable) ? 1 : 0;
}

// The CHR bank that name table n (0-3) shows, by the arrangement bits.
uint16_t nametable_bank(unsigned n) {
    const uint8_t ctrl = cart.regs.ctrl;
    const uint16_t* r = cart.regs.vrc_chr;
    const unsigned mode = ctrl & 7;
    if ((ctrl & ctrl_chr_a10) && ((mode & 3) == 0 || (mode & 3) == 3)) {
        // The low two bits of d pick the layout. With ctrl $20 the lowest bank bits of tables 0-3
        // are 0, 1, 0, 1; $24 gives 0, 0, 1, 1; $28 gives all 0 and $2C all 1. Mode 3 flips bit 0
        // of d, so $23 gives the layout of $24.
        const unsigned d = (ctrl >> 2) ^ ((mode & 3) == 3 ? 1 : 0);
        if (d & 1) return uint16_t((r[6 + (n & 1)] & ~1u) | ((d & 3) == 1 ? n >> 1 : (d & 3) == 3));
        return uint16_t((r[6 + (n >> 1)] & ~1u) | ((d & 3) == 0 ? n & 1 : (d & 3) == 3));
    }
    switch (mode) {
    case 1:
    case 5: return r[4 + n];
    case 2:
    case 3:
    case 4: return r[6 + (n & 1)];
    default: return r[6 + (n >> 1)];
    }
}

uint32_t chr_nametable_offset(uint16_t ppu_address) {
    // The mask below wraps large bank numbers and needs a power-of-two page count. Zero pages
    // count as one, since 0 - 1 would mask nothing.
    const uint32_t pages = cart.chr_pages_1k ? cart.chr_pages_1k : 1;
    return (nametable_bank((ppu_address >> 10) & 3) & (pages - 1)) << 10 | (ppu_address & 0x3FFu);
}

}  // namespace

void vrc6_power_on() {
    // With the mode bits clear this starts with vertical mirroring, and PRG-RAM stays off until a
    // $B003 write sets bit 7.
    cart.regs.ctrl = ctrl_chr_a10;
    cart.regs.irq_prescaler = 341;
    vrc6_sound_power_on(sound());
    update_maps();
}

void vrc6_write(uint16_t address, uint8_t value) {
    BoardRegs& r = cart.regs;
    unsigned n = address & 3;
    // Selects 1 and 2 trade places, while 0 and 3 stay.
    if (cart.board == 26) n = (n >> 1) | ((n & 1) << 1);
    const unsigned group = address >> 12;
    switch (group) {
    case 0x8: r.prg = value & 0x0F; break;
    case 0x9:
    case 0xA:
    case 0xB:
        if (n < 3)
            vrc6_sound_write(sound(), group - 0x9, n, value);
        else if (group == 0x9)
            sound().frequency_control = value & 7;
        else if (group == 0xB)
            r.ctrl = value;
        else
            return;  // $A003 is not a register
        break;
    case 0xC: r.chr0 = value & 0x1F; break;
    case 0xD:
    case 0xE: r.vrc_chr[(group - 0xD) * 4 + n] = value; break;
    case 0xF:
        if (n == 0)
            r.irq_latch = value;
        else if (n == 1)
            vrc_irq_control(value);
        else if (n == 2)
            vrc_irq_acknowledge();
        // IRQ writes touch no banks, so the maps are left as they are.
        return;
    default: return;
    }
    update_maps();
}

void vrc6_cycle() {
    vrc_irq_cycle();
    vrc6_sound_cycle(sound());
}

void vrc6_run_cycles(uint32_t cycles) {
    vrc_irq_run_cycles(cycles);
    vrc6_sound_run_cycles(sound(), cycles);
}

double vrc6_mix() { return vrc6_sound_mix(sound()); }
uint32_t vrc6_steady_cycles() { return vrc6_sound_steady_cycles(sound()); }

uint16_t vrc6_nametable_page(uint16_t ppu_address) {
    // Bit 0 of the bank alone counts here: it picks the page at offset 0 or $400.
    return uint16_t((nametable_bank((ppu_address >> 10) & 3) & 1) << 10);
}

bool vrc6_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    if (!(cart.regs.ctrl & ctrl_chr_nametables)) return false;
    // The access is claimed even without the strobe, in which case `value` stays as it was.
    if (read_strobe && cart.chr) value = cart.chr[chr_nametable_offset(ppu_address)];
    return true;
}

bool vrc6_nametable_write(uint16_t ppu_address, uint8_t value) {
    if (!(cart.regs.ctrl & ctrl_chr_nametables)) return false;
    if (cart.chr_is_ram && cart.chr) cart.chr[chr_nametable_offset(ppu_address)] = value;
    return true;  // CHR-ROM swallows the write
}

uint64_t vrc6_hash(uint64_t h) {
    const Vrc6Sound& s = sound();
    // The running hash is multiplied at each step, so the order of the fields matters: moving or
    // adding one changes the result for the same state.
    const auto add = [&h](uint64_t field) { h = h * 131 + field; };
    for (unsigned pulse = 0; pulse < 2; ++pulse) {
        for (unsigned i = 0; i < 3; ++i) add(s.reg[pulse * 3 + i]);
        add(s.timer[pulse]);
        add(s.duty_step[pulse]);
    }
    for (unsigned i = 0; i < 3; ++i) add(s.reg[6 + i]);
    add(s.timer[2]);
    add(s.saw_step);
    add(s.frequency_control);
    add(s.saw_accumulator);
    return h;
}

void vrc6_state_text(FILE* out) {
    const Vrc6Sound& s = sound();
    std::fprintf(out, "cart.vrc6.control %u\ncart.vrc6.accumulator %u\n", s.frequency_control, s.saw_accumulator);
    for (unsigned ch = 0; ch < 3; ++ch)
        std::fprintf(out, "cart.vrc6.ch%u %02X %02X %02X timer=%u step=%u\n", ch, s.reg[ch * 3], s.reg[ch * 3 + 1],
                     s.reg[ch * 3 + 2], s.timer[ch], ch < 2 ? s.duty_step[ch] : s.saw_step);
}
