/*
 * Splits running totals of cycles, instructions, DMA cycles and native cycles among three
 * interrupt contexts. Marks hold the totals as of the last charge. Entering or leaving a context
 * first charges the difference to the context that was current, then switches, so the marks and
 * the current context must change together. hr_start sets the marks, and hr_rebase resets them
 * when the counts jump. hr_report charges the open span, derives the sums and prints them. An
 * optional histogram by program address is kept alongside and written after an uncaptured report.
 */
#include "core/perf_counters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/frame_runner.h"
#include "records/cart.h"
#include "records/output_file.h"
#include "records/report_printer.h"
#include "video_audio/apu.h"

HrCounters hr;

// Indexed by the native-interval reason. Entry 0 also takes the accesses made while no interval is
// active, so the order must match the reason values.
const char* const hr_reason_names[hr_reason_count] = {
    "disabled",    "int_pending",  "observer",     "tick_not_1",   "board",        "irq_line",    "mmc3_irq_out",
    "nmi_edge",    "nmi_input",    "apu_oamdma",   "apu_dmc",      "apu_frameirq", "apu_other",   "ppu_blank",
    "ppu_general", "ppu_unknown",  "ppu_idle_end", "ppu_mmc3_a12", "ppu_line_249", "ppu_limit_nonzero",
};

const char* const hr_io_read_group_names[hr_io_read_groups] = {
    "2002", "2007", "ppu_other", "4015", "4016_7", "apu_io_other", "4020_5fff", "6000_7fff", "rom_8000", "ram",
};

// In the order of hr_io_write_group's results: a write to $C001 gives 13 + 2 * 2 + 1 = 18, "c001".
const char* const hr_io_write_group_names[hr_io_write_groups] = {
    "2000", "2001", "2002", "2003", "2004", "2005", "2006", "2007", "4014", "apu_regs", "4016",
    "4018_5fff", "6000_7fff", "8000", "8001", "a000", "a001", "c000", "c001", "e000", "e001",
};

namespace {

HwState& hw = clock_bus.hw;

// Per guest address: instructions started there and the cycles they took.
// Exists only when HR_PCHIST names a file.
struct PcHistogram {
    // Null while the histogram is off, which is what hr_count_pc and hr_report test.
    uint32_t* counts;
    uint64_t* cycles;
    char* path;
    // The slot that is charged once the next instruction starts, since an instruction's length is
    // not known before then.
    uint32_t previous_slot;
    uint64_t previous_start;  // cycle value when the previous instruction started
    uint8_t previous_valid;
};
PcHistogram pc_histogram;
constexpr uint64_t pc_histogram_max_gap = 4095;  // longer gaps are not an instruction's own cycles

bool started_once;

using ull = unsigned long long;

// The open interval's word packs cycles in its low 16 bits and instructions above them: 0x00030007
// is 7 cycles and 3 instructions.
uint32_t pending_cycles() { return native_interval.word & 0xFFFF; }
uint32_t pending_instructions() { return native_interval.word >> 16; }

// Also stores the total, because hr_rebase later continues from the stored value.
uint64_t compute_total_instructions() {
    hr.total_instructions =
        hr.fetch_count + hr.native_instructions + uint64_t(hr.instruction_base) + pending_instructions();
    return hr.total_instructions;
}

uint64_t cycles_now() { return hw.cycles + pending_cycles(); }

// An isolated call in budget-only mode lets no time pass, so its pending
// span is not native time.
uint64_t native_cycles_now() { return native_interval.total_cycles + (bus_budget_only ? 0 : pending_cycles()); }

void set_marks(uint64_t total_instructions) {
    hr.mark_cycles = cycles_now();
    hr.mark_instructions = total_instructions;
    hr.mark_dma_cycles = hr.dma_cycles;
    hr.mark_native_cycles = native_cycles_now();
}

// Charges what happened since the marks to the current context. A span that
// would be negative (the machine was replaced under it) is skipped.
void charge_span() {
    // The three totals are read before anything is charged, and the instruction total is handed on
    // to set_marks, so the next span starts where this one ends.
    const uint64_t total = compute_total_instructions();
    const uint64_t now = cycles_now();
    const uint64_t native_now = native_cycles_now();
    const int context = hr.context;
    // Each counter has its own test, as the subtraction is unsigned: one that stepped back adds
    // nothing instead of wrapping to a huge count, and the others are still charged.
    if (now >= hr.mark_cycles) hr.context_cycles[context] += now - hr.mark_cycles;
    if (native_now >= hr.mark_native_cycles) hr.context_native_cycles[context] += native_now - hr.mark_native_cycles;
    if (hr.dma_cycles >= hr.mark_dma_cycles) hr.context_dma_cycles[context] += hr.dma_cycles - hr.mark_dma_cycles;
    if (total >= hr.mark_instructions) hr.context_instructions[context] += total - hr.mark_instructions;
    set_marks(total);
}

// Callers charge the open span first, or it would go to the new context. With 16 contexts already
// saved the outer one is not stored, but the switch still happens.
void push_context_and_switch(int32_t context) {
    if (hr.context_depth < hr_context_stack_size) hr.context_stack[hr.context_depth++] = hr.context;
    hr.context = context;
}

void start_pc_histogram() {
    const char* path = std::getenv("HR_PCHIST");
    if (!path || !*path) return;
    pc_histogram.counts = static_cast<uint32_t*>(std::calloc(hr_pc_slots, sizeof(uint32_t)));
    pc_histogram.cycles = static_cast<uint64_t*>(std::calloc(hr_pc_slots, sizeof(uint64_t)));
    pc_histogram.path = strdup(path);
    // All three allocations or none: a partial set is released and cleared, so a non-null counts
    // pointer implies that cycles and path exist too.
    if (!pc_histogram.counts || !pc_histogram.cycles || !pc_histogram.path) {
        std::free(pc_histogram.counts);
        std::free(pc_histogram.cycles);
        std::free(pc_histogram.path);
        pc_histogram = {};
        return;
    }
    pc_histogram_on = 1;
}

void write_pc_histogram() {
    char reason[128];
    FILE* file = output_open_stream(pc_histogram.path, reason, sizeof reason);
    if (!file) return;
    // One line for each slot in use: the slot in hex, its cycles, then its instruction starts.
    for (uint32_t slot = 0; slot < hr_pc_slots; ++slot)
        if (pc_histogram.counts[slot] || pc_histogram.cycles[slot])
            std::fprintf(file, "%05X %llu %u\n", slot, ull(pc_histogram.cycles[slot]), pc_histogram.counts[slot]);
    std::fclose(file);
}

// The length comes from the array's type, so this takes real arrays, not pointers.
template <size_t N>
uint64_t sum(const uint64_t (&values)[N]) {
    uint64_t total = 0;
    for (uint64_t v : values) total += v;
    return total;
}

}  // namespace

