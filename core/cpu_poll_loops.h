// Loops that wait for something outside the CPU: a JMP to itself (waiting
// for an interrupt), and a read of CPU RAM or $2002 followed by a branch
// back to it (waiting for the NMI handler, vertical blank or sprite 0).
// While the PPU lags quietly nothing the CPU could see changes between two
// turns of such a loop, so the turns can run without the interpreter.
#pragma once

#include <cstdint>

// After the interpreter ran the instruction at pc, which went back to
// cpu.pc (pc itself, or the read just before it): runs as many more turns
// of the loop as leave the machine exactly as interpreting them would, as
// long as the lag's quiet stretch lasts, and counts them. The caller makes
// sure nothing between instructions would look at the machine (hooks, PC
// counts, translated code) at pc or cpu.pc.
void cpu_repeat_wait_loop(uint16_t pc);

extern uint64_t cpu_idle_jump_repeats;
// Turns of poll loops on CPU RAM and on $2002 run without the interpreter.
extern uint64_t cpu_ram_poll_repeats;
extern uint64_t cpu_status_poll_repeats;
// Tests compare the repeats with interpreting every turn.
extern bool cpu_idle_jump_repeats_forbidden;
extern bool cpu_poll_loop_repeats_forbidden;
