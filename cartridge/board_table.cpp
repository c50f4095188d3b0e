// The 80 boards this runtime carries, in the order of their family, with the
// traits the bus, the clock, the PPU, the APU and the machine read from them.
#include "records/board_table.h"

// Members a row leaves out keep BoardInfo's defaults, so a row spells out just what sets its board
// apart. Designators have to follow the order in which BoardInfo declares its members, or the
// table does not compile. Rows with counts_a12_rises also set watches_ppu_bus, but not the
// reverse: MMC1, Datach and Oeka Kids watch without counting. The VRC2b and VRC2c rows cover a
// VRC2 and a VRC4 under one number, hence BoardClocking::unless_vrc2. A new row needs
// board_table_size raised with it: too many initialisers fail to compile, too few leave default
// rows at the end.
constexpr BoardInfo board_table[board_table_size] = {
    {.number = board_fds, .name = "FDS RAM Adapter", .default_prg_ram_8k = 1, .family = BoardFamily::disk_system,
     .famicom_by_default = 1},
    {.number = board_mmc5, .name = "MMC5", .default_prg_ram_8k = 1, .family = BoardFamily::mmc5,
     .clocked = BoardClocking::always, .picks_nametable_page = 1, .exram_bytes = 1024, .sees_every_write = 1},
    {.number = board_fme7, .name = "Sunsoft FME-7 / 5B", .default_prg_ram_8k = 1, .family = BoardFamily::sunsoft,
     .clocked = BoardClocking::always},
    {.number = board_namco163, .name = "Namco 163", .family = BoardFamily::namco, .clocked = BoardClocking::always,
     .famicom_by_default = 1, .picks_nametable_page = 1, .exram_bytes = 128},
    {.number = board_ss88006, .name = "Jaleco SS88006", .family = BoardFamily::register_file,
     .clocked = BoardClocking::always},
    {.number = board_rambo1, .name = "Tengen RAMBO-1", .watches_ppu_bus = 1, .counts_a12_rises = 1,
     .family = BoardFamily::rambo1, .clocked = BoardClocking::always},
    {.number = board_rambo1_chr_mirroring, .name = "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", .watches_ppu_bus = 1,
     .counts_a12_rises = 1, .family = BoardFamily::rambo1, .clocked = BoardClocking::always,
     .picks_nametable_page = 1},
    {.number = board_tc0190, .name = "Taito TC0190", .family = BoardFamily::taito_tc},
    {.number = board_g101, .name = "Irem G-101", .family = BoardFamily::register_file},
    {.number = board_h3001, .name = "Irem H3001", .family = BoardFamily::register_file,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_x1_005, .name = "Taito X1-005", .family = BoardFamily::register_file,
     .counter_fields = BoardFields::hashed},
    {.number = board_x1_005_chr_mirroring, .name = "Taito X1-005 (CHR mirroring)",
     .family = BoardFamily::register_file, .picks_nametable_page = 1, .counter_fields = BoardFields::hashed},
    {.number = board_x1_017, .name = "Taito X1-017", .family = BoardFamily::register_file,
     .counter_fields = BoardFields::hashed},
    {.number = board_x1_017_reversed, .name = "Taito X1-017 (NES 2.0)", .family = BoardFamily::register_file,
     .counter_fields = BoardFields::hashed},
    {.number = board_tc0690, .name = "Taito TC0690", .watches_ppu_bus = 1, .counts_a12_rises = 1,
     .family = BoardFamily::taito_tc, .clocked = BoardClocking::always},
    {.number = board_namco175, .name = "Namco 175 / 340", .family = BoardFamily::namco},
    {.number = board_sunsoft4, .name = "Sunsoft-4", .default_prg_ram_8k = 1, .family = BoardFamily::sunsoft},
    {.number = board_sunsoft3, .name = "Sunsoft-3", .family = BoardFamily::sunsoft, .clocked = BoardClocking::always,
     .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_caltron, .name = "Caltron 6-in-1", .family = BoardFamily::discrete},
    {.number = board_cnrom_protected, .name = "CNROM + copy protection", .family = BoardFamily::discrete},
    {.number = board_active_enterprises, .name = "Active Enterprises", .family = BoardFamily::discrete},
    {.number = board_datach, .name = "Bandai Datach", .watches_ppu_bus = 1, .family = BoardFamily::bandai,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_ba_jump2, .name = "Bandai BA-JUMP2", .watches_ppu_bus = 1, .default_prg_ram_8k = 1,
     .family = BoardFamily::bandai, .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_bandai_fcg, .name = "Bandai FCG / LZ93D50", .family = BoardFamily::bandai,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_lz93d50_24c01, .name = "Bandai LZ93D50 / X24C01", .family = BoardFamily::bandai,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc7, .name = "VRC7", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::always, .famicom_by_default = 1, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc6a, .name = "VRC6a", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::always, .famicom_by_default = 1, .picks_nametable_page = 1,
     .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc6b, .name = "VRC6b", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::always, .famicom_by_default = 1, .picks_nametable_page = 1,
     .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc4ac, .name = "VRC4a/c", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc2a, .name = "VRC2a", .family = BoardFamily::vrc,
     .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc2b_vrc4ef, .name = "VRC2b / VRC4e/f", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::unless_vrc2, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc2c_vrc4bd, .name = "VRC2c / VRC4b/d", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::unless_vrc2, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_vrc3, .name = "VRC3", .default_prg_ram_8k = 1, .family = BoardFamily::vrc,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_nsf, .name = "NSF cartridge", .family = BoardFamily::discrete},
    {.number = board_ntdec_2722, .name = "NTDEC 2722", .family = BoardFamily::discrete,
     .clocked = BoardClocking::always, .counter_fields = BoardFields::hashed_and_dumped},
    {.number = board_mmc2, .name = "MMC2", .family = BoardFamily::pattern_latch,
     .pattern_fields = BoardFields::hashed_and_dumped},
    {.number = board_mmc4, .name = "MMC4", .default_prg_ram_8k = 1, .family = BoardFamily::pattern_latch,
     .pattern_fields = BoardFields::hashed_and_dumped},
    {.number = board_quattro, .name = "Camerica Quattro", .family = BoardFamily::discrete},
    {.number = board_sunsoft1, .name = "Sunsoft-1", .family = BoardFamily::discrete},
    {.number = board_crazy_climber, .name = "Crazy Climber", .family = BoardFamily::discrete},
    {.number = board_bandai_74161, .name = "Bandai 74161/7432", .family = BoardFamily::discrete},
    {.number = board_irem_74hc161, .name = "Irem 74HC161 / Jaleco JF-16", .family = BoardFamily::discrete},
    {.number = board_sunsoft2_s3, .name = "Sunsoft-2 (Sunsoft-3 board)", .family = BoardFamily::discrete},
    {.number = board_sunsoft2_s3r, .name = "Sunsoft-2 (Sunsoft-3R board)", .family = BoardFamily::discrete},
    {.number = board_tam_s1, .name = "Irem TAM-S1", .family = BoardFamily::discrete},
    {.number = board_jf17, .name = "Jaleco JF-17", .family = BoardFamily::discrete},
    {.number = board_jf19, .name = "Jaleco JF-19", .family = BoardFamily::discrete},
    {.number = board_jf13, .name = "Jaleco JF-13", .family = BoardFamily::discrete},
    {.number = board_jf10, .name = "Jaleco JF-10 (mapper 101)", .family = BoardFamily::discrete},
    {.number = board_lrog017, .name = "Irem LROG017", .family = BoardFamily::discrete},
    {.number = board_oeka_kids, .name = "Bandai Oeka Kids", .watches_ppu_bus = 1, .family = BoardFamily::discrete,
     .pattern_fields = BoardFields::hashed},
    {.number = board_death_race, .name = "Color Dreams (Death Race)", .family = BoardFamily::discrete},
    {.number = board_sachen_3015, .name = "Sachen 3015 / SA-016", .family = BoardFamily::discrete},
    {.number = board_sachen_sa008, .name = "Sachen SA-008-A / Tengen 800008", .family = BoardFamily::discrete},
    {.number = board_bandai_one_screen, .name = "Bandai 74161/7432 (one-screen)", .family = BoardFamily::discrete},
    {.number = board_jf11, .name = "Jaleco JF-11/14", .family = BoardFamily::discrete},
    {.number = board_hes, .name = "HES", .family = BoardFamily::discrete},
    {.number = board_un1rom, .name = "UN1ROM", .family = BoardFamily::discrete},
    {.number = board_j87, .name = "J87", .family = BoardFamily::discrete},
    {.number = board_nina003, .name = "NINA-003/006", .family = BoardFamily::discrete},
    {.number = board_namco109, .name = "Namco 109", .family = BoardFamily::namco108},
    {.number = board_dxrom, .name = "DxROM", .family = BoardFamily::namco108},
    {.number = board_namco118_a12, .name = "Namco 118 (CHR A16 = PPU A12)", .family = BoardFamily::namco108},
    {.number = board_namco118_ciram, .name = "Namco 118 (CHR A15 = CIRAM A10)", .family = BoardFamily::namco108,
     .picks_nametable_page = 1},
    {.number = board_namco118_one_screen, .name = "Namco 118 (CHR A16 = PPU A12, one-screen)",
     .family = BoardFamily::namco108},
    {.number = board_vrc1, .name = "VRC1", .family = BoardFamily::vrc},
    {.number = board_camerica, .name = "Camerica", .family = BoardFamily::discrete},
    {.number = board_bnrom, .name = "BNROM / NINA-001", .family = BoardFamily::discrete},
    {.number = board_cprom, .name = "CPROM", .family = BoardFamily::discrete},
    {.number = board_color_dreams, .name = "Color Dreams", .family = BoardFamily::discrete},
    {.number = board_nrom, .name = "NROM", .family = BoardFamily::discrete, .apu_spans = 1},
    {.number = board_mmc1, .name = "MMC1", .watches_ppu_bus = 1, .default_prg_ram_8k = 1, .family = BoardFamily::mmc1,
     .extra_scanlines = 1, .apu_spans = 1},
    {.number = board_mmc1a, .name = "MMC1A", .watches_ppu_bus = 1, .default_prg_ram_8k = 1,
     .family = BoardFamily::mmc1},
    {.number = board_uxrom, .name = "UxROM", .family = BoardFamily::discrete, .extra_scanlines = 1},
    {.number = board_cnrom, .name = "CNROM", .family = BoardFamily::discrete},
    {.number = board_mmc3, .name = "MMC3", .watches_ppu_bus = 1, .counts_a12_rises = 1, .default_prg_ram_8k = 1,
     .family = BoardFamily::mmc3, .extra_scanlines = 1, .apu_spans = 1},
    {.number = board_txsrom, .name = "TxSROM", .watches_ppu_bus = 1, .counts_a12_rises = 1, .default_prg_ram_8k = 1,
     .family = BoardFamily::mmc3, .picks_nametable_page = 1},
    {.number = board_tqrom, .name = "TQROM", .watches_ppu_bus = 1, .counts_a12_rises = 1, .family = BoardFamily::mmc3},
    {.number = board_axrom, .name = "AxROM", .family = BoardFamily::discrete},
    {.number = board_gxrom, .name = "GxROM", .family = BoardFamily::discrete, .apu_spans = 1},
};

