// The APU's acceptance cartridges, one row each: blargg's 2005 APU tests,
// the APU reset tests, DMC DMA during reads, controller reads under DMA and
// the APU half of cpu_exec_space. They need the whole machine; without a
// picture unit that signals vertical blank they are skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/cart.h"
#include "cartridge/cart_loader.h"
#include "cartridge/machine.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "video_audio/apu.h"

namespace {

enum class Report {
    zp_f0,        // 2005 tests: result code in $F0 and on screen as "$01", 1 = passed
    blargg6000,   // status at $6000 once $6001-$6003 hold the signature; 0 = passed
    screen_text,  // the screen shows one of the accepted texts
};

struct RomCase {
    const char* path;
    Report report;
    int frames;                         // budget
    std::vector<const char*> accepted;  // screen_text: any of these
};

const RomCase rom_cases[] = {
    {"blargg_apu_2005.07.30/01.len_ctr.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/02.len_table.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/03.irq_flag.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/04.clock_jitter.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/05.len_timing_mode0.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/06.len_timing_mode1.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/07.irq_flag_timing.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/08.irq_timing.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/09.reset_timing.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/10.len_halt_timing.nes", Report::zp_f0, 300, {}},
    {"blargg_apu_2005.07.30/11.len_reload_timing.nes", Report::zp_f0, 300, {}},
    {"apu_reset/4015_cleared.nes", Report::blargg6000, 300, {}},
    {"apu_reset/4017_timing.nes", Report::blargg6000, 300, {}},
    {"apu_reset/4017_written.nes", Report::blargg6000, 300, {}},
    {"apu_reset/irq_flag_cleared.nes", Report::blargg6000, 300, {}},
    {"apu_reset/len_ctrs_enabled.nes", Report::blargg6000, 300, {}},
    {"apu_reset/works_immediately.nes", Report::blargg6000, 300, {}},
    {"cpu_exec_space/test_cpu_exec_space_apu.nes", Report::blargg6000, 600, {}},
    {"dmc_dma_during_read4/dma_2007_read.nes", Report::screen_text, 120, {"159A7A8F", "5E3DF9C4"}},
    {"dmc_dma_during_read4/dma_2007_write.nes", Report::screen_text, 120, {"Passed"}},
    {"dmc_dma_during_read4/dma_4016_read.nes", Report::screen_text, 120, {"08 08 07 08 08"}},
    {"dmc_dma_during_read4/double_2007_read.nes", Report::screen_text, 120,
     {"85CFD627", "F018C287", "440EF923", "E52F41A5"}},
    {"dmc_dma_during_read4/read_write_2007.nes", Report::screen_text, 120, {"Passed"}},
    {"read_joy3/thorough_test.nes", Report::screen_text, 300, {"Passed"}},
};

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Name table 0 as text, one line per row.
std::string screen_text() {
    size_t size = 0;
    const uint8_t* ciram = machine_ciram(size);
    std::string text;
    for (int row = 0; row < 30; ++row) {
        for (int col = 0; col < 32; ++col) {
            const uint8_t tile = ciram[row * 32 + col];
            text += tile >= 32 && tile < 127 ? char(tile) : ' ';
        }
        text += '\n';
    }
    return text;
}

bool shows_any(const std::string& screen, const std::vector<const char*>& texts) {
    for (const char* text : texts)
        if (screen.find(text) != std::string::npos) return true;
    return false;
}

// The 2005 tests end by printing their code as "$01".
bool shows_result_code(const std::string& screen) {
    const size_t at = screen.find('$');
    return at != std::string::npos && at + 2 < screen.size() && std::isxdigit(uint8_t(screen[at + 1])) &&
           std::isxdigit(uint8_t(screen[at + 2]));
}

// Reads $2002 for two frames' worth of cycles: a picture unit that never
// raises its vertical-blank flag cannot run these cartridges.
bool vblank_is_signalled() {
    for (int i = 0; i < 2 * 29781; ++i)
        if (cpu_read_cycle(0x2002) & 0x80) return true;
    return false;
}

void PrintTo(const RomCase& c, std::ostream* out) { *out << c.path; }

class ApuRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(ApuRom, Passes) {
    const RomCase& c = GetParam();
    std::vector<uint8_t> image = read_file(std::string(ICEBRAND_TESTROMS) + "/" + c.path);
    ASSERT_GT(image.size(), 16u) << c.path;
    // These cartridges use 8 KB at $6000 without declaring it.
    if (c.report == Report::blargg6000 && image[8] == 0) image[8] = 1;
    char message[256] = "";
    ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
    apu_output_enable(false, 0);
    machine_power_on(0);
    if (!vblank_is_signalled()) GTEST_SKIP() << "needs a picture unit that signals vertical blank";
    machine_power_on(0);

    size_t ram_size = 0;
    const uint8_t* ram = cart_prg_ram(ram_size);
    int reset_at = -1;
    bool reset_done = false;  // the reset was pressed; wait for the status to move on
    bool done = false;
    for (int frame = 0; frame < c.frames && !done && !cpu.jammed; ++frame) {
        cpu_run_frame();
        if (c.report == Report::blargg6000) {
            if (!ram || ram_size < 4 || ram[1] != 0xDE || ram[2] != 0xB0 || ram[3] != 0x61) continue;
            // $81 asks for the reset button, pressed at least 100 ms later.
            if (ram[0] != 0x81) reset_done = false;
            if (ram[0] == 0x81 && !reset_done && reset_at < frame) reset_at = frame + 10;
            if (frame == reset_at) {
                apu_soft_reset();
                cpu.reset_sequence_due = 1;
                reset_done = true;
            }
            done = ram[0] < 0x80;
        } else {
            const std::string screen = screen_text();
            done = c.report == Report::zp_f0 ? shows_result_code(screen) : shows_any(screen, c.accepted);
        }
    }
    const std::string screen = screen_text();
    switch (c.report) {
    case Report::zp_f0:
        EXPECT_EQ(clock_bus.hw.ram[0xF0], 1) << screen;
        break;
    case Report::blargg6000:
        ASSERT_TRUE(ram && ram_size > 4);
        EXPECT_EQ(ram[0], 0) << reinterpret_cast<const char*>(ram + 4) << "\n" << screen;
        break;
    case Report::screen_text:
        EXPECT_TRUE(shows_any(screen, c.accepted)) << screen;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cartridges, ApuRom, ::testing::ValuesIn(rom_cases), [](const auto& info) {
    std::string name = info.param.path;
    for (char& ch : name)
        if (!std::isalnum(uint8_t(ch))) ch = '_';
    return name;
});

}  // namespace
