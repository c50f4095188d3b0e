/*
 * Copies the running machine's state into heap buffers and puts it back. machine_snapshot_new
 * sizes the buffers from the cartridge and audio state present at that moment, so it must run
 * after loading, and a snapshot belongs with that cartridge. Capture overwrites an existing
 * snapshot without allocating, and restore reverses it while keeping the live ROM and CHR
 * pointers. The cartridge record is stored whole or compactly, with work_ram_length telling which.
 */
#include "runtime/snapshot.h"

#include <cstdlib>
#include <cstring>

#include "cartridge/board_vrc7.h"
#include "cartridge/fds_state.h"
#include "core/bus.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

// The record up to its PRG-RAM array, and the board registers after it.
constexpr size_t cart_head_size = offsetof(CartDescriptor, prg_ram);
constexpr size_t cart_regs_offset = offsetof(CartDescriptor, regs);

uint8_t* chr_ram_bytes() { return cart.chr ? cart.chr + cart.chr_ram_offset : nullptr; }

bool compact_board(uint16_t board) { return board == 0 || board == 1 || board == 4 || board == 66; }

void capture(MachineSnapshot* s, bool compact) {
    // The flush comes before any copy, so that the saved state includes its effect.
    clock_flush_native_interval();
    s->cpu = cpu;
    s->hw = clock_bus.hw;
    s->extra = clock_bus.extra;
    s->zapper = clock_bus.zapper;
    s->region = clock_bus.region;

    const uint8_t* record = reinterpret_cast<const uint8_t*>(&cart);
    const uint32_t prg_ram_size = cart.prg_ram_size;
    // The compact form copies only the work RAM in use: none when it is disabled, or prg_ram_size
    // bytes when enabled. An enabled RAM of size 0 or of full capacity takes the whole-record path
    // instead, as do other boards.
    if (compact && compact_board(cart.board) && prg_ram_size <= prg_ram_capacity &&
        (!cart.regs.wram_enabled || (prg_ram_size != 0 && prg_ram_size != prg_ram_capacity))) {
        s->work_ram_length = cart.regs.wram_enabled ? prg_ram_size : 0;
        std::memcpy(s->cartridge, record, cart_head_size);
        std::memcpy(s->cartridge + cart_head_size, cart.prg_ram, s->work_ram_length);
        // The registers go to their normal offset in the record, so the buffer can be read as a
        // CartDescriptor in both forms. The PRG RAM bytes between are not written and must not be
        // read past work_ram_length.
        std::memcpy(s->cartridge + cart_regs_offset, &cart.regs, sizeof cart.regs);
    } else {
        s->work_ram_length = snapshot_full_cartridge;
        std::memcpy(s->cartridge, record, sizeof cart);
    }

    const uint8_t* chr_ram = chr_ram_bytes();
    if (chr_ram && s->chr_ram_size) std::memcpy(s->chr_ram, chr_ram, s->chr_ram_size);
    std::memcpy(s->ppu, &ppu, sizeof ppu);
    std::memcpy(s->apu, apu_state_block(nullptr), sizeof(ApuState));
    apu_output_state_save(s->audio_output, s->audio_output_size);
    fds_disk_record_save(s->fds_disk_record);
    s->fds_hle = fds_hle;
    if (s->fm_core_size) board_fm_state_save(s->fm_core, s->fm_core_size);
    s->leave_native = leave_native;
    s->mid_frame_mark = mid_frame_mark;
    s->frame_done = frame_done;
    s->dma_halt_count = bus_dma_halt_count;
}

}  // namespace

MachineSnapshot* machine_snapshot_new() {
    // Zeroed memory makes the buffer pointers null, so machine_snapshot_free can clean up after a
    // partly failed allocation.
    MachineSnapshot* s = static_cast<MachineSnapshot*>(std::calloc(1, sizeof(MachineSnapshot)));
    if (!s) return nullptr;
    s->chr_ram_size = cart.chr ? cart.chr_ram_size : 0;
    s->cartridge = static_cast<uint8_t*>(std::malloc(sizeof(CartDescriptor)));
    // malloc(0) may return null, which the check below would take for a failure, so an empty
    // buffer still asks for one byte.
    s->chr_ram = static_cast<uint8_t*>(std::malloc(s->chr_ram_size ? s->chr_ram_size : 1));
    s->ppu = static_cast<uint8_t*>(std::malloc(sizeof(PpuState)));
    s->apu = static_cast<uint8_t*>(std::malloc(sizeof(ApuState)));
    // The call with a null buffer only asks for the size, which capture and restore then use.
    s->audio_output_size = apu_output_state_save(nullptr, 0);
    s->audio_output = static_cast<uint8_t*>(std::malloc(s->audio_output_size ? s->audio_output_size : 1));
    s->fds_disk_record = static_cast<uint8_t*>(std::malloc(fds_disk_record_size()));
    s->fm_core_size = board_fm_state_size();
    s->fm_core = static_cast<uint8_t*>(std::malloc(s->fm_core_size ? s->fm_core_size : 1));
    if (!s->cartridge || !s->chr_ram || !s->ppu || !s->apu || !s->audio_output || !s->fds_disk_record ||
        !s->fm_core) {
        machine_snapshot_free(s);
        return nullptr;
    }
    return s;
}