// Answers for numbers that no board claims, so that a lookup yields a row and its caller can read
// traits without a null check. Its other traits stay at BoardInfo's defaults. It is kept out of
// board_table because rows_by_number uses each table row's number as an index, which 0xFFFFFFFF
// could not be. Lookups recognise it by its address, so there must be just this one object.
constexpr BoardInfo board_unsupported_row = {.number = 0xFFFFFFFFu, .name = "unsupported"};

namespace {

// Turns the table, which stands in listing order, into an array indexed by board number: first a
// fill, then one store per row. A lookup then costs one index instead of a search, and rows of
// board_table can be moved without affecting it. The function runs at compile time for
// board_rows_by_number, so it may only do what constant evaluation allows.
constexpr BoardRowsByNumber rows_by_number() {
    // Starts as null pointers, none of which survive: the next loop overwrites each slot before
    // the array is used.
    BoardRowsByNumber rows{};
    // `row` refers to the slot itself, so the assignment changes the array. This pass must come
    // first: after the next loop it would wipe out the boards' entries, and without it the gaps
    // between board numbers would stay null.
    for (const BoardInfo*& row : rows) row = &board_unsupported_row;
    // The row's number is the index: a row numbered 5 is stored at rows[5], wherever it stands in
    // the table. `row` is a reference, so the address stored is that of the table element; a copy
    // would leave a dangling pointer. Two rows with one number are not caught at build time: the
    // later replaces the earlier, which can then no longer be found by number. A number past the
    // end of the array is an out-of-bounds access in constant evaluation and stops the build.
    for (const BoardInfo& row : board_table) rows[row.number] = &row;
    return rows;
}

}  // namespace

