// Small machines for unit tests: a flat 32 KB program in PRG ROM with
// 8 KB of work RAM, powered on, and a recorder of every bus cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/trace.h"

// Installs prg (padded to 32 KB, vectors at its end) as an NROM cartridge
// and powers the machine on at alignment 0.
void test_machine_load(const std::vector<uint8_t>& prg);

// Builds a 32 KB image with code at $8000 and the three vectors set.
std::vector<uint8_t> test_program(const std::vector<uint8_t>& code, uint16_t nmi = 0x8000, uint16_t reset = 0x8000,
                                  uint16_t irq = 0x8000);

// Loads test_program(code, ...) and runs the reset start: pc = reset,
// s = $FD, i = 1, seven cycles done.
void test_machine_boot(const std::vector<uint8_t>& code, uint16_t nmi = 0x9000, uint16_t reset = 0x8000,
                       uint16_t irq = 0xA000);

struct RecordedCycle {
    char access;  // 'R', 'W', '-', DMA: 'r', 'w', 'M'; halt 'H'
    uint16_t address;
    uint8_t value;
    bool last;
};

// Records bus cycles through the trace observer while alive.
class CycleRecorder {
public:
    using Action = void (*)();
    CycleRecorder();
    ~CycleRecorder();
    const std::vector<RecordedCycle>& cycles() const;
    void clear();  // also forgets the scheduled actions
    // Runs action at the end of the index-th recorded cycle (from 0), after
    // its access and before the next cycle's first tick: an input changed
    // here is seen by the next cycle's NMI sample and IRQ line update.
    void at_cycle_end(size_t index, Action action);
    // "R 8000, W 01FD=80, R FFFF*": access, address, the value of writes,
    // '*' on the instruction's last cycle.
    std::string text() const;
};
