// The APU running behind the CPU: the clock's per-cycle call may only count
// steps, and a sync pays them. Whatever the DMA engine and the IRQ line read
// without a sync must match stepping at every cycle, and every sync must
// leave the record stepping would have left.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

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

// With audio output on, every step is heard: nothing is owed.
TEST_F(ApuLag, NothingIsOwedWhileAudioIsOn) {
    apu_output_enable(true, 48000);
    apu_power_on();
    for (int i = 0; i < 20000; ++i) {
        apu_clock_cycle();
        ASSERT_EQ(apu_lag.owed, 0u) << i;
    }
    apu_output_enable(false, 0);
}

}  // namespace