void machine_snapshot_free(MachineSnapshot* s) {
    if (!s) return;
    std::free(s->cartridge);
    std::free(s->chr_ram);
    std::free(s->ppu);
    std::free(s->apu);
    std::free(s->audio_output);
    std::free(s->fds_disk_record);
    std::free(s->fm_core);
    std::free(s);
}

void machine_snapshot_capture_full(MachineSnapshot* s) { capture(s, false); }
// Asks for the compact form, but capture falls back to the whole record when the board or its RAM
// does not qualify.
void machine_snapshot_capture_compact(MachineSnapshot* s) { capture(s, true); }

void machine_snapshot_restore(const MachineSnapshot* s) {
    hr_settle();
    // Cleared so that an interval open before the restore does not carry over into the restored
    // clock.
    native_interval.word = 0;
    native_interval.kind = 0;
    native_interval.active = 0;
    cpu = s->cpu;
    clock_bus.hw = s->hw;
    clock_bus.extra = s->extra;
    clock_bus.zapper = s->zapper;
    clock_bus.region = s->region;

    // The stored record holds pointer values from the time of capture. The live ones are kept here
    // and put back after the copy, before chr_ram_bytes uses cart.chr.
    uint8_t* const prg_rom = cart.prg_rom;
    uint8_t* const chr = cart.chr;
    uint8_t* record = reinterpret_cast<uint8_t*>(&cart);
    if (s->work_ram_length == snapshot_full_cartridge) {
        std::memcpy(record, s->cartridge, sizeof cart);
    } else {
        std::memcpy(record, s->cartridge, cart_head_size);
        // PRG RAM beyond work_ram_length keeps its present contents; with a length of 0 none of it
        // is restored.
        std::memcpy(cart.prg_ram, s->cartridge + cart_head_size, s->work_ram_length);
        std::memcpy(&cart.regs, s->cartridge + cart_regs_offset, sizeof cart.regs);
    }
    cart.prg_rom = prg_rom;
    cart.chr = chr;

    uint8_t* chr_ram = chr_ram_bytes();
    // Takes the smaller size, so the copy stays within both the snapshot's buffer and the
    // cartridge's CHR RAM.
    const uint32_t chr_ram_size = chr_ram && cart.chr_ram_size < s->chr_ram_size ? cart.chr_ram_size : s->chr_ram_size;
    if (chr_ram && chr_ram_size) std::memcpy(chr_ram, s->chr_ram, chr_ram_size);
    std::memcpy(&ppu, s->ppu, sizeof ppu);
    apu_state_block_load(s->apu, sizeof(ApuState), true);
    apu_output_state_load(s->audio_output, s->audio_output_size, true);
    fds_disk_record_load(s->fds_disk_record);
    fds_hle = s->fds_hle;
    if (s->fm_core_size) board_fm_state_load(s->fm_core, s->fm_core_size, true);
    leave_native = s->leave_native;
    mid_frame_mark = s->mid_frame_mark;
    frame_done = s->frame_done;
    bus_dma_halt_count = s->dma_halt_count;
    // These two come last, once the CPU, clock, PPU and APU hold their restored values.
    ppu_reset_fast_state();
    hr_rebase();
}

// The pointer leads into the snapshot itself: the next capture changes what it shows and freeing
// ends its life.
const uint8_t* machine_snapshot_cpu_ram(const MachineSnapshot* s) { return s->hw.ram; }

const uint8_t* machine_snapshot_work_ram(const MachineSnapshot* s, uint32_t& length) {
    const CartDescriptor* stored = reinterpret_cast<const CartDescriptor*>(s->cartridge);
    const uint32_t stored_length = s->work_ram_length;
    // Board 20 is limited to 32768 bytes and does not look at wram_enabled. For a whole record
    // stored_length is the marker, not a byte count, so the marker has to be larger than any real
    // size for these minimums to work.
    if (stored->board == 20) length = stored_length < 32768 ? stored_length : 32768;
    else if (!stored->regs.wram_enabled) length = 0;
    else length = stored->prg_ram_size < stored_length ? stored->prg_ram_size : stored_length;
    // The pointer is returned even when length is 0, so callers must go by length and not test for
    // null.
    return s->cartridge + cart_head_size;
}
