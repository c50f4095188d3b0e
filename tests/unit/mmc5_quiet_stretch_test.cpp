// The MMC5 owes its CPU-cycle steps (the sound unit, the timer, the count
// of cycles without a read strobe) through the lag's quiet stretch and runs
// them at once before anything can see them. mmc5_quiet spins in RAM,
// writing what leaves the stretch going on (the multiplier, PRG-RAM and its
// protection, the PRG banks under the code being run and the vectors, the
// PCM's level while its IRQ is off), and
// looks at the board once a stretch, with rendering on or off, the timer's
// IRQ, the scanline IRQ and the PCM's IRQ in either mode; each frame must
// end as stepping every cycle ends it, and a state saved where the mark
// line stops the frame, or right after such a write, must hold the same
// bytes and resume alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cartridge/board.h"
#include "cartridge/board_mmc5.h"
#include "cartridge/mmc5_state.h"
#include "core/ppu_lag.h"
#include "records/cart.h"
#include "records/frame_signals.h"
#include "state_test_support.h"
#include "video_audio/ppu_read_prediction.h"

namespace {

constexpr uint16_t irq_count = 0x05;
constexpr uint16_t bank6_irqs = 0x0C;  // IRQs taken while board_writes had bank 6 at $E000

std::vector<std::vector<uint8_t>> mark_images;
void save_at_mark() { mark_images.push_back(save_image()); }

struct QuietRun {
    std::vector<std::string> lines;
    std::vector<std::vector<uint8_t>> images;  // saved at each frame's mark line
    uint32_t frames_with_irqs = 0;
    uint32_t bank6_irqs = 0;
    uint64_t owed_cycles = 0;  // MMC5 steps run at once
};

// The frame lines carry the board's registers whole.
std::string frame_line(int frame) {
    char extra[64];
    std::snprintf(extra, sizeof extra, " board=%016llX",
                  static_cast<unsigned long long>(record_hash(&cart.regs, sizeof cart.regs)));
    return hash_line(frame) + extra;
}

// The program powered on, lagging or stepping every cycle, traced.
bool start_program(bool lagging, unsigned alignment) {
    ppu_lag_forbidden = !lagging;
    const std::vector<uint8_t> image = read_test_program("mmc5_quiet.nes");
    EXPECT_FALSE(image.empty());
    if (image.empty() || !cart_load_image(image.data(), image.size())) return false;
    machine_power_on(alignment);
    trace_enabled = 1;
    return true;
}

QuietRun run(bool lagging, unsigned alignment, int32_t mark, int frames) {
    QuietRun out;
    if (!start_program(lagging, alignment)) return out;
    mark_line = mark;
    mark_images.clear();
    mid_frame_callback = save_at_mark;
    const uint64_t owed_before = mmc5_cycles_run_at_once;
    for (int f = 0; f < frames; ++f) {
        cpu_run_frame();
        out.lines.push_back(frame_line(f));
        out.frames_with_irqs += clock_bus.hw.ram[irq_count] != 0;
    }
    out.bank6_irqs = clock_bus.hw.ram[bank6_irqs];
    out.images = mark_images;
    out.owed_cycles = mmc5_cycles_run_at_once - owed_before;
    mid_frame_callback = nullptr;
    mark_line = -1;
    trace_enabled = 0;
    ppu_lag_forbidden = false;
    return out;
}

// Every PCM mode shows within 32 frames (the NMI picks it by frame / 8).
constexpr int frames = 40;

struct QuietCase {
    unsigned alignment;
    int32_t mark;  // where each frame stops for its state
};

TEST(Mmc5QuietStretch, OwedStepsLeaveWhatSteppingEachCycleLeaves) {
    const QuietCase cases[] = {{0, 30}, {1, 130}, {2, 239}, {3, 250}};
    for (const QuietCase& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(c.alignment) + " mark " + std::to_string(c.mark));
        const QuietRun stepped = run(false, c.alignment, c.mark, frames);
        const QuietRun lagging = run(true, c.alignment, c.mark, frames);
        ASSERT_EQ(stepped.lines.size(), size_t(frames));
        ASSERT_EQ(lagging.lines.size(), size_t(frames));
        // The IRQs came, some through the vectors that board_writes maps
        // in, and most of each frame's steps were owed.
        EXPECT_GT(stepped.frames_with_irqs, uint32_t(frames / 2));
        EXPECT_GT(stepped.bank6_irqs, 0u);
        EXPECT_EQ(stepped.owed_cycles, 0u);
        EXPECT_GT(lagging.owed_cycles, uint64_t(frames) * 10000);
        for (int f = 0; f < frames; ++f) ASSERT_EQ(lagging.lines[f], stepped.lines[f]) << "frame " << f;
        ASSERT_EQ(lagging.images.size(), stepped.images.size());
        for (size_t i = 0; i < stepped.images.size(); ++i) ASSERT_EQ(lagging.images[i], stepped.images[i]) << "state " << i;
    }
}

