// The board dispatch: one switch on the board's family per operation, the
// generic PRG-RAM at $6000-$7FFF and the board's diagnostics.
#include "cartridge/board.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "cartridge/board_bandai.h"
#include "cartridge/board_cnrom_protected.h"
#include "cartridge/board_discrete.h"
#include "cartridge/board_latch.h"
#include "cartridge/board_maps.h"
#include "cartridge/board_mmc1.h"
#include "cartridge/board_mmc3.h"
#include "cartridge/board_mmc5.h"
#include "cartridge/board_namco.h"
#include "cartridge/board_ntdec_2722.h"
#include "cartridge/board_oeka_kids.h"
#include "cartridge/board_rambo1.h"
#include "cartridge/board_regfile.h"
#include "cartridge/board_sunsoft.h"
#include "cartridge/board_taito_tc.h"
#include "cartridge/board_vrc6.h"
#include "cartridge/board_vrc7.h"
#include "cartridge/board_vrc_family.h"
#include "cartridge/fds.h"
#include "cartridge/save_regions.h"
#include "records/bus_signals.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/state_fields.h"
#include "records/trace.h"

namespace {

BoardRegs& regs = cart.regs;

// The register fields every board has, in the order of the state dump and
// hash (after the bank maps, which are dumped and hashed on their own).
constexpr StateValueField mirroring_field[] = {{"mirroring", offsetof(CartDescriptor, mirroring), 1, false}};
#define BOARD_FIELD(name) {#name, offsetof(BoardRegs, name), 1, false}
#define BOARD_REG(i) {"reg[" #i "]", offsetof(BoardRegs, reg) + i, 1, false}
constexpr StateValueField common_register_fields[] = {
    BOARD_FIELD(wram_readable), BOARD_FIELD(wram_writable), BOARD_FIELD(shift),      BOARD_FIELD(shift_count),
    BOARD_FIELD(ctrl),          BOARD_FIELD(chr0),          BOARD_FIELD(chr1),       BOARD_FIELD(prg),
    BOARD_FIELD(bank_select),   BOARD_REG(0),               BOARD_REG(1),            BOARD_REG(2),
    BOARD_REG(3),               BOARD_REG(4),               BOARD_REG(5),            BOARD_REG(6),
    BOARD_REG(7),               BOARD_FIELD(mirror_reg),    BOARD_FIELD(ram_protect), BOARD_FIELD(irq_latch),
    BOARD_FIELD(irq_counter),   BOARD_FIELD(irq_reload),    BOARD_FIELD(irq_enable), BOARD_FIELD(irq_out),
    BOARD_FIELD(a12),           BOARD_FIELD(latch),
};
#undef BOARD_FIELD
#undef BOARD_REG

const BoardInfo& traits() { return board_traits(cart.board); }

bool is_clocked(const BoardInfo& row, uint8_t submapper) {
    switch (row.clocked) {
    case BoardClocking::always: return true;
    case BoardClocking::unless_vrc2: return submapper != 3;
    default: return false;
    }
}

bool wram_read(uint16_t address, uint8_t& value) {
    if (address < 0x6000 || !regs.wram_enabled || !regs.wram_readable || !cart.prg_ram_size) return false;
    value = cart.prg_ram[board_wram_index(address)];
    return true;
}

// A store the board has already allowed.
void wram_store(uint16_t address, uint8_t value) {
    if (!cart.prg_ram_size) return;
    const uint32_t index = board_wram_index(address);
    // Code copied into work RAM is watched like code in CPU RAM (RAM views).
    if (index < 32768 && bus_watch_map[2048 + index] && cart.prg_ram[index] != value) [[unlikely]]
        bus_code_watch(2048 + index, value);
    cart.prg_ram[index] = value;
}

void wram_write(uint16_t address, uint8_t value) {
    if (regs.wram_enabled && regs.wram_writable) wram_store(address, value);
}

// The RAM adapter: $8000-$DFFF are adapter RAM (after the 8 KB at
// $6000-$7FFF), $E000-$FFFF the BIOS.
void disk_system_power_on() {
    for (unsigned slot = 0; slot < 6; ++slot) cart.prg_map[slot] = prg_map_ram_bit | (0x2000u + slot * 0x1000u);
    prg_map_8k(3, 0);
    fds_drive_power_on();
}

}  // namespace

BoardOptions board_options;

