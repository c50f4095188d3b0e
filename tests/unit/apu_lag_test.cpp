// The APU running behind the CPU: the clock's per-cycle call may only count
// steps, and a sync pays them. Whatever the DMA engine and the IRQ line read
// without a sync must match stepping at every cycle, and every sync must
// leave the record stepping would have left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "cart_test_image.h"
#include "core/frame_runner.h"
#include "records/board_ports.h"
#include "records/clock_bus_state.h"
#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

// The fields read between steps without a sync: the DMA engine's and the
// IRQ line update's.
struct UnsyncedView {
    uint8_t dmc_dma, dmc_dma_halt, dmc_playing, implicit_abort, oam_dma, frame_irq, frame_irq_out, dmc_irq,
        irq_inhibit;
    bool operator==(const UnsyncedView&) const = default;
};

UnsyncedView unsynced_view() {
    return {apu.dmc_dma, apu.dmc_dma_halt, apu.dmc_playing, apu.implicit_abort, apu.oam_dma,
            apu.frame_irq, apu.frame_irq_out, apu.dmc_irq, apu.irq_inhibit};
}

// A DMC fetch as the bus would make it, between steps.
void serve_dmc_dma() {
    if (apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort)) apu_dmc_fetch();
}

struct LagCase {
    const char* name;
    bool pal;
    void (*setup)();
    int cycles;
};
void PrintTo(const LagCase& c, std::ostream* out) { *out << c.name; }

const LagCase lag_cases[] = {
    {"four-step, DMC idle", false, [] {}, 70000},
    {"five-step", false, [] { apu_write_register(0x4017, 0x80); }, 80000},
    {"IRQ inhibited", false, [] { apu_write_register(0x4017, 0x40); }, 70000},
    {"PAL four-step", true, [] {}, 70000},
    {"PAL five-step", true, [] { apu_write_register(0x4017, 0x80); }, 90000},
    // The idle DMC keeps shifting its last byte out: its reloads fall among
    // the owed steps and move the output level.
    {"idle DMC output unit at the fastest rate", false,
     [] {
         apu_write_register(0x4010, 0x0F);
         apu.dmc_out_silent = 0;
         apu.dmc_shifter = 0xA5;
         apu.dmc_have_buffer = 1;
         apu.dmc_buffer = 0x3C;
     },
     20000},
    {"looped sample", false,
     [] {
         apu_write_register(0x4010, 0x4E);
         apu_write_register(0x4012, 0x00);
         apu_write_register(0x4013, 0x02);
         apu_write_register(0x4015, 0x10);
     },
     40000},
    {"sample that ends with its IRQ", false,
     [] {
         apu_write_register(0x4010, 0x8F);
         apu_write_register(0x4013, 0x01);
         apu_write_register(0x4015, 0x10);
     },
     20000},
    {"odd DMC timer never reloads", false, [] { apu_set_dmc_timer(1001); }, 20000},
    {"DMC timer at 0", false, [] { apu_set_dmc_timer(0); }, 70000},
};

class ApuLag : public ::testing::TestWithParam<LagCase> {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        test_machine_load(test_program({}));
    }
    void TearDown() override {
        clock_bus.region.pal = 0;
        apu_power_on();
    }
};

TEST_P(ApuLag, OwedStepsMatchSteppingAtEveryCycleAndEverySync) {
    const LagCase& c = GetParam();
    clock_bus.region.pal = c.pal;
    apu_power_on();
    c.setup();
    const ApuState start = apu;
    const ApuMixCache mix = apu_mix;
    const ApuQuietCache quiet = apu_quiet;

    std::vector<ApuState> stepped(size_t(c.cycles));
    std::vector<UnsyncedView> seen(size_t(c.cycles));
    for (int i = 0; i < c.cycles; ++i) {
        apu_step();
        seen[size_t(i)] = unsynced_view();
        serve_dmc_dma();
        stepped[size_t(i)] = apu;
    }

    apu = start;
    apu_mix = mix;
    apu_quiet = quiet;
    apu_mark_pending();
    const uint64_t calls_before = apu_hr.apu_cycle_calls;
    bool owed_some = false;
    for (int i = 0; i < c.cycles; ++i) {
        apu_clock_cycle();
        owed_some = owed_some || apu_lag.owed > 0;
        ASSERT_EQ(unsynced_view(), seen[size_t(i)]) << c.name << ", cycle " << i;
        serve_dmc_dma();
        // Sync at cycles spread over the run, as state reads and register
        // accesses would.
        if (i % 997 == 0 || i == c.cycles - 1) {
            apu_sync();
            ASSERT_EQ(std::memcmp(&apu, &stepped[size_t(i)], sizeof apu), 0) << c.name << ", cycle " << i;
        }
    }
    EXPECT_TRUE(owed_some) << c.name;
    EXPECT_EQ(apu_hr.apu_cycle_calls - calls_before, uint64_t(c.cycles));
}

