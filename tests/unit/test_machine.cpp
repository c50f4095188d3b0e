/*
 * Builds a 32 KB program, installs it as the global cartridge and powers the machine on, then
 * turns its traced bus cycles into a list that tests can read as text. The trace observer is a
 * plain function, so the recorded cycles and scheduled actions live in file-level vectors that
 * every CycleRecorder shares; use one at a time. A recorder sees only the cycles that run while it
 * is alive.
 */
#include "test_machine.h"

#include <cstdio>

#include "cartridge/board.h"
#include "core/cpu.h"
#include "machine/machine.h"
#include "records/cart.h"

namespace {
std::vector<uint8_t> program_storage;
std::vector<RecordedCycle> recorded;

struct ScheduledAction {
    size_t index;
    CycleRecorder::Action action;
};
std::vector<ScheduledAction> scheduled;

void record(const TraceCycleRecord& r, uint8_t) {
    char access = char(r.access);
    if (r.dma) access = r.halt ? 'H' : (r.access == 'R' ? 'r' : r.access == 'W' ? 'w' : 'M');
    recorded.push_back({access, r.address, r.value, r.last != 0});
    // The cycle is already in the list, so index 0 fires at size 1. An action must not schedule or
    // clear, because this loop is walking the same vector.
    for (const ScheduledAction& s : scheduled)
        if (s.index + 1 == recorded.size()) s.action();
}
}  // namespace

std::vector<uint8_t> test_program(const std::vector<uint8_t>& code, uint16_t nmi, uint16_t reset, uint16_t irq) {
    std::vector<uint8_t> prg(0x8000, 0xEA);
    // Code stops short of the last six bytes, which hold the vectors, low byte first: offset
    // 0x7FFA is CPU address $FFFA.
    for (size_t i = 0; i < code.size() && i < 0x7FFA; ++i) prg[i] = code[i];
    prg[0x7FFA] = uint8_t(nmi);
    prg[0x7FFB] = uint8_t(nmi >> 8);
    prg[0x7FFC] = uint8_t(reset);
    prg[0x7FFD] = uint8_t(reset >> 8);
    prg[0x7FFE] = uint8_t(irq);
    prg[0x7FFF] = uint8_t(irq >> 8);
    return prg;
}

void test_machine_boot(const std::vector<uint8_t>& code, uint16_t nmi, uint16_t reset, uint16_t irq) {
    test_machine_load(test_program(code, nmi, reset, irq));
    cpu_reset_sequence();
}

void test_machine_load(const std::vector<uint8_t>& prg) {
    // The cartridge keeps a bare pointer, so the bytes are copied to storage that outlives the
    // caller's vector. The next load replaces them.
    program_storage = prg;
    program_storage.resize(0x8000, 0);
    cart = {};
    cart.prg_rom = program_storage.data();
    cart.prg_rom_size = 0x8000;
    cart.prg_pages_4k = 8;
    cart.prg_ram_size = 8192;
    cart.header.prg_rom_size = 0x8000;
    cart.header.prg_ram_size = 8192;
    machine_power_on(0);
}

CycleRecorder::CycleRecorder() {
    recorded.clear();
    scheduled.clear();
    trace_enabled = 1;
    trace_set_observer(record);
}
CycleRecorder::~CycleRecorder() {
    scheduled.clear();
    trace_set_observer(nullptr);
    trace_enabled = 0;
}
const std::vector<RecordedCycle>& CycleRecorder::cycles() const { return recorded; }
void CycleRecorder::clear() {
    recorded.clear();
    scheduled.clear();
}
void CycleRecorder::at_cycle_end(size_t index, Action action) { scheduled.push_back({index, action}); }
std::string CycleRecorder::text() const {
    std::string out;
    char item[32];
    for (const RecordedCycle& c : recorded) {
        char value[4] = "";
        if (c.access == 'W' || c.access == 'w') std::snprintf(value, sizeof value, "=%02X", c.value);
        std::snprintf(item, sizeof item, "%s%c %04X%s%s", out.empty() ? "" : ", ", c.access, c.address, value,
                      c.last ? "*" : "");
        out += item;
    }
    return out;
}
