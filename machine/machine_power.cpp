// Power-on, the reset button, and the settings that take effect at power-on:
// region, RAM contents and extra scanlines.
#include "machine/machine.h"

#include "cartridge/board.h"
#include "cartridge/cart_loader.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/ppu_lag.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "records/evring.h"
#include "records/trace.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

MachineRegion requested_region = region_ntsc;
RamInitMode ram_init_mode = ram_init_pattern;
bool palette_built;

}  // namespace

bool machine_load_cartridge(const uint8_t* data, size_t size, char* msg, size_t msg_cap) {
    if (!cart_load_image(data, size, msg, msg_cap)) return false;
    code_patched = 0;
    fetch_real_rom = 0;
    return true;
}

uint8_t machine_power_on_ram_byte(RamInitMode mode, unsigned index) {
    switch (mode) {
    case ram_init_zeros: return 0x00;
    case ram_init_ones: return 0xFF;
    default: return ((index >> 4) & 1) == ((index >> 1) & 1) ? 0xF0 : 0x0F;
    }
}

bool machine_starts_half_dot_ahead(bool pal, uint8_t phase, uint8_t align) {
    return pal ? phase == 2 : align == 2;
}

void machine_power_on(unsigned alignment) {
    if (!palette_built) {
        ppu_build_palette();
        palette_built = true;
    }
    clock_interval_clear_counters();
    clock_bus.hw = {};
    clock_bus.extra = {};
    clock_bus.region = {};
    clock_bus.region.pal = requested_region == region_pal;
    clock_bus.region.phase = clock_bus.region.pal ? uint8_t(alignment % 5) : 0;
    clock_bus.hw.align = uint8_t(alignment & 3);
    clock_bus.zapper = {};
    clock_bus.zapper.aim_x = -1;
    clock_bus.zapper.aim_y = -1;
    trace_reset();
    evring_reset();
    for (unsigned i = 0; i < sizeof clock_bus.hw.ram; ++i)
        clock_bus.hw.ram[i] = machine_power_on_ram_byte(ram_init_mode, i);
    board_power_on();
    ppu_power_on();
    ppu_lag_discard();
    apu_power_on();
    // A mark the machine before reached and nobody took is not this one's.
    leave_native = 0;
    mid_frame_mark = 0;
    bus_power_on();
    cpu_exec_power_on();
    if (machine_starts_half_dot_ahead(clock_bus.region.pal, clock_bus.region.phase, clock_bus.hw.align))
        ppu_second_half_dot();
    apu_clock_cycle();
    clock_bus.hw.tick = 1;
}

// The CPU takes the reset entry at its next instruction start: three stack
// reads that write nothing, S lowered by 3, I set, pc from $FFFC
// (cpu_reset/registers). The APU clears $4015 and restarts its frame
// counter (apu_reset).
void machine_soft_reset() {
    cpu.reset_pending = 1;
    apu_soft_reset();
}

bool machine_request_region(int region) {
    if (region != region_ntsc && region != region_pal) return false;
    if (region == region_pal && fds_is_loaded()) return false;  // the disk system is NTSC only
    requested_region = MachineRegion(region);
    return true;
}

void machine_set_ram_init(RamInitMode mode) { ram_init_mode = mode; }

// The CPU-time extension is offered on the boards whose games it was tuned
// for (MMC1, UxROM, MMC3).
bool machine_extra_scanlines_supported() { return board_traits(cart.board).extra_scanlines; }

bool machine_set_extra_scanlines(unsigned count) {
    if (count > 262) return false;
    if (count && !machine_extra_scanlines_supported()) return false;
    clock_bus.extra.scanlines = uint16_t(count);
    return true;
}

unsigned machine_extra_scanlines() { return clock_bus.extra.scanlines; }
