// Pulse 1 at period P sounds at 1789773 / (16 (P + 1)) Hz through every
// synthesis stage and console filter chain, whether its registers are
// written directly or by a program of our own (tests/asm/apu_pulse_tone.s).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

constexpr int sample_rate = 48000;
constexpr double seconds = 1.5;

double expected_hz(int period) { return 1789773.0 / (16.0 * (period + 1)); }

// The fundamental from the rising zero crossings, each placed between its
// two samples; a crossing counts only after the wave went clearly negative.
double fundamental_hz(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    const int threshold = peak / 5;
    bool armed = false;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const int before = samples[i - 1], now = samples[i];
        if (now < -threshold) armed = true;
        if (armed && before < 0 && now >= 0) {
            const double at = double(i - 1) + double(before) / double(before - now);
            if (crossings == 0) first = at;
            last = at;
            crossings += 1;
            armed = false;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) / (last - first) * sample_rate;
}

class AudioPulsePitch : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        test_machine_load(test_program({}));
        apu_select_output_stage(std::get<0>(GetParam()));
        apu_set_console_kind(std::get<1>(GetParam()));
        apu_output_enable(true, sample_rate);
        audio_output.ring_read = audio_output.ring_write = 0;
    }
    void TearDown() override {
        apu_output_enable(false, 0);
        apu_select_output_stage(synthesis_legacy);
        apu_set_console_kind(console_default);
    }
    // Runs `step` until the machine has run `seconds`, draining the ring as
    // it goes; skips the first tenth of a second while the filters settle.
    template <typename Step>
    static std::vector<int16_t> record(Step step) {
        std::vector<int16_t> samples, block(audio_ring_size);
        const uint64_t end = clock_bus.hw.cycles + uint64_t(seconds * 1789773.0);
        while (clock_bus.hw.cycles < end) {
            const uint64_t block_end = std::min(end, clock_bus.hw.cycles + 200000);
            while (clock_bus.hw.cycles < block_end) step();
            block.resize(audio_ring_size);
            block.resize(size_t(apu_read_samples(block.data(), int(block.size()))));
            samples.insert(samples.end(), block.begin(), block.end());
        }
        samples.erase(samples.begin(), samples.begin() + sample_rate / 10);
        return samples;
    }
};

// Direct register writes; each APU step stands for one CPU cycle.
TEST_P(AudioPulsePitch, RegistersWrittenDirectly) {
    for (int period : {100, 253, 1000}) {
        SCOPED_TRACE(period);
        apu_write_register(0x4015, 0x01);
        apu_write_register(0x4000, 0xBF);  // 50 % duty, constant volume 15
        apu_write_register(0x4001, 0x08);
        apu_write_register(0x4002, uint8_t(period));
        apu_write_register(0x4003, uint8_t(period >> 8));
        const std::vector<int16_t> samples = record([] {
            apu_clock_cycle();
            clock_bus.hw.cycles += 1;
        });
        EXPECT_NEAR(fundamental_hz(samples), expected_hz(period), 0.5);
    }
}

// The assembled program reads its period from the word at $8010, so the
// test can play any period with the same image.
TEST_P(AudioPulsePitch, PlayedByAProgram) {
    std::ifstream file(ICEBRAND_TEST_BINARY_DIR "/asm/apu_pulse_tone.nes", std::ios::binary);
    ASSERT_TRUE(file) << "apu_pulse_tone.nes was not built";
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 16u + 0x8000u);
    for (int period : {253, 700}) {
        SCOPED_TRACE(period);
        std::vector<uint8_t> prg(image.begin() + 16, image.end());
        prg[0x10] = uint8_t(period);
        prg[0x11] = uint8_t(period >> 8);
        test_machine_load(prg);
        cpu_reset_sequence();
        for (int i = 0; i < 200 && !cpu.jammed; ++i) cpu_interpret_one();
        if (cpu.jammed) GTEST_SKIP() << "needs the CPU interpreter";
        const std::vector<int16_t> samples = record([] { cpu_interpret_one(); });
        EXPECT_NEAR(fundamental_hz(samples), expected_hz(period), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(StagesAndKinds, AudioPulsePitch,
                         ::testing::Combine(::testing::Values(synthesis_legacy, synthesis_band_limited),
                                            ::testing::Values(console_nes, console_famicom)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "band_limited" : "legacy") + "_" +
                                    (std::get<1>(info.param) == console_famicom ? "famicom" : "nes");
                         });

}  // namespace
