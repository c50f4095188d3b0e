#include "cartridge/board_discrete.h"

#include "cartridge/board.h"
#include "cartridge/board_active_enterprises.h"
#include "cartridge/board_caltron.h"
#include "cartridge/board_maps.h"
#include "cartridge/board_ntdec_2722.h"
#include "cartridge/board_oeka_kids.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

// UxROM, CNROM and AxROM collide with the ROM only on boards so marked
// (submapper 2); the other latch boards always do.
uint8_t conflict_on_submapper_2(uint16_t address, uint8_t value) {
    return cart.header.submapper == 2 ? board_bus_conflict(address, value) : value;
}

void set_one_screen(bool upper) { cart.mirroring = upper ? mirroring_one_screen_1 : mirroring_one_screen_0; }

// Board 34: NINA-001 (CHR ROM in 4 KB banks, registers at $7FFD-$7FFF) or
// BNROM (a 32 KB PRG latch at $8000).
bool is_nina001() {
    if (cart.header.submapper == 1) return true;
    if (cart.header.submapper == 2) return false;
    return cart.chr_pages_1k > 8;
}

// Board 71 (Camerica): the Fire Hawk board's one-screen select sits at
// $9000-$9FFF; NES 2.0 headers name that board submapper 1 and decode it
// over $8000-$9FFF.
bool camerica_mirroring_write(uint16_t address) {
    if (cart.header.is_nes2) return cart.header.submapper == 1 && address < 0xA000;
    return (address & 0xF000) == 0x9000;
}

// Writes of $8000-$FFFF: the value, after any bus conflict, into the
// board's registers. False when it reaches none the maps follow.
bool rom_area_latch(uint16_t address, uint8_t value) {
    switch (cart.board) {
    case board_uxrom:
    case board_cnrom:
    case board_axrom: regs.latch = conflict_on_submapper_2(address, value); return true;
    case board_death_race:  // the board holds PRG bit 0 high against the ROM
        regs.latch = board_bus_conflict(address, value | 1);
        return true;
    case board_color_dreams:
    case board_cprom:
    case board_bandai_74161:
    case board_bandai_one_screen:
    case board_lrog017:
    case board_irem_74hc161:
    case board_sunsoft2_s3:
    case board_un1rom:
    case board_sachen_sa008:
    case board_crazy_climber:
    case board_cnrom_protected: regs.latch = board_bus_conflict(address, value); return true;
    case board_bnrom:
        if (is_nina001()) return false;
        regs.latch = board_bus_conflict(address, value);
        return true;
    case board_sunsoft2_s3r:
        regs.latch = board_bus_conflict(address, value);
        regs.ctrl = regs.latch & 1;  // CHR enable
        return true;
    case board_oeka_kids:
        regs.latch = board_bus_conflict(address, value);
        regs.ctrl = regs.latch & 4;  // the upper CHR half
        return true;
    case board_gxrom: regs.latch = value; return true;
    case board_tam_s1:
        if (address >= 0xC000) return false;
        regs.latch = value;
        return true;
    case board_quattro:
        if (address < 0xC000)
            regs.ctrl = cart.header.submapper == 1 ? ((value >> 4) & 1) * 4 + (value & 8) : (value >> 1) & 0x0C;
        else
            regs.prg = value & 3;
        return true;
    case board_ntdec_2722: return ntdec_2722_latch(address, value);
    case board_caltron: return caltron_latch(address, value);
    case board_active_enterprises: active_enterprises_latch(address, value); return true;
    default: return false;
    }
}

// Writes of $4020-$7FFF (the generic PRG-RAM store follows in the dispatch).
bool low_area_latch(uint16_t address, uint8_t value) {
    switch (cart.board) {
    case board_nina003:
    case board_sachen_3015:
    case board_hes:
        if ((address & 0xE100) != 0x4100) return false;  // $4100-$5FFF with A8 set
        regs.latch = value;
        return true;
    case board_caltron: return caltron_latch(address, value);
    default: return false;
    }
}

