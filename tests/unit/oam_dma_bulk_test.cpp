// An OAM DMA run in bulk while the PPU lags must leave everything as its
// cycles run one by one do: the machine, the lag's log and what its
// catch-up makes of it, the picture, the sound and every counter of the
// performance report, with DMC fetches falling among the DMA's cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/oam_dma_bulk.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "state_test_support.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"
#include "video_audio/ppu.h"

namespace {

struct BulkCase {
    const char* what;
    unsigned alignment;
    bool audio;
    bool dmc;  // a looping DMC sample, whose fetches cut into the DMAs
};

// A pulse tone and, for the DMC cases, a looping sample at the fastest
// rate from the program's own ROM: the program itself leaves the APU alone.
void start_sound(bool dmc) {
    apu_write_register(0x4000, 0xBF);
    apu_write_register(0x4002, 0x40);
    apu_write_register(0x4003, 0x08);
    if (dmc) {
        apu_write_register(0x4010, 0x4F);
        apu_write_register(0x4012, 0x00);
        apu_write_register(0x4013, 0xFF);
    }
    apu_write_register(0x4015, dmc ? 0x1F : 0x0F);
}

struct BulkRun {
    std::vector<std::string> lines;
    std::vector<int16_t> samples;
    uint64_t bulk_cycles;
};

// The trace stays off: tracing keeps the DMA's cycles one by one.
BulkRun run(const BulkCase& c, bool bulk, int frames) {
    const FreshReportCounters counters;
    const PpuLag saved_lag = ppu_lag;
    oam_dma_bulk_forbidden = !bulk;
    const uint64_t bulk_before = oam_dma_bulk_cycles;
    BulkRun out;
    const std::vector<uint8_t> image = read_test_program("oam_dma_lag.nes");
    EXPECT_FALSE(image.empty());
    if (image.empty() || !cart_load_image(image.data(), image.size())) return out;
    machine_power_on(c.alignment);
    if (c.audio) {
        apu_output_enable(true, 48000);
        audio_output.filter = {};
        audio_output.ring_read = audio_output.ring_write;
    }
    int16_t block[4096];
    for (int f = 0; f < frames; ++f) {
        if (f == 3) start_sound(c.dmc);
        cpu_run_frame();
        char extra[224];
        std::snprintf(extra, sizeof extra, " picture=%016llX hr=%016llX ppuctr=%016llX apuhr=%016llX lag=%llu/%llu/%llu",
                      static_cast<unsigned long long>(record_hash(&ppu_picture, sizeof ppu_picture)),
                      static_cast<unsigned long long>(record_hash(&hr, sizeof hr)),
                      static_cast<unsigned long long>(record_hash(&ppu_counters, sizeof ppu_counters)),
                      static_cast<unsigned long long>(record_hash(&apu_hr, sizeof apu_hr)),
                      static_cast<unsigned long long>(ppu_lag.deferred_writes - saved_lag.deferred_writes),
                      static_cast<unsigned long long>(ppu_lag.copied_writes - saved_lag.copied_writes),
                      static_cast<unsigned long long>(ppu_lag.owed_halves - saved_lag.owed_halves));
        out.lines.push_back(hash_line(f) + extra);
        for (int n; (n = apu_read_samples(block, 4096)) > 0;) out.samples.insert(out.samples.end(), block, block + n);
    }
    out.bulk_cycles = oam_dma_bulk_cycles - bulk_before;
    if (c.audio) apu_output_enable(false, 0);
    oam_dma_bulk_forbidden = false;
    return out;
}

// The program's DMAs start early in the blank, run into the pre-render
// line and the visible lines, and run mid-frame with rendering off, at
// every alignment; most of their cycles must run in bulk for the
// comparison to count, fewer when DMC fetches cut the bulk runs short.
TEST(OamDmaBulk, LeavesWhatTheCyclesOneByOneLeave) {
    const BulkCase cases[] = {
        {"alignment 0", 0, false, false},          {"alignment 1", 1, false, false},
        {"alignment 2, sound", 2, true, false},    {"alignment 3, DMC", 3, false, true},
        {"alignment 1, sound and DMC", 1, true, true},
    };
    constexpr int frames = 40;
    for (const BulkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const BulkRun one_by_one = run(c, false, frames);
        const BulkRun bulk = run(c, true, frames);
        EXPECT_EQ(one_by_one.bulk_cycles, 0u);
        EXPECT_GT(bulk.bulk_cycles, uint64_t(frames) * (c.dmc ? 256 : 512));
        ASSERT_EQ(one_by_one.lines.size(), size_t(frames));
        ASSERT_EQ(bulk.lines.size(), size_t(frames));
        for (int f = 0; f < frames; ++f) ASSERT_EQ(bulk.lines[f], one_by_one.lines[f]) << "frame " << f;
        if (c.audio) {
            ASSERT_GT(one_by_one.samples.size(), 20000u);
        }
        EXPECT_TRUE(bulk.samples == one_by_one.samples);
    }
}

}  // namespace
