// The board dispatch: one switch on the board number per operation, the
// generic PRG-RAM at $6000-$7FFF and the board's diagnostics.
#include "cartridge/board.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "cartridge/board_discrete.h"
#include "cartridge/board_maps.h"
#include "cartridge/board_mmc1.h"
#include "cartridge/cart.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "core/trace.h"

namespace {

BoardRegs& regs = cart.regs;

// Boards that step every CPU cycle (IRQ counters, expansion sound). VRC2b /
// VRC4e-f (23) and VRC2c / VRC4b-d (25) have no counter as VRC2 (submapper 3).
bool board_is_clocked(uint16_t board, uint8_t submapper) {
    switch (board) {
    case 5:
    case 16:
    case 18:
    case 19:
    case 21:
    case 24:
    case 26:
    case 40:
    case 48:
    case 64:
    case 65:
    case 67:
    case 69:
    case 73:
    case 85:
    case 153:
    case 157:
    case 158:
    case 159: return true;
    case 23:
    case 25: return submapper != 3;
    default: return false;
    }
}

// The discrete latch boards and the game's own (board_discrete.cpp).
bool is_discrete_board(uint16_t board) {
    switch (board) {
    case 0:
    case 2:
    case 3:
    case 7:
    case 11:
    case 13:
    case 31:
    case 34:
    case 40:
    case 41:
    case 66:
    case 70:
    case 71:
    case 72:
    case 77:
    case 78:
    case 79:
    case 86:
    case 87:
    case 89:
    case 92:
    case 93:
    case 94:
    case 96:
    case 97:
    case 101:
    case 113:
    case 140:
    case 144:
    case 146:
    case 148:
    case 152:
    case 180:
    case 184:
    case 185:
    case 228:
    case 232: return true;
    default: return false;
    }
}

uint32_t wram_index(uint16_t address) {
    return (((address & 0x1FFFu) + cart.prg_ram_window) % cart.prg_ram_size) & (prg_ram_capacity - 1);
}

bool wram_read(uint16_t address, uint8_t& value) {
    if (address < 0x6000 || !regs.wram_enabled || !regs.wram_readable || !cart.prg_ram_size) return false;
    value = cart.prg_ram[wram_index(address)];
    return true;
}

void wram_write(uint16_t address, uint8_t value) {
    if (!regs.wram_enabled || !regs.wram_writable || !cart.prg_ram_size) return;
    const uint32_t index = wram_index(address);
    // Code copied into work RAM is watched like code in CPU RAM (RAM views).
    if (index < 32768 && bus_watch_map[2048 + index] && cart.prg_ram[index] != value) [[unlikely]]
        bus_code_watch(2048 + index, value);
    cart.prg_ram[index] = value;
}

// The boards with 16-bit or VRC-style counters: their counter fields enter
// the hash, and (the Taito X1 boards aside) the text dump.
bool dumps_counter_fields(uint16_t board) {
    switch (board) {
    case 16:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 40:
    case 65:
    case 67:
    case 73:
    case 85:
    case 153:
    case 157:
    case 159: return true;
    default: return false;
    }
}

bool hashes_counter_fields(uint16_t board) {
    return dumps_counter_fields(board) || board == 80 || board == 82 || board == 207 || board == 552;
}

// The RAM adapter: $8000-$DFFF are adapter RAM (after the 8 KB at
// $6000-$7FFF), $E000-$FFFF the BIOS.
void disk_system_power_on() {
    for (unsigned slot = 0; slot < 6; ++slot) cart.prg_map[slot] = prg_map_ram_bit | (0x2000u + slot * 0x1000u);
    prg_map_8k(3, 0);
    fds_drive_power_on();
}

}  // namespace

