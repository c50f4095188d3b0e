#include "core/bus.h"

#include "cartridge/board.h"
#include "cartridge/zapper.h"
#include "core/clock.h"
#include "core/cpu_cycle.h"
#include "core/cpu_read.h"
#include "core/frame_runner.h"
#include "core/oam_dma_bulk.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "records/cart.h"
#include "records/rom_patches.h"
#include "records/trace.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

const char* const bus_site_class_names[bus_site_class_count] = {
    "none", "ram_r", "ram_w", "rom_fold", "fetch_rom", "code_ram", "io_r", "io_w", "watch_w", "fetch_interp",
};

RamReadHook bus_ram_read_hook;
ReturnHook bus_return_hook;

uint8_t bus_cycle_is_opcode_fetch;
uint32_t bus_dma_halt_count;

uint64_t bus_budget_limit;
uint64_t bus_budget_count;
uint64_t bus_budget_device_writes;

uint32_t cpu_charged_cycles;

namespace {

HwState& hw = clock_bus.hw;

// A DMA steals this read cycle: run it, then run the next cycle up to its
// access point and ask again; an OAM DMA's cycles run in bulk where they
// may. Kept out of line: a DMA is rare, and the begin step that tests for
// one runs every cycle.
[[gnu::noinline]] void run_dma_cycles() {
    clock_end_quiet_stretch();
    do {
        if (oam_dma_run_in_bulk()) continue;
        hr_count_dma_cycles(apu_oam_dma_active());
        apu_dma_cycle();
        apu_drop_implicit_abort();
        if (trace_enabled) trace_end_cycle(false, hw.data_bus);
        hw.cycles += 1;
        clock_start_next_cycle();
        bus_dma_halt_count += 1;
        clock_run_to_access_point();
    } while (apu_dma_pending());
}

// A read of $8000-$FFFF through the slot's PRG map entry. Returns false for
// an open-bus slot (the byte is then left as it came in).
inline bool read_prg_map(uint16_t address, uint8_t& byte) {
    const uint8_t* at = cpu_prg_map_byte(address);
    if (!at) return false;
    byte = *at;
    return true;
}

inline uint8_t apply_rom_patches(uint16_t address, uint8_t byte) {
    if (cyc_rom_patch_count() == 0) [[likely]]
        return byte;
    const uint32_t entry = cart.prg_map[(address >> 12) & 7];
    return rom_patch_apply(entry + (address & 0xFFFu), address, byte);
}

inline uint8_t read_ram(uint16_t address) {
    const uint8_t value = hw.ram[address & 0x7FF];
    hw.data_driven = 1;
    hw.data_bus = value;
    return value;
}

// A board read that sees or changes what the PPU drives on the board (the
// MMC5's status and its NMI vector snoop) finds the PPU where the clock is.
[[gnu::noinline]] void pay_before_board_read(uint16_t address) {
    if (ppu_lag.pending && board_read_may_see_ppu(address)) ppu_lag_pay(ppu_lag_paid_board);
}

// The snoop after a read of $8000-$FFFF; only the vector's two bytes may
// need the lag paid first.
inline void snoop_prg_read(uint16_t address, uint8_t value) {
    if ((address | 1) == 0xFFFB) [[unlikely]]
        pay_before_board_read(address);
    board_cpu_read_snoop(address, value);
}

// $8000-$FFFF through the PRG map, then the board's snoop and the ROM patches.
inline uint8_t read_prg_space(uint16_t address) {
    uint8_t value = hw.data_bus;
    hw.data_driven = read_prg_map(address, value);
    hw.data_bus = value;
    snoop_prg_read(address, value);
    value = apply_rom_patches(address, value);
    hw.data_bus = value;
    return value;
}

// Reads while the CPU sits on $4000-$401F reach the I/O registers by the low
// five bits of the read address, DMA reads of other addresses included
// (dmc_dma_during_read4/dma_4016_read). Returns false when the internal bus
// must not take the result.
bool register_step(uint16_t address, uint8_t& value) {
    switch (address & 0x1F) {
    case 0x15:
        value = apu_read_status();  // stores its result on the internal bus itself
        return false;
    case 0x16:
    case 0x17: {
        const int port = (address & 0x1F) - 0x16;
        const uint8_t bits = zapper_port_bits(port + 1, apu_read_controller(port));
        if (apu_oam_dma_active() && hw.data_driven) {
            value = hw.data_bus;  // the OAM DMA's own read of memory
            return false;
        }
        value = uint8_t((hw.data_bus & 0xE0) | bits);
        hw.data_bus = value;
        return true;
    }
    default:
        value = hw.data_bus;
        return true;
    }
}

// A board read that reaches no I/O register and that changes nothing the
// lag's quiet stretch counts on (board_read_keeps_quiet_stretch) lets the
// stretch go on, but for an acknowledged interrupt, which the read's end
// looks for.
bool reads_quietly(uint16_t address) {
    return (hw.cpu_addr & 0xFFE0) != 0x4000 && board_read_keeps_quiet_stretch(address);
}

// The devices between $2000 and $7FFF, and every read while the CPU sits
// on the I/O registers: rarer than ROM and RAM reads, kept out of line.
[[gnu::noinline]] uint8_t read_devices(uint16_t address) {
    if (!reads_quietly(address)) clock_end_quiet_stretch();
    hw.data_driven = 0;
    uint8_t value = hw.data_bus;
    if (address < 0x2000) {
        value = read_ram(address);
    } else if (address < 0x4000) {
        if (!ppu_lag_answer_read(address, value)) {
            ppu_lag_sync(ppu_lag_paid_register);
            value = ppu_read_register(address);
        }
        hw.data_driven = 1;
        hw.data_bus = value;
        hw.internal_bus = value;
        if (trace_enabled) trace_note_access(address, value, false);
        return value;
    } else if (address < 0x4020) {
        // Nothing drives the bus here; the register step below decides.
    } else if (address < 0x8000) {
        if (ppu_lag.pending) pay_before_board_read(address);
        if (board_cpu_read(address, value)) {
            hw.data_driven = 1;
            hw.data_bus = value;
        }
        if (ppu_lag.quiet_cycles && !apu_irq_line_settled()) clock_end_quiet_stretch();
    } else {
        value = read_prg_space(address);
    }
    bool to_internal_bus = true;
    if ((hw.cpu_addr & 0xFFE0) == 0x4000) to_internal_bus = register_step(address, value);
    if (to_internal_bus) hw.internal_bus = value;
    if (trace_enabled) trace_note_access(address, value, false);
    return value;
}

}  // namespace