void hr_start() {
    // The exit handler and the histogram are set up once per process, however often the machine
    // starts; a second registration would print the report twice.
    if (!started_once) {
        started_once = true;
        std::atexit(hr_report);
        start_pc_histogram();
    }
    pc_histogram.previous_valid = 0;
    hr.context_depth = 0;
    hr.context = hr_context_main;
    // Time and instructions before this point stay in the totals but are charged to no context.
    set_marks(compute_total_instructions());
}

void hr_enter_context(uint16_t vector) {
    // The span up to here belongs to the interrupted context, so it is charged before the switch.
    charge_span();
    switch (vector) {
    case 0xFFFA:
        hr.nmi_entries += 1;
        push_context_and_switch(hr_context_nmi);
        break;
    case 0xFFFE:
        hr.irq_entries += 1;
        push_context_and_switch(hr_context_irq);
        break;
    default: push_context_and_switch(hr_context_main); break;  // the reset vector
    }
}

void hr_leave_context() {
    charge_span();
    // A leave without a matching entry falls back to the main context.
    hr.context = hr.context_depth > 0 ? hr.context_stack[--hr.context_depth] : hr_context_main;
}

void hr_settle() { charge_span(); }

void hr_rebase() {
    pc_histogram.previous_valid = 0;
    hr.mark_cycles = cycles_now();
    hr.mark_instructions = hr.total_instructions;
    hr.mark_native_cycles = native_interval.total_cycles;
    // Solves for the base that makes the next total equal the stored one. With a stored total of
    // 1000, 300 native, 500 fetched and 20 pending, the base is 180. Instructions counted since
    // the total was last stored drop out of it, so hr_settle has to come first if they are to be
    // kept.
    hr.instruction_base =
        int64_t(hr.total_instructions - hr.native_instructions - hr.fetch_count - pending_instructions());
    hr.mark_dma_cycles = hr.dma_cycles;
}

void hr_count_pc(uint16_t pc) {
    if (!pc_histogram.counts) return;
    const uint64_t now = cycles_now();
    // The first test keeps the subtraction from wrapping after the clock moved back; a gap above
    // the limit is left uncharged.
    if (pc_histogram.previous_valid && now >= pc_histogram.previous_start &&
        now - pc_histogram.previous_start <= pc_histogram_max_gap)
        pc_histogram.cycles[pc_histogram.previous_slot] += now - pc_histogram.previous_start;
    uint32_t slot = pc;
    // PRG code is counted by its place in ROM, so a bank keeps its slots whichever 4 KB window
    // shows it. With $1A000 mapped at $C000, pc $C123 gives slot 0x8000 + 0x1A123 = 0x22123. The
    // mask keeps the highest slot at 0x47FFF, the last one allocated.
    if (pc >= 0x8000) slot = 0x8000 + ((cart.prg_map[(pc >> 12) & 7] & 0x3F000u) | (pc & 0x0FFFu));
    pc_histogram.counts[slot] += 1;
    pc_histogram.previous_slot = slot;
    pc_histogram.previous_start = now;
    pc_histogram.previous_valid = 1;
}