uint32_t board_wram_index(uint16_t address) {
    return (((address & 0x1FFFu) + cart.prg_ram_window) % cart.prg_ram_size) & (prg_ram_capacity - 1);
}

void board_power_on() {
    std::memset(reinterpret_cast<uint8_t*>(&regs) + offsetof(BoardRegs, shift), 0,
                sizeof(BoardRegs) - offsetof(BoardRegs, shift));
    // Expansion RAM that a save region holds was loaded before power-on.
    if (!cart_exram_saved_bytes(cart.header, cart.board)) std::memset(cart.exram, 0, sizeof cart.exram);
    std::memset(cart.chr_slot_writable, cart.chr_is_ram, sizeof cart.chr_slot_writable);
    cart.n163_ciram_slots = 0;
    std::memset(cart.prg_map, 0, sizeof cart.prg_map);
    std::memset(cart.chr_map, 0, sizeof cart.chr_map);

    const BoardInfo& row = traits();
    cart.watches_ppu_bus = row.watches_ppu_bus;
    cart.clocked = is_clocked(row, cart.header.submapper);
    cart.prg_ram_window = 0;
    cart.mirroring = cart.header.vertical_mirroring ? mirroring_vertical : mirroring_horizontal;

    if (cart.header.prg_rom_size) {
        regs.wram_enabled = regs.wram_readable = regs.wram_writable = cart.prg_ram_size != 0;
    } else {
        // A record built without header sizes takes the board's default.
        bool default_ram = row.default_prg_ram_8k;
        if (cart.board == board_bnrom) default_ram = cart.chr_pages_1k > 8;
        regs.wram_enabled = regs.wram_readable = regs.wram_writable = default_ram;
        cart.prg_ram_size = default_ram ? 8192 : 0;
    }
    // Battery-backed bytes survive; only the volatile part is cleared.
    const uint32_t volatile_bytes = cart.header.prg_nvram_size ? cart.header.prg_ram_size : prg_ram_capacity;
    std::memset(cart.prg_ram, 0, volatile_bytes < prg_ram_capacity ? volatile_bytes : prg_ram_capacity);
    if (cart.board == board_datach || cart.board == board_lz93d50_24c01)
        regs.wram_enabled = regs.wram_readable = regs.wram_writable = 0;

    for (SerialEeprom* eeprom : {&cart.eeprom_a, &cart.eeprom_b}) {
        eeprom->prev_clock = 1;
        eeprom->prev_data = 1;
        std::memset(eeprom->interface_state, 0, sizeof eeprom->interface_state);
    }
    cart.barcode = {};
    vrc7_fm_power_on();
    cart.is_disk_system = row.family == BoardFamily::disk_system;

    board_default_maps();
    switch (row.family) {
    case BoardFamily::disk_system: disk_system_power_on(); break;
    case BoardFamily::mmc1: mmc1_power_on(); break;
    case BoardFamily::discrete: discrete_power_on(); break;
    case BoardFamily::vrc: vrc_family_power_on(); break;
    case BoardFamily::mmc3: mmc3_power_on(); break;
    case BoardFamily::namco108: namco108_power_on(); break;
    case BoardFamily::rambo1: rambo1_power_on(); break;
    case BoardFamily::taito_tc: taito_tc_power_on(); break;
    case BoardFamily::pattern_latch: latch_power_on(); break;
    case BoardFamily::register_file: regfile_power_on(); break;
    case BoardFamily::mmc5: mmc5_power_on(); break;
    case BoardFamily::namco: namco_power_on(); break;
    case BoardFamily::sunsoft: sunsoft_power_on(); break;
    case BoardFamily::bandai: bandai_power_on(); break;
    default: break;
    }
}