INSTANTIATE_TEST_SUITE_P(Cases, ApuLag, ::testing::ValuesIn(lag_cases),
                         [](const ::testing::TestParamInfo<LagCase>& info) { return std::to_string(info.index); });

// Register writes change what lies ahead: the owed steps are paid first, in
// the state they ran in, and the write acts after them.
TEST_F(ApuLag, AWriteAfterOwedStepsActsWhereSteppingWouldHaveIt) {
    apu_power_on();
    const ApuState start = apu;
    const ApuQuietCache quiet = apu_quiet;
    for (int i = 0; i < 3000; ++i) apu_step();
    apu_write_register(0x4017, 0x80);
    for (int i = 0; i < 20; ++i) apu_step();
    const ApuState stepped = apu;

    apu = start;
    apu_quiet = quiet;
    apu_mark_pending();
    for (int i = 0; i < 3000; ++i) apu_clock_cycle();
    EXPECT_GT(apu_lag.owed, 0u);
    apu_write_register(0x4017, 0x80);
    EXPECT_EQ(apu_lag.owed, 0u);
    for (int i = 0; i < 20; ++i) apu_clock_cycle();
    apu_sync();
    EXPECT_EQ(std::memcmp(&apu, &stepped, sizeof apu), 0);
}

// --- Owed steps with audio output on ---------------------------------------------

// Programs that set up a sound and then wait: in a jump to itself (the clock
// owes its cycles in bulk), polling $4015, rewriting $4017 every 1011 cycles
// (odd, so the writes alternate between put and get cycles), or taking the
// frame IRQ. The DMC plays from $C000, where the image holds varied bytes.
struct Write {
    uint8_t reg, value;
};
enum class Wait { jump, poll_status, frame_counter_writes, frame_irq };

struct AudioCase {
    const char* name;
    std::vector<Write> writes;
    Wait wait;
};
void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

std::vector<uint8_t> audio_program(const AudioCase& c) {
    std::vector<uint8_t> code;
    for (const Write& w : c.writes) code.insert(code.end(), {0xA9, w.value, 0x8D, w.reg, 0x40});  // LDA #v, STA $40rr
    const uint16_t loop = uint16_t(0x8000 + code.size());
    const uint8_t lo = uint8_t(loop), hi = uint8_t(loop >> 8);
    switch (c.wait) {
    case Wait::jump: code.insert(code.end(), {0x4C, lo, hi}); break;
    case Wait::poll_status: code.insert(code.end(), {0xAD, 0x15, 0x40, 0x4C, lo, hi}); break;
    case Wait::frame_counter_writes:
        // LDA #$80, STA $4017, LDX #201, DEX, BNE -3, JMP loop: 1011 cycles.
        code.insert(code.end(), {0xA9, 0x80, 0x8D, 0x17, 0x40, 0xA2, 201, 0xCA, 0xD0, 0xFD, 0x4C, lo, hi});
        break;
    case Wait::frame_irq: code.insert(code.end(), {0x58, 0x4C, uint8_t(lo + 1), hi}); break;  // CLI, JMP self
    }
    // The IRQ handler at $9000 acknowledges through $4015.
    std::vector<uint8_t> image = test_program(code, 0x8000, 0x8000, 0x9000);
    const uint8_t handler[] = {0xAD, 0x15, 0x40, 0x40};  // LDA $4015, RTI
    std::copy(std::begin(handler), std::end(handler), image.begin() + 0x1000);
    for (size_t i = 0x4000; i < 0x4400; ++i) image[i] = uint8_t(i * 97 + (i >> 3));
    return image;
}

