/*
 * Runs ready-made routines, called views, in place of code that a program has put in RAM, as long
 * as the RAM bytes equal the ones each view expects. The reset picks the views this cartridge can
 * hold and indexes them by entry address and by covered byte. A lookup then compares a view's
 * bytes with memory on first need and remembers the verdict in view_states, which later lookups
 * trust. A store to a covered byte takes the verdict back, so the next lookup compares again. The
 * reset must therefore come before lookups, and the store hook must hear of writes to the watched
 * bytes.
 */
#include "core/ramview.h"

#include <cstdlib>
#include <cstring>

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/capture_log.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "records/evring.h"

RamViewStats ramview_stats;
// Set by ramview_on_store when a store hits a valid view, and cleared before each view runs, so
// after a run it tells whether that happened meanwhile.
uint8_t ramview_left_early;
// One flag per 256-byte page that holds a usable view's entry: an entry at 0x6123 sets element
// 0x61.
uint8_t ramview_entry_pages[256];

namespace {

// A view byte that a capture index covers.
struct CoveredByte {
    uint32_t view;
    uint8_t expected;
};

// Indexes over the capture space: for every index, [begin[i], begin[i + 1])
// in the flat list. Built by the reset over the usable views.
struct Indexes {
    // The extra element gives the last index an end too; equal neighbours mean an empty slice.
    uint32_t* entry_begin = nullptr;     // capture_index_count + 1
    uint32_t* entry_views = nullptr;
    uint32_t* coverage_begin = nullptr;  // capture_index_count + 1
    CoveredByte* coverage = nullptr;
};

Indexes indexes;
uint8_t* view_states;  // one per view; null without views
uint32_t usable_views;
bool disk_system;
bool plain_wram;

const RamView& view_at(uint32_t index) { return *ram_view_table.views[index]; }

// Nulls the pointers after freeing, so a repeated call does nothing, and clears the page flags,
// which must not announce entries that no index can find.
void free_indexes() {
    std::free(indexes.entry_begin);
    std::free(indexes.entry_views);
    std::free(indexes.coverage_begin);
    std::free(indexes.coverage);
    indexes = {};
    std::free(view_states);
    view_states = nullptr;
    std::memset(ramview_entry_pages, 0, sizeof ramview_entry_pages);
}

// The capture index of pc where views may run now, or -1.
int32_t lookup_index(uint16_t pc) {
    // CPU RAM addresses are their own capture index. These tests look at conditions that can
    // change while running, so they are made at each lookup, unlike in_usable_space, which the
    // reset asks once per view.
    if (pc < 0x0800 && !code_patched) return int32_t(pc);
    if (pc >= 0x6000 && pc < 0x8000 && plain_wram && board_mmc1_wram_open()) return int32_t(capture_index_of(pc));
    if (pc >= 0x6000 && pc < 0xE000 && disk_system && !code_patched) return int32_t(capture_index_of(pc));
    return -1;
}

// Whether an address can hold a view's bytes on this cartridge.
bool in_usable_space(uint32_t address) {
    if (address < 0x0800) return true;
    if (address >= 0x6000 && address < 0x8000) return plain_wram || disk_system;
    return address >= 0x8000 && address < 0xE000 && disk_system;
}

bool view_usable(const RamView& view) {
    for (uint32_t e = 0; e < view.entry_count; ++e)
        if (!in_usable_space(view.entries[e])) return false;
    for (uint32_t r = 0; r < view.run_count; ++r) {
        const RamViewRun& run = view.runs[r];
        // Computed in 32 bits so that a run near the top cannot wrap to a low address. A run at
        // 0x07F0 of length 0x10 ends at 0x07FF and passes; length 0x11 ends at 0x0800 and is
        // refused. With length 0 the value means nothing, and the next line refuses the run before
        // it is used.
        const uint32_t last = uint32_t(run.address) + run.length - 1;
        if (run.length == 0 || !in_usable_space(run.address)) return false;
        // A run must stay inside its region: CPU RAM, or the cartridge RAM.
        const bool in_ram = run.address < 0x0800;
        // Testing the two ends is enough for cartridge RAM, because the usable space from 0x6000
        // up is one unbroken range.
        if (in_ram ? last >= 0x0800 : !in_usable_space(last)) return false;
        // An overlap test: a run at 0x00F0 of length 0x20 ends at 0x010F, so it is refused
        // although it starts below the page.
        if (in_ram && run.address <= 0x01FF && last >= 0x0100) return false;  // never the stack page
    }
    return true;
}

// Needs view_states filled in, since unusable views are left out of both passes. Returns false
// when an allocation fails, leaving what was allocated for the caller or the next free_indexes.
bool build_indexes() {
    const uint32_t count = ram_view_table.count;
    indexes.entry_begin = static_cast<uint32_t*>(std::calloc(capture_index_count + 1, sizeof(uint32_t)));
    indexes.coverage_begin = static_cast<uint32_t*>(std::calloc(capture_index_count + 1, sizeof(uint32_t)));
    if (!indexes.entry_begin || !indexes.coverage_begin) return false;
    // Count per index (in begin[i + 1]), then prefix sums, then fill.
    uint32_t entry_total = 0, covered_total = 0;
    for (uint32_t v = 0; v < count; ++v) {
        if (view_states[v] == view_unusable) continue;
        const RamView& view = view_at(v);
        // Counting one slot late makes the sums come out as starts: two entries at index 5 are
        // counted in slot 6, and if none come before, the slice of 5 becomes [0, 2).
        for (uint32_t e = 0; e < view.entry_count; ++e) indexes.entry_begin[capture_index_of(view.entries[e]) + 1] += 1;
        for (uint32_t r = 0; r < view.run_count; ++r)
            for (uint32_t b = 0; b < view.runs[r].length; ++b)
                indexes.coverage_begin[capture_index_of(uint16_t(view.runs[r].address + b)) + 1] += 1;
    }
    for (uint32_t i = 1; i <= capture_index_count; ++i) {
        entry_total += indexes.entry_begin[i];
        indexes.entry_begin[i] = entry_total;
        covered_total += indexes.coverage_begin[i];
        indexes.coverage_begin[i] = covered_total;
    }
    // The one spare element keeps the size above zero: malloc(0) may return null, which would look
    // like a failure here.
    indexes.entry_views = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (entry_total + 1)));
    indexes.coverage = static_cast<CoveredByte*>(std::malloc(sizeof(CoveredByte) * (covered_total + 1)));
    uint32_t* entry_fill = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * capture_index_count));
    uint32_t* coverage_fill = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * capture_index_count));
    const bool allocated = indexes.entry_views && indexes.coverage && entry_fill && coverage_fill;
    if (allocated) {
        // The fill advances copies of the starts, because the originals must keep marking the
        // slices.
        std::memcpy(entry_fill, indexes.entry_begin, sizeof(uint32_t) * capture_index_count);
        std::memcpy(coverage_fill, indexes.coverage_begin, sizeof(uint32_t) * capture_index_count);
        for (uint32_t v = 0; v < count; ++v) {
            if (view_states[v] == view_unusable) continue;
            const RamView& view = view_at(v);
            // Views are visited in rising order, so each slice lists them that way and a lookup
            // prefers the lowest number.
            for (uint32_t e = 0; e < view.entry_count; ++e)
                indexes.entry_views[entry_fill[capture_index_of(view.entries[e])]++] = v;
            // The expected bytes of all runs lie end to end in run order, so this pointer carries
            // on from one run to the next.
            const uint8_t* expected = view.expected;
            for (uint32_t r = 0; r < view.run_count; ++r)
                for (uint32_t b = 0; b < view.runs[r].length; ++b) {
                    const uint32_t index = capture_index_of(uint16_t(view.runs[r].address + b));
                    indexes.coverage[coverage_fill[index]++] = {v, *expected++};
                    bus_watch_map[index] = 1;
                }
        }
    }
    std::free(entry_fill);
    std::free(coverage_fill);
    return allocated;
}

