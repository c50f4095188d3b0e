// Isolated mod calls on small cc65 routines (tests/asm/state_routines.s):
// the run-until-return results, budget-only mode, what a scope's end puts
// back, commits, refusals, warnings, statistics and events.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "records/evring.h"
#include "runtime/mod_calls.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

// Runs small routines from a test cartridge through the mod-call interface and checks what each
// call reports and what it leaves behind. The fixture loads the cartridge and powers the machine
// on for every test, and a snapshot type compares machine state before and after. Changes made by
// a plain call last until its scope ends, while a committed call manages its own scope and keeps
// part of the result. The warned-routine list, the statistics and the event ring carry over
// between tests, so some checks measure differences and some depend on test order.
constexpr uint16_t routine_returns = 0x8000;
constexpr uint16_t routine_pulls_too_much = 0x8003;
constexpr uint16_t routine_loops = 0x8006;
constexpr uint16_t routine_jams = 0x8009;
constexpr uint16_t routine_writes_ram = 0x800C;
constexpr uint16_t routine_writes_devices = 0x800F;
constexpr uint16_t routine_calls_inner = 0x8012;
constexpr uint16_t jam_run = 0x9000;  // 128 addresses, each a KIL

// A file that cannot be opened yields an empty vector rather than an error; SetUp turns that into
// a test failure.
std::vector<uint8_t> routines_image() {
    std::ifstream file(std::string(ICEBRAND_TEST_BINARY_DIR) + "/asm/state_routines.nes", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Everything a scope must put back, as comparable bytes.
struct MachineView {
    CpuRegisters cpu_record;
    HwState hw;
    std::vector<uint8_t> prg_ram;
    std::vector<uint8_t> ppu_record;
    std::vector<uint8_t> apu_record;
    uint64_t state_hash;
    uint64_t memory_hash;

    static MachineView take() {
        // The APU may run behind the bus: its state block brings it up to date.
        const uint8_t* apu_bytes = reinterpret_cast<const uint8_t*>(apu_state_block(nullptr));
        MachineView v{cpu, clock_bus.hw, std::vector<uint8_t>(cart.prg_ram, cart.prg_ram + 8192),
                      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&ppu),
                                           reinterpret_cast<const uint8_t*>(&ppu) + sizeof ppu),
                      std::vector<uint8_t>(apu_bytes, apu_bytes + sizeof apu),
                      machine_state_hash(), machine_memory_hash()};
        return v;
    }
    // The records are compared as raw bytes, so a field added to one of them is covered without a
    // change here.
    bool operator==(const MachineView& o) const {
        return std::memcmp(&cpu_record, &o.cpu_record, sizeof cpu_record) == 0 &&
               std::memcmp(&hw, &o.hw, sizeof hw) == 0 && prg_ram == o.prg_ram && ppu_record == o.ppu_record &&
               apu_record == o.apu_record &&
               state_hash == o.state_hash && memory_hash == o.memory_hash;
    }
};

class ModCalls : public ::testing::Test {
protected:
    // The order matters: the cartridge must be in place before the reset sequence, because a 6502
    // takes its first pc from the reset vector at $FFFC.
    void SetUp() override {
        const std::vector<uint8_t> image = routines_image();
        ASSERT_FALSE(image.empty()) << "state_routines.nes was not built";
        ASSERT_TRUE(cart_load_image(image.data(), image.size()));
        machine_power_on(0);
        cpu_reset_sequence();
        // The cycle count in the budget message of the first test follows from this limit.
        cyc_mod_set_budget(1000);
        evring_suppress = 0;
    }
    // Some tests finish with a scope still open, and a failed ASSERT can leave one too. Ending it
    // comes first so the machine is put back; with no scope open the call does nothing. The flush
    // writes out call counts still held, which would otherwise turn up among the next test's
    // events.
    void TearDown() override {
        cyc_mod_isolate_end();
        cyc_mod_set_budget(mod_call_default_budget);
        cyc_mod_flush_events();
    }

