/*
 * Decides after each frame whether a run may end early. rom_frame_view packs registers, memories
 * and picture into one run of bytes, and rom_watch_step compares it with the one RomWatch kept
 * from the frame before. The memory passed in must therefore be captured at the same frame end as
 * the view.
 */
#include "rom_watch.h"

#include <cstdio>

#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"

namespace {

void append(std::vector<uint8_t>& out, const uint8_t* bytes, size_t size) { out.insert(out.end(), bytes, bytes + size); }

std::string hex16(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", value);
    return text;
}

}  // namespace

RomFrameView rom_frame_view(const MachineMemory& memory) {
    RomFrameView view;
    CpuSnapshot registers;
    cpu_snapshot(registers);
    view.jammed = cpu.jammed != 0;
    view.pc = registers.pc;
    // Only these register fields count as movement; others in the snapshot, such as nmi_pending,
    // do not.
    const uint8_t cpu_bytes[] = {uint8_t(registers.pc), uint8_t(registers.pc >> 8), registers.a, registers.x,
                                 registers.y, registers.s, registers.p};
    append(view.still, cpu_bytes, sizeof cpu_bytes);
    append(view.still, memory.ram.data(), memory.ram.size());
    append(view.still, memory.wram.data(), memory.wram.size());
    append(view.still, memory.ciram.data(), memory.ciram.size());
    const uint16_t* pixels = machine_frame_indices();
    append(view.still, reinterpret_cast<const uint8_t*>(pixels), 256 * 240 * sizeof(uint16_t));
    return view;
}

std::string rom_watch_step(RomWatch& watch, const RomFrameView& view, const Verdict& verdict, int frame) {
    // Tested before the jam, so a jammed CPU awaiting its reset runs on. Clearing previous makes
    // the next frame start a new count at 0.
    if (verdict.state == VerdictState::passed || verdict.state == VerdictState::reset_wanted) {
        watch.still_frames = 0;
        watch.previous.clear();
        return "";
    }
    if (view.jammed) return "the CPU jammed at " + hex16(view.pc) + " by frame " + std::to_string(frame);
    // The first view counts as 0, so it takes 240 repeats, or 241 equal views in a row, to end the
    // run.
    watch.still_frames = view.still == watch.previous ? watch.still_frames + 1 : 0;
    watch.previous = view.still;
    if (watch.still_frames < rom_frozen_frames) return "";
    return "the machine stood still (picture, registers and memory) for " + std::to_string(rom_frozen_frames) +
           " frames up to frame " + std::to_string(frame) + ", PC " + hex16(view.pc);
}