void board_cpu_write(uint16_t address, uint8_t value) {
    switch (traits().family) {
    case BoardFamily::disk_system: fds_cpu_write(address, value); return;
    case BoardFamily::mmc5: mmc5_cpu_write(address, value); return;
    case BoardFamily::mmc1:
        if (address >= 0x8000) mmc1_write(address, value);
        break;
    case BoardFamily::discrete: discrete_cpu_write(address, value); break;
    case BoardFamily::vrc:
        if (vrc_family_write(address, value)) return;
        break;
    case BoardFamily::mmc3:
        if (address >= 0x8000) mmc3_write(address, value);
        break;
    case BoardFamily::namco108:
        if (address >= 0x8000) namco108_write(address, value);
        break;
    case BoardFamily::rambo1:
        if (address >= 0x8000) rambo1_write(address, value);
        break;
    case BoardFamily::taito_tc:
        if (address >= 0x8000) taito_tc_write(address, value);
        break;
    case BoardFamily::pattern_latch:
        if (address >= 0x8000) latch_write(address, value);
        break;
    case BoardFamily::register_file:
        regfile_cpu_write(address, value);
        if (regfile_is_taito_x1()) return;
        break;
    case BoardFamily::namco:
        if (cart.board == board_namco163 && (address & 0xE000) == 0x6000) {
            if (namco163_wram_write_allowed(address)) wram_store(address, value);
            return;
        }
        namco_write(address, value);
        break;
    case BoardFamily::sunsoft: sunsoft_write(address, value); break;
    case BoardFamily::bandai:
        bandai_write(address, value);
        if (cart.board != board_ba_jump2) return;  // $6000-$7FFF are registers and the EEPROM port
        break;
    default: break;
    }
    if ((address & 0xE000) == 0x6000) wram_write(address, value);
}

bool board_cpu_read(uint16_t address, uint8_t& value) {
    bool handled = false;
    switch (traits().family) {
    case BoardFamily::vrc: {
        const bool driven = vrc_family_read(address, value, handled);
        return handled ? driven : wram_read(address, value);
    }
    case BoardFamily::namco: {
        const bool driven = namco_read(address, value, handled);
        return handled ? driven : wram_read(address, value);
    }
    case BoardFamily::sunsoft: {
        const bool driven = sunsoft_read(address, value, handled);
        return handled ? driven : wram_read(address, value);
    }
    case BoardFamily::bandai: return bandai_read(address, value);
    default: break;
    }
    switch (cart.board) {
    case board_fds: return fds_cpu_read(address, value, value);
    case board_mmc5: return mmc5_cpu_read(address, value);
    case board_ntdec_2722: return ntdec_2722_read(address, value);
    case board_x1_005:
    case board_x1_005_chr_mirroring:
    case board_x1_017:
    case board_x1_017_reversed: return regfile_taito_read(address, value);
    default: return wram_read(address, value);
    }
}

void board_cpu_read_snoop(uint16_t address, uint8_t value) {
    if (cart.board == board_fds) fds_hle_id_check(address);
    else if (cart.board == board_mmc5) mmc5_read_snoop(address, value);
}

