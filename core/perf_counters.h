// Performance counters: where the emulated CPU's time goes, by interrupt
// context, bus site class and I/O register group. Always on and cheap; the
// HR report prints them at process exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bus.h"

constexpr int hr_reason_count = 20;
constexpr int hr_ppu_column_count = 7;
constexpr int hr_io_read_groups = 10;
constexpr int hr_io_write_groups = 21;

struct HrCounters {
    uint64_t frames;
    uint64_t fetch_count;
    uint64_t native_instructions;
    int64_t instruction_base;
    uint64_t total_instructions;
    uint64_t dma_cycles;
    uint64_t oam_dma_cycles;
    uint64_t native_cycles;
    uint64_t nmi_entries;
    uint64_t irq_entries;
    int32_t context;             // 0 main, 1 NMI, 2 IRQ
    int32_t context_stack[16];
    int32_t context_depth;
    uint64_t context_cycles[3];
    uint64_t context_instructions[3];
    uint64_t context_dma_cycles[3];
    uint64_t context_native_cycles[3];
    uint64_t mark_cycles, mark_instructions, mark_dma_cycles, mark_native_cycles;
    uint64_t site_cells[bus_site_class_count][hr_reason_count][hr_ppu_column_count];
    uint64_t site_totals[bus_site_class_count];
    uint64_t io_reads[hr_io_read_groups];
    uint64_t io_writes[hr_io_write_groups];
    uint64_t intervals[17][5];
};
extern HrCounters hr;

void hr_start();
void hr_enter_context(uint16_t vector);
void hr_leave_context();
void hr_count_pc(uint16_t pc);
void hr_settle();
void hr_rebase();
void hr_report();
size_t hr_report_into(char* buffer, size_t size);
void hr_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Counting of one bus cycle by its site class (the begin step, normal mode).
void hr_count_site_cell(uint8_t site_class);
int hr_io_read_group(uint16_t address);
int hr_io_write_group(uint16_t address);

inline void hr_count_access(uint8_t kind, uint16_t address) {
    if ((kind & 3) == 3) hr.fetch_count += 1;
    const uint8_t site = kind >> 2;
    switch (site) {
    case site_io_r: hr.io_reads[hr_io_read_group(address)] += 1; break;
    case site_io_w: hr.io_writes[hr_io_write_group(address)] += 1; break;
    case site_none:
    case site_watch_w:
    case site_fetch_interp: hr.site_totals[site] += 1; break;
    default: hr_count_site_cell(site); break;
    }
}

inline void hr_count_dma_cycle(bool oam) {
    hr.dma_cycles += 1;
    if (oam) hr.oam_dma_cycles += 1;
}