    // A call writes its results into the struct it is given, so tests fetch the registers again
    // before the next call instead of passing on the old results.
    static ModCpuRegs entry_registers() {
        ModCpuRegs regs;
        cyc_get_cpu_regs(regs);
        return regs;
    }

    // Ring indexes count up from 0, so the newest event is at total - 1. An empty ring gives a
    // zeroed event.
    static RingEvent last_event() {
        RingEvent e{};
        if (evring_total()) evring_get(evring_total() - 1, e);
        return e;
    }
};

// Captures cannot nest in googletest, so fn must not call stderr_of itself. EXPECT failures inside
// fn still show, since googletest reports them on stdout.
template <typename Fn>
std::string stderr_of(Fn fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// A routine's failure message prints only the first time it fails in the process. The messages can
// be compared here because this is the first test in the file to make these three routines fail.
TEST_F(ModCalls, RunUntilReturnResultsOnRoutines) {
    struct Case {
        uint16_t address;
        int result;  // cpu_run_until_return: 0 returned, 1 budget, 2 stack, 3 jam
        const char* message;
    } cases[] = {
        {routine_returns, 0, ""},
        {routine_calls_inner, 0, ""},
        // The instruction under way when the budget of 1000 runs out completes.
        {routine_loops, 1, "[cyc mod] isolated call to $8006 did not return (budget after 1003 cycles, pc $801F)\n"},
        // JMP 3 + PLA 4 + PLA 4 + RTS 6, landing past the sentinel.
        {routine_pulls_too_much, 2, "[cyc mod] isolated call to $8003 did not return (stack after 17 cycles, pc $"},
        // JMP 3 + the KIL's fetch and four reads; pc stays on the KIL.
        {routine_jams, 3, "[cyc mod] isolated call to $8009 did not return (jam after 8 cycles, pc $8024)\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cyc_mod_isolate_begin());
        ModCpuRegs regs = entry_registers();
        const uint8_t entry_s = regs.s;
        bool returned = false;
        const std::string printed = stderr_of([&] { returned = cyc_mod_call(c.address, &regs); });
        EXPECT_EQ(returned, c.result == 0) << std::hex << c.address;
        // Only the expected text's length is compared. That lets the stack case stop at "pc $",
        // before the address where the RTS landed, and means the empty text of the returning cases
        // checks nothing.
        EXPECT_EQ(printed.substr(0, std::strlen(c.message)), c.message) << std::hex << c.address;
        if (c.result == 0) {
            // A normal return is recognised by pc reaching the sentinel with the stack pointer
            // back at its entry value.
            EXPECT_EQ(regs.pc, mod_call_return_sentinel);
            EXPECT_EQ(regs.s, entry_s);
        } else {
            // The failure event is in the ring as soon as the call is over, before the scope ends,
            // and carries the same result number as the table.
            const RingEvent failure = last_event();
            EXPECT_EQ(failure.kind, ring_mod_fail);
            EXPECT_EQ(failure.a, c.address);
            EXPECT_EQ(failure.b, uint32_t(c.result));
        }
        cyc_mod_isolate_end();
    }
}

// Runs two calls in one scope, the second storing to device registers, then checks that the end
// undoes both.
TEST_F(ModCalls, ScopeRunsWithoutTimePassingAndPutsEverythingBack) {
    const MachineView before = MachineView::take();
    ASSERT_TRUE(cyc_mod_isolate_begin());
    ModCpuRegs regs = entry_registers();
    ASSERT_TRUE(cyc_mod_call(routine_returns, &regs));
    EXPECT_EQ(regs.a, 0x42);
    EXPECT_EQ(regs.x, 0x07);
    EXPECT_EQ(clock_bus.hw.ram[0x10], 0x42);
    EXPECT_EQ(clock_bus.hw.cycles, before.hw.cycles) << "budget-only: no CPU cycle counts as time";
    // The snapshot holds the PPU as plain bytes, so the cast is needed to read a single field from
    // it.
    EXPECT_EQ(ppu.dot, reinterpret_cast<const PpuState*>(before.ppu_record.data())->dot);
    ModCpuRegs second = entry_registers();
    ASSERT_TRUE(cyc_mod_call(routine_writes_devices, &second)) << "device writes are allowed inside a scope";
    EXPECT_EQ(apu.reg[0], 0x3F);
    cyc_mod_isolate_end();
    EXPECT_TRUE(MachineView::take() == before);
}

TEST_F(ModCalls, BudgetOnlyModeRaisesTheExitFlagPastTheLimit) {
    const uint64_t cycles = clock_bus.hw.cycles;
    ASSERT_TRUE(cyc_mod_isolate_begin());
    // The budget is read per call: changing it after the scope has begun still affects the next
    // call.
    cyc_mod_set_budget(0);  // taken as 1
    ModCpuRegs regs = entry_registers();
    stderr_of([&] { EXPECT_FALSE(cyc_mod_call(routine_loops, &regs)); });
    EXPECT_EQ(bus_budget_count, 3u) << "past the limit of 1, the JMP under way completes";
    EXPECT_EQ(leave_native, 0) << "cleared after the call";
    EXPECT_EQ(clock_bus.hw.cycles, cycles);
    cyc_mod_isolate_end();
    cyc_mod_set_budget(mod_call_default_budget);
    ASSERT_TRUE(cyc_mod_isolate_begin());
    regs = entry_registers();
    stderr_of([&] { EXPECT_FALSE(cyc_mod_call(routine_loops, &regs)); });
    EXPECT_GT(bus_budget_count, mod_call_default_budget);
    // The limit is tested between instructions, so the count can run past it by the rest of the
    // last one, but no further than this margin.
    EXPECT_LE(bus_budget_count, mod_call_default_budget + 5);
}

TEST_F(ModCalls, CommitKeepsRamChangesAndRegistersOnly) {
    const MachineView before = MachineView::take();
    ModCpuRegs regs = entry_registers();
    ASSERT_TRUE(cyc_mod_call_commit(routine_writes_ram, &regs));
    EXPECT_FALSE(cyc_mod_in_isolation());
    EXPECT_EQ(clock_bus.hw.ram[0x300], 0x55);
    EXPECT_EQ(cart.prg_ram[0], 0x55);
    EXPECT_EQ(cpu.a, 0x11);
    EXPECT_EQ(cpu.x, 0x22);
    EXPECT_EQ(cpu.y, 0x33);
    EXPECT_EQ(cpu.c, 1);
    EXPECT_EQ(regs.a, 0x11);
    // pc and s are left out of the commit. The interrupted program must go on from where it stood
    // with its own stack, not from the sentinel the routine returned to.
    EXPECT_EQ(cpu.pc, before.cpu_record.pc);
    EXPECT_EQ(cpu.s, before.cpu_record.s);
    EXPECT_EQ(clock_bus.hw.cycles, before.hw.cycles);
    EXPECT_EQ(ppu.dot, reinterpret_cast<const PpuState*>(before.ppu_record.data())->dot);
}

TEST_F(ModCalls, CommitTellsTheCodeWatchAboutWatchedBytes) {
    // Static, so that the lambda can reach it without a capture; it is cleared because it would
    // keep its contents if the test were repeated in one process.
    static std::vector<std::pair<uint32_t, uint8_t>> watched;
    watched.clear();
    // Stores inside the scope reach the watch as well; count the commit's.
    bus_code_watch = [](uint32_t offset, uint8_t value) {
        if (!cyc_mod_in_isolation()) watched.push_back({offset, value});
    };
    bus_watch_map[0x300] = 1;
    // Watch offsets run through the 2048 bytes of internal RAM first, so 2048 is the first byte of
    // PRG RAM, the cart.prg_ram[0] that the routine stores to.
    bus_watch_map[2048] = 1;
    ModCpuRegs regs = entry_registers();
    ASSERT_TRUE(cyc_mod_call_commit(routine_writes_ram, &regs));
    bus_code_watch = code_watch_noop;
    bus_watch_map[0x300] = 0;
    bus_watch_map[2048] = 0;
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[0], (std::pair<uint32_t, uint8_t>{0x300, 0x55}));
    EXPECT_EQ(watched[1], (std::pair<uint32_t, uint8_t>{2048, 0x55}));
}

// The same routine succeeds as a plain call in a scope, where the end undoes its device stores. A
// commit keeps only RAM and registers, so it refuses the call and rolls back the RAM and registers
// too.
TEST_F(ModCalls, CommitOfADeviceWriteLeavesNoTrace) {
    const MachineView before = MachineView::take();
    ModCpuRegs regs = entry_registers();
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(cyc_mod_call_commit(routine_writes_devices, &regs)); }),
              "[cyc mod] committed call to $800F stored to 2 device register(s); not committed\n");
    EXPECT_TRUE(MachineView::take() == before);
    regs = entry_registers();
    stderr_of([&] { EXPECT_FALSE(cyc_mod_call_commit(routine_loops, &regs)); });
    EXPECT_TRUE(MachineView::take() == before) << "a failed call commits nothing";
}

