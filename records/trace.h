// Instruction and bus-cycle traces with their running hash, and the memory
// hash and dump. Two runs that agree on the trace hash agree cycle by cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// seed XOR (value + golden ratio + (seed << 6) + (seed >> 2)), wrapping.
constexpr uint64_t trace_hash_combine(uint64_t seed, uint64_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// The "TRAC" save-state section.
struct TraceHashState {
    uint64_t hash;
    uint32_t cycle_counter;
};
static_assert(sizeof(TraceHashState) == 16);  // padded in memory
constexpr size_t trace_block_size = 12;

// Callers test this byte before every call, so an untraced run pays one test.
extern uint8_t trace_enabled;
extern TraceHashState trace_state;

struct TraceCycleRecord {
    uint32_t counter;
    uint16_t address;
    uint8_t value;
    uint8_t data_bus;
    uint8_t access;     // '-', 'R' or 'W'
    uint8_t dma;
    uint8_t halt;
    uint8_t last;
};
using TraceObserver = void (*)(const TraceCycleRecord& record, uint8_t data_bus);

void trace_reset();                      // machine power-on: hash and counter to 0
void trace_set_file(FILE* file);         // null: hash only
FILE* trace_file();
void trace_set_observer(TraceObserver observer);

void trace_instruction(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t s, uint8_t p);
void trace_note_access(uint16_t address, uint8_t value, bool is_write);
void trace_mark_dma_cycle(bool halt);
void trace_end_cycle(bool last, uint8_t data_bus);

void trace_block_save(uint8_t out[trace_block_size]);
bool trace_block_load(const uint8_t* data, size_t size, bool apply);

// s = s * 131 + byte over the bytes, from 0, wrapping.
uint64_t trace_byte_sum(const uint8_t* bytes, size_t size);

// The machine's memories as the memory hash and dump cover them.
struct TraceMemories {
    const uint8_t* ram;       // CPU RAM, 2048 bytes
    const uint8_t* ciram;
    size_t ciram_size;        // 2048, or 4096 with four-screen mirroring
    const uint8_t* oam;       // 256 bytes
    const uint8_t* palette;   // 32 bytes; only bits 0-5 count
    const uint8_t* chr_ram;   // null: the cartridge has none
    size_t chr_ram_size;
    const uint8_t* wram;      // PRG-RAM; null: the cartridge has none
    size_t wram_size;
    const uint16_t* pixels;   // the 256 x 240 picture's colour indices
};

uint64_t trace_hash_memories(uint64_t seed, const TraceMemories& memories);
void trace_dump_memories(FILE* file, uint64_t cycles, const TraceMemories& memories);
