#include "cartridge/board_bandai.h"

#include "cartridge/barcode.h"
#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "cartridge/serial_eeprom.h"
#include "records/clock_bus_state.h"

namespace {

BoardRegs& regs = cart.regs;

constexpr uint8_t ctrl_scl = 0x20;        // $800D bit 5: EEPROM clock
constexpr uint8_t ctrl_sda = 0x40;        // bit 6: EEPROM data
constexpr uint8_t ctrl_read_enable = 0x80; // bit 7: the data line reaches $6000 (and keeps it released)
constexpr uint8_t data_line_bit = 0x10;   // bit 4 of a $6000-$7FFF read
constexpr uint8_t barcode_bit = 0x08;     // bit 3 on the Datach
constexpr uint8_t datach_scl_b = 0x08;    // the game EEPROM's clock: bit 3 of the addressed CHR register

constexpr uint8_t mirroring_by_register[4] = {mirroring_vertical, mirroring_horizontal, mirroring_one_screen_0,
                                              mirroring_one_screen_1};

uint64_t now() { return clock_bus.hw.cycles; }

bool is_ba_jump2() { return cart.board == board_ba_jump2; }

// Submapper 4 (FCG) decodes $6000-$7FFF only, submapper 5 (LZ93D50)
// $8000-$FFFF only; plain board 16 answers at both.
bool decodes(uint16_t address) {
    if (cart.board != board_bandai_fcg) return address >= 0x8000;
    if (cart.header.submapper == 4) return address < 0x8000;
    if (cart.header.submapper == 5) return address >= 0x8000;
    return true;
}

bool eeprom_present(const SerialEeprom& chip) { return chip.size != 0; }

void step(SerialEeprom& chip, bool clock, bool data) {
    if (eeprom_present(chip)) eeprom_step(chip, clock, data, now());
}

bool pulls_low(const SerialEeprom& chip) { return eeprom_present(chip) && eeprom_pulls_low(chip); }

// The master's data level with the chips' open-drain outputs on the line.
bool data_line(bool master_high) {
    return master_high && !pulls_low(cart.eeprom_a) && !pulls_low(cart.eeprom_b);
}

void datach_eeprom_step() {
    const bool clock_a = regs.ctrl & ctrl_scl;
    const bool clock_b = regs.reg[regs.bank_select & 7] & datach_scl_b;
    const bool master_high = regs.ctrl & (ctrl_sda | ctrl_read_enable);
    // Three passes let one chip's change of output reach the other through
    // the shared line; the clocks do not move between passes.
    for (int pass = 0; pass < 3; ++pass) {
        const bool data = data_line(master_high);
        step(cart.eeprom_a, clock_a, data);
        step(cart.eeprom_b, clock_b, data);
    }
}

void map_ba_jump2_prg() {
    const unsigned half = regs.reg[regs.bank_select & 7] & 1;
    prg_map_16k_low(half << 4 | (regs.prg & 0x0Fu));
    prg_map_16k_high(half << 4 | 0x0F);
}

void update_maps() {
    if (is_ba_jump2()) {
        map_ba_jump2_prg();
        chr_map_8k(0);
        regs.wram_readable = regs.wram_writable = (regs.ctrl & ctrl_scl) ? 1 : 0;
    } else {
        prg_map_16k_low(regs.prg & 0x0Fu);
        prg_map_16k_high(prg_last_bank_16k());
        if (cart.board == board_datach)
            chr_map_8k(0);
        else
            for (unsigned slot = 0; slot < 8; ++slot) chr_map_1k(slot, regs.reg[slot]);
    }
    cart.mirroring = mirroring_by_register[regs.mirror_reg & 3];
}

void write_control(uint8_t value) {
    regs.ctrl = value;
    switch (cart.board) {
    case board_ba_jump2: update_maps(); break;
    case board_datach: datach_eeprom_step(); break;
    default: step(cart.eeprom_a, value & ctrl_scl, value & (ctrl_sda | ctrl_read_enable)); break;
    }
}

void write_register(uint16_t address, uint8_t value) {
    const unsigned n = address & 0x0F;
    const bool lz93d50_range = address >= 0x8000;
    if (n < 8) {
        regs.reg[n] = value;
        update_maps();
        if (cart.board == board_datach) datach_eeprom_step();
        return;
    }
    switch (n) {
    case 0x8:
        regs.prg = value;
        update_maps();
        break;
    case 0x9:
        regs.mirror_reg = value;
        update_maps();
        break;
    case 0xA:
        regs.irq_out = 0;
        regs.irq_enable = value & 1;
        // The LZ93D50 reloads from its latch; the FCG counts on from the counter it was given.
        if (lz93d50_range) regs.irq_counter16 = regs.irq_latch16;
        regs.write_cycle = now() + 1;
        break;
    case 0xB:
    case 0xC: {
        uint16_t& target = lz93d50_range ? regs.irq_latch16 : regs.irq_counter16;
        target = n == 0xB ? uint16_t((target & 0xFF00) | value) : uint16_t((target & 0x00FF) | value << 8);
        break;
    }
    case 0xD:
        if (lz93d50_range) write_control(value);
        break;
    default: break;
    }
}

}  // namespace