TEST_F(ModCalls, MisuseIsRefusedWithItsMessage) {
    ModCpuRegs regs = entry_registers();
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(cyc_mod_call(routine_returns, &regs)); }),
              "[cyc mod] cyc_mod_call($8000) outside cyc_mod_isolate_begin/end\n");
    ASSERT_TRUE(cyc_mod_isolate_begin());
    EXPECT_EQ(stderr_of([] { EXPECT_FALSE(cyc_mod_isolate_begin()); }), "[cyc mod] isolated scopes do not nest\n");
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(cyc_mod_call_commit(routine_returns, &regs)); }),
              "[cyc mod] cyc_mod_call_commit($8000) inside an isolated scope\n");
    cyc_mod_isolate_end();
    // TearDown relies on this second end being harmless.
    cyc_mod_isolate_end();  // outside a scope: nothing
    cyc_mod_allow_hooks(true);
    EXPECT_EQ(isolation_allows_hooks, 0) << "outside a scope the permission does not change";
}

// A failed call leaves the scope open, so all these failures run inside one scope.
TEST_F(ModCalls, EachFailingRoutineWarnsOnceUntilTheListIsFull) {
    ASSERT_TRUE(cyc_mod_isolate_begin());
    auto fail_at = [](uint16_t address) {
        ModCpuRegs regs = entry_registers();
        return stderr_of([&] { cyc_mod_call(address, &regs); });
    };
    EXPECT_NE(fail_at(jam_run), "");
    EXPECT_EQ(fail_at(jam_run), "") << "warned once";
    // The tests before may have listed other routines: fill the list with
    // distinct jam addresses and count the ones that print.
    int printed = 0;
    for (int i = 1; i < 100; ++i) printed += fail_at(uint16_t(jam_run + i)) != "";
    EXPECT_GE(printed, 63);
    // Address 120 lies outside the loop's 1 to 99, so it has not failed before. Its first message
    // would print in either case; the second one shows that the list had no room to remember it.
    EXPECT_NE(fail_at(uint16_t(jam_run + 120)), "");
    EXPECT_NE(fail_at(uint16_t(jam_run + 120)), "") << "with the list full, every failure prints";
}