const AudioCase audio_cases[] = {
    {"pulse 1 alone", {{0x15, 0x01}, {0x00, 0xBF}, {0x02, 0xFD}, {0x03, 0x08}}, Wait::jump},
    {"pulse 2 with its envelope and a falling sweep",
     {{0x15, 0x02}, {0x04, 0x4A}, {0x05, 0xB9}, {0x06, 0x50}, {0x07, 0x0A}},
     Wait::jump},
    {"pulse 1 with a rising sweep that mutes it",
     {{0x15, 0x01}, {0x00, 0x9F}, {0x01, 0xF1}, {0x02, 0x00}, {0x03, 0x0B}},
     Wait::jump},
    {"pulses at volume 0 and below period 8", {{0x15, 0x03}, {0x00, 0xB0}, {0x02, 0x40}, {0x03, 0x08}, {0x04, 0xBF},
                                                {0x06, 0x05}, {0x07, 0x08}},
     Wait::jump},
    {"triangle", {{0x15, 0x04}, {0x08, 0xFF}, {0x0A, 0x90}, {0x0B, 0x09}}, Wait::jump},
    {"triangle whose linear counter runs out", {{0x15, 0x04}, {0x08, 0x20}, {0x0A, 0x30}, {0x0B, 0x08}},
     Wait::jump},
    {"triangle at ultrasonic period 1", {{0x15, 0x04}, {0x08, 0xFF}, {0x0A, 0x01}, {0x0B, 0x08}}, Wait::jump},
    {"triangle at period 0", {{0x15, 0x04}, {0x08, 0xFF}, {0x0A, 0x00}, {0x0B, 0x08}}, Wait::jump},
    {"noise, long mode", {{0x15, 0x08}, {0x0C, 0x3C}, {0x0E, 0x06}, {0x0F, 0x08}}, Wait::jump},
    {"noise, short mode at the fastest rate", {{0x15, 0x08}, {0x0C, 0x1F}, {0x0E, 0x80}, {0x0F, 0x08}},
     Wait::jump},
    {"noise with a decaying envelope", {{0x15, 0x08}, {0x0C, 0x03}, {0x0E, 0x84}, {0x0F, 0x08}}, Wait::jump},
    {"DMC looping with DMA", {{0x11, 0x40}, {0x10, 0x4E}, {0x12, 0x00}, {0x13, 0x02}, {0x15, 0x10}}, Wait::jump},
    {"DMC at the fastest rate with its IRQ", {{0x10, 0x8F}, {0x12, 0x00}, {0x13, 0x01}, {0x15, 0x10}},
     Wait::jump},
    {"every channel, polling $4015",
     {{0x15, 0x1F}, {0x00, 0xBF}, {0x02, 0xFD}, {0x03, 0x08}, {0x04, 0x7A}, {0x06, 0x50}, {0x07, 0x09},
      {0x08, 0xFF}, {0x0A, 0x90}, {0x0B, 0x09}, {0x0C, 0x3C}, {0x0E, 0x06}, {0x0F, 0x08}, {0x10, 0x4E},
      {0x13, 0x20}, {0x15, 0x1F}},
     Wait::poll_status},
    {"$4017 writes at odd and even cycles",
     {{0x15, 0x0F}, {0x00, 0x4F}, {0x02, 0x80}, {0x03, 0x08}, {0x08, 0x40}, {0x0A, 0x60}, {0x0B, 0x08},
      {0x0C, 0x06}, {0x0E, 0x03}, {0x0F, 0x08}},
     Wait::frame_counter_writes},
    {"the frame IRQ", {{0x15, 0x05}, {0x00, 0x8F}, {0x02, 0x20}, {0x03, 0x09}, {0x08, 0xFF}, {0x0A, 0x70},
                       {0x0B, 0x08}, {0x17, 0x00}},
     Wait::frame_irq},
};

struct AudioRun {
    std::vector<int16_t> samples;
    ApuState state;
    ApuHrCounters counters;
    bool owed_some;
};

