/*
 * Decodes CPU writes for three kinds of board into the shared cartridge registers and rebuilds the
 * bank maps from them. For VRC2 and VRC4 the address is first reduced to a register number 0-3,
 * and vrc24_is_vrc2() then decides which registers and widths apply. IRQ writes change no banks
 * and skip the rebuild. VRC3 steps its own 16-bit up-counter here, while VRC4 hands its counter to
 * the shared vrc_irq functions.
 */
#include "cartridge/board_vrc.h"

#include "cartridge/board_maps.h"
#include "cartridge/vrc_irq.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"

namespace {

BoardRegs& regs = cart.regs;

constexpr uint8_t vrc_mirroring[4] = {mirroring_vertical, mirroring_horizontal, mirroring_one_screen_0,
                                      mirroring_one_screen_1};

uint32_t last_8k_bank() { return (cart.prg_pages_4k >> 1) - 1u; }

// Which of the four registers of a $x000 group an address selects. The
// chips take the select lines from different CPU address lines.
unsigned vrc24_select(uint16_t a) {
    const unsigned sub = cart.header.submapper;
    const auto bits = [a](unsigned low_line, unsigned high_line) {
        return ((a >> low_line) & 1) | ((a >> high_line) & 1) << 1;
    };
    switch (cart.board) {
    case 21:
        if (sub == 1 || sub == 3) return bits(1, 2);
        if (sub == 2) return bits(6, 7);
        // Without a submapper to tell the wirings apart, both line pairs are ORed, so $9002 and
        // $9040 both select register 1.
        return bits(1, 2) | bits(6, 7);
    case 23:
        if (sub == 1 || sub == 3) return bits(0, 1);
        if (sub == 2) return bits(2, 3);
        return bits(0, 1) | bits(2, 3);
    case 25:
        if (sub == 1 || sub == 3) return bits(1, 0);
        if (sub == 2) return bits(3, 2);
        return bits(1, 0) | bits(3, 2);
    default: return bits(1, 0);  // 22: VRC2a, A0 and A1 swapped
    }
}

void vrc24_update() {
    const bool vrc2 = vrc24_is_vrc2();
    // The swap trades the $8000 and $C000 slots: the bank in reg[0] moves to $C000 and the
    // second-last bank takes $8000.
    const bool swap = !vrc2 && (regs.ctrl & 2);
    const uint32_t second_last = last_8k_bank() - 1;
    prg_map_8k(0, swap ? second_last : regs.reg[0]);
    prg_map_8k(1, regs.reg[1]);
    prg_map_8k(2, swap ? regs.reg[0] : second_last);
    prg_map_8k(3, last_8k_bank());
    // Board 22 drops the lowest bit of its CHR registers: a register of $1F selects bank $0F.
    for (unsigned slot = 0; slot < 8; ++slot)
        chr_map_1k(slot, cart.board == 22 ? regs.vrc_chr[slot] >> 1 : regs.vrc_chr[slot]);
    if (vrc2) {
        cart.mirroring = (regs.mirror_reg & 1) ? mirroring_horizontal : mirroring_vertical;
        regs.wram_readable = regs.wram_writable = 1;
    } else {
        cart.mirroring = vrc_mirroring[regs.mirror_reg & 3];
        regs.wram_readable = regs.wram_writable = regs.ctrl & 1;
    }
}

void vrc24_chr_write(uint16_t address, unsigned n, uint8_t value) {
    // Each $1000 group holds two banks of two halves each: group $C with n = 2 gives (12 - 11) * 2
    // + 1 = 3. vrc24_write sends just groups $B-$E here, which keeps the index within 0-7.
    uint16_t& bank = regs.vrc_chr[((address >> 12) - 0xB) * 2 + n / 2];
    // Odd selects carry the high bits, five on VRC4 for a 9-bit bank and four on VRC2. Each write
    // keeps the other half, so between two writes the map shows a mix of old and new.
    if (n & 1)
        bank = uint16_t((bank & 0x0F) | (value & (vrc24_is_vrc2() ? 0x0F : 0x1F)) << 4);
    else
        bank = uint16_t((bank & 0x1F0) | (value & 0x0F));
}

void vrc24_irq_write(unsigned n, uint8_t value) {
    switch (n) {
    case 0: regs.irq_latch = uint8_t((regs.irq_latch & 0xF0) | (value & 0x0F)); break;
    case 1: regs.irq_latch = uint8_t((regs.irq_latch & 0x0F) | (value & 0x0F) << 4); break;
    case 2: vrc_irq_control(value); break;
    default: vrc_irq_acknowledge(); break;
    }
}

void vrc1_update() {
    prg_map_8k(0, regs.reg[0]);
    prg_map_8k(1, regs.reg[1]);
    prg_map_8k(2, regs.reg[2]);
    prg_map_8k(3, last_8k_bank());
    // Control bits 1 and 2 are the fifth bits of the two CHR banks: chr0 = 3 with bit 1 set gives
    // bank 19. This is why a $9000 write needs a remap too.
    chr_map_4k(0, regs.chr0 + 16u * ((regs.ctrl >> 1) & 1));
    chr_map_4k(1, regs.chr1 + 16u * ((regs.ctrl >> 2) & 1));
}

}  // namespace