// The view's bytes as memory holds them now.
bool view_matches(const RamView& view) {
    // A byte that bus_peek cannot deliver counts as a mismatch.
    const uint8_t* expected = view.expected;
    for (uint32_t r = 0; r < view.run_count; ++r)
        for (uint32_t b = 0; b < view.runs[r].length; ++b) {
            uint8_t value;
            if (!bus_peek(uint16_t(view.runs[r].address + b), value) || value != *expected++) return false;
        }
    return true;
}

}  // namespace

const char* ramview_state_name(uint8_t state) {
    static const char* const names[] = {"unknown", "valid", "invalid", "unusable"};
    return state < 4 ? names[state] : "?";
}

void ramview_reset() {
    ramview_stats = {};
    ramview_left_early = 0;
    // Both flags must be set before view_usable runs, which judges addresses by them.
    disk_system = cart.is_disk_system;
    plain_wram = board_mmc1_plain_wram();
    free_indexes();
    usable_views = 0;
    std::memset(bus_watch_map, 0, sizeof bus_watch_map);
    bus_code_watch = ramview_on_store;
    const uint32_t count = ram_view_table.count;
    if (count == 0) {
        // All-zero starts make every slice empty, so a store finds no covering view and the null
        // lists are not read.
        indexes.entry_begin = static_cast<uint32_t*>(std::calloc(capture_index_count + 1, sizeof(uint32_t)));
        indexes.coverage_begin = static_cast<uint32_t*>(std::calloc(capture_index_count + 1, sizeof(uint32_t)));
        return;
    }
    view_states = static_cast<uint8_t*>(std::malloc(count));
    if (!view_states) return;
    for (uint32_t v = 0; v < count; ++v) {
        view_states[v] = view_usable(view_at(v)) ? view_unknown : view_unusable;
        usable_views += view_states[v] != view_unusable;
    }
    // Without complete indexes no view ever runs: lookups find no entries.
    if (!build_indexes()) {
        // A null entry_begin is what makes ramview_lookup_listed give up at once; the other arrays
        // wait for the next free_indexes.
        std::free(indexes.entry_begin);
        indexes.entry_begin = nullptr;
        return;
    }
    for (uint32_t v = 0; v < count; ++v) {
        if (view_states[v] == view_unusable) continue;
        const RamView& view = view_at(v);
        for (uint32_t e = 0; e < view.entry_count; ++e) ramview_entry_pages[view.entries[e] >> 8] = 1;
    }
}

