// Performance counters: where the emulated CPU's time goes, by interrupt
// context, bus site class and I/O register group. Always on and cheap; the
// HR report prints them at process exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bus.h"
#include "core/clock.h"
#include "records/report_printer.h"
#include "video_audio/ppu.h"

constexpr int hr_reason_count = 20;
constexpr int hr_ppu_column_count = 7;
constexpr int hr_io_read_groups = 10;
constexpr int hr_io_write_groups = 21;
constexpr int hr_interval_buckets = 17;
constexpr int hr_interval_end_kinds = 5;  // end_limit, end_io_read, end_io_write, end_cs_other, end_other
constexpr int hr_context_stack_size = 16;
constexpr uint32_t hr_pc_slots = 0x48000;  // CPU $0000-$7FFF, then up to 256 KB of PRG ROM

enum HrContext : int32_t { hr_context_main = 0, hr_context_nmi = 1, hr_context_irq = 2 };

// Process-wide; a power-on resets only the interrupt context and the marks.
struct HrCounters {
    uint64_t frames;
    uint64_t fetch_count;          // opcode-fetch cycles counted by the bus
    uint64_t native_instructions;  // instructions run inside native intervals
    int64_t instruction_base;      // keeps the instruction total continuous across rebases
    uint64_t total_instructions;   // stored each time it is computed
    uint64_t dma_cycles;
    uint64_t oam_dma_cycles;
    uint64_t nmi_entries;
    uint64_t irq_entries;
    int32_t context;  // HrContext
    int32_t context_stack[hr_context_stack_size];
    int32_t context_depth;
    uint64_t context_cycles[3];
    uint64_t context_instructions[3];
    uint64_t context_dma_cycles[3];
    uint64_t context_native_cycles[3];
    // Where the open span began: it is charged to the current context.
    uint64_t mark_cycles, mark_instructions, mark_dma_cycles, mark_native_cycles;
    // [site class][native-interval reason][ppu_interval_class]; classes 1..5.
    uint64_t site_cells[bus_site_class_count][hr_reason_count][hr_ppu_column_count];
    uint64_t site_totals[bus_site_class_count];  // counted for 0, 8, 9; the rest derived by the report
    uint64_t io_reads[hr_io_read_groups];
    uint64_t io_writes[hr_io_write_groups];
    uint64_t intervals[hr_interval_buckets][hr_interval_end_kinds];  // [floor(log2 length)][end kind]
};
extern HrCounters hr;

extern const char* const hr_reason_names[hr_reason_count];
extern const char* const hr_io_read_group_names[hr_io_read_groups];
extern const char* const hr_io_write_group_names[hr_io_write_groups];

void hr_start();
void hr_enter_context(uint16_t vector);
void hr_leave_context();
void hr_count_pc(uint16_t pc);
void hr_settle();
void hr_rebase();
void hr_report();
// Captures the report into buffer (cut to size, always terminated); returns
// the number of bytes written, 0 for a null buffer or size 0.
size_t hr_report_into(char* buffer, size_t size);

// I/O read group of a site-class-6 access (index into hr_io_read_group_names).
constexpr int hr_io_read_group(uint16_t address) {
    if (address >= 0x8000) return 8;  // PRG ROM data, most of the interpreter's operand reads
    if (address < 0x2000) return 9;
    if (address < 0x4000) {
        const int reg = address & 7;
        return reg == 2 ? 0 : reg == 7 ? 1 : 2;
    }
    if (address < 0x4020) return address == 0x4015 ? 3 : (address == 0x4016 || address == 0x4017) ? 4 : 5;
    return address < 0x6000 ? 6 : 7;
}

// I/O write group of a site-class-7 access; board registers by the
// MMC3-style even/odd pairs of each 8 KB window.
constexpr int hr_io_write_group(uint16_t address) {
    if (address < 0x4000) return address & 7;
    if (address == 0x4014) return 8;
    if (address == 0x4016) return 10;
    if (address < 0x4018) return 9;
    if (address < 0x6000) return 11;
    if (address < 0x8000) return 12;
    return 13 + 2 * ((address >> 13) & 3) + (address & 1);
}

// The column of the site matrix: the PPU's interval class where it stands.
inline int hr_ppu_column() {
    const unsigned column = unsigned(ppu_interval_class());
    return column < unsigned(hr_ppu_column_count) ? int(column) : 2;  // "unknown"
}

// Bus cycles of one kind at one address, counted by the begin step in
// normal mode (`count` of them at once where a wait loop's turns repeat).
// Classes 1..5 go to a cell by the native-interval reason and the PPU's
// interval class; the interpreter's data reads of PRG ROM (class 6, tested
// first) are the most frequent of all. Returns the cells of classes 1..5
// by PPU column (null for the others) and counts nothing in them: the
// caller counts the column where the PPU stands (at once, or on catch-up
// while it lags).
[[gnu::always_inline]] inline uint64_t* hr_count_accesses(uint8_t kind, uint16_t address, uint64_t count) {
    hr.fetch_count += uint64_t((kind & 3) == 3) * count;
    const unsigned site = kind >> 2;
    if (site == site_io_r) {
        hr.io_reads[hr_io_read_group(address)] += count;
    } else if (site - 1u < 5u) {
        const unsigned reason =
            native_interval.active && native_interval.reason < hr_reason_count ? native_interval.reason : 0;
        return hr.site_cells[site][reason];
    } else if (site == site_io_w) {
        hr.io_writes[hr_io_write_group(address)] += count;
    } else if (site < unsigned(bus_site_class_count)) {
        hr.site_totals[site] += count;
    }
    return nullptr;
}
[[gnu::always_inline]] inline uint64_t* hr_count_access_cells(uint8_t kind, uint16_t address) {
    return hr_count_accesses(kind, address, 1);
}

inline void hr_count_access(uint8_t kind, uint16_t address) {
    if (uint64_t* cells = hr_count_access_cells(kind, address)) cells[hr_ppu_column()] += 1;
}

// DMA cycles (`count` at once where an OAM DMA runs in bulk).
inline void hr_count_dma_cycles(bool oam, uint64_t count = 1) {
    hr.dma_cycles += count;
    hr.oam_dma_cycles += oam ? count : 0;
}