// A state saved mid-frame by the lagging machine resumes as the stepping
// machine goes on from there.
TEST(Mmc5QuietStretch, StateSavedMidFrameResumesAsStepping) {
    constexpr int resumed_frames = 6;
    const QuietRun lagging = run(true, 1, 120, 20);
    ASSERT_GE(lagging.images.size(), 20u);
    for (const size_t saved : {size_t(9), size_t(17)}) {
        SCOPED_TRACE("state " + std::to_string(saved));
        std::vector<std::string> lines[2];
        for (const bool lag : {false, true}) {
            ppu_lag_forbidden = !lag;
            ASSERT_EQ(load_image(lagging.images[saved]), "loaded");
            trace_enabled = 1;
            for (int f = 0; f < resumed_frames; ++f) {
                cpu_run_frame();
                lines[lag].push_back(frame_line(f));
            }
            trace_enabled = 0;
        }
        ppu_lag_forbidden = false;
        EXPECT_EQ(lines[1], lines[0]);
    }
}

// A hook site that saves the state right after the n-th write of a frame
// that leaves the stretch going on (n moves from frame to frame): the
// board's steps owed up to it are run at the save.
struct WriteSave {
    uint32_t due = 0;   // writes left before the save
    uint32_t seen = 0;  // such writes this frame
    std::vector<std::vector<uint8_t>> images;
};
WriteSave write_save;

bool after_quiet_write(uint16_t pc) {
    const HwState& hw = clock_bus.hw;
    if (hw.cpu_reading || hw.cpu_addr < 0x2000 || last_handled_site == int32_t(pc) ||
        !mmc5_write_keeps_quiet_stretch(hw.cpu_addr))
        return false;
    return ++write_save.seen == write_save.due;
}
void save_after_write(uint16_t) { write_save.images.push_back(save_image()); }

// The frame lines, and the states saved after writes.
QuietRun run_saving_after_writes(bool lagging, unsigned alignment, int frames) {
    QuietRun out;
    if (!start_program(lagging, alignment)) return out;
    const FrameRunnerHooks hooks_before = frame_runner_hooks;
    const uint8_t present_before = hooks_present;
    frame_runner_hooks = {after_quiet_write, save_after_write, nullptr, nullptr};
    hooks_present = 1;
    write_save = {};
    for (int f = 0; f < frames; ++f) {
        write_save.seen = 0;
        write_save.due = 1 + uint32_t(f * 37 % 160);
        cpu_run_frame();
        out.lines.push_back(frame_line(f));
    }
    out.images = write_save.images;
    frame_runner_hooks = hooks_before;
    hooks_present = present_before;
    last_handled_site = -1;
    trace_enabled = 0;
    ppu_lag_forbidden = false;
    return out;
}

// States saved right after a multiplier, PRG-RAM, protection or PRG bank
// write inside a stretch hold what stepping every cycle holds there, and
// one resumes, lagging, as the stepping machine goes on from it.
TEST(Mmc5QuietStretch, StateSavedRightAfterAQuietWriteMatchesStepping) {
    for (const unsigned alignment : {0u, 3u}) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const QuietRun stepped = run_saving_after_writes(false, alignment, frames);
        const QuietRun lagging = run_saving_after_writes(true, alignment, frames);
        ASSERT_EQ(lagging.lines, stepped.lines);
        EXPECT_GT(stepped.images.size(), size_t(frames / 2));
        ASSERT_EQ(lagging.images.size(), stepped.images.size());
        for (size_t i = 0; i < stepped.images.size(); ++i)
            ASSERT_EQ(lagging.images[i], stepped.images[i]) << "state " << i;
        std::vector<std::string> lines[2];
        for (const bool lag : {false, true}) {
            ppu_lag_forbidden = !lag;
            ASSERT_EQ(load_image(lagging.images[lagging.images.size() / 2]), "loaded");
            trace_enabled = 1;
            for (int f = 0; f < 4; ++f) {
                cpu_run_frame();
                lines[lag].push_back(frame_line(f));
            }
            trace_enabled = 0;
        }
        ppu_lag_forbidden = false;
        EXPECT_EQ(lines[1], lines[0]);
    }
}

// The board as a stretch may find it: the pulses' timers and lengths, the
// envelope, the frame clock near its quarter-frame step, the timer running
// or not, in the frame or not, the count of cycles without a strobe.
struct BoardStart {
    uint16_t frame_step;
    uint8_t timer_running;
    uint16_t timer_count;
    uint8_t idle_cycles;
    uint8_t read_strobe;
};