TEST_F(ModCalls, StatisticsAndFrameEvents) {
    // The statistics add up over the whole process, so only differences from this starting point
    // are meaningful. The flush below likewise clears out calls counted earlier.
    ModIsolateStats start;
    cyc_mod_isolate_stats(start);
    cyc_mod_flush_events();
    const uint64_t events_before = evring_total();
    ASSERT_TRUE(cyc_mod_isolate_begin());
    ModCpuRegs regs = entry_registers();
    ASSERT_TRUE(cyc_mod_call(routine_returns, &regs));
    regs = entry_registers();
    ASSERT_TRUE(cyc_mod_call(routine_returns, &regs));
    regs = entry_registers();
    stderr_of([&] { cyc_mod_call(routine_pulls_too_much, &regs); });
    cyc_mod_isolate_end();
    ModIsolateStats now;
    cyc_mod_isolate_stats(now);
    EXPECT_EQ(now.scopes - start.scopes, 1u);
    EXPECT_EQ(now.calls - start.calls, 3u);
    // A failed call counts in calls as well as in failed, and its cycles are added too: 2 * 16 +
    // 17 = 49.
    EXPECT_EQ(now.failed - start.failed, 1u);
    // JMP 3 + LDA 2 + STA 3 + LDX 2 + RTS 6 per successful call; 17 for the failure.
    EXPECT_EQ(now.cycles - start.cycles, 2 * 16u + 17u);
    EXPECT_EQ(evring_total(), events_before + 1) << "only the failure was recorded inside the scope";
    cyc_mod_flush_events();
    std::vector<RingEvent> calls;
    // Calls are gathered per routine and reach the ring at the flush, as address, number of calls
    // and total cycles. Two successful calls become one event with 2 and 32. The range also holds
    // the failure event, which the kind test skips.
    for (uint64_t i = events_before; i < evring_total(); ++i) {
        RingEvent e;
        ASSERT_TRUE(evring_get(i, e));
        if (e.kind == ring_mod_call) calls.push_back(e);
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a, routine_returns);
    EXPECT_EQ(calls[0].b, 2u);
    EXPECT_EQ(calls[0].c, 32u);
    EXPECT_EQ(calls[1].a, routine_pulls_too_much);
    EXPECT_EQ(calls[1].b, 1u);
}

