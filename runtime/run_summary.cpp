/*
 * Prints the closing statistics of a run from counters that the clock, PPU, APU and presentation
 * code have kept up. print_run_summary reads the machine's total cycles once and uses it as the
 * base of the percentages, then hands it to the native and interpreted breakdown. Nothing is
 * modified here, so the figures are simply those at the time of the call.
 */
#include "runtime/run_summary.h"

#include <cstdio>

#include "core/clock.h"
#include "core/frame_runner.h"
#include "core/ramview.h"
#include "machine/machine.h"
#include "records/report_printer.h"
#include "runtime/present.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

using ull = unsigned long long;

// Percentage of whole, with 0.0 for an empty whole instead of a division by zero; 1 of 8 gives
// 12.5.
double share(uint64_t part, uint64_t whole) { return whole ? double(part) * 100.0 / double(whole) : 0.0; }

// Where the interpreter's cycles went, when not every cycle ran natively.
void print_interpreted_share(uint64_t cycles) {
    // RAM view cycles are counted inside native_cycles, so the ROM figure is the difference. With
    // 1000 cycles, 900 native and 100 in views, this prints ROM 800 (80.0%) and RAM views 100
    // (10.0%).
    if (ramview_cycles) {
        std::printf("  native: ROM %llu (%.1f%%)  RAM views %llu (%.1f%%)\n", ull(native_cycles - ramview_cycles),
                    share(native_cycles - ramview_cycles, cycles), ull(ramview_cycles), share(ramview_cycles, cycles));
    }
    // With native code switched off the mode line already says so, and with all cycles native
    // there is nothing left to break down.
    if (!native_enabled || native_cycles >= cycles) return;
    const uint64_t* region = exec_accounting.region_cycles;  // RAM, I/O, $6000+, PRG ROM
    std::printf("  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM code no view "
                "covers: --capture-log)",
                ull(region[3]), share(region[3], cycles), ull(region[0]), share(region[0], cycles));
    if (region[2])
        std::printf("  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)", ull(region[2]),
                    share(region[2], cycles));
    if (region[1]) std::printf("  $2000-$5FFF %llu (%.1f%%)", ull(region[1]), share(region[1], cycles));
    std::printf("\n");
}

const char* view_mode_name(int mode) {
    static const char* const names[] = {"stock", "16:9", "21:9", "32:9", "fit"};
    return mode >= 0 && mode < 5 ? names[mode] : "???";
}

}  // namespace

void print_run_summary(const RuntimeOptions&, int64_t frames_run, bool acccoin_timed_out) {
    const uint64_t cycles = machine_cycles();
    std::printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n",
                native_enabled ? "native" : "interp-only", static_cast<long>(frames_run), ull(cycles),
                ull(native_cycles), share(native_cycles, cycles), acccoin_timed_out ? " TIMEOUT" : "");
    report_counts("native_intervals:",
                  {{"cycles", native_interval.total_cycles}, {"spans", native_interval.total_spans}});
    report_counts("sprite_output_spans:", {{"spans", ppu_counters.span_count}, {"dots", ppu_counters.span_dots}});
    report_counts("raster_output_tiles:", {{"tiles", ppu_counters.raster_tiles}});
    report_counts("apu_event_spans:",
                  {{"spans", apu_hr.constant_spans}, {"cycles", apu_hr.constant_skipped_cycles}});
    // A run without cycles has no breakdown to show.
    if (cycles) print_interpreted_share(cycles);
}

void print_present_summary() {
    PresentStats stats = {};
    present_stats(&stats);
    std::printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n", present_width(),
                view_mode_name(present_view_mode()), ull(stats.composed), ull(stats.pillarboxed), ull(stats.native));
}
