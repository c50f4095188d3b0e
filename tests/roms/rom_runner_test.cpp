// Runs every shared test cartridge to its verdict. Each row is its own test,
// so CTest runs them in separate processes and in parallel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "rom_verdict.h"
#include "rom_watch.h"
#include "tests/test_cartridges.h"

namespace {

struct RunResult {
    Verdict verdict;
    int frames;
    std::string stopped_early = {};  // why the run ended before its budget, when the run can no longer pass
};

// The run with the runner watching every frame: it presses blargg's reset
// button, stops on a blargg verdict, and stops early once a jammed CPU or a
// machine standing still means the verdict can no longer change.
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
    RomWatch watch;
    int frame = 0;
    for (; frame < rom.frames; ++frame) {
        cpu_run_frame();
        const MachineMemory memory = rom_machine_memory();
        const Verdict verdict = rom_verdict(rom, memory);
        const std::string stop = rom_watch_step(watch, rom_frame_view(memory), verdict, frame + 1);
        if (!stop.empty()) return {verdict, frame + 1, stop};
        if (rom.report != Report::blargg6000) continue;
        if (verdict.state == VerdictState::passed || verdict.state == VerdictState::failed) return {verdict, frame + 1};
        if (rom_reset_button_step(reset_button, verdict.state)) machine_soft_reset();
    }
    return {rom_verdict(rom, rom_machine_memory()), frame};
}

// Runs argv with its output thrown away; returns the exit status, or -1.
int run_quietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The same cartridge through the runtime executable's own command line:
// --frames, --mem-out, and the verdict read from the memory dump.
RunResult run_command_line(const RomCase& rom, const std::string& name) {
    std::string error;
    const std::vector<uint8_t> image = rom_image_for_test(rom, error);
    if (image.empty()) return {{VerdictState::failed, error}, 0};
    const std::string base = std::string(ICEBRAND_ROM_WORK_DIR) + "/" + name;
    const std::string image_path = base + ".nes";
    const std::string dump_path = base + ".mem";
    std::ofstream(image_path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                      std::streamsize(image.size()));
    std::vector<std::string> args = {ICEBRAND_EXE, image_path, "--headless", "--frames", std::to_string(rom.frames),
                                     "--mem-out", dump_path};
    if (rom.zeroed_ram) args.insert(args.end(), {"--ram-init", "zeros"});
    const int status = run_quietly(args);
    if (status != 0) return {{VerdictState::failed, "icebrand exited with status " + std::to_string(status)}, 0};
    MachineMemory memory;
    if (!rom_parse_mem_dump(dump_path, memory, error)) return {{VerdictState::failed, error}, rom.frames};
    return {rom_verdict(rom, memory), rom.frames};
}

class TestCartridge : public testing::TestWithParam<RomCase> {};

// Every cartridge runs in this process first, where the runner watches each
// frame: a run that jams or stands still fails there with that reason. The
// rest run again through the command line, whose verdict counts; a cartridge
// that asks for the reset button (blargg's $81), which the command line has
// no way to press, keeps the verdict of the watched run, where the runner
// pressed it.
TEST_P(TestCartridge, ReachesItsVerdict) {
    const RomCase& rom = GetParam();
    if (rom.source == RomSource::shared) SKIP_WITHOUT_TEST_CARTRIDGES();
    const RunResult watched = run_in_process(rom);
    RunResult result = watched;
    if (watched.stopped_early.empty()) {
        result = run_command_line(rom, rom_case_test_name(rom));
        if (result.verdict.state == VerdictState::reset_wanted) result = watched;
    }
    const bool passed = result.verdict.state == VerdictState::passed;
    if (rom.expect == Expect::pass) {
        EXPECT_TRUE(passed) << rom.path << " after " << result.frames << " frames: "
                            << (result.stopped_early.empty() ? "" : "stopped early: " + result.stopped_early + "; ")
                            << result.verdict.detail;
    } else {
        EXPECT_FALSE(passed) << rom.path << " now passes; it was expected to fail because it " << rom.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, TestCartridge, testing::ValuesIn(rom_cases),
                         [](const testing::TestParamInfo<RomCase>& info) { return rom_case_test_name(info.param); });
INSTANTIATE_TEST_SUITE_P(Own, TestCartridge, testing::ValuesIn(own_rom_cases),
                         [](const testing::TestParamInfo<RomCase>& info) { return rom_case_test_name(info.param); });

}  // namespace