namespace {

// The boards clocked by the CPU but the MMC5: the step of each cycle, and
// how many steps ahead leave the board's IRQ output as it is (UINT32_MAX
// for any number; a step of a counter that may raise it must run at its
// cycle).
struct ClockedBoardSteps {
    void (*cycle)();
    uint32_t (*quiet_cycles)();
    void (*run_cycles)(uint32_t) = nullptr;  // `cycle` that many times, where the board has it faster
};

ClockedBoardSteps find_clocked_board_steps() {
    switch (traits().family) {
    case BoardFamily::vrc: return {vrc_family_cycle, vrc_family_quiet_cycles, vrc_family_run_cycles};
    case BoardFamily::sunsoft: return {sunsoft_cycle, sunsoft_quiet_cycles, sunsoft_run_cycles};
    case BoardFamily::bandai: return {bandai_cycle, bandai_quiet_cycles};
    default: break;
    }
    switch (cart.board) {
    case board_namco163: return {namco163_cycle, namco163_quiet_cycles};
    case board_ntdec_2722: return {ntdec_2722_cycle, ntdec_2722_quiet_cycles};
    case board_rambo1:
    case board_rambo1_chr_mirroring: return {rambo1_cpu_cycle, rambo1_quiet_cycles};
    case board_tc0690: return {taito_tc_cpu_cycle, taito_tc_quiet_cycles};
    case board_ss88006:
    case board_h3001: return {regfile_cpu_cycle, regfile_quiet_cycles};
    default: return {[] {}, [] { return UINT32_MAX; }};
    }
}

using ExpansionMix = double (*)();

// The sound of the boards that carry a sound chip; the others of their
// families (VRC1-VRC4, Namco 175/340, Sunsoft-3 and -4, a Namco 163 wired
// without its sound) add nothing to the mix, so the APU may owe its steps
// with audio on as it does for a discrete board.
ExpansionMix find_expansion_audio_source() {
    switch (traits().family) {
    case BoardFamily::disk_system: return fds_audio_level;
    case BoardFamily::vrc: return vrc_family_has_sound() ? vrc_family_mix : nullptr;
    case BoardFamily::mmc5: return mmc5_mix;
    case BoardFamily::namco: return namco163_has_sound() ? namco163_mix : nullptr;
    case BoardFamily::sunsoft: return cart.board == board_fme7 ? sunsoft_mix : nullptr;
    default: return nullptr;
    }
}

// How many cycles ahead leave the board's sound as it is, where the board
// works it out: the VRC6's, the 5B's and the Namco 163's.
using SteadyCycles = uint32_t (*)();
SteadyCycles find_sound_steady_cycles() {
    switch (cart.board) {
    case board_vrc6a:
    case board_vrc6b: return vrc6_steady_cycles;
    case board_fme7: return sunsoft_steady_cycles;
    case board_namco163: return namco163_steady_cycles;
    default: return nullptr;
    }
}

// What the board's step and its sound come to, asked every cycle while
// audio is on: found again only when another board (or submapper) comes.
struct BoardCycleDispatch {
    ClockedBoardSteps steps;
    ExpansionMix mix;
    SteadyCycles steady;
};
const BoardCycleDispatch& cycle_dispatch() {
    static BoardCycleDispatch dispatch;
    static uint32_t found_for = UINT32_MAX;
    const uint32_t board = uint32_t(cart.board) << 8 | cart.header.submapper;
    if (board != found_for) {
        dispatch = {find_clocked_board_steps(), find_expansion_audio_source(), find_sound_steady_cycles()};
        found_for = board;
    }
    return dispatch;
}
const ClockedBoardSteps& clocked_board_steps() { return cycle_dispatch().steps; }
ExpansionMix expansion_audio_source() { return cycle_dispatch().mix; }

// Out of line: the registers the other boards' cycles need would otherwise
// be saved on each of the MMC5's.
[[gnu::noinline]] void other_board_cycle() { clocked_board_steps().cycle(); }

}  // namespace

void board_cpu_cycle() {
    // The MMC5 is clocked on every cycle of a frame: it goes first.
    if (cart.board == board_mmc5) mmc5_cpu_cycle();
    else other_board_cycle();
}

void board_cpu_cycle_ahead_of_ppu(bool read_strobe) {
    // Of the boards clocked by the CPU only the MMC5 hears the read strobe.
    if (cart.board == board_mmc5) mmc5_cpu_cycle_ahead_of_ppu(read_strobe);
    else other_board_cycle();
}

void board_drive_tick() { fds_drive_step(); }
uint32_t board_quiet_cycles() {
    if (cart.is_disk_system) return fds_drive_quiet_steps();
    if (cart.board == board_mmc5) return mmc5_quiet_cycles();
    // Some counters skip the cycle after a control write, known by its
    // number: while it lies ahead, each step runs at its own cycle.
    if (regs.write_cycle > clock_bus.hw.cycles) return 0;
    return clocked_board_steps().quiet_cycles();
}

void board_run_quiet_cycles(const BoardQuietCycles& run) {
    if (cart.is_disk_system) {
        fds_drive_run_quiet_steps(run.cycles);
    } else if (cart.board == board_mmc5) {
        mmc5_run_quiet_cycles(run);
    } else {
        // The same steps as at their cycles: the skipped cycle lies behind
        // them, and nothing they change is seen before they run.
        const ClockedBoardSteps steps = clocked_board_steps();
        if (steps.run_cycles) steps.run_cycles(run.cycles);
        else for (uint32_t i = 0; i < run.cycles; ++i) steps.cycle();
    }
}

