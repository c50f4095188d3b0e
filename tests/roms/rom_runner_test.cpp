// Runs every shared test cartridge to its verdict. Each row is its own test,
// so CTest runs them in separate processes and in parallel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cartridge/cart_loader.h"
#include "cartridge/machine.h"
#include "core/frame_runner.h"
#include "rom_verdict.h"

namespace {

// blargg asks for the reset button by writing $81; it wants at least 100 ms
// between the request and the press.
constexpr int reset_delay_frames = 6;

MachineMemory current_memory() {
    MachineMemory memory;
    const uint8_t* ram = machine_cpu_ram();
    memory.ram.assign(ram, ram + 2048);
    size_t size = 0;
    if (const uint8_t* wram = cart_prg_ram(size)) memory.wram.assign(wram, wram + size);
    const uint8_t* ciram = machine_ciram(size);
    memory.ciram.assign(ciram, ciram + size);
    return memory;
}

struct RunResult {
    Verdict verdict;
    int frames;
};

RunResult run_in_process(const RomCase& rom) {
    std::string error;
    const std::vector<uint8_t> image = rom_image_for_test(rom, error);
    if (image.empty()) return {{VerdictState::failed, error}, 0};
    char message[256] = "";
    if (!cart_load_image(image.data(), image.size(), message, sizeof message))
        return {{VerdictState::failed, std::string("load refused: ") + message}, 0};
    machine_set_ram_init(rom.zeroed_ram ? ram_init_zeros : ram_init_pattern);
    machine_power_on(0);
    int reset_countdown = -1;
    bool reset_pressed = false;  // a press answers one request: wait for the status to move on
    Verdict verdict{VerdictState::running, ""};
    int frame = 0;
    for (; frame < rom.frames; ++frame) {
        cpu_run_frame();
        if (rom.report != Report::blargg6000) continue;
        verdict = rom_verdict(rom, current_memory());
        if (verdict.state == VerdictState::passed || verdict.state == VerdictState::failed) return {verdict, frame + 1};
        if (verdict.state != VerdictState::reset_wanted) reset_pressed = false;
        else if (!reset_pressed && reset_countdown < 0) reset_countdown = reset_delay_frames;
        if (reset_countdown > 0 && --reset_countdown == 0) {
            machine_soft_reset();
            reset_countdown = -1;
            reset_pressed = true;
        }
    }
    return {rom_verdict(rom, current_memory()), frame};
}

std::string test_name_of(const RomCase& rom) {
    std::string name;
    for (const char* c = rom.path; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace

// Names the row in gtest's messages instead of dumping its bytes.
void PrintTo(const RomCase& rom, std::ostream* out) { *out << rom.path; }

namespace {

class TestCartridge : public testing::TestWithParam<RomCase> {};

TEST_P(TestCartridge, ReachesItsVerdict) {
    const RomCase& rom = GetParam();
    const RunResult result = run_in_process(rom);
    const bool passed = result.verdict.state == VerdictState::passed;
    if (rom.expect == Expect::pass) {
        EXPECT_TRUE(passed) << rom.path << " after " << result.frames << " frames: " << result.verdict.detail;
    } else {
        EXPECT_FALSE(passed) << rom.path << " now passes; it was expected to fail because it " << rom.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, TestCartridge, testing::ValuesIn(rom_cases),
                         [](const testing::TestParamInfo<RomCase>& info) { return test_name_of(info.param); });

}  // namespace