void bandai_power_on() { update_maps(); }

void bandai_write(uint16_t address, uint8_t value) {
    if (address < 0x6000) return;
    if (decodes(address)) write_register(address, value);
}

bool bandai_read(uint16_t address, uint8_t& value) {
    if (address < 0x6000) return false;
    const bool read_enable = regs.ctrl & ctrl_read_enable;
    if (is_ba_jump2()) {
        if (regs.wram_readable && cart.prg_ram_size) {
            value = cart.prg_ram[(address & 0x1FFFu) % cart.prg_ram_size];
        } else if (!read_enable) {
            return false;
        }
        if (read_enable) value &= uint8_t(~data_line_bit);
        return true;
    }
    const bool fcg_only = cart.board == board_bandai_fcg && cart.header.submapper == 4;
    if (fcg_only || !read_enable) return false;  // the FCG has no EEPROM read-back
    value = uint8_t((value & ~data_line_bit) | (data_line(true) ? data_line_bit : 0));
    if (cart.board == board_datach)
        value = uint8_t((value & ~barcode_bit) | (barcode_bit_at(cart.barcode, now()) ? barcode_bit : 0));
    return true;
}

void bandai_cycle() {
    eeprom_commit_due(cart.eeprom_a, now());
    eeprom_commit_due(cart.eeprom_b, now());
    if (!regs.irq_enable || now() == regs.write_cycle) return;
    if (regs.irq_counter16-- == 0) regs.irq_out = 1;
}

uint32_t bandai_quiet_cycles() {
    // A page write commits at its own cycle, which the steps must see.
    if (eeprom_interface(cart.eeprom_a).write_due || eeprom_interface(cart.eeprom_b).write_due) return 0;
    if (!regs.irq_enable || regs.irq_out) return UINT32_MAX;
    return regs.irq_counter16;  // the step that finds it at 0 raises the IRQ
}

void bandai_ppu_addr_watch(uint16_t ppu_address) {
    const uint8_t region = (ppu_address >> 10) & 3;
    if (region == regs.bank_select) return;
    regs.bank_select = region;
    if (is_ba_jump2())
        map_ba_jump2_prg();
    else if (cart.board == board_datach)
        datach_eeprom_step();
}

bool bandai_prg_outer_bank_settled() {
    if (!is_ba_jump2() || cart.prg_rom_size <= 256 * 1024) return true;
    const uint8_t half = regs.reg[0] & 1;
    return (regs.reg[1] & 1) == half && (regs.reg[2] & 1) == half && (regs.reg[3] & 1) == half;
}