// The boards whose only register is the bank (or the screen) it selects:
// the saved record keeps that register in the map alone, so the write
// stores it there.
void bank_register_write(uint16_t address, uint8_t value) {
    switch (cart.board) {
    case board_camerica:
        if (address >= 0xC000) prg_map_16k_low(value & 0x0F);
        else if (address >= 0x8000 && camerica_mirroring_write(address)) set_one_screen(value & 0x10);
        break;
    case board_jf17:
    case board_jf19: {
        // Banks switch on the rising edge of bits 7 (PRG) and 6 (CHR).
        if (address < 0x8000) break;
        const uint8_t result = board_bus_conflict(address, value);
        const uint8_t rising = result & ~regs.latch;
        if (rising & 0x80) {
            if (cart.board == board_jf17) prg_map_16k_low(result & 0x0F);
            else prg_map_16k_high(result & 0x0F);
        }
        if (rising & 0x40) chr_map_8k(result & 0x0F);
        regs.latch = result;
        break;
    }
    case board_nsf:
        if ((address & 0xF000) != 0x5000) break;
        regs.reg[address & 7] = value;
        prg_map_4k(address & 7, value);
        break;
    case board_bnrom:
        if (!is_nina001()) break;
        if (address == 0x7FFD) prg_map_32k(value & 1);
        else if (address == 0x7FFE) chr_map_4k(0, value & 0x0F);
        else if (address == 0x7FFF) chr_map_4k(1, value & 0x0F);
        break;
    case board_jf13:
        if ((address & 0xF000) != 0x6000) break;
        prg_map_32k((value >> 4) & 3);
        chr_map_8k((value & 3) + 4 * ((value >> 6) & 1));
        break;
    case board_j87:
        if (address < 0x6000 || address >= 0x8000) break;
        chr_map_8k(((value & 1) << 1) | ((value >> 1) & 1));  // the two bits are swapped on the board
        break;
    case board_jf10:
        if (address >= 0x6000 && address < 0x8000) chr_map_8k(value);
        break;
    case board_jf11:
        if (address < 0x6000 || address >= 0x8000) break;
        prg_map_32k((value >> 4) & 3);
        chr_map_8k(value & 0x0F);
        break;
    case board_sunsoft1:
        if (address < 0x6000 || address >= 0x8000) break;
        chr_map_4k(0, value & 7);
        chr_map_4k(1, 4 + ((value >> 4) & 3u));
        break;
    default: break;
    }
}

void quattro_update() {  // board 232
    prg_map_16k_low(regs.ctrl + regs.prg);
    prg_map_16k_high(regs.ctrl + 3u);
}