void hr_report() {
    charge_span();

    uint64_t matrix[hr_reason_count][hr_ppu_column_count] = {};
    // These classes are counted by cell alone, so their totals are assigned from the cells here;
    // repeating the report does not double them.
    for (int site = site_ram_r; site <= site_code_ram; ++site) {
        uint64_t site_total = 0;
        for (int reason = 0; reason < hr_reason_count; ++reason)
            for (int column = 0; column < hr_ppu_column_count; ++column) {
                site_total += hr.site_cells[site][reason][column];
                matrix[reason][column] += hr.site_cells[site][reason][column];
            }
        hr.site_totals[site] = site_total;
    }
    hr.site_totals[site_io_r] = sum(hr.io_reads);
    hr.site_totals[site_io_w] = sum(hr.io_writes);
    // Must follow the assignments above, which fill in the derived and I/O totals.
    const uint64_t full_cycles = sum(hr.site_totals);
    uint64_t reason_totals[hr_reason_count];
    for (int reason = 0; reason < hr_reason_count; ++reason) reason_totals[reason] = sum(matrix[reason]);
    uint64_t bucket_totals[hr_interval_buckets];
    uint64_t end_totals[hr_interval_end_kinds] = {};
    for (int bucket = 0; bucket < hr_interval_buckets; ++bucket) {
        bucket_totals[bucket] = sum(hr.intervals[bucket]);
        for (int end = 0; end < hr_interval_end_kinds; ++end) end_totals[end] += hr.intervals[bucket][end];
    }
    // Cycles at full clocking: neither stolen by DMA nor run in a native
    // interval (clamped, since spans skipped after a state change can leave
    // a context with fewer cycles than DMA cycles).
    uint64_t full_context_cycles[3];
    // Unsigned, so the comparison comes first: 500 cycles against 600 of DMA and native time give
    // 0.
    for (int c = 0; c < 3; ++c) {
        const uint64_t other = hr.context_dma_cycles[c] + hr.context_native_cycles[c];
        full_context_cycles[c] = hr.context_cycles[c] > other ? hr.context_cycles[c] - other : 0;
    }
    const uint64_t interval_cycles = native_interval.total_cycles + (bus_budget_only ? 0 : pending_cycles());

    report_counts("HR_frames", {{"frames", hr.frames}, {"nmi", hr.nmi_entries}, {"irq", hr.irq_entries}});
    report_counts("HR_guest", {{"instructions", hr.total_instructions},
                               {"main", hr.context_instructions[0]},
                               {"nmi", hr.context_instructions[1]},
                               {"irq", hr.context_instructions[2]},
                               {"cycles_main", hr.context_cycles[0]},
                               {"cycles_nmi", hr.context_cycles[1]},
                               {"cycles_irq", hr.context_cycles[2]}});
    report_counts("HR_full", {{"cycles", full_cycles},
                              {"ctx_main", full_context_cycles[0]},
                              {"ctx_nmi", full_context_cycles[1]},
                              {"ctx_irq", full_context_cycles[2]},
                              {"dma", hr.dma_cycles},
                              {"dma_oam", hr.oam_dma_cycles}});
    report_named("HR_full_site", bus_site_class_names, hr.site_totals, bus_site_class_count);
    report_named("HR_full_reason", hr_reason_names, reason_totals, hr_reason_count);
    report_named("HR_io_read", hr_io_read_group_names, hr.io_reads, hr_io_read_groups);
    report_named("HR_io_write", hr_io_write_group_names, hr.io_writes, hr_io_write_groups, "w");
    report_counts("HR_interval", {{"cycles", interval_cycles},
                                  {"ctx_main", hr.context_native_cycles[0]},
                                  {"ctx_nmi", hr.context_native_cycles[1]},
                                  {"ctx_irq", hr.context_native_cycles[2]},
                                  {"end_limit", end_totals[0]},
                                  {"end_io_read", end_totals[1]},
                                  {"end_io_write", end_totals[2]},
                                  {"end_cs_other", end_totals[3]},
                                  {"end_other", end_totals[4]}});
    report_printf("HR_interval_len_log2");
    for (int bucket = 0; bucket < hr_interval_buckets; ++bucket)
        report_printf(" b%u=%llu", unsigned(bucket), ull(bucket_totals[bucket]));
    report_printf("\n");
    report_printf("HR_reason_x_ppu (rows: primary reason; cols: ppu blank general unknown idle_end mmc3_a12 line_249 "
                  "limit_nonzero)\n");
    for (int reason = 0; reason < hr_reason_count; ++reason) {
        // Reasons that counted no access print no row.
        if (!reason_totals[reason]) continue;
        report_printf("HR_x %s", hr_reason_names[reason]);
        for (int column = 0; column < hr_ppu_column_count; ++column)
            report_printf(" %llu", ull(matrix[reason][column]));
        report_printf("\n");
    }
    ppu_hr_report();
    apu_hr_report();
    std::fflush(stdout);

    // A captured report leaves the histogram file alone; the one at exit writes it.
    if (pc_histogram.counts && !report_capturing()) write_pc_histogram();
}

// Runs the same report, so it also charges the open span and moves the marks.
size_t hr_report_into(char* buffer, size_t size) { return report_capture(buffer, size, hr_report); }
