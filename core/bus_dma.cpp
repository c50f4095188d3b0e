// OAM DMA and DMC DMA: the cycles they steal from the CPU's read cycles.
// Each stolen cycle is a get (read) or put (write) half of the APU clock; a
// DMA halts on one cycle, may spend another aligning to a get cycle, then
// reads on get cycles and writes on put cycles.
#include "core/bus.h"
#include "core/clock.h"
#include "core/ppu_lag.h"
#include "records/trace.h"
#include "video_audio/apu.h"

namespace {

// The halted CPU keeps its address on the bus, so the halt and alignment
// cycles read it again: a $4016 read loses a bit, a $2007 read advances the
// VRAM address (dmc_dma_during_read4).
void dummy_read() {
    if (trace_enabled) trace_mark_dma_cycle(true);
    bus_read(clock_bus.hw.cpu_addr);
}

void clear_halts() {
    apu.dmc_dma_halt = 0;
    apu.oam_dma_halt = 0;
}

bool dmc_ready() { return apu.dmc_dma && !apu.dmc_dma_halt; }

void oam_get_cycle() {
    if (dmc_ready()) {
        apu_dmc_fetch();
    } else if (apu.oam_dma_halt) {
        dummy_read();
    } else {
        apu.oam_dma_aligned = 1;
        apu.oam_dma_value = bus_read(uint16_t(apu.oam_dma_page << 8 | apu.oam_dma_index));
    }
    clear_halts();
}

// While the PPU lags clear of rendering, the write waits in the lag's log
// and the catch-up makes it at its place: a DMA then costs one catch-up,
// not one per byte.
void write_oam(uint8_t value) {
    if (!ppu_lag_defer_oam_write(value)) {
        bus_write(0x2004, value);
        return;
    }
    if (trace_enabled) trace_note_access(0x2004, value, true);
    clock_end_quiet_stretch();
    clock_bus.hw.data_bus = value;
    clock_bus.hw.internal_bus = value;
}

void oam_put_cycle() {
    if (apu.oam_dma_halt || !apu.oam_dma_aligned) {
        dummy_read();
        return;
    }
    write_oam(apu.oam_dma_value);
    if (++apu.oam_dma_index == 0) {
        apu.oam_dma = 0;
        apu.oam_dma_aligned = 0;
        ppu_lag_pay_deferred_writes();
    }
}

}  // namespace

bool apu_oam_dma_active() { return apu.oam_dma != 0; }

bool apu_dma_pending() {
    if (!clock_bus.hw.cpu_reading) return false;
    return (apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort)) || apu.oam_dma;
}

void apu_dma_cycle() {
    // During an extra scanline the APU stands still; the CPU cycle count
    // gives the half-cycle instead.
    const bool put = clock_bus.extra.active ? (clock_bus.hw.cycles & 1) : apu.put;
    if (trace_enabled) trace_mark_dma_cycle(false);
    if (apu.oam_dma) {
        if (apu.oam_dma_first) {
            apu.oam_dma_first = 0;
            if (!put) {
                apu.oam_dma_halt = 1;
                if (dmc_ready()) apu_dmc_fetch();
                else dummy_read();
                clear_halts();
                return;
            }
        }
        if (put) oam_put_cycle();
        else oam_get_cycle();
        return;
    }
    if (put) {
        dummy_read();
    } else {
        if (apu.dmc_dma_halt) dummy_read();
        else apu_dmc_fetch();
        clear_halts();
    }
}

void apu_drop_implicit_abort() {
    if (apu.dmc_dma && apu.implicit_abort) apu.implicit_abort = 0;
}

void apu_dmc_fetch() {
    apu.dmc_buffer = bus_read(apu.dmc_addr);
    apu.dmc_have_buffer = 1;
    apu.dmc_addr = apu.dmc_addr == 0xFFFF ? 0x8000 : uint16_t(apu.dmc_addr + 1);
    if (apu.dmc_bytes) apu.dmc_bytes -= 1;
    if (apu.dmc_bytes == 0) {
        if (apu.dmc_loop) {
            apu.dmc_addr = apu.dmc_sample_addr;
            apu.dmc_bytes = apu.dmc_sample_len;
        } else {
            apu.dmc_playing = 0;
            if (apu.dmc_irq_enable) apu.dmc_irq = 1;
        }
    }
    apu.dmc_dma = 0;
    apu.oam_dma_aligned = 0;
    apu.dmc_dma_cooldown = 2;
    apu_mark_pending();
}
