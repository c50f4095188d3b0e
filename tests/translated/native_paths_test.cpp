// Translated code against the interpreter on tests/asm/native_paths.s: each
// scenario runs both ways and must give the same bus cycles (addresses,
// values, directions, last-cycle marks), the same trace hash, registers and
// RAM. Only the access kinds of opcode and operand fetches differ, and those
// are not part of the trace.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/native_dispatch.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "records/rom_patches.h"
#include "runtime/mod_api.h"
#include "translated_harness.h"

namespace {

// Scenario entry points in native_paths.s.
constexpr uint16_t alu_mix = 0x8100;
constexpr uint16_t ind_jump = 0x8800;
constexpr uint16_t rts_hook = 0x8900;
constexpr uint16_t straddle_three = 0x8FF6;
constexpr uint16_t straddle_two = 0x9FFF;
constexpr uint16_t imm_loop = 0xA300;
constexpr uint16_t store_rom = 0xA400;
constexpr uint16_t poll_2002 = 0xA500;
constexpr uint16_t nmi_loop = 0xA600;
constexpr uint16_t brk_test = 0xA900;
constexpr uint16_t kil_test = 0xA980;
constexpr uint16_t edge_branch = 0xAFF8;
constexpr uint16_t onebyte_edge = 0xBFFC;

// Both runs, and that the translated one really ran translated code.
void expect_same_machine(const Scenario& scenario, bool expect_native = true) {
    const RunResult interpreted = run_scenario(scenario, false);
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(interpreted.native_cycles, 0u);
    if (expect_native) {
        EXPECT_GT(translated.native_cycles, 0u);
    }
    EXPECT_EQ(translated.cycle_text, interpreted.cycle_text);
    EXPECT_EQ(translated.trace_hash, interpreted.trace_hash);
    EXPECT_EQ(0, std::memcmp(&translated.cpu, &interpreted.cpu, sizeof(CpuRegisters)));
    EXPECT_EQ(translated.ram, interpreted.ram);
}

// The page after an instruction's page showing another bank: reads beyond
// the instruction there must come from the bus, not from the build's bytes.
void map_bank_5_at_b000() { cart.prg_map[3] = 5u << 12; }
void map_bank_5_at_c000() { cart.prg_map[4] = 5u << 12; }

struct PathCase {
    const char* name;
    uint16_t start;
    size_t cycles;
    void (*prepare)() = nullptr;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase path_cases[] = {
    {"the whole program from reset", 0, 60000},
    {"every addressing mode and operation", alu_mix, 20000},
    {"JMP ($02FF) and its target", ind_jump, 40},
    {"a backward branch across a page", 0x8EF0, 60},
    {"a branch at $AFFE reading the next page", edge_branch, 60},
    {"a one-byte instruction at $BFFF", onebyte_edge, 30},
    {"a branch at $AFFE with another bank at $B000", edge_branch, 60, map_bank_5_at_b000},
    {"a one-byte instruction at $BFFF with another bank at $C000", onebyte_edge, 30, map_bank_5_at_c000},
    {"a three-byte load at $8FFE", straddle_three, 40},
    {"an immediate load at $9FFF", straddle_two, 30},
    {"BRK and the IRQ handler's RTI", brk_test, 40},
    {"a KIL after an INX", kil_test, 40},
    {"a loop polling $2002", poll_2002, 500},
};

class TranslatedPaths : public testing::TestWithParam<PathCase> {};

TEST_P(TranslatedPaths, GiveTheInterpretersBusCycles) {
    Scenario scenario;
    scenario.start_pc = GetParam().start;
    scenario.cycles = GetParam().cycles;
    scenario.prepare = GetParam().prepare;
    expect_same_machine(scenario);
}

INSTANTIATE_TEST_SUITE_P(NativePaths, TranslatedPaths, testing::ValuesIn(path_cases));

// With the PC histogram on, the dispatcher takes the profiling variant of
// every piece, which must run the same cycles.
void histogram_on() { pc_histogram_on = 1; }

TEST(NativeDispatch, TheProfilingVariantGivesTheSameCycles) {
    Scenario scenario;
    scenario.cycles = 60000;
    scenario.prepare = histogram_on;
    expect_same_machine(scenario);
    pc_histogram_on = 1;
    uint16_t offset;
    const NativeChunkEntry* entry = native_lookup(0x8100, offset);
    pc_histogram_on = 0;
    EXPECT_EQ(entry, &native_tables.profiling[0]);
    EXPECT_EQ(native_lookup(0x8100, offset), &native_tables.plain[0]);
    EXPECT_EQ(offset, 0x100);
}

TEST(NativeDispatch, AllButTheUntranslatableShareRunNatively) {
    Scenario scenario;
    scenario.cycles = 60000;
    const RunResult translated = run_scenario(scenario, true);
    // Only JMP ($02FF)'s target and the code after BRK are found by no flow.
    EXPECT_GT(translated.native_cycles, scenario.cycles * 95 / 100);
}

// Page $9000 showing another bank: the load at $8FFE must not run natively,
// since its last byte comes from there; the interpreter reads the other bank.
void map_bank_5_at_9000() { cart.prg_map[1] = 5u << 12; }
void map_bank_5_at_a000() { cart.prg_map[2] = 5u << 12; }

TEST(NativeStraddle, RunsNativelyOnlyWhileTheFollowingBankIsMapped) {
    load_test_image();
    EXPECT_TRUE(native_can_enter(0x8FFE));
    EXPECT_TRUE(native_can_enter(0x9FFF));
    map_bank_5_at_9000();
    EXPECT_FALSE(native_can_enter(0x8FFE));
    EXPECT_TRUE(native_can_enter(0x8FFD));
    map_bank_5_at_a000();
    EXPECT_FALSE(native_can_enter(0x9FFF));
}

TEST(NativeStraddle, WithoutTheFollowingBankGivesTheInterpretersCycles) {
    for (auto remap : {map_bank_5_at_9000, map_bank_5_at_a000}) {
        Scenario scenario;
        scenario.start_pc = remap == map_bank_5_at_9000 ? straddle_three : straddle_two;
        scenario.cycles = 40;
        scenario.prepare = remap;
        expect_same_machine(scenario, remap == map_bank_5_at_9000);
    }
}

// The board switching page $A000 to bank 6 at the end of a store's write
// cycle: translated code must go back to the dispatcher after every write at
// $4020 or above, as the interpreter decodes the next byte from the new bank.
void switch_a000_to_bank_6() { cart.prg_map[2] = 6u << 12; }

TEST(NativeBankSwitch, AStoreInsideAPieceEndsIt) {
    struct Case {
        const char* store;
        size_t write_cycle;  // from store_rom's first cycle
    };
    for (const Case& c : {Case{"STA $8000", 5}, Case{"STX $6000", 11}, Case{"STA $4020,Y", 18}}) {
        SCOPED_TRACE(c.store);
        Scenario scenario;
        scenario.start_pc = store_rom;
        scenario.cycles = 80;
        scenario.changes = {{c.write_cycle, switch_a000_to_bank_6}};
        expect_same_machine(scenario);
    }
}

// An NMI whose edge falls in each cycle of the loop: the entry starts after
// an opcode fetch inside a piece, and the pushed pc is that instruction's.
void nmi_edge() { cpu_sample_nmi_line(1); }
void nmi_line_low() { cpu_sample_nmi_line(0); }

TEST(NativeInterrupts, AnNmiAtEveryCycleOfALoop) {
    for (size_t edge = 0; edge < 20; ++edge) {
        SCOPED_TRACE(edge);
        Scenario scenario;
        scenario.start_pc = nmi_loop;
        scenario.cycles = 120;
        scenario.changes = {{edge, nmi_edge}, {edge + 30, nmi_line_low}};
        expect_same_machine(scenario);
    }
}

void clear_i() { cpu.i = 0; }
void raise_irq() { cart.regs.irq_out = 1; }
void lower_irq() { cart.regs.irq_out = 0; }

TEST(NativeInterrupts, AnIrqAtEveryCycleOfALoop) {
    for (size_t edge = 0; edge < 20; ++edge) {
        SCOPED_TRACE(edge);
        Scenario scenario;
        scenario.start_pc = nmi_loop;
        scenario.cycles = 100;
        scenario.prepare = clear_i;
        scenario.changes = {{edge, raise_irq}, {edge + 12, lower_irq}};
        expect_same_machine(scenario);
    }
}

// The frame runner raises the leave flag at the end of the frame; the run
// stops at the next instruction boundary in both modes.
TEST(NativeLeave, APollingLoopStopsAtTheNextInstructionBoundary) {
    for (size_t end = 3; end < 12; ++end) {
        SCOPED_TRACE(end);
        Scenario scenario;
        scenario.start_pc = poll_2002;
        scenario.cycles = end;
        const RunResult translated = run_scenario(scenario, true);
        const RunResult interpreted = run_scenario(scenario, false);
        EXPECT_EQ(translated.cycle_text, interpreted.cycle_text);
        EXPECT_TRUE(translated.cpu.pc == poll_2002 || translated.cpu.pc == poll_2002 + 3);
        EXPECT_EQ(translated.cpu.pc, interpreted.cpu.pc);
    }
}

// The PPU raises the leave flag when line 241 starts; a loop polling $2002
// for the vertical blank inside one piece stops at the instruction boundary
// after it, on the same cycle in both modes.
TEST(NativeLeave, APollingLoopEndsAtTheFrameBoundary) {
    Scenario scenario;
    scenario.start_pc = poll_2002;
    scenario.frames = 1;
    const RunResult translated = run_scenario(scenario, true);
    const RunResult interpreted = run_scenario(scenario, false);
    EXPECT_GT(translated.native_cycles, 20000u);
    EXPECT_EQ(translated.cycles.size(), interpreted.cycles.size());
    EXPECT_EQ(translated.cycle_text, interpreted.cycle_text);
    EXPECT_EQ(translated.cpu.pc, interpreted.cpu.pc);
    EXPECT_TRUE(translated.cpu.pc == poll_2002 || translated.cpu.pc == poll_2002 + 3 ||
                translated.cpu.pc == poll_2002 + 5);
}

void patch(uint8_t by_file_offset, uint32_t offset, uint16_t address, uint8_t compare, uint8_t value) {
    rom_patches[0] = RomReadPatch{.address = address, .value = value, .compare = compare,
                                  .by_file_offset = by_file_offset, .offset = offset};
    rom_patch_total = 1;
}
// LDA #$42's immediate byte at $A301 (ROM offset $2301).
void patch_immediate() { patch(1, 0x2301, 0, 0x42, 0x99); }
// STA $10 ($85 at $A302) becomes STX $10 ($86).
void patch_opcode() { patch(1, 0x2302, 0, 0x85, 0x86); }
// STA $10's address operand at $A303 becomes $12.
void patch_address_operand() { patch(0, 0, 0xA303, 0, 0x12); }
// A patch that gives a byte its own value changes nothing.
void patch_same_value() { patch(1, 0x2302, 0, 0x85, 0x85); }

TEST(NativeRomPatch, AnImmediateOperandTakesThePatchedByteInTranslatedCode) {
    Scenario scenario;
    scenario.start_pc = imm_loop;
    scenario.cycles = 200;
    scenario.prepare = patch_immediate;
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(translated.code_patched, 0);
    EXPECT_GT(translated.native_cycles, 150u);
    EXPECT_EQ(translated.ram[0x10], 0x99);
    EXPECT_EQ(translated.ram[0x11], 0x99);  // the data read of $A301 is patched too
    expect_same_machine(scenario);
}

TEST(NativeRomPatch, APatchedOpcodeOrAddressSendsTheCodeToTheInterpreter) {
    for (auto prepare : {patch_opcode, patch_address_operand}) {
        Scenario scenario;
        scenario.start_pc = imm_loop;
        scenario.cycles = 200;
        scenario.prepare = prepare;
        const RunResult translated = run_scenario(scenario, true);
        EXPECT_EQ(translated.code_patched, 1);
        expect_same_machine(scenario, false);
    }
    Scenario unchanged;
    unchanged.start_pc = imm_loop;
    unchanged.cycles = 200;
    unchanged.prepare = patch_same_value;
    EXPECT_EQ(run_scenario(unchanged, true).code_patched, 0);
}

// A replacement image whose immediate byte differs: translated fetches
// re-read the real ROM.
void real_rom_immediate() {
    cart.prg_rom[0x2301] = 0x77;
    fetch_real_rom = 1;
}

TEST(NativeRomPatch, ARealRomFetchReachesTheImmediateOperand) {
    Scenario scenario;
    scenario.start_pc = imm_loop;
    scenario.cycles = 200;
    scenario.prepare = real_rom_immediate;
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(translated.ram[0x10], 0x77);
    expect_same_machine(scenario);
}

// The program's PRG ROM and CHR as one image, a byte of PRG changed.
std::vector<uint8_t> rom_image_with(uint32_t offset, uint8_t value) {
    std::vector<uint8_t> image(cyc_rom_read(nullptr, 0));
    cyc_rom_read(image.data(), image.size());
    image[offset] = value;
    return image;
}

// A data byte beside the loop (padding no instruction holds) changes; the
// loop's immediate byte stays.
void apply_data_byte() {
    ASSERT_FALSE(native_is_translated_byte(0x2380));
    const std::vector<uint8_t> image = rom_image_with(0x2380, 0x5A);
    ASSERT_TRUE(cyc_rom_apply_data(image.data(), image.size()));
    EXPECT_EQ(fetch_real_rom, 1);
    EXPECT_EQ(code_patched, 0);
}

TEST(NativeRomData, AChangedDataByteKeepsTranslatedCodeAndReadsTheNewBytes) {
    Scenario scenario;
    scenario.start_pc = imm_loop;
    scenario.cycles = 200;
    scenario.prepare = apply_data_byte;
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(translated.code_patched, 0);
    EXPECT_GT(translated.native_cycles, 150u);
    EXPECT_EQ(cart.prg_rom[0x2380], 0x5A);
    expect_same_machine(scenario);
}

TEST(NativeRomData, AChangedByteOfTranslatedCodeRefusesTheImage) {
    Scenario scenario;
    scenario.start_pc = imm_loop;
    scenario.cycles = 10;
    const RunResult loaded = run_scenario(scenario, true);
    ASSERT_EQ(loaded.code_patched, 0);
    ASSERT_TRUE(native_is_translated_byte(0x2301));
    const std::vector<uint8_t> image = rom_image_with(0x2301, 0x99);
    EXPECT_FALSE(cyc_rom_apply_data(image.data(), image.size()));
    EXPECT_EQ(cart.prg_rom[0x2301], 0x42) << "nothing is written";
    EXPECT_EQ(fetch_real_rom, 0);
}

// The return hook sees pc and s already updated by the RTS.
struct HookCall {
    uint16_t pc;
    uint8_t s;
    bool operator==(const HookCall&) const = default;
};
std::vector<HookCall> hook_calls;
void record_return() { hook_calls.push_back({cpu.pc, cpu.s}); }
void set_return_hook() { bus_return_hook = record_return; }

TEST(NativeReturnHook, RunsAfterTheRtsHasStoredPcAndS) {
    Scenario scenario;
    scenario.start_pc = rts_hook;
    scenario.cycles = 40;
    scenario.prepare = set_return_hook;
    hook_calls.clear();
    const RunResult interpreted = run_scenario(scenario, false);
    const std::vector<HookCall> interpreted_calls = hook_calls;
    hook_calls.clear();
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(hook_calls, interpreted_calls);
    ASSERT_FALSE(hook_calls.empty());
    EXPECT_EQ(hook_calls[0].pc, rts_hook + 3);  // JSR's return address + 1
    EXPECT_EQ(hook_calls[0].s, 0xFF);  // back to the stack level of main (S = $FF)
    EXPECT_EQ(translated.cycle_text, interpreted.cycle_text);
}

// An isolated call (budget-only mode: bus cycles counted, time standing
// still) into translated code returns to its sentinel: the frame runner must
// not take the unchanged clock for a piece that made no progress and
// interpret one more instruction there.
TEST(NativeBudget, AnIsolatedCallIntoTranslatedCodeStopsAtItsSentinel) {
    load_test_image();
    cpu_reset_sequence();
    const uint8_t s = cpu.s;
    uint8_t* ram = machine_cpu_ram();
    ram[0x100 + s] = 0x5F;  // the routine's RTS lands on $5FFF
    ram[0x100 + uint8_t(s - 1)] = 0xFE;
    cpu.s = uint8_t(s - 2);
    cpu.pc = rts_hook;  // JSR @sub / INX / RTS
    cpu.x = 0;
    const uint64_t cycles = clock_bus.hw.cycles;
    bus_budget_only = 1;
    bus_budget_limit = 1000;
    bus_budget_count = 0;
    leave_native = 0;
    const int result = cpu_run_until_return(0x5FFF, s);
    bus_budget_only = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cpu.pc, 0x5FFF);
    EXPECT_EQ(cpu.x, 1);
    EXPECT_EQ(bus_budget_count, 6u + 6u + 2u + 6u);  // JSR, the inner RTS, INX, RTS
    EXPECT_EQ(clock_bus.hw.cycles, cycles);
}

TEST(NativeTables, MarkTranslatedAndFoldedBytes) {
    // LDA #$42 at $A300: both bytes are translated, only the opcode folded.
    EXPECT_TRUE(native_is_translated_byte(0x2300));
    EXPECT_TRUE(native_is_translated_byte(0x2301));
    EXPECT_TRUE(native_is_folded_byte(0x2300));
    EXPECT_FALSE(native_is_folded_byte(0x2301));
    // STA $10: the address operand is folded.
    EXPECT_TRUE(native_is_folded_byte(0x2303));
    // The vectors are data.
    EXPECT_FALSE(native_is_translated_byte(0x7FFA));
    EXPECT_FALSE(native_is_translated_byte(0x20000));
}

}  // namespace