void vrc1_power_on() {
    regs.reg[0] = 0;
    regs.reg[1] = 1;
    regs.reg[2] = 2;
    cart.mirroring = mirroring_vertical;
    vrc1_update();
}

void vrc1_write(uint16_t address, uint8_t value) {
    switch (address & 0xF000) {
    case 0x8000: regs.reg[0] = value & 0x0F; break;
    case 0xA000: regs.reg[1] = value & 0x0F; break;
    case 0xC000: regs.reg[2] = value & 0x0F; break;
    case 0x9000:
        regs.ctrl = value;
        cart.mirroring = (value & 1) ? mirroring_horizontal : mirroring_vertical;
        break;
    case 0xE000: regs.chr0 = value & 0x0F; break;
    case 0xF000: regs.chr1 = value & 0x0F; break;
    default: return;
    }
    vrc1_update();
}

bool vrc24_is_vrc2() {
    return cart.board == 22 || ((cart.board == 23 || cart.board == 25) && cart.header.submapper == 3);
}

void vrc24_power_on() {
    regs.reg[1] = 1;
    regs.irq_prescaler = 341;
    vrc24_update();
}

void vrc24_write(uint16_t address, uint8_t value) {
    const unsigned n = vrc24_select(address);
    const bool vrc2 = vrc24_is_vrc2();
    switch (address & 0xF000) {
    case 0x8000: regs.reg[0] = value & 0x1F; break;
    case 0xA000: regs.reg[1] = value & 0x1F; break;
    case 0x9000:
        // VRC2 takes mirroring from any address in this group; on VRC4 selects 1 and 3 do nothing.
        if (vrc2 || n == 0)
            regs.mirror_reg = value;
        else if (n == 2)
            regs.ctrl = value & 3;
        break;
    case 0xF000:
        if (!vrc2) vrc24_irq_write(n, value);
        return;
    default: vrc24_chr_write(address, n, value); break;
    }
    vrc24_update();
}

void vrc24_cycle() { vrc_irq_cycle(); }

bool vrc24_wram_read(uint16_t address, uint8_t& value, bool& handled) {
    handled = false;
    if (address < 0x6000) return false;
    if (vrc24_is_vrc2()) {
        if (regs.wram_enabled) return false;
        handled = true;
        if (address >= 0x7000) return false;
        // The latch supplies bit 0 alone; the other seven bits keep what the caller passed in.
        value = uint8_t((value & 0xFE) | regs.latch);
        return true;
    }
    handled = cart.prg_ram_size == 2048 && address >= 0x7000;
    return false;
}

bool vrc24_wram_write(uint16_t address, uint8_t value) {
    if (vrc24_is_vrc2()) {
        if (regs.wram_enabled) return false;
        if (address < 0x7000) regs.latch = value & 1;
        return true;
    }
    return cart.prg_ram_size == 2048 && address >= 0x7000;
}

void vrc3_power_on() { prg_map_default(); }

void vrc3_write(uint16_t address, uint8_t value) {
    switch (address & 0xF000) {
    case 0x8000:
    case 0x9000:
    case 0xA000:
    case 0xB000: {
        // Each group sets one nibble of the latch: $A000 gives shift 8, so bits 8-11.
        const unsigned shift = ((address >> 12) - 8) * 4;
        regs.irq_latch16 = uint16_t((regs.irq_latch16 & ~(0xFu << shift)) | (value & 0x0Fu) << shift);
        break;
    }
    case 0xC000:
        regs.irq_out = 0;
        regs.irq_mode = value & 7;
        regs.irq_enable = (value >> 1) & 1;
        if (value & 2) {
            regs.irq_counter16 = regs.irq_latch16;
            // Names the cycle in which vrc3_cycle must not step, so the freshly loaded counter
            // keeps its value through it.
            regs.write_cycle = clock_bus.hw.cycles + 1;
        }
        break;
    case 0xD000: vrc_irq_acknowledge(); break;
    case 0xF000: prg_map_16k_low(value & 7); break;
    default: break;
    }
}

uint32_t vrc3_quiet_cycles() {
    // A raised output stays up until a control write or an acknowledge, so further steps cannot
    // change it.
    if (!regs.irq_enable || regs.irq_out) return UINT32_MAX;
    // A low byte of $FE leaves one quiet step, to $FF; the step after that raises the IRQ.
    if (regs.irq_mode & 4) return 0xFFu - (regs.irq_counter16 & 0xFF);
    return 0xFFFFu - regs.irq_counter16;
}

void vrc3_cycle() {
    if (!regs.irq_enable || clock_bus.hw.cycles == regs.write_cycle) return;
    if (regs.irq_mode & 4) {  // 8-bit mode: only the low byte counts
        if ((regs.irq_counter16 & 0xFF) == 0xFF) {
            // Reloads the low byte alone: counter $12FF with latch $3456 becomes $1256.
            regs.irq_counter16 = uint16_t((regs.irq_counter16 & 0xFF00) | (regs.irq_latch16 & 0xFF));
            regs.irq_out = 1;
        } else {
            regs.irq_counter16 += 1;
        }
    } else if (regs.irq_counter16 == 0xFFFF) {
        regs.irq_counter16 = regs.irq_latch16;
        regs.irq_out = 1;
    } else {
        regs.irq_counter16 += 1;
    }
}
