// Cheats: one-time pokes and per-frame holds of CPU-visible RAM, optionally
// under a condition on another byte. Commands come as one-line texts (the QA
// server, input scripts); every write goes through cyc_poke_ram, so only RAM
// can change, and every changed byte is reported to the event ring and to an
// optional observer.
#pragma once

#include <cstddef>
#include <cstdint>

enum CheatKind : uint32_t {
    cheat_poke = 0,
    cheat_hold = 1,
    cheat_hold_max = 2,
    cheat_hold_min = 3,
    cheat_unhold = 4,
    cheat_unhold_all = 5,
};

enum CheatOp : uint32_t {
    cheat_op_eq = 0,
    cheat_op_ne = 1,
    cheat_op_lt = 2,
    cheat_op_le = 3,
    cheat_op_gt = 4,
    cheat_op_ge = 5,
    cheat_op_and = 6,      // (v & b) != 0
    cheat_op_and_not = 7,  // (v & b) == 0
};

// One parsed command; also one entry of the hold list.
struct CheatCommand {
    uint32_t kind;     // CheatKind
    uint16_t first;
    uint16_t last;     // = first for one address; $FFFF for UNHOLD ALL
    uint8_t value;     // the byte to write, or the bound of HOLD_MAX / HOLD_MIN
    uint8_t has_if;
    uint32_t op;       // CheatOp
    uint16_t if_addr;
    uint8_t if_value;
};

constexpr int cheat_hold_capacity = 256;

// Told after every write a cheat made (the replay recorder's P lines).
using CheatWriteObserver = void (*)(uint16_t address, uint8_t value);
extern CheatWriteObserver cheat_write_observer;

bool cheat_parse(const char* text, CheatCommand& out, char* error, size_t error_capacity);
bool cheat_apply_now(const CheatCommand& command);
// False only when the schedule cannot grow.
bool cheat_schedule(int64_t frame, const CheatCommand& command);
// Runs the scheduled commands due at frame, then applies the holds; once
// per frame before the frame runs.
void cheat_run_frame(int64_t frame);
// Brings the schedule up to frame (entries before it) without poking: only
// their effect on the hold list counts (after a state load).
void cheat_skip_to(int64_t frame);
int cheat_hold_count();
// "hold 0010-0020 05, hold_max 6000-6000 10 if 0300 & 80"; returns the length.
size_t cheat_format_holds(char* buffer, size_t capacity);
void cheat_clear_schedule();