// Returns the number of a view that may run at pc, or -1. Views already known valid are tried
// first, which costs no memory comparison; only then are unknown ones compared, until one matches.
int ramview_lookup_listed(uint16_t pc) {
    if (!indexes.entry_begin || !view_states) return -1;
    const int32_t index = lookup_index(pc);
    if (index < 0) return -1;
    const uint32_t begin = indexes.entry_begin[index], end = indexes.entry_begin[index + 1];
    for (uint32_t i = begin; i < end; ++i)
        if (view_states[indexes.entry_views[i]] == view_valid) return int(indexes.entry_views[i]);
    for (uint32_t i = begin; i < end; ++i) {
        const uint32_t v = indexes.entry_views[i];
        // An invalid view is passed over without comparing, until a store to one of its bytes or a
        // state reset makes it unknown again.
        if (view_states[v] != view_unknown) continue;
        if (view_matches(view_at(v))) {
            view_states[v] = view_valid;
            ramview_stats.validated += 1;
            ramview_stats.validated_this_frame += 1;
            evring_record(ring_view_valid, pc, v);
            return int(v);
        }
        view_states[v] = view_invalid;
        ramview_stats.rejected += 1;
        evring_record(ring_view_reject, pc, v);
    }
    return -1;
}

// Runs the given view, then whichever view the lookup finds at the new pc, until none is found or
// a stop flag is up. The flags are tested after a run, so a valid argument runs at least once.
void ramview_run(int view) {
    while (view >= 0) {
        ramview_stats.entries += 1;
        ramview_stats.entries_this_frame += 1;
        ramview_left_early = 0;
        // Kept from before the run, which may move cpu.pc: the event below reports where the view
        // was entered.
        const uint16_t pc = cpu.pc;
        // Work RAM code on plain MMC1 boards runs inside a native interval.
        const bool interval = pc >= 0x6000 && pc < 0x8000 && plain_wram;
        if (interval) clock_interval_reset();
        view_at(uint32_t(view)).run();
        if (interval) clock_end_native_interval();
        if (ramview_left_early) {
            ramview_stats.exits_after_store += 1;
            evring_record(ring_view_exit, pc, uint32_t(view));
        }
        if (leave_native || dispatch_stop || cpu.jammed) return;
        view = ramview_lookup(cpu.pc);
    }
}

