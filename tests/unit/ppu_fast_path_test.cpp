// The fast paths must change no result: the same bus cycles give the same
// PPU record, picture, line records, background mask, CHR-RAM, background
// layer and CPU interrupt state with the fast paths as with the general
// path forced.
#include <cstring>
#include <random>
#include <string>

#include "ppu_fixture.h"
#include "records/background_layer.h"
#include "records/state_fields.h"
#include "records/trace.h"

namespace {

struct FrameSnapshot {
    PpuState state;
    uint64_t cycle_trail;  // the record's hash folded in after every CPU cycle
    uint64_t picture_hash;
    uint64_t lines_hash;
    uint64_t mask_hash;
    uint64_t chr_hash;
    uint64_t layer_hash;  // the background layer, pipeline included
    CpuRegisters cpu_state;
    ZapperState zapper;
    ExtraScanlineState extra;
};

uint64_t bytes_hash(const void* data, size_t size) {
    return trace_byte_sum(static_cast<const uint8_t*>(data), size);
}

// The latches (everything before OAM), folded as 64-bit words.
uint64_t fold_record(uint64_t h) {
    uint64_t words[offsetof(PpuState, oam) / 8];
    std::memcpy(words, &ppu, sizeof words);
    for (uint64_t word : words) h = (h ^ word) * 0x100000001B3ull;
    return h;
}

// A deterministic stream of CPU bus cycles: mostly idle, with register
// accesses that stir every path: rendering switched on and off at random
// dots (OAM and palette corruption), scroll and address writes mid-frame,
// $2007 traffic during rendering, OAM reads and writes, status reads.
// With polls_status it is instead a wait loop on the status register
// (a read every fourth cycle, as `BIT $2002 / BPL` runs) while rendering
// stays on, with now and then an OAM address write or OAM read among them:
// each access drops the PPU's class mid-line.
class Workload {
public:
    Workload(uint32_t seed, bool polls_status) : rng_(seed), polls_status_(polls_status) {}

    void prepare(std::vector<uint8_t>& chr) {
        for (uint8_t& byte : chr) byte = next_byte();
        for (uint8_t& byte : ppu.ciram) byte = next_byte();
        for (uint8_t& entry : ppu.palette) entry = next_byte() & 0x3F;
        for (int i = 0; i < 256; ++i) ppu.oam[i] = next_byte();
        // Several sprites share lines, so overflow and sprite 0 hits happen.
        for (int i = 0; i < 24; ++i) ppu.oam[4 * i] = uint8_t(40 + (i % 3) * 2);
        ppu.oam[0] = 60;
        ppu.oam[3] = 100;
    }

    // Returns a hash of the PPU record taken after every CPU cycle, so a
    // difference that heals before the frame ends still shows.
    uint64_t run_frame() {
        frame_done = 0;
        uint64_t trail = 0;
        while (!frame_done) {
            step();
            trail = fold_record(trail);
        }
        return trail;
    }

private:
    uint8_t next_byte() { return uint8_t(rng_()); }
    unsigned below(unsigned n) { return unsigned(rng_() % n); }

