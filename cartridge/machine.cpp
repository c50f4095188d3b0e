#include "cartridge/machine.h"

#include <cstring>

#include "cartridge/board.h"
#include "cartridge/cart.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/evring.h"
#include "core/frame_runner.h"
#include "core/trace.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {
MachineRegion requested_region = region_ntsc;
RamInitMode ram_init_mode = ram_init_pattern;

uint8_t power_on_ram_byte(unsigned index) {
    switch (ram_init_mode) {
    case ram_init_zeros: return 0x00;
    case ram_init_ones: return 0xFF;
    default: return ((index >> 4) & 1) == ((index >> 1) & 1) ? 0xF0 : 0x0F;
    }
}
}  // namespace

void machine_power_on(unsigned alignment) {
    clock_interval_clear_counters();
    clock_bus.hw = {};
    clock_bus.extra = {};
    clock_bus.region = {};
    clock_bus.region.pal = requested_region == region_pal;
    if (clock_bus.region.pal) clock_bus.region.phase = uint8_t(alignment % 5);
    else clock_bus.hw.align = uint8_t(alignment & 3);
    clock_bus.zapper = {};
    clock_bus.zapper.aim_x = -1;
    clock_bus.zapper.aim_y = -1;
    trace_reset();
    evring_reset();
    for (unsigned i = 0; i < 2048; ++i) clock_bus.hw.ram[i] = power_on_ram_byte(i);
    board_power_on();
    ppu_power_on();
    apu_power_on();
    leave_native = 0;
    bus_power_on();
    cpu_exec_power_on();
    // Alignment 2 starts the PPU half a dot ahead.
    if ((clock_bus.region.pal && clock_bus.region.phase == 2) || (!clock_bus.region.pal && clock_bus.hw.align == 2))
        ppu_second_half_dot();
    apu_clock_cycle();
    clock_bus.hw.tick = 1;
}

bool machine_request_region(int region) {
    if (region != region_ntsc && region != region_pal) return false;
    if (region == region_pal && fds_is_loaded()) return false;  // the disk system is NTSC only
    requested_region = MachineRegion(region);
    return true;
}

int machine_region() { return clock_bus.region.pal; }
void machine_set_ram_init(RamInitMode mode) { ram_init_mode = mode; }
void machine_set_buttons(int port, uint8_t buttons) { apu_set_buttons(port, buttons); }
uint64_t machine_cycles() { return clock_bus.hw.cycles; }
uint8_t* machine_cpu_ram() { return clock_bus.hw.ram; }

bool machine_peek(uint16_t address, uint8_t& value) {
    if (address < 0x2000) {
        value = clock_bus.hw.ram[address & 0x7FF];
        return true;
    }
    if (address >= 0x8000) {
        const uint32_t entry = cart.prg_map[(address >> 12) & 7];
        if (entry & prg_map_open_bus) return false;
        if (entry & prg_map_ram_bit) {
            value = cart.prg_ram[(entry | (address & 0xFFFu)) & (prg_ram_capacity - 1)];
            return true;
        }
        if (!cart.prg_rom) return false;
        value = cart.prg_rom[(entry | (address & 0xFFFu)) & ((cart.prg_pages_4k << 12) - 1)];
        return true;
    }
    if (address >= 0x6000 && cart.prg_ram_size) {
        value = cart.board == 20 ? cart.prg_ram[address - 0x6000]
                                 : cart.prg_ram[((address & 0x1FFFu) + cart.prg_ram_window) % cart.prg_ram_size];
        return true;
    }
    return false;
}