// Drops the verdict of each view covering the byte, even if the stored value is the expected one;
// the next lookup then settles it. A view whose runs cover the byte twice is counted once, as it
// is already unknown the second time.
void ramview_on_store(uint32_t capture_index, uint8_t value) {
    if (capture_index >= capture_index_count || !indexes.coverage_begin) return;
    const uint32_t begin = indexes.coverage_begin[capture_index], end = indexes.coverage_begin[capture_index + 1];
    bool some_view_expects_value = false;
    for (uint32_t i = begin; i < end; ++i) {
        const CoveredByte& covered = indexes.coverage[i];
        some_view_expects_value |= covered.expected == value;
        uint8_t& state = view_states[covered.view];
        if (state == view_valid) {
            state = view_unknown;
            ramview_stats.invalidated += 1;
            ramview_left_early = 1;
            evring_record(ring_view_invalid, capture_address_of(capture_index), covered.view);
        } else if (state == view_invalid) {
            state = view_unknown;  // it may match again
        }
    }
    // A value that no covering view expects points to code the views do not know, so it is logged
    // under the first covering view's image hash.
    if (begin < end && ramview_capture_is_on() && !some_view_expects_value)
        capture_add_volatile(capture_address_of(capture_index), value, view_at(indexes.coverage[begin].view).image_hash,
                             1);
}

void ramview_end_frame() {
    if (ramview_stats.entries_this_frame || ramview_stats.validated_this_frame) {
        const uint32_t validated = ramview_stats.validated_this_frame;
        // The event's field has 16 bits, so 70000 validations are reported as 65535 instead of
        // wrapping to 4464.
        evring_record(ring_view_frame, uint16_t(validated > 0xFFFF ? 0xFFFF : validated),
                      ramview_stats.entries_this_frame);
    }
    ramview_stats.validated_this_frame = 0;
    ramview_stats.entries_this_frame = 0;
}

// One byte per view; save and load move exactly this many, so their buffers must be at least this
// long.
size_t ramview_state_size() { return view_states ? ram_view_table.count : 0; }

void ramview_state_save(uint8_t* destination) {
    if (view_states) std::memcpy(destination, view_states, ram_view_table.count);
}

// A snapshot cannot make a view usable or unusable (that depends on the
// cartridge); other states outside the names become unknown.
void ramview_state_load(const uint8_t* source) {
    if (!view_states) return;
    for (uint32_t v = 0; v < ram_view_table.count; ++v) {
        if (view_states[v] == view_unusable) continue;
        // A loaded valid state lets the view run without a comparison, so the states must come
        // from the same snapshot as the RAM.
        view_states[v] = source[v] < view_unusable ? source[v] : uint8_t(view_unknown);
    }
}

// Makes each usable view prove itself against memory again; the indexes and the watch map stay as
// they are.
void ramview_state_reset() {
    for (uint32_t v = 0; view_states && v < ram_view_table.count; ++v)
        if (view_states[v] != view_unusable) view_states[v] = view_unknown;
    ramview_left_early = 0;
}

uint32_t ramview_count() { return ram_view_table.count; }
uint32_t ramview_usable_count() { return usable_views; }

void ramview_write_list(FILE* file) {
    std::fputs("# RAM views: index hash first-last entries folded-bytes runs state\n", file);
    for (uint32_t v = 0; v < ram_view_table.count; ++v) {
        const RamView& view = view_at(v);
        uint32_t folded = 0;
        for (uint32_t r = 0; r < view.run_count; ++r) folded += view.runs[r].length;
        // Taken from the ends of the entry list, not by comparing addresses; a view without
        // entries prints 0000-0000.
        const uint16_t first = view.entry_count ? view.entries[0] : 0;
        const uint16_t last = view.entry_count ? view.entries[view.entry_count - 1] : 0;
        std::fprintf(file, "view %u %08X %04X-%04X %u %u %u %s\n", v, view.hash, first, last, view.entry_count, folded,
                     view.run_count, view_states ? ramview_state_name(view_states[v]) : "-");
    }
}