void bus_power_on() {
    // The chips below call up through these: the PPU's register accesses run
    // the clock, and the disk BIOS stand-in peeks at the bus.
    ppu_clock_ticks = clock_run_ticks;
    bus_peek_for_chips = bus_peek;
    bus_cycle_is_opcode_fetch = 0;
    bus_dma_halt_count = 0;
    bus_budget_only = 0;
    bus_budget_limit = 0;
    bus_budget_count = 0;
    bus_budget_device_writes = 0;
}

namespace {

// The PPU's column of a cycle's count is read where the PPU stands: at
// once, or on catch-up while it lags.
[[gnu::always_inline]] inline void run_to_access_point_counted(uint16_t address, uint8_t kind) {
    if (ppu_lag.allowed && clock_lags_to_access_point()) {
        clock_run_lagged_to_access_point(hr_count_access_cells(kind, address));
    } else {
        hr_count_access(kind, address);
        clock_run_exact_to_access_point();
    }
    // Under PAL a DMA waits for the next opcode fetch.
    if ((!clock_bus.region.pal || bus_cycle_is_opcode_fetch) && apu_dma_pending()) [[unlikely]]
        run_dma_cycles();
}

// Out of line, so that the quiet cycle, by far the most common while the
// machine lags, stays small.
[[gnu::noinline]] void run_unquiet_lagging_to_access_point(uint16_t address, uint8_t kind) {
    run_to_access_point_counted(address, kind);
}

}  // namespace

void cpu_begin_cycle(uint16_t address, uint8_t kind) {
    if (bus_budget_only) [[unlikely]] {
        cpu_note_cycle_start(address, kind);
        if ((kind & 3) == 3) hr.fetch_count += 1;
        if (++bus_budget_count > bus_budget_limit) leave_native = 1;
        return;
    }
    cpu_note_cycle_start(address, kind);
    if (!ppu_lag.allowed) {
        run_to_access_point_counted(address, kind);
    } else if (ppu_lag.quiet_cycles) [[likely]] {
        // A quiet cycle starts no DMA: only a device access or a real APU
        // step could, and those end the quiet stretch.
        clock_run_quiet_to_access_point(hr_count_access_cells(kind, address));
    } else {
        run_unquiet_lagging_to_access_point(address, kind);
    }
}