    void step() {
        if (polls_status_) {
            poll_step();
            return;
        }
        const unsigned roll = below(1000);
        if (roll < 975) {
            cpu_read_cycle(0x0000);
            return;
        }
        static constexpr uint8_t masks[] = {0x00, 0x08, 0x10, 0x18, 0x1E, 0x1E, 0x1E, 0x1F, 0x06, 0xFE, 0x3E, 0x9E};
        switch (below(14)) {
        case 0: cpu_write_cycle(0x2000, uint8_t(next_byte() & 0x3F)); break;
        case 1:
        case 2: cpu_write_cycle(0x2001, masks[below(sizeof masks)]); break;
        case 3: cpu_write_cycle(0x2003, next_byte()); break;
        case 4: cpu_write_cycle(0x2004, next_byte()); break;
        case 5: cpu_write_cycle(0x2005, next_byte()); break;
        case 6: cpu_write_cycle(0x2006, uint8_t(below(2) ? 0x3F : next_byte() & 0x3F)); break;
        case 7: cpu_write_cycle(0x2006, next_byte()); break;
        case 8: cpu_write_cycle(0x2007, next_byte()); break;
        case 9: cpu_read_cycle(0x2002); break;
        case 10: cpu_read_cycle(0x2004); break;
        case 11: cpu_read_cycle(0x2007); break;
        case 12: cpu_read_cycle(uint16_t(0x2000 + below(8) + 8 * below(1024))); break;
        default:
            // Back to a normal picture now and then, so long stretches of
            // plain rendering occur.
            cpu_write_cycle(0x2001, 0x1E);
            cpu_write_cycle(0x2005, next_byte());
            cpu_write_cycle(0x2005, next_byte());
            break;
        }
    }

    void poll_step() {
        cycle_ += 1 + (below(8) == 0);  // the loop's phase drifts now and then
        if (cycle_ % 4 != 0) {
            cpu_read_cycle(0x0000);
            return;
        }
        switch (below(16)) {
        case 0: cpu_write_cycle(0x2003, 0); break;
        case 1: cpu_read_cycle(0x2004); break;
        default: cpu_read_cycle(0x2002); break;
        }
    }