void board_power_on() {
    std::memset(reinterpret_cast<uint8_t*>(&regs) + offsetof(BoardRegs, shift), 0,
                sizeof(BoardRegs) - offsetof(BoardRegs, shift));
    if (!cart.header.battery && !cart.header.prg_nvram_size) std::memset(cart.exram, 0, sizeof cart.exram);
    std::memset(cart.chr_slot_writable, cart.chr_is_ram, sizeof cart.chr_slot_writable);
    cart.n163_ciram_slots = 0;
    std::memset(cart.prg_map, 0, sizeof cart.prg_map);
    std::memset(cart.chr_map, 0, sizeof cart.chr_map);

    const BoardInfo* row = board_info(cart.board);
    cart.watches_ppu_bus = row ? row->watches_ppu_bus : 0;
    cart.clocked = board_is_clocked(cart.board, cart.header.submapper);
    cart.prg_ram_window = 0;
    cart.mirroring = cart.header.vertical_mirroring ? mirroring_vertical : mirroring_horizontal;

    if (cart.header.prg_rom_size) {
        regs.wram_enabled = regs.wram_readable = regs.wram_writable = cart.prg_ram_size != 0;
    } else {
        // A record built without header sizes takes the board's default.
        bool default_ram = row && row->default_prg_ram_8k;
        if (cart.board == 34) default_ram = cart.chr_pages_1k > 8;
        regs.wram_enabled = regs.wram_readable = regs.wram_writable = default_ram;
        cart.prg_ram_size = default_ram ? 8192 : 0;
    }
    // Battery-backed bytes survive; only the volatile part is cleared.
    const uint32_t volatile_bytes = cart.header.prg_nvram_size ? cart.header.prg_ram_size : prg_ram_capacity;
    std::memset(cart.prg_ram, 0, volatile_bytes < prg_ram_capacity ? volatile_bytes : prg_ram_capacity);
    if (cart.board == 157 || cart.board == 159) regs.wram_enabled = regs.wram_readable = regs.wram_writable = 0;

    for (SerialEeprom* eeprom : {&cart.eeprom_a, &cart.eeprom_b}) {
        eeprom->prev_clock = 1;
        eeprom->prev_data = 1;
        std::memset(eeprom->interface_state, 0, sizeof eeprom->interface_state);
    }
    cart.barcode = {};
    cart.is_disk_system = cart.board == 20;

    board_default_maps();
    switch (cart.board) {
    case 20: disk_system_power_on(); break;
    case 1:
    case 155: mmc1_power_on(); break;
    default:
        if (is_discrete_board(cart.board)) discrete_power_on();
        break;
    }
}

void board_cpu_write(uint16_t address, uint8_t value) {
    switch (cart.board) {
    case 20: fds_cpu_write(address, value); return;
    case 1:
    case 155:
        if (address >= 0x8000) mmc1_write(address, value);
        break;
    default:
        if (is_discrete_board(cart.board)) discrete_cpu_write(address, value);
        break;
    }
    if ((address & 0xE000) == 0x6000) wram_write(address, value);
}

bool board_cpu_read(uint16_t address, uint8_t& value) {
    switch (cart.board) {
    case 20: return fds_cpu_read(address, value, value);
    case 40: return discrete_ntdec_read(address, value);
    default: return wram_read(address, value);
    }
}

void board_cpu_read_snoop(uint16_t address, uint8_t) {
    if (cart.board == 20) fds_hle_id_check(address);
}

void board_cpu_cycle() {
    switch (cart.board) {
    case 40: discrete_ntdec_cycle(); break;
    default: break;
    }
}

void board_drive_tick() { fds_drive_step(); }

bool board_irq_line() { return cart.board == 20 ? fds_irq_pending() : regs.irq_out != 0; }

void board_ppu_addr_watch(uint16_t ppu_address) {
    switch (cart.board) {
    case 1:
    case 155: mmc1_ppu_addr_watch(ppu_address); break;
    case 96: discrete_oeka_kids_watch(ppu_address); break;
    default: break;
    }
}

uint8_t board_chr_read(uint16_t ppu_address) {
    switch (cart.board) {
    case 93:  // CHR disabled: the pattern bus floats to the address low byte
        if (!regs.ctrl) return uint8_t(ppu_address);
        break;
    case 185:
        if (!discrete_cnrom_chr_enabled()) return uint8_t(ppu_address | 1);
        break;
    default: break;
    }
    return chr_map_read(ppu_address);
}

void board_ppu_read_strobe(uint8_t) {}

void board_note_ppudata_read() {
    if (cart.board == 185 && regs.ppudata_reads < 255) regs.ppudata_reads += 1;
}

uint16_t board_nametable_page(uint16_t ppu_address) {
    switch (cart.mirroring) {
    case mirroring_horizontal: return (ppu_address >> 1) & 0x400;
    case mirroring_vertical: return ppu_address & 0x400;
    case mirroring_one_screen_1: return 0x400;
    default: return 0;
    }
}

bool board_nametable_read(uint16_t, bool, uint8_t&) { return false; }
bool board_nametable_write(uint16_t, uint8_t) { return false; }

uint32_t board_mmc5_chr_offset(uint16_t ppu_address) {
    return cart.chr_map[(ppu_address >> 10) & 7] | (ppu_address & 0x3FFu);
}

double board_mix_expansion_audio() { return cart.board == 20 ? fds_audio_level() : 0.0; }

bool board_default_famicom() {
    switch (cart.board) {
    case 19:
    case 20:
    case 24:
    case 26:
    case 85: return true;
    default: return false;
    }
}

