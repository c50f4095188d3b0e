// VRC7 (board 85): 8 KB PRG banks, 1 KB CHR banks, the VRC IRQ counter and
// an FM sound core. The core lives outside the cartridge record: snapshots
// and save-state files carry its block beside the record; a file without
// that block rebuilds it from the register mirror.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#pragma pack(push, 1)
struct Vrc7Regs {
    uint8_t fm_registers[64];  // mirror of every FM register written
    uint8_t fm_address;
    uint8_t spare65[7];
    uint64_t sample_phase;     // fixed-point: one FM sample per 36 CPU cycles on average
    int16_t output;            // last FM sample, 0 while muted
    uint8_t spare82[6];
};
#pragma pack(pop)
static_assert(sizeof(Vrc7Regs) == 88);
static_assert(offsetof(Vrc7Regs, fm_address) == 64);
static_assert(offsetof(Vrc7Regs, sample_phase) == 72);
static_assert(offsetof(Vrc7Regs, output) == 80);

void vrc7_fm_power_on();  // every board power-on: the core exists only on board 85
void vrc7_power_on();
void vrc7_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void vrc7_cycle();
void vrc7_run_sound_cycles(uint32_t cycles);  // the sound's part of vrc7_cycle that many times
double vrc7_mix();
uint64_t vrc7_hash(uint64_t h);  // folds the sound state into a board hash
void vrc7_state_text(FILE* out);

size_t board_fm_state_size();               // 3640 while a core exists, else 0
bool board_fm_state_save(uint8_t* out, size_t size);
// Refuses (apply or not) a block of another size or one the core cannot run.
bool board_fm_state_load(const uint8_t* data, size_t size, bool apply);
void board_vrc7_rebuild_core();             // after a save-state file load
