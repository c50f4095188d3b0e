// One row per test cartridge of the shared set: how it reports, how many
// frames it may take, and what we expect of it today. The runner is a loop.
#pragma once

#include <cctype>
#include <ostream>
#include <string>

enum class Report {
    blargg6000,   // status at $6000 behind the DE B0 61 signature, 0 = passed
    zp_f0,        // result byte at $F0, 1 = passed (2005 PPU and APU ROMs)
    zp_f8,        // result byte at $F8, 1 = passed (2005 timing ROMs)
    screen_text,  // the name table holds the expected text
};

enum class Expect { pass, fail };

// Where the cartridge comes from: the shared set, or our own programs
// assembled at build time (tests/asm).
enum class RomSource { shared, own };

struct RomCase {
    const char* path;     // below the shared testroms folder
    Report report;
    int frames;           // budget; blargg6000 cartridges stop early on a verdict
    Expect expect;
    const char* text;     // screen_text: text that must appear on screen ("a|b": either)
    const char* why;      // Expect::fail: what the cartridge is waiting for
    bool zeroed_ram = false;  // power on with zeroed RAM (--ram-init zeros)
    RomSource source = RomSource::shared;
};

inline constexpr RomCase rom_cases[] = {
    // CPU
    {"instr_test-v5/rom_singles/01-basics.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/02-implied.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/03-immediate.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/04-zero_page.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/05-zp_xy.nes", Report::blargg6000, 900, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/06-absolute.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/07-abs_xy.nes", Report::blargg6000, 1200, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/08-ind_x.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/09-ind_y.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/10-branches.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/11-stack.nes", Report::blargg6000, 900, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/12-jmp_jsr.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/13-rts.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/14-rti.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/15-brk.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/rom_singles/16-special.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/all_instrs.nes", Report::blargg6000, 3600, Expect::pass, nullptr, nullptr},
    {"instr_test-v5/official_only.nes", Report::blargg6000, 3600, Expect::pass, nullptr, nullptr},
    {"instr_timing/rom_singles/1-instr_timing.nes", Report::blargg6000, 1500, Expect::pass, nullptr, nullptr},
    {"instr_timing/rom_singles/2-branch_timing.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    // The multi-test shell keeps its test counter at $0224 and expects it
    // zero at power-on; the power-on pattern leaves $F0 there.
    {"instr_timing/instr_timing.nes", Report::blargg6000, 1800, Expect::pass, nullptr, nullptr, true},
    {"cpu_timing_test6/cpu_timing_test.nes", Report::screen_text, 1200, Expect::pass, "PASSED", nullptr},
    {"branch_timing_tests/1.Branch_Basics.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"branch_timing_tests/2.Backward_Branch.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"branch_timing_tests/3.Forward_Branch.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"cpu_dummy_reads/cpu_dummy_reads.nes", Report::screen_text, 300, Expect::pass, "Passed", nullptr},
    {"cpu_reset/registers.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"cpu_reset/ram_after_reset.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"cpu_exec_space/test_cpu_exec_space_ppuio.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"cpu_exec_space/test_cpu_exec_space_apu.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    // PPU
    {"vbl_nmi_timing/1.frame_basics.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"vbl_nmi_timing/2.vbl_timing.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"vbl_nmi_timing/3.even_odd_frames.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"vbl_nmi_timing/4.vbl_clear_timing.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"vbl_nmi_timing/5.nmi_suppression.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"vbl_nmi_timing/6.nmi_disable.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"vbl_nmi_timing/7.nmi_timing.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"blargg_ppu_tests_2005.09.15b/palette_ram.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_ppu_tests_2005.09.15b/vbl_clear_time.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_ppu_tests_2005.09.15b/power_up_palette.nes", Report::zp_f0, 300, Expect::fail, nullptr,
     "checks the power-on palette of blargg's own console, which no power-on rule reproduces"},
    {"ppu_open_bus/ppu_open_bus.nes", Report::blargg6000, 900, Expect::pass, nullptr, nullptr},
    {"oam_read/oam_read.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/01.basics.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/02.alignment.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/03.corners.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/04.flip.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/05.left_clip.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/06.right_edge.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/07.screen_bottom.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/08.double_height.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/10.timing_order.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    // APU and DMA
    {"blargg_apu_2005.07.30/01.len_ctr.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/02.len_table.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/03.irq_flag.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/04.clock_jitter.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/05.len_timing_mode0.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/06.len_timing_mode1.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/07.irq_flag_timing.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/08.irq_timing.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/09.reset_timing.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/10.len_halt_timing.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"blargg_apu_2005.07.30/11.len_reload_timing.nes", Report::zp_f0, 300, Expect::pass, nullptr, nullptr},
    {"apu_reset/4015_cleared.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"apu_reset/4017_timing.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"apu_reset/4017_written.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"apu_reset/irq_flag_cleared.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"apu_reset/len_ctrs_enabled.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"apu_reset/works_immediately.nes", Report::blargg6000, 600, Expect::pass, nullptr, nullptr},
    {"dmc_dma_during_read4/dma_2007_read.nes", Report::screen_text, 300, Expect::pass, "159A7A8F|5E3DF9C4", nullptr},
    // The shared set's notes list "22 11 22 AA 44 55 66 77"; the cartridge prints
    // "11 11 AA 33 44 55 66 77" here and judges it Passed by its own CRC check.
    {"dmc_dma_during_read4/dma_2007_write.nes", Report::screen_text, 300, Expect::pass, "Passed", nullptr},
    {"dmc_dma_during_read4/dma_4016_read.nes", Report::screen_text, 300, Expect::pass, "08 08 07 08 08", nullptr},
    {"dmc_dma_during_read4/double_2007_read.nes", Report::screen_text, 300, Expect::pass,
     "85CFD627|F018C287|440EF923|E52F41A5", nullptr},
    {"dmc_dma_during_read4/read_write_2007.nes", Report::screen_text, 300, Expect::pass,
     "33 11 22 33 09 55 66 77", nullptr},
    {"read_joy3/thorough_test.nes", Report::screen_text, 600, Expect::pass, "Passed", nullptr},
    // Boards: the MMC3 scanline counter. The counter built is revision B's,
    // so the revision A cartridge fails by design.
    {"mmc3_irq_tests/1.Clocking.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"mmc3_irq_tests/2.Details.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"mmc3_irq_tests/3.A12_clocking.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"mmc3_irq_tests/4.Scanline_timing.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
    {"mmc3_irq_tests/5.MMC3_rev_A.nes", Report::zp_f8, 300, Expect::fail, nullptr,
     "rev A only: expects the revision A counter (no IRQ after a reload to 0), not the revision B one built"},
    {"mmc3_irq_tests/6.MMC3_rev_B.nes", Report::zp_f8, 300, Expect::pass, nullptr, nullptr},
};

// Our own timing programs, each pinning a hardware behaviour the shared set
// does not reach (their sources say what they check).
inline constexpr RomCase own_rom_cases[] = {
    {"odd_frame_skip.nes", Report::zp_f8, 400, Expect::pass, nullptr, nullptr, false, RomSource::own},
    {"sprite_overflow.nes", Report::zp_f8, 60, Expect::pass, nullptr, nullptr, false, RomSource::own},
};

// The row's path as a test name: letters and digits, everything else '_'.
inline std::string rom_case_test_name(const RomCase& rom) {
    std::string name;
    for (const char* c = rom.path; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Names the row in gtest's messages instead of dumping its bytes.
inline void PrintTo(const RomCase& rom, std::ostream* out) { *out << rom.path; }
