// Save states over the shared test cartridges and our own programs for boards
// the shared set lacks: each cartridge runs a fixed number of frames with
// hash lines (trace hash, memory hash, registers, cycles, machine hash),
// saving at two frames on the way; each saved image is then loaded into a
// machine that has run elsewhere meanwhile, and the rest of the run must give
// the same lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/trace.h"
#include "rom_cases.h"
#include "rom_verdict.h"
#include "runtime/cyc_state.h"
#include "tests/test_cartridges.h"

namespace {

// Frames per run and where it saves: enough for every cartridge to be past
// its start-up and into its tests, little enough for CI under the sanitizers.
constexpr int run_frames = 80;
constexpr int save_frames[] = {17, 50};

std::string hash_line(int frame) {
    CpuSnapshot c;
    cpu_snapshot(c);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
                  "hw=%016llX",
                  frame, static_cast<unsigned long long>(trace_state.hash),
                  static_cast<unsigned long long>(machine_memory_hash()), c.pc, c.a, c.x, c.y, c.s, c.p,
                  c.nmi_pending, c.irq_pending, static_cast<unsigned long long>(machine_cycles()),
                  static_cast<unsigned long long>(machine_state_hash()));
    return line;
}

bool power_on(const std::vector<uint8_t>& image, std::string& error) {
    char message[256] = "";
    if (!cart_load_image(image.data(), image.size(), message, sizeof message)) {
        error = message;
        return false;
    }
    machine_power_on(0);
    trace_enabled = 1;
    return true;
}

// Runs `image` through the uninterrupted and the resumed runs; `label` names
// the cartridge in failures.
void expect_resumes_match(const std::string& label, const std::vector<uint8_t>& image) {
    std::string error;
    ASSERT_TRUE(power_on(image, error)) << label << ": " << error;

    std::vector<std::string> lines;
    std::vector<std::vector<uint8_t>> saved;
    for (int f = 0; f < run_frames; ++f) {
        cpu_run_frame();
        lines.push_back(hash_line(f));
        for (int at : save_frames) {
            if (f != at) continue;
            uint8_t* data = nullptr;
            size_t size = 0;
            char message[128] = "";
            ASSERT_TRUE(state_save_memory(&data, &size, message, sizeof message)) << label << ": " << message;
            saved.emplace_back(data, data + size);
            std::free(data);
        }
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        ASSERT_TRUE(power_on(image, error));
        for (int f = 0; f < 9; ++f) cpu_run_frame();  // somewhere else first
        char message[128] = "";
        ASSERT_TRUE(state_load_memory(saved[i].data(), saved[i].size(), message, sizeof message))
            << label << ": " << message;
        for (int f = save_frames[i] + 1; f < run_frames; ++f) {
            cpu_run_frame();
            ASSERT_EQ(hash_line(f), lines[size_t(f)]) << label << " resumed after frame " << save_frames[i];
        }
    }
    trace_enabled = 0;
}

class StateResume : public testing::TestWithParam<RomCase> {};

TEST_P(StateResume, ResumedRunsGiveTheUninterruptedHashLines) {
    SKIP_WITHOUT_TEST_CARTRIDGES();
    const RomCase& rom = GetParam();
    std::string error;
    const std::vector<uint8_t> image = rom_image_for_test(rom, error);
    ASSERT_FALSE(image.empty()) << rom.path << ": " << error;
    expect_resumes_match(rom.path, image);
}

INSTANTIATE_TEST_SUITE_P(Shared, StateResume, testing::ValuesIn(rom_cases),
                         [](const testing::TestParamInfo<RomCase>& info) { return rom_case_test_name(info.param); });

// Our own programs (tests/asm), for boards no shared cartridge uses.
struct OwnProgram {
    const char* name;  // test name
    const char* file;  // below the assembled programs' folder
};

constexpr OwnProgram own_programs[] = {
    {"Mmc2LatchesBanksAndScroll", "state_mmc2.nes"},
    {"Mmc5SplitIrqsBanksAndSound", "state_mmc5.nes"},
};

class StateResumeOwn : public testing::TestWithParam<OwnProgram> {};

TEST_P(StateResumeOwn, ResumedRunsGiveTheUninterruptedHashLines) {
    const std::string path = std::string(ICEBRAND_ASM_BINARY_DIR) + "/" + GetParam().file;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expect_resumes_match(path, image);
}

INSTANTIATE_TEST_SUITE_P(Own, StateResumeOwn, testing::ValuesIn(own_programs),
                         [](const testing::TestParamInfo<OwnProgram>& info) { return info.param.name; });

}  // namespace