void set_up(const BoardStart& start) {
    Mmc5State& s = mmc5_state();
    s.pulse[0] = {{0x9F, 0, 0x35, 0x1A}, 3, 4, 9, 2, 0, 0, 17};
    s.pulse[1] = {{0x46, 0, 0x02, 0x08}, 9, 7, 1, 0, 1, 0, 0};
    s.frame_step = start.frame_step;
    s.timer_running = start.timer_running;
    s.timer_count = start.timer_count;
    s.idle_cycles = start.idle_cycles;
    s.read_strobe = start.read_strobe;
    s.in_frame = 1;
    s.split_y = 77;
}

// The strobe following the dots from `dot` of a line, a cycle every three
// dots (up on even dots, and a line has 341).
bool patterned_level(uint32_t dot, uint32_t step) { return ((dot + 3 * step) % 341) % 2 == 0; }

// Run at once, the owed steps leave the board as stepping each with the
// strobe's level at it leaves it: held up or down, or following the dots
// across a line's end (where the parity repeats), from every count of
// cycles without a strobe, over stretches short of and past the ends the
// bulk step hears, the quarter-frame clock and the pulses' reloads.
TEST(Mmc5QuietStretch, StepsRunAtOnceLeaveWhatSteppingLeaves) {
    const std::vector<uint8_t> image = read_test_program("mmc5_quiet.nes");
    ASSERT_TRUE(!image.empty() && cart_load_image(image.data(), image.size()));
    machine_power_on(0);
    const BoardStart starts[] = {
        {7450, 1, 900, 0, 0}, {7456, 0, 0, 1, 0}, {100, 1, 1, 2, 1}, {0, 1, 0, 3, 0}, {3000, 0, 5, 2, 0},
    };
    const uint32_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 40, 7457, 20000};
    const uint32_t dots[] = {320, 331, 334, 338, 339, 340};
    clock_bus.hw.cycles = 1000;
    for (const BoardStart& start : starts) {
        for (const uint32_t cycles : counts) {
            if (start.timer_running && cycles >= start.timer_count && start.timer_count) continue;
            for (int pattern = -1; pattern < int(std::size(dots)); ++pattern) {
                SCOPED_TRACE("idle " + std::to_string(start.idle_cycles) + " cycles " + std::to_string(cycles) +
                             " pattern " + std::to_string(pattern));
                BoardQuietCycles run{cycles};
                const auto level = [&](uint32_t i) { return pattern < 0 ? start.read_strobe != 0 : patterned_level(dots[pattern], i); };
                set_up(start);
                for (uint32_t i = 0; i < cycles; ++i) mmc5_cpu_cycle_ahead_of_ppu(level(i));
                const Mmc5State stepped = mmc5_state();
                if (pattern >= 0) {
                    run.strobe_follows_dots = true;
                    const uint32_t ends = std::min(cycles, board_strobe_ends);
                    for (uint32_t i = 0; i < ends; ++i) {
                        run.strobe_head |= uint8_t(level(i) << i);
                        run.strobe_tail |= uint8_t(level(cycles - ends + i) << (board_strobe_ends - ends + i));
                    }
                }
                set_up(start);
                mmc5_run_quiet_cycles(run);
                EXPECT_EQ(std::memcmp(&mmc5_state(), &stepped, sizeof stepped), 0);
            }
        }
    }
}

// The strobe's levels at a stretch's steps, worked out in one walk of the
// dots, are those worked out one step at a time: from where each frame
// stops at the mark line (odd and even frames, rendering on and off), over
// spans that cross line ends and the pre-render line's, with either half
// first and from no half-dot ahead.
std::vector<std::string> strobe_mismatches;
void compare_strobes_at_mark() {
    for (const bool first_half : {false, true}) {
        for (const uint32_t halves : {0u, 1u, 5u, 600u, 2046u, 40001u}) {
            const uint32_t levels = ppu_read_strobes_ahead(halves, first_half, 32);
            for (uint32_t i = 0; i < 32; ++i) {
                if (((levels >> i) & 1) == uint32_t(ppu_read_strobe_ahead(halves + 6 * i, first_half))) continue;
                strobe_mismatches.push_back("line " + std::to_string(ppu_scanline()) + " dot " +
                                            std::to_string(ppu_dot()) + " halves " + std::to_string(halves) +
                                            " step " + std::to_string(i));
            }
        }
    }
}

TEST(Mmc5QuietStretch, StrobeLevelsInOneWalkMatchEachStep) {
    const std::vector<uint8_t> image = read_test_program("mmc5_quiet.nes");
    ASSERT_TRUE(!image.empty() && cart_load_image(image.data(), image.size()));
    machine_power_on(0);
    strobe_mismatches.clear();
    mid_frame_callback = compare_strobes_at_mark;
    for (int f = 0; f < 16; ++f) {
        mark_line = int32_t(f * 37 % 262);
        cpu_run_frame();
    }
    mid_frame_callback = nullptr;
    mark_line = -1;
    EXPECT_EQ(strobe_mismatches, std::vector<std::string>{});
}

}  // namespace
