// The cartridge boards by number and their traits: which code a board's
// operations go to and what the bus, the clock, the PPU, the APU and the
// machine need to know of it. The rows are the cartridge's
// (cartridge/board_table.cpp); both chips read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The boards by name: their iNES mapper numbers.
enum BoardNumber : uint16_t {
    board_nrom = 0,
    board_mmc1 = 1,
    board_uxrom = 2,
    board_cnrom = 3,
    board_mmc3 = 4,
    board_mmc5 = 5,
    board_axrom = 7,
    board_mmc2 = 9,
    board_mmc4 = 10,
    board_color_dreams = 11,
    board_cprom = 13,
    board_bandai_fcg = 16,
    board_ss88006 = 18,
    board_namco163 = 19,
    board_fds = 20,
    board_vrc4ac = 21,
    board_vrc2a = 22,
    board_vrc2b_vrc4ef = 23,
    board_vrc6a = 24,
    board_vrc2c_vrc4bd = 25,
    board_vrc6b = 26,
    board_nsf = 31,
    board_g101 = 32,
    board_tc0190 = 33,
    board_bnrom = 34,
    board_ntdec_2722 = 40,
    board_caltron = 41,
    board_tc0690 = 48,
    board_rambo1 = 64,
    board_h3001 = 65,
    board_gxrom = 66,
    board_sunsoft3 = 67,
    board_sunsoft4 = 68,
    board_fme7 = 69,
    board_bandai_74161 = 70,
    board_camerica = 71,
    board_jf17 = 72,
    board_vrc3 = 73,
    board_vrc1 = 75,
    board_namco109 = 76,
    board_lrog017 = 77,
    board_irem_74hc161 = 78,
    board_nina003 = 79,
    board_x1_005 = 80,
    board_x1_017 = 82,
    board_vrc7 = 85,
    board_jf13 = 86,
    board_j87 = 87,
    board_namco118_a12 = 88,
    board_sunsoft2_s3 = 89,
    board_jf19 = 92,
    board_sunsoft2_s3r = 93,
    board_un1rom = 94,
    board_namco118_ciram = 95,
    board_oeka_kids = 96,
    board_tam_s1 = 97,
    board_jf10 = 101,
    board_hes = 113,
    board_txsrom = 118,
    board_tqrom = 119,
    board_jf11 = 140,
    board_death_race = 144,
    board_sachen_3015 = 146,
    board_sachen_sa008 = 148,
    board_bandai_one_screen = 152,
    board_ba_jump2 = 153,
    board_namco118_one_screen = 154,
    board_mmc1a = 155,
    board_datach = 157,
    board_rambo1_chr_mirroring = 158,
    board_lz93d50_24c01 = 159,
    board_crazy_climber = 180,
    board_sunsoft1 = 184,
    board_cnrom_protected = 185,
    board_dxrom = 206,
    board_x1_005_chr_mirroring = 207,
    board_namco175 = 210,
    board_active_enterprises = 228,
    board_quattro = 232,
    board_x1_017_reversed = 552,
};

// The code a board's operations go to.
enum class BoardFamily : uint8_t {
    none,           // no row: an unsupported number
    discrete,       // latches and the game's own board (board_discrete.cpp)
    mmc1,
    mmc3,           // MMC3, TxSROM, TQROM
    namco108,
    rambo1,
    taito_tc,       // TC0190, TC0690
    pattern_latch,  // MMC2, MMC4
    register_file,  // SS88006, Irem G-101 / H3001, Taito X1-005 / X1-017
    mmc5,
    vrc,
    namco,          // Namco 163, 175 / 340
    sunsoft,
    bandai,
    disk_system,
};

enum class BoardClocking : uint8_t {
    never,
    always,
    unless_vrc2,  // VRC2 (submapper 3) has no counter
};

// Which counter fields (16-bit and VRC-style) or pattern-latch fields enter
// the board's state hash and its text dump.
enum class BoardFields : uint8_t {
    none,
    hashed,
    hashed_and_dumped,
};

struct BoardInfo {
    uint32_t number{};                 // iNES mapper number
    const char* name{};
    uint8_t watches_ppu_bus{};         // takes board_ppu_addr_watch
    uint8_t counts_a12_rises{};        // a counter takes A12 rises through the MMC3's filter (board_a12_level_seen)
    uint8_t default_prg_ram_8k{};      // 8 KB of PRG-RAM when a record carries no header sizes
    BoardFamily family{};
    BoardClocking clocked{};           // board_cpu_cycle runs every CPU cycle
    uint8_t famicom_by_default{};      // the console kind when none is asked for
    uint8_t picks_nametable_page{};    // CIRAM pages come from board_nametable_page, not the mirroring
    BoardFields counter_fields{};
    BoardFields pattern_fields{};
    uint16_t exram_bytes{};            // expansion RAM that is machine memory (hash, dump)
    uint8_t extra_scanlines{};         // the CPU-time extension is offered (games tuned for it)
    uint8_t sees_every_write{};        // board_cpu_write comes before every CPU write's own decode
    uint8_t apu_spans{};               // the APU may catch up in spans
};
constexpr size_t board_table_size = 80;
extern const BoardInfo board_table[board_table_size];

// Rows by number, for the per-access paths: the "unsupported" row (family
// none, every trait off) for a number without one.
constexpr uint32_t board_number_limit = 553;
using BoardRowsByNumber = std::array<const BoardInfo*, board_number_limit>;
extern const BoardRowsByNumber board_rows_by_number;
extern const BoardInfo board_unsupported_row;
inline const BoardInfo& board_traits(uint32_t number) {
    return number < board_number_limit ? *board_rows_by_number[number] : board_unsupported_row;
}

const BoardInfo* board_info(uint32_t number);  // null for an unsupported board
bool board_is_supported(uint32_t number);
const char* board_name(uint32_t number);       // "unsupported" when there is no row
