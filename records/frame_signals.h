// The signals between the PPU and the frame runner, and the patched-code
// flag the loader, the mods and the translated-code dispatch share.
#pragma once

#include <cstdint>

// The native-exit flag: translated code stores pc and returns at its next
// instruction start; every run loop stops at its next test.
extern uint8_t leave_native;
extern uint8_t frame_done;         // the PPU started line 241
extern uint8_t mid_frame_mark;     // the PPU reached mark_line
extern int32_t mark_line;          // -1 = never
extern uint8_t code_patched;       // PRG code patched at run time: interpreter only
// Frames completed since power-on; stamped on ring events, state headers and
// replay lines.
extern uint32_t machine_frame_number;