void cpu_end_cycle(bool last) {
    if (bus_budget_only) [[unlikely]]
        return;
    apu_drop_implicit_abort();
    if (trace_enabled) trace_end_cycle(last, hw.data_bus);
    hw.cycles += 1;
    clock_start_next_cycle();
}

// PRG ROM and CPU RAM make up most reads; while the CPU is not on the I/O
// registers they need no register step.
uint8_t bus_read(uint16_t address) {
    if ((hw.cpu_addr & 0xFFE0) == 0x4000) [[unlikely]]
        return read_devices(address);
    uint8_t value;
    if (address >= 0x8000) {
        value = read_prg_space(address);
    } else if (address < 0x2000) {
        value = read_ram(address);
    } else {
        return read_devices(address);
    }
    hw.internal_bus = value;
    if (trace_enabled) [[unlikely]]
        trace_note_access(address, value, false);
    return value;
}

uint8_t cpu_fetch_prg(uint16_t address, uint8_t byte) {
    if (fetch_real_rom) [[unlikely]] {
        byte = hw.data_bus;
        read_prg_map(address, byte);
    }
    snoop_prg_read(address, byte);
    byte = apply_rom_patches(address, byte);
    hw.data_driven = 1;
    hw.data_bus = byte;
    hw.internal_bus = byte;
    if (trace_enabled) trace_note_access(address, byte, false);
    return byte;
}

void bus_write(uint16_t address, uint8_t value) {
    if (trace_enabled) trace_note_access(address, value, true);
    // A device write may change what the quiet stretch relies on, but for
    // the board's writes that it knows change nothing of it.
    if (address >= 0x2000 && !board_write_keeps_quiet_stretch(address)) clock_end_quiet_stretch();
    // The PPU's registers, and boards whose registers map its memory.
    if (address >= 0x2000 && address < 0x4000) ppu_lag_sync(ppu_lag_paid_register);
    else if (address >= 0x4020 && ppu_lag.pending && board_write_may_reach_ppu(address))
        ppu_lag_pay(ppu_lag_paid_board);
    bool decode = true;
    const bool board_sees_every_write = board_traits(cart.board).sees_every_write;
    if (board_sees_every_write) [[unlikely]] {
        // The MMC5 sees every write before it takes effect.
        board_cpu_write(address, value);
        decode = address <= 0x401F;
    }
    if (decode) {
        if (address < 0x2000) {
            const uint16_t index = address & 0x7FF;
            if (bus_watch_map[index] && hw.ram[index] != value) [[unlikely]]
                bus_code_watch(index, value);
            hw.ram[index] = value;
        } else if (address < 0x4000) {
            ppu_write_register(address, value);
        } else if (address < 0x4018) {
            apu_write_register(address, value);
        } else if (address >= 0x4020 && !board_sees_every_write) {
            board_cpu_write(address, value);
        }
    }
    hw.data_bus = value;
    hw.internal_bus = value;
}

void cpu_write(uint16_t address, uint8_t value) {
    if (bus_budget_only) [[unlikely]] {
        const uint16_t device_end = cart.board == board_fds ? 0xE000 : 0x8000;
        if (address >= 0x2000 && !(address >= 0x6000 && address < device_end)) bus_budget_device_writes += 1;
    }
    bus_write(address, value);
}

bool cpu_irq_line() { return hw.irq_line != 0; }

uint32_t bus_prg_bank_of(uint16_t address) { return cart.prg_map[(address >> 12) & 7] >> 12; }
uint32_t bus_prg_bank8_of(uint16_t address) { return cart.prg_map[(address >> 12) & 7] >> 13; }

// CPU RAM, the PRG map as the bus reads it, and work RAM as the board maps
// it; never a device register.
bool bus_peek(uint16_t address, uint8_t& value) {
    if (address < 0x2000) {
        value = hw.ram[address & 0x7FF];
        return true;
    }
    if (address >= 0x8000) return read_prg_map(address, value);
    if (address >= 0x6000 && cart.prg_ram_size) {
        // The disk system's RAM fills $6000-$DFFF in one piece, without a window.
        value = cart.prg_ram[cart.board == board_fds ? (address - 0x6000u) & (prg_ram_capacity - 1) : board_wram_index(address)];
        return true;
    }
    return false;
}

uint8_t bus_drive_data(uint16_t address, uint8_t value) {
    hw.data_driven = 1;
    hw.data_bus = value;
    hw.internal_bus = value;
    if (trace_enabled) trace_note_access(address, value, false);
    return value;
}