    std::mt19937 rng_;
    bool polls_status_;
    unsigned cycle_ = 0;
};

struct FastCase {
    unsigned alignment;
    MachineRegion region;
    uint16_t extra_scanlines;
    bool zapper;
    bool background_layer;
    bool polls_status = false;
};

class PpuFastPath : public PpuMachine {
protected:
    std::vector<FrameSnapshot> run(bool force_general, const FastCase& c, int frames);
};

std::vector<FrameSnapshot> PpuFastPath::run(bool force_general, const FastCase& c, int frames) {
    ppu_force_general_path = force_general;
    power_on(c.alignment, c.region);
    clock_bus.extra.scanlines = c.extra_scanlines;
    if (c.zapper) {
        clock_bus.zapper.port = 2;
        clock_bus.zapper.aim_x = 120;
        clock_bus.zapper.aim_y = 100;
    }
    std::memset(&cyc_background, 0, sizeof cyc_background);
    cyc_background.enabled = c.background_layer;
    ppu_counters = {};
    Workload workload(1234 + c.alignment * 7 + c.region + c.extra_scanlines, c.polls_status);
    workload.prepare(chr_ram);
    cpu_write_cycle(0x2001, 0x1E);
    std::vector<FrameSnapshot> out;
    for (int f = 0; f < frames; ++f) {
        FrameSnapshot s;
        s.cycle_trail = workload.run_frame();
        s.state = ppu;
        s.picture_hash = bytes_hash(&ppu_picture, sizeof ppu_picture);
        s.lines_hash = bytes_hash(ppu_lines, sizeof ppu_lines);
        s.mask_hash = bytes_hash(&ppu_bg_mask, sizeof ppu_bg_mask);
        s.chr_hash = bytes_hash(chr_ram.data(), chr_ram.size());
        s.layer_hash = bytes_hash(&cyc_background, sizeof cyc_background);
        s.cpu_state = cpu;
        s.zapper = clock_bus.zapper;
        s.extra = clock_bus.extra;
        out.push_back(s);
    }
    ppu_force_general_path = false;
    std::memset(&cyc_background, 0, sizeof cyc_background);
    return out;
}

std::string first_differing_field(const PpuState& a, const PpuState& b) {
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(&a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < sizeof(PpuState); ++i)
        if (pa[i] != pb[i]) return "byte offset " + std::to_string(i);
    return "none";
}

TEST_F(PpuFastPath, SameResultsAsTheForcedGeneralPath) {
    const FastCase cases[] = {{0, region_ntsc, 0, false, false}, {1, region_ntsc, 0, false, false},
                              {2, region_ntsc, 0, false, false}, {3, region_ntsc, 0, false, false},
                              {0, region_pal, 0, false, false},  {1, region_ntsc, 20, true, false},
                              {2, region_ntsc, 0, false, true},  {0, region_pal, 0, false, true},
                              {0, region_ntsc, 0, false, false, true}, {1, region_ntsc, 0, false, false, true},
                              {2, region_ntsc, 0, false, false, true}, {3, region_ntsc, 0, false, false, true}};
    constexpr int frames = 8;
    for (const FastCase& c : cases) {
        const std::vector<FrameSnapshot> fast = run(false, c, frames);
        const PpuCounters fast_counters = ppu_counters;
        const std::vector<FrameSnapshot> general = run(true, c, frames);
        SCOPED_TRACE("alignment " + std::to_string(c.alignment) + (c.region == region_pal ? " PAL" : " NTSC") +
                     (c.zapper ? " zapper" : "") +
                     (c.background_layer ? " background layer" : "") + (c.polls_status ? " polling" : ""));
        // The fast paths must actually have run for the comparison to count.
        EXPECT_GT(fast_counters.class_dots[ppu_class_render], 100000u);
        if (!c.polls_status) {
            EXPECT_GT(fast_counters.class_dots[ppu_class_blank], 1000u);
        }
        if (c.region == region_ntsc) {
            EXPECT_GT(fast_counters.tail_calls, 10000u);
        }
        EXPECT_EQ(fast_counters.class_dots[ppu_class_unclassified], 0u);
        for (int f = 0; f < frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            ASSERT_EQ(std::memcmp(&fast[f].state, &general[f].state, sizeof(PpuState)), 0)
                << first_differing_field(fast[f].state, general[f].state);
            ASSERT_EQ(fast[f].cycle_trail, general[f].cycle_trail);
            ASSERT_EQ(fast[f].picture_hash, general[f].picture_hash);
            ASSERT_EQ(fast[f].lines_hash, general[f].lines_hash);
            ASSERT_EQ(fast[f].mask_hash, general[f].mask_hash);
            ASSERT_EQ(fast[f].chr_hash, general[f].chr_hash);
            ASSERT_EQ(fast[f].layer_hash, general[f].layer_hash);
            ASSERT_EQ(std::memcmp(&fast[f].cpu_state, &general[f].cpu_state, sizeof(CpuRegisters)), 0);
            ASSERT_EQ(std::memcmp(&fast[f].zapper, &general[f].zapper, sizeof(ZapperState)), 0);
            ASSERT_EQ(std::memcmp(&fast[f].extra, &general[f].extra, sizeof(ExtraScanlineState)), 0);
        }
    }
}

// Every first half-dot is counted once, in the class it ran in.
TEST_F(PpuFastPath, ClassCountersSumToTheDotsRun) {
    ppu_counters = {};
    cpu_write_cycle(0x2001, 0x1E);
    run_frames(3);
    const uint64_t before = ppu_counters.class_dots[0] + ppu_counters.class_dots[1] + ppu_counters.class_dots[2] +
                            ppu_counters.class_dots[3] + ppu_counters.class_dots[4] + ppu_counters.render_ge253;
    for (int i = 0; i < 1000; ++i) step_dot();
    const uint64_t after = ppu_counters.class_dots[0] + ppu_counters.class_dots[1] + ppu_counters.class_dots[2] +
                           ppu_counters.class_dots[3] + ppu_counters.class_dots[4] + ppu_counters.render_ge253;
    EXPECT_EQ(after - before, 1000u);
    EXPECT_EQ(ppu_counters.class_dots[ppu_class_unclassified], 0u);
    EXPECT_GT(ppu_counters.render_ge253, 0u);
    EXPECT_GT(ppu_counters.class_dots[ppu_class_idle], 0u);
}

}  // namespace
