#include "cartridge/board_discrete.h"

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"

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

void caltron_update() {  // board 41
    prg_map_32k(regs.prg);
    chr_map_8k(regs.chr0 * 4u + regs.latch);
}

// Board 228 (Active Enterprises): the address carries the registers. Each
// chip select covers 512 KB; the 1.5 MB cartridge (Action 52) fills chip
// selects 0, 1 and 3, so chip 2 reads open bus and chip 3 is its third
// 512 KB.
void active_enterprises_update() {
    const unsigned chip = (regs.chr1 >> 3) & 3;
    const bool three_chips = cart.prg_rom_size == 1572864;
    if (three_chips && chip == 2) {
        for (unsigned slot = 0; slot < 8; ++slot) prg_map_4k_open_bus(slot);
    } else {
        const uint32_t base = (three_chips && chip == 3) ? 64 : chip * 32;
        const uint32_t bank = base + ((regs.chr1 << 2) & 0x1F) + (regs.latch >> 6);
        const bool bank_16k = regs.latch & 0x20;
        prg_map_16k_low(bank_16k ? bank : bank & ~1u);
        prg_map_16k_high(bank_16k ? bank : bank | 1u);
    }
    cart.mirroring = (regs.chr1 & 0x20) ? mirroring_horizontal : mirroring_vertical;
    chr_map_8k((regs.latch & 0x0Fu) * 4 + regs.chr0);
}

void quattro_update() {  // board 232
    prg_map_16k_low(regs.ctrl + regs.prg);
    prg_map_16k_high(regs.ctrl + 3u);
}