bool board_lets_ppu_lag() {
    const BoardInfo& row = traits();
    // Counters that take A12 edges (the MMC3 family, the TC0690, RAMBO-1)
    // see each edge stepped: the lag stops short of it (core/ppu_lag.cpp
    // asks the PPU how long A12 holds).
    if (board_a12_level_seen() >= 0) return true;
    switch (row.family) {
    // A latch flip changes only which CHR the PPU fetches, which the
    // catch-up replays at its dots; the disk drive counts CPU cycles, and
    // the clock steps it every cycle while the PPU lags.
    case BoardFamily::pattern_latch:
    case BoardFamily::disk_system: return true;
    // The MMC5 hears the PPU's read strobes: it lags where the PPU reads
    // nothing or renders, short of its scanline IRQ's changes (the lag's
    // horizon asks), and the clock steps it every cycle.
    case BoardFamily::mmc5: return true;
    // The MMC1's watch only notes A12 unless its CHR registers make A12
    // switch banks (board_a12_switches_banks), which holds the lag off.
    case BoardFamily::mmc1: return true;
    default: break;
    }
    // Every other board that neither watches the PPU bus nor hears every
    // write or read strobe: what the PPU fetches (CHR pages, name-table
    // pages) changes only by CPU writes, which pay the lag first, and a
    // counter clocked by the CPU steps every cycle of the lag, which skips
    // only the PPU's half-dots.
    return !row.watches_ppu_bus && !row.sees_every_write && !cart.watches_ppu_bus && !regs.pattern_pending;
}

bool board_mmc1_a12_switches_banks() { return mmc1_a12_switches_banks(); }

bool board_write_may_reach_ppu(uint16_t address) {
    // The disk system's RAM and its timer, drive and sound registers leave
    // the PPU alone; only the drive control's mirroring bit reaches it.
    if (cart.is_disk_system) return address == 0x4025;
    // The MMC1's registers lie at $8000 and up; below is PRG-RAM.
    if (board_is_mmc1()) return address >= 0x8000;
    if (cart.board == board_mmc5) return mmc5_write_reaches_ppu(address);
    return true;
}

bool board_read_may_see_ppu(uint16_t address) { return cart.board == board_mmc5 && mmc5_read_sees_ppu(address); }

bool board_read_keeps_quiet_stretch(uint16_t address) {
    if (cart.is_disk_system) return address >= 0x6000 || (address & 0xFFFC) == 0x4030;
    return cart.board == board_mmc5 && mmc5_read_keeps_quiet_stretch(address);
}

bool board_write_keeps_quiet_stretch(uint16_t address) {
    return cart.board == board_mmc5 && mmc5_write_keeps_quiet_stretch(address);
}

uint32_t board_line_starts_before_irq_change() {
    return cart.board == board_mmc5 ? mmc5_line_starts_before_irq_change() : UINT32_MAX;
}

bool board_irq_line() {
    switch (cart.board) {
    case board_fds: return fds_irq_pending();
    case board_mmc5: return mmc5_irq_line();
    default: return regs.irq_out != 0;
    }
}

void board_ppu_addr_watch(uint16_t ppu_address) {
    switch (traits().family) {
    case BoardFamily::mmc1: mmc1_ppu_addr_watch(ppu_address); break;
    case BoardFamily::discrete:
        if (cart.board == board_oeka_kids) oeka_kids_watch(ppu_address);
        break;
    case BoardFamily::mmc3:
    case BoardFamily::taito_tc: mmc3_ppu_addr_watch(ppu_address); break;
    case BoardFamily::rambo1: rambo1_ppu_addr_watch(ppu_address); break;
    case BoardFamily::bandai: bandai_ppu_addr_watch(ppu_address); break;
    default: break;
    }
}

int board_a12_level_seen() { return traits().counts_a12_rises ? regs.a12 : -1; }

uint8_t board_chr_read(uint16_t ppu_address) {
    switch (cart.board) {
    case board_sunsoft2_s3r:  // CHR disabled: the pattern bus floats to the address low byte
        if (!regs.ctrl) return uint8_t(ppu_address);
        break;
    case board_cnrom_protected:
        if (!cnrom_protected_chr_enabled()) return uint8_t(ppu_address | 1);
        break;
    case board_mmc2:
    case board_mmc4: return latch_chr_read(ppu_address);
    case board_mmc5: return mmc5_chr_read(ppu_address);
    default: break;
    }
    return chr_map_read(ppu_address);
}

const uint8_t* board_plain_chr_page(unsigned slot) {
    switch (cart.board) {
    case board_sunsoft2_s3r:
    case board_cnrom_protected:
    case board_mmc2:
    case board_mmc4:
    case board_mmc5: return nullptr;  // their own reads above
    default: break;
    }
    if ((cart.n163_ciram_slots >> slot) & 1) return nullptr;
    return chr_map_page(slot);
}

const uint8_t* board_latch_chr_page(unsigned slot) { return chr_map_page(slot); }

bool board_pattern_fetched(uint16_t ppu_address) { return latch_pattern_fetched(ppu_address); }