uint64_t board_state_hash(uint64_t seed) {
    uint64_t h = 0;
    const auto add = [&h](uint64_t field) { h = h * 131 + field; };
    for (uint32_t entry : cart.prg_map) add(uint64_t(int64_t(int32_t(entry))));  // signed entries
    for (uint32_t entry : cart.chr_map) add(entry);
    for (uint8_t field : {cart.mirroring, regs.wram_readable, regs.wram_writable, regs.shift, regs.shift_count,
                          regs.ctrl, regs.chr0, regs.chr1, regs.prg, regs.bank_select})
        add(field);
    for (uint8_t r : regs.reg) add(r);
    for (uint8_t field : {regs.mirror_reg, regs.ram_protect, regs.irq_latch, regs.irq_counter, regs.irq_reload,
                          regs.irq_enable, regs.irq_out, regs.a12, regs.latch})
        add(field);
    const uint16_t board = cart.board;
    if (board == 9 || board == 10 || board == 96) {
        add(regs.pattern_pending);
        add(regs.pattern_addr);
    }
    const auto add_bytes = [&add](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) add(static_cast<const uint8_t*>(bytes)[i]);
    };
    if (board == 5) add_bytes(regs.mmc5, sizeof regs.mmc5 + sizeof regs.unused200);
    if (board == 20) h = fds_drive_hash(h);
    if (board == 19 || board == 210) {
        add_bytes(regs.namco, sizeof regs.namco);
        add(cart.n163_ciram_slots);
    }
    if (hashes_counter_fields(board)) {
        for (uint16_t bank : regs.vrc_chr) add(bank);
        add(regs.irq_latch16);
        add(regs.irq_counter16);
        add(uint64_t(int64_t(regs.irq_prescaler)));
        add(regs.irq_mode);
        add(regs.write_cycle);
        // The VRC6 and VRC7 sound state follows here once those chips exist.
    }
    if (board == 64 || board == 158) add_bytes(regs.rambo1, 27);
    if (board == 18) add_bytes(regs.ss88006, sizeof regs.ss88006);
    if (board == 69) {
        add_bytes(regs.fme7, sizeof regs.fme7);
        add_bytes(regs.sunsoft5b, sizeof regs.sunsoft5b);
    }
    if (board == 16 || board == 153 || board == 157 || board == 159) {
        add_bytes(&cart.eeprom_a, sizeof cart.eeprom_a);
        add_bytes(&cart.eeprom_b, sizeof cart.eeprom_b);
    }
    if (board == 157) add_bytes(&cart.barcode, sizeof cart.barcode);
    return trace_hash_combine(seed, h);
}

void board_state_text(FILE* out) {
    const uint16_t board = cart.board;
    if (board == 20) {
        fds_state_text(out);
        fds_audio_state_text(out);
    }
    if (dumps_counter_fields(board)) {
        for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.vrc_chr[%d] %03X\n", i, regs.vrc_chr[i]);
        std::fprintf(out, "cart.irq_latch16 %04X\ncart.irq_counter16 %04X\ncart.irq_prescaler %d\ncart.irq_mode %u\n",
                     regs.irq_latch16, regs.irq_counter16, regs.irq_prescaler, regs.irq_mode);
    }
    if (board == 9 || board == 10)
        std::fprintf(out, "cart.pattern_pending %u\ncart.pattern_addr %04X\n", regs.pattern_pending, regs.pattern_addr);
    for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.prg_off[%d] %06X\n", i, cart.prg_map[i]);
    for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.chr_off[%d] %06X\n", i, cart.chr_map[i]);
    std::fprintf(out,
                 "cart.mirroring %02X\ncart.wram_readable %02X\ncart.wram_writable %02X\ncart.shift %02X\n"
                 "cart.shift_count %02X\ncart.ctrl %02X\ncart.chr0 %02X\ncart.chr1 %02X\ncart.prg %02X\n"
                 "cart.bank_select %02X\n",
                 cart.mirroring, regs.wram_readable, regs.wram_writable, regs.shift, regs.shift_count, regs.ctrl,
                 regs.chr0, regs.chr1, regs.prg, regs.bank_select);
    for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.reg[%d] %02X\n", i, regs.reg[i]);
    std::fprintf(out,
                 "cart.mirror_reg %02X\ncart.ram_protect %02X\ncart.irq_latch %02X\ncart.irq_counter %02X\n"
                 "cart.irq_reload %02X\ncart.irq_enable %02X\ncart.irq_out %02X\ncart.a12 %02X\ncart.latch %02X\n",
                 regs.mirror_reg, regs.ram_protect, regs.irq_latch, regs.irq_counter, regs.irq_reload,
                 regs.irq_enable, regs.irq_out, regs.a12, regs.latch);
}

bool board_addr_is_prg_rom(uint16_t address) {
    return address >= 0x8000 && !(cart.prg_map[(address >> 12) & 7] & (prg_map_ram_bit | prg_map_open_bus));
}

bool board_prg_outer_bank_settled() {
    switch (cart.board) {
    case 1:
    case 155: return mmc1_prg_outer_bank_settled();
    default: return true;
    }
}

bool board_mmc1_plain_wram() { return mmc1_plain_wram(); }
bool board_mmc1_wram_open() { return mmc1_wram_open(); }
