#include "cartridge/vrc_irq.h"

#include "records/cart.h"
#include "records/clock_bus_state.h"

namespace {

constexpr int16_t prescaler_start = 341;

void clock_counter() {
    BoardRegs& r = cart.regs;
    if (r.irq_counter == 255) {
        r.irq_out = 1;
        r.irq_counter = r.irq_latch;
    } else {
        r.irq_counter += 1;
    }
}

// A cycle of the enabled counter: in scanline mode the prescaler clocks
// it.
void count_cycle() {
    BoardRegs& r = cart.regs;
    if (!(r.irq_mode & 4)) {
        if (r.irq_prescaler >= 4) {
            r.irq_prescaler -= 3;
            return;
        }
        r.irq_prescaler += 338;
    }
    clock_counter();
}

}  // namespace

void vrc_irq_control(uint8_t value) {
    BoardRegs& r = cart.regs;
    r.irq_out = 0;
    r.irq_prescaler = prescaler_start;
    r.irq_mode = value & 7;
    r.irq_enable = (value >> 1) & 1;
    if (value & 2) {
        r.irq_counter = r.irq_latch;
        r.write_cycle = clock_bus.hw.cycles + 1;  // the cycle after the write does not count
    }
}

void vrc_irq_acknowledge() {
    cart.regs.irq_out = 0;
    cart.regs.irq_enable = cart.regs.irq_mode & 1;
}

uint32_t vrc_irq_quiet_cycles() {
    const BoardRegs& r = cart.regs;
    if (!r.irq_enable || r.irq_out) return UINT32_MAX;
    const uint32_t clocks_before_overflow = 255u - r.irq_counter;
    if (r.irq_mode & 4) return clocks_before_overflow;
    // In scanline mode the prescaler's steps that do not clock come first,
    // then each clock is at least 113 steps after the one before.
    const uint32_t before_first_clock = r.irq_prescaler >= 4 ? uint32_t(r.irq_prescaler - 4) / 3 + 1 : 0;
    return before_first_clock + clocks_before_overflow * 113;
}

void vrc_irq_cycle() {
    const BoardRegs& r = cart.regs;
    if (r.irq_enable && clock_bus.hw.cycles != r.write_cycle) count_cycle();
}

void vrc_irq_run_cycles(uint32_t cycles) {
    if (!cart.regs.irq_enable) return;
    for (uint32_t i = 0; i < cycles; ++i) count_cycle();
}
