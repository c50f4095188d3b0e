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

void vrc_irq_cycle() {
    BoardRegs& r = cart.regs;
    if (!r.irq_enable || clock_bus.hw.cycles == r.write_cycle) return;
    if (!(r.irq_mode & 4)) {
        if (r.irq_prescaler >= 4) {
            r.irq_prescaler -= 3;
            return;
        }
        r.irq_prescaler += 338;
    }
    clock_counter();
}
