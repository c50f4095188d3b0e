// Loops that wait for something outside the CPU: a JMP to itself (waiting
// for an interrupt), and a read of CPU RAM or $2002 followed by a branch
// back to it, maybe with a compare or a mask between them (waiting for the
// NMI handler, vertical blank or sprite 0).
// While the PPU lags quietly nothing the CPU could see changes between two
// turns of such a loop, so the turns can run without the interpreter or
// the translated code.
#pragma once

#include <cstdint>

// The reads a poll loop may take: those that only set registers and flags
// from the byte they read. 2 for zero page, 3 for absolute, 0 for any
// other opcode.
constexpr uint8_t cpu_poll_read_length(uint8_t opcode) {
    switch (opcode) {
    case 0xA5: case 0xA6: case 0xA4: case 0xC5: case 0xE4: case 0xC4: case 0x24: case 0x25: case 0x05: return 2;
    case 0xAD: case 0xAE: case 0xAC: case 0xCD: case 0xEC: case 0xCC: case 0x2C: case 0x2D: case 0x0D: return 3;
    default: return 0;
    }
}
// The immediate instruction a poll loop may take between its read and its
// branch, after the read `read_opcode`: one that leaves the same registers
// and flags every turn the read finds the same byte. A compare sets flags
// from a register the read left; AND and ORA mask A alike every turn, but
// not after a compare with A, whose carry would see A change on the second
// turn.
constexpr bool cpu_poll_middle_allowed(uint8_t read_opcode, uint8_t opcode) {
    switch (opcode) {
    case 0xC9: case 0xE0: case 0xC0: return true;
    case 0x29: case 0x09: return read_opcode != 0xC5 && read_opcode != 0xCD;
    default: return false;
    }
}
// The length of a poll loop's read when the `to_branch` bytes from it up to
// the branch (byte(i) gives them) hold the read alone or the read and an
// immediate instruction the loop may take; 0 when they hold anything else.
template <class Byte>
constexpr uint8_t cpu_poll_loop_read_length(Byte byte, uint32_t to_branch) {
    const uint8_t length = cpu_poll_read_length(byte(0));
    if (length == 0) return 0;
    if (to_branch == length) return length;
    if (to_branch == length + 2u && cpu_poll_middle_allowed(byte(0), byte(length))) return length;
    return 0;
}
// The most bytes from a poll loop's read to its branch.
constexpr uint32_t cpu_poll_loop_bytes_max = 5;
// What a poll loop may read: CPU RAM, which only the CPU itself writes, or
// the PPU's status, which the lagging PPU answers while no bit of it can
// change.
constexpr bool cpu_poll_read_address(uint16_t address) {
    return address < 0x2000 || (address < 0x4000 && (address & 7) == 2);
}

// After the interpreter ran the instruction at pc, which went back to
// cpu.pc (pc itself, or the read a few bytes before it): runs as many more turns
// of the loop as leave the machine exactly as interpreting them would, as
// long as the lag's quiet stretch lasts, and counts them. The caller makes
// sure nothing between instructions would look at the machine (hooks, PC
// counts, translated code) at pc or cpu.pc.
void cpu_repeat_wait_loop(uint16_t pc);
// The same for translated code, which calls them where its build found
// such a loop: after the JMP at pc went to itself, and after the branch at
// `branch` went back to the read at `start`. The loop's turns then count
// as translated code's fetches. The poll loop answers the instruction to
// go on with (start, the immediate after the read, or branch).
void cpu_repeat_translated_idle_jump(uint16_t pc);
uint16_t cpu_repeat_translated_poll_loop(uint16_t start, uint16_t branch);

extern uint64_t cpu_idle_jump_repeats;
// Turns of poll loops on CPU RAM and on $2002 run without the interpreter.
extern uint64_t cpu_ram_poll_repeats;
extern uint64_t cpu_status_poll_repeats;
// Of those turns, the ones logged in one step after a turn like them.
extern uint64_t cpu_status_poll_logged_turns;
extern uint64_t cpu_ram_poll_logged_turns;
// Tests compare the repeats with interpreting every turn.
extern bool cpu_idle_jump_repeats_forbidden;
extern bool cpu_poll_loop_repeats_forbidden;
