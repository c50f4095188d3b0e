// Ends a cartridge's run early once it can no longer reach another verdict
// than the one its memory shows now, and says why.
//
// A jammed CPU runs nothing again before a reset, and only the CPU writes
// the memories a verdict reads, so the verdict at the jam is the final one
// (unless the cartridge has asked for the reset button, which the runner
// will press).
//
// A frozen machine: the picture, the CPU's registers and every memory the
// verdict reads stay the same at the end of frozen_frames frames in a row,
// and the verdict does not read as passed. Cartridges do show a still
// picture for long while they compute or wait, but then their registers or
// memory move from frame to frame; a wait on the hardware alone (a length
// counter, the frame IRQ) ends within about three seconds. Four seconds of
// a machine standing entirely still is a finished or hung program, so its
// verdict will not change before the budget ends either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom_verdict.h"

constexpr int rom_frozen_frames = 240;

struct RomFrameView {
    bool jammed;
    uint16_t pc;
    std::vector<uint8_t> still;  // registers, memories and picture, compared frame to frame
};

// The running machine at the end of a frame.
RomFrameView rom_frame_view(const MachineMemory& memory);

struct RomWatch {
    std::vector<uint8_t> previous;
    int still_frames = 0;
};

// Fed each frame's view and verdict (frame counted from 1); gives the
// reason to stop, or an empty string to run on.
std::string rom_watch_step(RomWatch& watch, const RomFrameView& view, const Verdict& verdict, int frame);