// Has to stand below board_table and board_unsupported_row, whose addresses it holds; both have
// static storage, which a constexpr pointer needs. Being a constant, it is filled before any
// dynamic initialisation runs, so a lookup made from a global constructor already works.
constexpr BoardRowsByNumber board_rows_by_number = rows_by_number();

// Gives null for an unsupported number, unlike board_traits, whose fallback row looks like a real
// one to a caller that just reads traits. Use this where the existence of the board matters. The
// row is static and constant, so the pointer stays valid for the whole run and is never freed.
const BoardInfo* board_info(uint32_t number) {
    // Held by reference because the test below compares addresses. A copy would have an address of
    // its own, so an unsupported number would pass as a board and the pointer returned would
    // dangle.
    const BoardInfo& row = board_traits(number);
    // Identity decides, not the number or the name: the fallback row is a separate object, so no
    // table row can share its address.
    return &row == &board_unsupported_row ? nullptr : &row;
}

// Goes through board_info so that support has one definition. Adding a row to board_table is what
// makes its number supported; there is no second list to keep in step.
bool board_is_supported(uint32_t number) { return board_info(number) != nullptr; }

// An unsupported number yields the fallback row's text, so the result can be printed without a
// check, where going through board_info would mean testing for null first. The text is a string
// literal and outlives any caller.
const char* board_name(uint32_t number) { return board_traits(number).name; }