AudioRun run_with_audio(const AudioCase& c, int stage, bool owing) {
    const ApuHrCounters saved = apu_hr;
    apu_hr = {};
    apu_audio_lag_forbidden = !owing;
    test_machine_load(audio_program(c));
    apu_select_output_stage(stage);
    apu_output_enable(true, 48000);
    // The stage keeps its filters and ring across enables: both runs start
    // from silence.
    audio_output.filter = {};
    audio_output.ring_read = audio_output.ring_write;
    AudioRun out{};
    int16_t block[4096];
    for (int frame = 0; frame < 6; ++frame) {
        cpu_run_frame();
        out.owed_some = out.owed_some || apu_lag.owed > 0;
        for (int n; (n = apu_read_samples(block, 4096)) > 0;) out.samples.insert(out.samples.end(), block, block + n);
    }
    apu_sync();
    out.state = apu;
    out.counters = apu_hr;
    apu_output_enable(false, 0);
    apu_select_output_stage(synthesis_legacy);
    apu_audio_lag_forbidden = false;
    apu_hr = saved;
    return out;
}

class ApuAudioLag : public ::testing::TestWithParam<AudioCase> {};

TEST_P(ApuAudioLag, OwedStepsSoundAsSteppingEveryCycle) {
    const AudioCase& c = GetParam();
    for (const int stage : {int(synthesis_legacy), int(synthesis_band_limited)}) {
        const AudioRun stepped = run_with_audio(c, stage, false);
        const AudioRun owed = run_with_audio(c, stage, true);
        EXPECT_FALSE(stepped.owed_some) << c.name;
        EXPECT_TRUE(owed.owed_some) << c.name;
        ASSERT_GT(stepped.samples.size(), 4000u) << c.name;
        ASSERT_EQ(owed.samples.size(), stepped.samples.size()) << c.name << ", stage " << stage;
        for (size_t i = 0; i < stepped.samples.size(); ++i)
            ASSERT_EQ(owed.samples[i], stepped.samples[i]) << c.name << ", stage " << stage << ", sample " << i;
        EXPECT_EQ(std::memcmp(&owed.state, &stepped.state, sizeof(ApuState)), 0) << c.name << ", stage " << stage;
        EXPECT_EQ(std::memcmp(&owed.counters, &stepped.counters, sizeof(ApuHrCounters)), 0)
            << c.name << ", stage " << stage;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApuAudioLag, ::testing::ValuesIn(audio_cases),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                             return std::to_string(info.index);
                         });

// A board with a sound of its own keeps the APU stepping with audio on;
// the others of its family add nothing to the mix and let it owe.
TEST_F(ApuLag, NothingIsOwedWhileABoardSoundIsMixedIn) {
    const struct {
        const char* board;
        uint16_t mapper;
        uint8_t submapper;
        bool sounds;
    } boards[] = {
        {"VRC6a", 24, 0, true},         {"VRC6b", 26, 0, true},       {"VRC7", 85, 0, true},
        {"Namco 163", 19, 0, true},     {"FME-7 / 5B", 69, 0, true},  {"MMC5", 5, 0, true},
        {"VRC2a", 22, 0, false},        {"VRC4a/c", 21, 0, false},    {"VRC4e/f", 23, 0, false},
        {"VRC4b/d", 25, 0, false},      {"VRC3", 73, 0, false},       {"VRC1", 75, 0, false},
        {"Sunsoft-3", 67, 0, false},    {"Sunsoft-4", 68, 0, false},  {"Namco 175 / 340", 210, 0, false},
        {"Namco 163 without its sound", 19, 2, false},
    };
    for (const auto& [board, mapper, submapper, sounds] : boards) {
        TestImage image;
        image.mapper = mapper;
        image.submapper = submapper;
        image.nes2 = submapper != 0;
        ASSERT_TRUE(load(image)) << board;
        EXPECT_EQ(board_has_expansion_audio(), sounds) << board;
        apu_output_enable(true, 48000);
        uint32_t most_owed = 0;
        for (int i = 0; i < 20000; ++i) {
            apu_clock_cycle();
            most_owed = std::max(most_owed, apu_lag.owed);
        }
        apu_sync();
        apu_output_enable(false, 0);
        if (sounds) EXPECT_EQ(most_owed, 0u) << board;
        else EXPECT_GT(most_owed, 0u) << board;
    }
}

}  // namespace