bool board_plain_nametables() {
    switch (cart.board) {
    case board_namco163:
    case board_sunsoft4: return false;
    default: break;
    }
    const BoardFamily family = traits().family;
    return family != BoardFamily::vrc && family != BoardFamily::mmc5 && !traits().picks_nametable_page;
}

void board_ppu_read_strobe(uint8_t level) {
    // The MMC5 hears every half-dot's level; the latches only while a read waits.
    if (cart.board == board_mmc5) mmc5_read_strobe(level);
    else if (traits().family == BoardFamily::pattern_latch) latch_read_strobe(level);
}

bool board_hears_read_strobes() { return cart.board == board_mmc5; }

bool board_heard_read_strobe_fall() { return cart.board == board_mmc5 && mmc5_heard_read_strobe_fall(); }

void board_note_ppudata_read() {
    if (cart.board == board_cnrom_protected && regs.ppudata_reads < 255) regs.ppudata_reads += 1;
}

namespace {

uint16_t page_by_mirroring(uint16_t ppu_address) {
    switch (cart.mirroring) {
    case mirroring_horizontal: return (ppu_address >> 1) & 0x400;
    case mirroring_vertical: return ppu_address & 0x400;
    case mirroring_one_screen_1: return 0x400;
    default: return 0;
    }
}

}  // namespace

uint16_t board_nametable_page(uint16_t ppu_address) {
    switch (cart.board) {
    case board_mmc5: return mmc5_nametable_page(ppu_address);
    case board_txsrom: return mmc3_txsrom_nametable_page(ppu_address);
    case board_namco118_ciram: return namco108_nametable_page(ppu_address);
    case board_rambo1_chr_mirroring: return rambo1_nametable_page(ppu_address);
    case board_x1_005_chr_mirroring: return regfile_nametable_page(ppu_address);
    case board_namco163: return namco163_nametable_page(ppu_address);
    default: break;
    }
    switch (traits().family) {
    case BoardFamily::vrc: return vrc_family_nametable_page(ppu_address, page_by_mirroring(ppu_address));
    default: return page_by_mirroring(ppu_address);
    }
}

bool board_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    switch (cart.board) {
    case board_mmc5: return mmc5_nametable_read(ppu_address, read_strobe, value);
    case board_namco163: return namco163_nametable_read(ppu_address, read_strobe, value);
    case board_sunsoft4: return sunsoft4_nametable_read(ppu_address, read_strobe, value);
    default: break;
    }
    return traits().family == BoardFamily::vrc && vrc_family_nametable_read(ppu_address, read_strobe, value);
}

// True when the board takes the write (name tables in CHR memory swallow it).
bool board_nametable_write(uint16_t ppu_address, uint8_t value) {
    switch (cart.board) {
    case board_namco163: return namco163_nametable_write(ppu_address);
    case board_sunsoft4: return sunsoft4_nametable_write();
    default: break;
    }
    switch (traits().family) {
    case BoardFamily::vrc: return vrc_family_nametable_write(ppu_address, value);
    case BoardFamily::mmc5: return mmc5_nametable_write(ppu_address, value);
    default: return false;
    }
}

uint32_t board_mmc5_chr_offset(uint16_t ppu_address) { return mmc5_chr_offset(ppu_address); }
bool board_mmc5_fetch(uint16_t ppu_address, uint8_t& value, uint16_t& ciram_page) {
    return mmc5_fetch(ppu_address, value, ciram_page);
}
void board_mmc5_fetch_tiles(uint16_t v, unsigned pattern_base, uint32_t tiles, const uint8_t* ciram,
                            FetchedTileBytes* fetched) {
    mmc5_fetch_tiles(v, pattern_base, tiles, ciram, fetched);
}

double board_mix_expansion_audio() {
    const ExpansionMix mix = expansion_audio_source();
    return mix ? mix() : 0.0;
}

bool board_has_expansion_audio() { return expansion_audio_source() != nullptr; }

bool board_sound_knows_steady_cycles() { return cycle_dispatch().steady != nullptr; }
uint32_t board_sound_steady_cycles() { return cycle_dispatch().steady(); }

void board_run_cpu_cycles(uint32_t cycles) { board_run_quiet_cycles(BoardQuietCycles{cycles}); }

bool board_default_famicom() { return traits().famicom_by_default; }

