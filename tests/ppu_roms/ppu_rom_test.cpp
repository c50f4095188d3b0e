// blargg's PPU test cartridges on the whole machine, run for a frame budget
// and judged by the byte each family reports through. (The shared ROM runner
// supersedes this once it lands.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cartridge/cart.h"
#include "cartridge/cart_loader.h"
#include "cartridge/machine.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"

namespace {

// Where the verdict lies. The two zero-page kinds are read from console RAM once the run is over,
// and 1 means passed. blargg6000 is polled after each frame in cartridge RAM, and 0 means passed.
enum class Report { zp_f0, zp_f8, blargg6000 };
// A fail row asserts that the cartridge does not pass, so a newly passing one breaks the test
// until its row is changed.
enum class Expect { pass, fail };

struct RomCase {
    const char* path;
    Report report;
    // Zero-page rows run all of these frames because nothing in RAM marks their result as final.
    // For blargg6000 it is an upper limit.
    int frames;
    Expect expect;
};

// Frame budgets: about 1.5 times the frames each cartridge needs. Rows
// marked fail use OAM DMA ($4014), which the APU does not do yet; with a
// stand-in DMA they all pass.
const RomCase rom_cases[] = {
    {"vbl_nmi_timing/1.frame_basics.nes", Report::zp_f8, 260, Expect::pass},
    {"vbl_nmi_timing/2.vbl_timing.nes", Report::zp_f8, 230, Expect::pass},
    {"vbl_nmi_timing/3.even_odd_frames.nes", Report::zp_f8, 150, Expect::pass},
    {"vbl_nmi_timing/4.vbl_clear_timing.nes", Report::zp_f8, 170, Expect::pass},
    {"vbl_nmi_timing/5.nmi_suppression.nes", Report::zp_f8, 240, Expect::pass},
    {"vbl_nmi_timing/6.nmi_disable.nes", Report::zp_f8, 160, Expect::pass},
    {"vbl_nmi_timing/7.nmi_timing.nes", Report::zp_f8, 160, Expect::pass},
    {"blargg_ppu_tests_2005.09.15b/palette_ram.nes", Report::zp_f0, 30, Expect::pass},
    // Checks the power-on palette of blargg's own console, which differs.
    {"blargg_ppu_tests_2005.09.15b/power_up_palette.nes", Report::zp_f0, 30, Expect::fail},
    {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", Report::zp_f0, 30, Expect::fail},
    {"blargg_ppu_tests_2005.09.15b/vbl_clear_time.nes", Report::zp_f0, 30, Expect::pass},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", Report::zp_f0, 30, Expect::pass},
    {"sprite_hit_tests_2005.10.05/01.basics.nes", Report::zp_f8, 60, Expect::fail},
    {"sprite_hit_tests_2005.10.05/02.alignment.nes", Report::zp_f8, 60, Expect::fail},
    {"sprite_hit_tests_2005.10.05/03.corners.nes", Report::zp_f8, 40, Expect::fail},
    {"sprite_hit_tests_2005.10.05/04.flip.nes", Report::zp_f8, 40, Expect::fail},
    {"sprite_hit_tests_2005.10.05/05.left_clip.nes", Report::zp_f8, 60, Expect::fail},
    {"sprite_hit_tests_2005.10.05/06.right_edge.nes", Report::zp_f8, 40, Expect::fail},
    {"sprite_hit_tests_2005.10.05/07.screen_bottom.nes", Report::zp_f8, 40, Expect::fail},
    {"sprite_hit_tests_2005.10.05/08.double_height.nes", Report::zp_f8, 40, Expect::fail},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", Report::zp_f8, 100, Expect::fail},
    {"sprite_hit_tests_2005.10.05/10.timing_order.nes", Report::zp_f8, 100, Expect::fail},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", Report::zp_f8, 70, Expect::pass},
    {"ppu_open_bus/ppu_open_bus.nes", Report::blargg6000, 600, Expect::pass},
    {"oam_read/oam_read.nes", Report::blargg6000, 300, Expect::pass},
};

// Loads the image through the cartridge loader. The $6000 protocol needs
// PRG-RAM that these NROM headers do not declare: the copy gets one 8 KB
// bank in header byte 8.
bool load_cartridge(const std::string& path, bool wants_prg_ram, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> image;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) image.insert(image.end(), buffer, buffer + got);
    std::fclose(file);
    // Only the copy in memory is changed, never the file. The size check keeps index 8 inside the
    // image, and a shorter image goes to the loader unpatched.
    if (wants_prg_ram && image.size() > 8) image[8] = 1;
    char message[256] = "";
    if (!cart_load_image(image.data(), image.size(), message, sizeof message)) {
        error = message;
        return false;
    }
    return true;
}

// Takes a CPU address of $6000 or above and turns it into an offset into cartridge RAM: $6004
// reads byte 4.
uint8_t wram(uint16_t address) { return cart.prg_ram[address - 0x6000]; }

std::string wram_text() {
    std::string text;
    // The message starts right after the status byte and the three signature bytes. It ends at the
    // first zero byte, or at $7000 if none comes.
    for (uint16_t a = 0x6004; a < 0x7000 && wram(a); ++a) text += char(wram(a));
    return text;
}

class PpuRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(PpuRom, Passes) {
    const RomCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(load_cartridge(std::string(ICEBRAND_TESTROMS) + "/" + c.path, c.report == Report::blargg6000, error))
        << error;
    machine_power_on(0);
    bool finished = false;
    uint8_t result = 0xFF;
    // A jammed CPU ends the loop early, and the assertion after it then fails the test whatever
    // the row expects.
    for (int frame = 0; frame < c.frames && !cpu.jammed; ++frame) {
        cpu_run_frame();
        // The signature DE B0 61 shows that $6000 holds a real status and not leftover RAM. Values
        // from $80 up mean the cartridge is not finished: with $80 there the loop goes on, with
        // $00 it stops as passed, with $03 it stops as failed.
        if (c.report == Report::blargg6000 && wram(0x6001) == 0xDE && wram(0x6002) == 0xB0 &&
            wram(0x6003) == 0x61 && wram(0x6000) < 0x80) {
            finished = true;
            result = wram(0x6000);
            break;
        }
    }
    ASSERT_FALSE(cpu.jammed) << "CPU jammed at " << std::hex << cpu.pc;
    if (c.report != Report::blargg6000) {
        result = clock_bus.hw.ram[c.report == Report::zp_f0 ? 0xF0 : 0xF8];
        finished = true;
    }
    // Only a blargg6000 row can stop here. Running out of frames is an error even for a row marked
    // fail, which needs a real failing verdict.
    ASSERT_TRUE(finished) << "no result within " << c.frames << " frames: " << wram_text();
    // The families use opposite codes: 0 passes at $6000, while a zero-page byte of 0 is a
    // failure.
    const bool passed = c.report == Report::blargg6000 ? result == 0 : result == 1;
    if (c.expect == Expect::pass) EXPECT_TRUE(passed) << "result " << int(result) << " " << wram_text();
    else EXPECT_FALSE(passed) << "a known failure now passes: update the table";
}

// gtest accepts only letters, digits and underscores in a parameter name, so
// "oam_read/oam_read.nes" becomes "oam_read_oam_read_nes". Names must also be unique, so two paths
// may not differ in punctuation alone.
std::string case_name(const ::testing::TestParamInfo<RomCase>& info) {
    std::string name = info.param.path;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Blargg, PpuRom, ::testing::ValuesIn(rom_cases), case_name);

}  // namespace