TEST_F(ModCalls, NativeGuardAndFinish) {
    const uint8_t expected[2] = {0x42, 0x43};
    clock_bus.hw.ram[0x20] = 0x42;
    clock_bus.hw.ram[0x21] = 0x43;
    const ModNativeExpectation ram_bytes = {0x20, expected, 2};
    EXPECT_FALSE(cyc_mod_native_guard(&ram_bytes, 1, 10)) << "outside a scope";
    ASSERT_TRUE(cyc_mod_isolate_begin());
    EXPECT_FALSE(cyc_mod_native_guard(&ram_bytes, 1, 10)) << "hooks not allowed";
    cyc_mod_allow_hooks(true);
    // No call is running to set these up, so the test does it by hand: with 100 cycles left, a
    // request for 10 fits and one for 101 does not.
    bus_budget_count = 0;
    bus_budget_limit = 100;
    EXPECT_TRUE(cyc_mod_native_guard(&ram_bytes, 1, 10));
    EXPECT_FALSE(cyc_mod_native_guard(&ram_bytes, 1, 101)) << "more cycles than the budget has";
    EXPECT_FALSE(cyc_mod_native_guard(&ram_bytes, 0, 10));
    // The byte at 0x21 is 0x43 while expected[0] is 0x42, so the comparison fails.
    const ModNativeExpectation wrong = {0x21, expected, 1};
    EXPECT_FALSE(cyc_mod_native_guard(&wrong, 1, 10));
    const ModNativeExpectation rom = {0x8000, expected, 1};
    EXPECT_FALSE(cyc_mod_native_guard(&rom, 1, 10)) << "ROM bytes are never guarded";
    // Two bytes from 0xFFFF would run past the 16-bit address space.
    const ModNativeExpectation past_the_end = {0xFFFF, expected, 2};
    EXPECT_FALSE(cyc_mod_native_guard(&past_the_end, 1, 10));
    cpu.irq_pending = 1;
    EXPECT_FALSE(cyc_mod_native_guard(&ram_bytes, 1, 10));
    cpu.irq_pending = 0;

    // Finishing charges 10 cycles to the budget, moves pc to the third argument and leaves the
    // byte at address 0x0020, here 0x42, on the data bus.
    cyc_mod_native_finish(10, 0x0020, 0x8123);
    EXPECT_EQ(bus_budget_count, 10u);
    EXPECT_EQ(cpu.pc, 0x8123);
    EXPECT_EQ(clock_bus.hw.data_bus, 0x42);
}