uint64_t board_state_hash(uint64_t seed) {
    uint64_t h = 0;
    const auto add = [&h](uint64_t field) { h = h * 131 + field; };
    for (uint32_t entry : cart.prg_map) add(uint64_t(int64_t(int32_t(entry))));  // signed entries
    for (uint32_t entry : cart.chr_map) add(entry);
    h = state_values_sum(mirroring_field, std::size(mirroring_field), &cart, h);
    h = state_values_sum(common_register_fields, std::size(common_register_fields), &regs, h);
    const uint16_t board = cart.board;
    const BoardInfo& row = traits();
    if (row.pattern_fields != BoardFields::none) {
        add(regs.pattern_pending);
        add(regs.pattern_addr);
    }
    const auto add_bytes = [&add](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) add(static_cast<const uint8_t*>(bytes)[i]);
    };
    if (row.family == BoardFamily::mmc5) add_bytes(regs.mmc5, sizeof regs.mmc5 + sizeof regs.unused200);
    if (row.family == BoardFamily::disk_system) h = fds_drive_hash(h);
    if (row.family == BoardFamily::namco) {
        add_bytes(regs.namco, sizeof regs.namco);
        add(cart.n163_ciram_slots);
    }
    if (row.counter_fields != BoardFields::none) {
        for (uint16_t bank : regs.vrc_chr) add(bank);
        add(regs.irq_latch16);
        add(regs.irq_counter16);
        add(uint64_t(int64_t(regs.irq_prescaler)));
        add(regs.irq_mode);
        add(regs.write_cycle);
        if (row.family == BoardFamily::vrc) h = vrc_family_hash(h);
    }
    if (row.family == BoardFamily::rambo1) add_bytes(regs.rambo1, 27);
    if (board == board_ss88006) add_bytes(regs.ss88006, sizeof regs.ss88006);
    if (board == board_fme7) {
        add_bytes(regs.fme7, sizeof regs.fme7);
        add_bytes(regs.sunsoft5b, sizeof regs.sunsoft5b);
    }
    if (row.family == BoardFamily::bandai) {
        add_bytes(&cart.eeprom_a, sizeof cart.eeprom_a);
        add_bytes(&cart.eeprom_b, sizeof cart.eeprom_b);
    }
    if (board == board_datach) add_bytes(&cart.barcode, sizeof cart.barcode);
    return trace_hash_combine(seed, h);
}

void board_state_text(FILE* out) {
    const BoardInfo& row = traits();
    if (row.family == BoardFamily::disk_system) {
        fds_state_text(out);
        fds_audio_state_text(out);
    }
    if (cart.board == board_fme7) fme7_state_text(out);
    if (row.family == BoardFamily::vrc) vrc_family_state_text(out);
    if (row.counter_fields == BoardFields::hashed_and_dumped) {
        for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.vrc_chr[%d] %03X\n", i, regs.vrc_chr[i]);
        std::fprintf(out, "cart.irq_latch16 %04X\ncart.irq_counter16 %04X\ncart.irq_prescaler %d\ncart.irq_mode %u\n",
                     regs.irq_latch16, regs.irq_counter16, regs.irq_prescaler, regs.irq_mode);
    }
    if (row.pattern_fields == BoardFields::hashed_and_dumped)
        std::fprintf(out, "cart.pattern_pending %u\ncart.pattern_addr %04X\n", regs.pattern_pending, regs.pattern_addr);
    for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.prg_off[%d] %06X\n", i, cart.prg_map[i]);
    for (int i = 0; i < 8; ++i) std::fprintf(out, "cart.chr_off[%d] %06X\n", i, cart.chr_map[i]);
    state_values_text(out, "cart", mirroring_field, std::size(mirroring_field), &cart);
    state_values_text(out, "cart", common_register_fields, std::size(common_register_fields), &regs);
}

bool board_addr_is_prg_rom(uint16_t address) {
    return address >= 0x8000 && !(cart.prg_map[(address >> 12) & 7] & (prg_map_ram_bit | prg_map_open_bus));
}

bool board_prg_outer_bank_settled() {
    switch (traits().family) {
    case BoardFamily::mmc1: return mmc1_prg_outer_bank_settled();
    case BoardFamily::bandai: return bandai_prg_outer_bank_settled();
    default: return true;
    }
}

bool board_mmc1_plain_wram() { return mmc1_plain_wram(); }
bool board_mmc1_wram_open() { return mmc1_wram_open(); }
