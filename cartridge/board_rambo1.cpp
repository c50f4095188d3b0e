/*
 * Turns register writes into PRG and CHR maps and runs an IRQ counter whose output rises late.
 * rambo1_write stores a value and, for the bank and mirroring registers, calls update, which
 * rebuilds the maps from the stored bytes. The counter is clocked from rambo1_ppu_addr_watch or
 * rambo1_cpu_cycle, as cycle_mode chooses. Either way clock_counter just starts irq_delay, and
 * rambo1_cpu_cycle must keep running to count it down and raise irq_out.
 */
#include "cartridge/board_rambo1.h"

#include <cstddef>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "cartridge/board_mmc3.h"
#include "records/cart.h"

namespace {

BoardRegs& regs = cart.regs;

// The RAMBO-1 block of BoardRegs, a stored format.
struct Rambo1Block {
    uint8_t reg[16];
    uint8_t cycle_mode;      // 1: the counter counts CPU cycles / 4
    uint8_t prescaler;       // 0-3
    uint8_t irq_delay;       // CPU cycles until irq_out rises, 0 = none running
    uint8_t chr_bit7[8];     // bit 7 of the bank in each 1 KB CHR slot
    uint8_t unused;
};
// block() lays this struct over the raw bytes in BoardRegs, so the size and offsets must stay
// fixed.
static_assert(sizeof(Rambo1Block) == sizeof(BoardRegs::rambo1));
static_assert(offsetof(Rambo1Block, cycle_mode) == 16);
static_assert(offsetof(Rambo1Block, chr_bit7) == 19);

Rambo1Block& block() { return *reinterpret_cast<Rambo1Block*>(regs.rambo1); }

// An A12 clock lets the IRQ rise 2 CPU cycles later, a cycle clock 1.
constexpr uint8_t a12_clock_delay = 2;
constexpr uint8_t cycle_clock_delay = 1;

void update() {
    Rambo1Block& r = block();
    const uint32_t last = (cart.prg_pages_4k >> 1) - 1u;
    const bool swapped = regs.bank_select & 0x40;
    prg_map_8k(0, swapped ? r.reg[15] : r.reg[6]);
    prg_map_8k(1, r.reg[7]);
    prg_map_8k(2, swapped ? r.reg[6] : r.reg[15]);
    prg_map_8k(3, last);

    uint8_t bank[8];
    // Bit 7 moves the reg[0]/reg[1] group to slots 4-7, and first ^ 4 puts reg[2]-reg[5] in the
    // other half. Without bit 5, reg[0] = 5 gives the pair 4 and 5.
    const unsigned first = (regs.bank_select & 0x80) ? 4 : 0;
    if (regs.bank_select & 0x20) {
        bank[first + 0] = r.reg[0];
        bank[first + 1] = r.reg[8];
        bank[first + 2] = r.reg[1];
        bank[first + 3] = r.reg[9];
    } else {
        bank[first + 0] = r.reg[0] & 0xFE;
        bank[first + 1] = r.reg[0] | 1;
        bank[first + 2] = r.reg[1] & 0xFE;
        bank[first + 3] = r.reg[1] | 1;
    }
    for (unsigned i = 0; i < 4; ++i) bank[(first ^ 4) + i] = r.reg[2 + i];
    for (unsigned slot = 0; slot < 8; ++slot) {
        chr_map_1k(slot, bank[slot]);
        r.chr_bit7[slot] = bank[slot] >> 7;
    }
    if (cart.board == board_rambo1) cart.mirroring = (regs.mirror_reg & 1) ? mirroring_horizontal : mirroring_vertical;
}

void clock_counter(uint8_t delay) {
    Rambo1Block& r = block();
    if (regs.irq_reload)
        regs.irq_counter = regs.irq_latch ? regs.irq_latch | 1 : 0;
    else
        regs.irq_counter = regs.irq_counter ? uint8_t(regs.irq_counter - 1) : regs.irq_latch;
    regs.irq_reload = 0;
    // A delay already running is not restarted, nor is one begun while the output is up.
    if (regs.irq_counter == 0 && !regs.irq_out && regs.irq_enable && !r.irq_delay) r.irq_delay = delay;
}

}  // namespace

void rambo1_power_on() { update(); }

void rambo1_write(uint16_t address, uint8_t value) {
    Rambo1Block& r = block();
    switch (address & 0xE001) {
    case 0x8000:
        regs.bank_select = value;
        update();
        break;
    case 0x8001:
        r.reg[regs.bank_select & 0x0F] = value;
        update();
        break;
    case 0xA000:
        regs.mirror_reg = value;
        update();
        break;
    case 0xC000: regs.irq_latch = value; break;
    case 0xC001:
        regs.irq_reload = 1;
        // The counter itself reloads at its next clock. In cycle mode that comes on the fourth CPU
        // cycle from here.
        r.prescaler = 0;
        r.cycle_mode = value & 1;
        break;
    case 0xE000:
        regs.irq_enable = 0;
        regs.irq_out = 0;
        // This also drops an IRQ that is still waiting out its delay.
        r.irq_delay = 0;
        break;
    case 0xE001: regs.irq_enable = 1; break;
    default: break;  // $A001: no PRG-RAM control
    }
}

void rambo1_cpu_cycle() {
    Rambo1Block& r = block();
    // The delay is counted before the counter is clocked, so a delay of 1 started below ends on
    // the next call, not this one.
    if (r.irq_delay && --r.irq_delay == 0) regs.irq_out = 1;
    if (r.cycle_mode && ++r.prescaler >= 4) {
        r.prescaler = 0;
        clock_counter(cycle_clock_delay);
    }
}

uint32_t rambo1_quiet_cycles() {
    const Rambo1Block& r = block();
    if (r.cycle_mode) return 0;
    return r.irq_delay ? r.irq_delay - 1u : UINT32_MAX;
}

void rambo1_ppu_addr_watch(uint16_t ppu_address) {
    if (a12_counted_rise(ppu_address) && !block().cycle_mode) clock_counter(a12_clock_delay);
}

uint16_t rambo1_nametable_page(uint16_t ppu_address) {
    return block().chr_bit7[(ppu_address >> 10) & 3] ? 0x400 : 0;
}
