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
    RomResetButton reset_button;
    Verdict verdict{VerdictState::running, ""};
    int frame = 0;
    for (; frame < rom.frames; ++frame) {
        cpu_run_frame();
        if (rom.report != Report::blargg6000) continue;
        verdict = rom_verdict(rom, rom_machine_memory());
        if (verdict.state == VerdictState::passed || verdict.state == VerdictState::failed) return {verdict, frame + 1};
        if (rom_reset_button_step(reset_button, verdict.state)) machine_soft_reset();
    }
    return {rom_verdict(rom, rom_machine_memory()), frame};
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