// Writes of $8000-$FFFF.
void rom_area_write(uint16_t address, uint8_t value) {
    const uint16_t board = cart.board;
    uint8_t result = value;
    switch (board) {
    case board_uxrom:
        result = conflict_on_submapper_2(address, value);
        regs.latch = result;
        prg_map_16k_low(result);
        break;
    case board_camerica:
        if (address >= 0xC000) prg_map_16k_low(value & 0x0F);
        else if (camerica_mirroring_write(address)) set_one_screen(value & 0x10);
        break;
    case board_cnrom:
        result = conflict_on_submapper_2(address, value);
        regs.latch = result;
        chr_map_8k(result);
        break;
    case board_axrom:
        result = conflict_on_submapper_2(address, value);
        regs.latch = result;
        prg_map_32k(result & 7);
        set_one_screen(result & 0x10);
        break;
    case board_color_dreams:
    case board_death_race:
        // Death Race's board (144) holds PRG bit 0 high against the ROM.
        result = board_bus_conflict(address, board == board_death_race ? value | 1 : value);
        regs.latch = result;
        prg_map_32k(result & 3);
        chr_map_8k(board_bus_conflict(address, value) >> 4);
        break;
    case board_cprom:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        chr_map_4k(1, result & 3);
        break;
    case board_bnrom:
        if (is_nina001()) break;
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_32k(result);
        break;
    case board_ntdec_2722:
        if (address < 0xA000) {
            regs.irq_enable = 0;
            regs.irq_out = 0;
            regs.irq_counter16 = 0;
        } else if (address < 0xC000) {
            // The counter starts one cycle after the write (verify on hardware).
            if (!regs.irq_enable) regs.write_cycle = clock_bus.hw.cycles + 1;
            regs.irq_enable = 1;
        } else if (address >= 0xE000) {
            regs.prg = value & 7;
            prg_map_8k(2, regs.prg);
        }
        break;
    case board_caltron:
        if (!(regs.prg & 4)) break;
        regs.latch = board_bus_conflict(address, value) & 3;
        caltron_update();
        break;
    case board_gxrom:
        regs.latch = value;
        prg_map_32k((value >> 4) & 3);
        chr_map_8k(value & 3);
        break;
    case board_bandai_74161:
    case board_bandai_one_screen:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_16k_low((result >> 4) & (board == board_bandai_one_screen ? 7 : 15));
        chr_map_8k(result & 0x0F);
        if (board == board_bandai_one_screen) set_one_screen(result & 0x80);
        break;
    case board_jf17:
    case board_jf19: {
        // Banks switch on the rising edge of bits 7 (PRG) and 6 (CHR).
        result = board_bus_conflict(address, value);
        const uint8_t rising = result & ~regs.latch;
        if (rising & 0x80) {
            if (board == board_jf17) prg_map_16k_low(result & 0x0F);
            else prg_map_16k_high(result & 0x0F);
        }
        if (rising & 0x40) chr_map_8k(result & 0x0F);
        regs.latch = result;
        break;
    }
    case board_lrog017:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_32k(result & 0x0F);
        chr_map_2k(0, result >> 4);
        break;
    case board_irem_74hc161:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_16k_low(result & 7);
        chr_map_8k(result >> 4);
        if (cart.header.submapper == 3)  // Holy Diver: horizontal / vertical
            cart.mirroring = (result & 8) ? mirroring_vertical : mirroring_horizontal;
        else
            set_one_screen(result & 8);
        break;
    case board_sunsoft2_s3:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_16k_low((result >> 4) & 7);
        set_one_screen(result & 8);
        chr_map_8k((result >> 7) * 8u + (result & 7));
        break;
    case board_sunsoft2_s3r:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_16k_low((result >> 4) & 7);
        regs.ctrl = result & 1;  // CHR enable
        for (uint8_t& writable : cart.chr_slot_writable) writable = regs.ctrl && cart.chr_is_ram;
        break;
    case board_un1rom:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_16k_low((result >> 2) & 7);
        break;
    case board_oeka_kids:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_32k(result & 3);
        regs.ctrl = result & 4;
        chr_map_4k(0, regs.chr0 + regs.ctrl);
        chr_map_4k(1, regs.ctrl + 3u);
        break;
    case board_tam_s1:
        if (address >= 0xC000) break;
        regs.latch = value;
        prg_map_16k_high(value & 0x1F);
        cart.mirroring = (value & 0x80) ? mirroring_vertical : mirroring_horizontal;
        break;
    case board_sachen_sa008:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_32k((result >> 3) & 1);
        chr_map_8k(result & 7);
        break;
    case board_crazy_climber:
        result = board_bus_conflict(address, value);
        regs.latch = result;
        prg_map_16k_high(result & 7);
        break;
    case board_cnrom_protected:
        regs.latch = board_bus_conflict(address, value);
        break;
    case board_active_enterprises:
        regs.latch = uint8_t(address);
        regs.chr1 = uint8_t(address >> 8);
        regs.chr0 = value & 3;
        active_enterprises_update();
        break;
    case board_quattro:
        if (address < 0xC000)
            regs.ctrl = cart.header.submapper == 1 ? ((value >> 4) & 1) * 4 + (value & 8) : (value >> 1) & 0x0C;
        else
            regs.prg = value & 3;
        quattro_update();
        break;
    default: break;
    }
}