// The maps as the latched registers select them.
void discrete_update_banks() {
    const uint8_t latch = regs.latch;
    switch (cart.board) {
    case board_uxrom: prg_map_16k_low(latch); break;
    case board_cnrom: chr_map_8k(latch); break;
    case board_axrom:
        prg_map_32k(latch & 7);
        set_one_screen(latch & 0x10);
        break;
    case board_color_dreams:
    case board_death_race:
        prg_map_32k(latch & 3);
        chr_map_8k(latch >> 4);
        break;
    case board_cprom: chr_map_4k(1, latch & 3); break;
    case board_bnrom: prg_map_32k(latch); break;
    case board_ntdec_2722: prg_map_8k(2, regs.prg); break;
    case board_caltron: caltron_update(); break;
    case board_gxrom:
        prg_map_32k((latch >> 4) & 3);
        chr_map_8k(latch & 3);
        break;
    case board_bandai_74161:
        prg_map_16k_low(latch >> 4);
        chr_map_8k(latch & 0x0F);
        break;
    case board_bandai_one_screen:
        prg_map_16k_low((latch >> 4) & 7);
        chr_map_8k(latch & 0x0F);
        set_one_screen(latch & 0x80);
        break;
    case board_lrog017:
        prg_map_32k(latch & 0x0F);
        chr_map_2k(0, latch >> 4);
        break;
    case board_irem_74hc161:
        prg_map_16k_low(latch & 7);
        chr_map_8k(latch >> 4);
        if (cart.header.submapper == 3)  // Holy Diver: horizontal / vertical
            cart.mirroring = (latch & 8) ? mirroring_vertical : mirroring_horizontal;
        else
            set_one_screen(latch & 8);
        break;
    case board_sunsoft2_s3:
        prg_map_16k_low((latch >> 4) & 7);
        set_one_screen(latch & 8);
        chr_map_8k((latch >> 7) * 8u + (latch & 7));
        break;
    case board_sunsoft2_s3r:
        prg_map_16k_low((latch >> 4) & 7);
        for (uint8_t& writable : cart.chr_slot_writable) writable = regs.ctrl && cart.chr_is_ram;
        break;
    case board_un1rom: prg_map_16k_low((latch >> 2) & 7); break;
    case board_oeka_kids: oeka_kids_update(); break;
    case board_tam_s1:
        prg_map_16k_high(latch & 0x1F);
        cart.mirroring = (latch & 0x80) ? mirroring_vertical : mirroring_horizontal;
        break;
    case board_nina003:
    case board_sachen_3015:
    case board_sachen_sa008:
        prg_map_32k((latch >> 3) & 1);
        chr_map_8k(latch & 7);
        break;
    case board_hes:
        cart.mirroring = (latch & 0x80) ? mirroring_vertical : mirroring_horizontal;
        prg_map_32k((latch >> 3) & 7);
        chr_map_8k(((latch >> 6) & 1) * 8u + (latch & 7));
        break;
    case board_crazy_climber: prg_map_16k_high(latch & 7); break;
    case board_active_enterprises: active_enterprises_update(); break;
    case board_quattro: quattro_update(); break;
    default: break;
    }
}

}  // namespace

void discrete_power_on() {
    switch (cart.board) {
    case board_uxrom:
    case board_bandai_74161:
    case board_camerica:
    case board_jf17:
    case board_irem_74hc161:
    case board_sunsoft2_s3:
    case board_jf19:
    case board_un1rom: prg_map_default(); break;
    case board_sunsoft2_s3r:
        // Sunsoft-2 on the 3R board fixes the last 16 KB at $C000 like its
        // sibling 89 (Shanghai, Fantasy Zone).
        prg_map_default();
        regs.ctrl = 1;
        break;
    case board_bandai_one_screen:
        prg_map_default();
        cart.mirroring = mirroring_one_screen_0;
        break;
    case board_axrom: cart.mirroring = mirroring_one_screen_0; break;
    case board_cprom:
        chr_map_4k(0, 0);
        chr_map_4k(1, 0);
        cart.mirroring = mirroring_vertical;
        break;
    case board_nsf:
        for (unsigned slot = 0; slot < 7; ++slot) prg_map_4k(slot, 0);
        prg_map_4k(7, cart.prg_pages_4k - 1u);
        break;
    case board_ntdec_2722: ntdec_2722_power_on(); break;
    case board_caltron: cart.mirroring = mirroring_vertical; break;
    case board_lrog017:
        // $0000-$07FF is CHR ROM, $0800-$1FFF the board's CHR-RAM.
        for (unsigned slot = 2; slot < 8; ++slot) {
            chr_map_ram_1k(slot, slot);
            cart.chr_slot_writable[slot] = 1;
        }
        break;
    case board_oeka_kids: oeka_kids_update(); break;
    case board_tam_s1:
        prg_map_16k_low(prg_last_bank_16k());
        prg_map_16k_high(0);
        break;
    case board_crazy_climber:
        prg_map_16k_low(0);
        prg_map_16k_high(0);
        break;
    case board_sunsoft1: chr_map_4k(1, 4); break;
    case board_active_enterprises: active_enterprises_power_on(); break;
    case board_quattro: quattro_update(); break;
    default: break;
    }
}

void discrete_cpu_write(uint16_t address, uint8_t value) {
    const bool latched = address >= 0x8000 ? rom_area_latch(address, value) : low_area_latch(address, value);
    if (latched) discrete_update_banks();
    else bank_register_write(address, value);
}