// Writes of $4020-$7FFF (the generic PRG-RAM store follows in the dispatch).
void low_area_write(uint16_t address, uint8_t value) {
    const bool sachen_window = (address & 0xE100) == 0x4100;  // $4100-$5FFF with A8 set
    switch (cart.board) {
    case board_nsf:
        if ((address & 0xF000) == 0x5000) {
            regs.reg[address & 7] = value;
            prg_map_4k(address & 7, value);
        }
        break;
    case board_bnrom:
        if (!is_nina001()) break;
        if (address == 0x7FFD) prg_map_32k(value & 1);
        else if (address == 0x7FFE) chr_map_4k(0, value & 0x0F);
        else if (address == 0x7FFF) chr_map_4k(1, value & 0x0F);
        break;
    case board_caltron:
        if (address < 0x6000 || address >= 0x6800) break;
        regs.prg = address & 7;
        regs.chr0 = (address >> 3) & 3;
        cart.mirroring = (address & 0x20) ? mirroring_horizontal : mirroring_vertical;
        caltron_update();
        break;
    case board_nina003:
    case board_sachen_3015:
        if (!sachen_window) break;
        regs.latch = value;
        prg_map_32k((value >> 3) & 1);
        chr_map_8k(value & 7);
        break;
    case board_jf13:
        if ((address & 0xF000) != 0x6000) break;
        prg_map_32k((value >> 4) & 3);
        chr_map_8k((value & 3) + 4 * ((value >> 6) & 1));
        break;
    case board_j87:
        if (address < 0x6000) break;
        chr_map_8k(((value & 1) << 1) | ((value >> 1) & 1));  // the two bits are swapped on the board
        break;
    case board_jf10:
        if (address >= 0x6000) chr_map_8k(value);
        break;
    case board_hes:
        if (!sachen_window) break;
        regs.latch = value;
        cart.mirroring = (value & 0x80) ? mirroring_vertical : mirroring_horizontal;
        prg_map_32k((value >> 3) & 7);
        chr_map_8k(((value >> 6) & 1) * 8u + (value & 7));
        break;
    case board_jf11:
        if (address < 0x6000) break;
        prg_map_32k((value >> 4) & 3);
        chr_map_8k(value & 0x0F);
        break;
    case board_sunsoft1:
        if (address < 0x6000) break;
        chr_map_4k(0, value & 7);
        chr_map_4k(1, 4 + ((value >> 4) & 3u));
        break;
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
    case board_ntdec_2722:
        prg_map_8k(0, 4);
        prg_map_8k(1, 5);
        prg_map_8k(2, 0);
        prg_map_8k(3, 7);
        break;
    case board_caltron: cart.mirroring = mirroring_vertical; break;
    case board_lrog017:
        // $0000-$07FF is CHR ROM, $0800-$1FFF the board's CHR-RAM.
        for (unsigned slot = 2; slot < 8; ++slot) {
            chr_map_ram_1k(slot, slot);
            cart.chr_slot_writable[slot] = 1;
        }
        break;
    case board_oeka_kids:
        chr_map_4k(0, 0);
        chr_map_4k(1, 3);
        break;
    case board_tam_s1:
        prg_map_16k_low(prg_last_bank_16k());
        prg_map_16k_high(0);
        break;
    case board_crazy_climber:
        prg_map_16k_low(0);
        prg_map_16k_high(0);
        break;
    case board_sunsoft1: chr_map_4k(1, 4); break;
    case board_active_enterprises:
        regs.chr1 = 0x80;
        active_enterprises_update();
        break;
    case board_quattro: quattro_update(); break;
    default: break;
    }
}

void discrete_cpu_write(uint16_t address, uint8_t value) {
    if (address >= 0x8000) rom_area_write(address, value);
    else low_area_write(address, value);
}

bool discrete_ntdec_read(uint16_t address, uint8_t& value) {
    if (address < 0x6000 || !cart.prg_rom) return false;
    const uint32_t mask = cart.prg_pages_4k - 1;
    const uint32_t page = (6u * 2 + ((address >> 12) & 1)) & mask;  // 8 KB bank 6
    value = cart.prg_rom[(page << 12) | (address & 0xFFFu)];
    return true;
}

void discrete_ntdec_cycle() {
    if (!regs.irq_enable || clock_bus.hw.cycles == regs.write_cycle || regs.irq_counter16 >= 4096) return;
    if (++regs.irq_counter16 == 4096) regs.irq_out = 1;
}

bool discrete_cnrom_chr_enabled() {
    // Copy protection: the CHR ROM answers only while the latch holds the
    // value its enable pins want (submappers 4-7). Without a known value
    // (submapper 0) it answers once the game has made more than two $2007
    // reads, past the protection check (verify per game).
    const uint8_t sub = cart.header.submapper;
    if (sub >= 4 && sub <= 7) return (regs.latch & 3) + 4 == sub;
    return sub == 0 && regs.ppudata_reads > 2;
}

void discrete_oeka_kids_watch(uint16_t ppu_address) {
    const auto in_name_tables = [](uint16_t a) { return (a & 0x3FFF) >= 0x2000 && (a & 0x3FFF) < 0x3000; };
    if (in_name_tables(ppu_address) && !in_name_tables(regs.pattern_addr)) {
        regs.chr0 = (ppu_address >> 8) & 3;
        chr_map_4k(0, regs.chr0 + regs.ctrl);
    }
    regs.pattern_addr = ppu_address;
}
