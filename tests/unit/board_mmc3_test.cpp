/*
 * Checks the MMC3 and related boards with tables of register writes and the state that must
 * follow: PRG and CHR banks, mirroring, PRG-RAM access, nametable pages and the IRQ line. Banking
 * cases go to run_case, while IRQ cases are small scripts of writes, A12 edges and CPU cycles that
 * run_irq_case plays on a freshly loaded board. The tests work on the globals cart, clock_bus and
 * board_options, so a board is loaded before its registers are written, and the trace switch is
 * turned off again after use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board_case_table.h"
#include "records/trace.h"
#include "video_audio/ppu.h"

namespace {

// Takes one 1 KB page number per 1 KB slot of the pattern tables, from $0000 upwards. A 2 KB bank
// therefore fills two neighbouring arguments: register value 0x0B appears as 10, 11.
std::array<int, 8> chr_pages_of(int a, int b, int c, int d, int e, int f, int g, int h) {
    return {a, b, c, d, e, f, g, h};
}

// Writes that load registers R0-R5 of an MMC3-style select/data pair.
std::vector<Write> chr_registers(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3, uint8_t r4, uint8_t r5,
                                 uint8_t select_bits = 0) {
    const uint8_t values[] = {r0, r1, r2, r3, r4, r5};
    std::vector<Write> writes;
    for (uint8_t r = 0; r < 6; ++r) {
        // The select write comes first because $8001 loads the register selected last. select_bits
        // goes into each select byte because that byte also holds the mode: if 0x80 were sent only
        // once, the next select would turn CHR inversion off again.
        writes.push_back({0x8000, uint8_t(select_bits | r)});
        writes.push_back({0x8001, values[r]});
    }
    return writes;
}

}  // namespace

// PRG and CHR banking in every mode, and the mirroring register, of the MMC3
// and the boards that share its bank registers.
TEST(Mmc3Family, Banking) {
    // The expected pages follow from the register values. 128 KB of PRG is 16 banks of 8 KB, so
    // bank 0x13 wraps to 3. Namco 118 keeps six bank bits and adds 64 in the upper pattern table:
    // 0x42 gives pages 2 and 3 in slots 0 and 1, and 0x43 gives 67 in slot 5. TC0190 counts its
    // first two CHR registers in 2 KB units, so 4 gives pages 8 and 9, where an MMC3 would show 4
    // and 5. A std::nullopt stands where a case states no expectation.
    const BoardCase cases[] = {
        {"MMC3 power-on", board(4, 128, 128), {}, pages_8k(0, 1, 14, 15), chr_pages_of(0, 1, 0, 1, 0, 0, 0, 0),
         mirroring_vertical},
        {"MMC3 R6 and R7", board(4, 128, 128), {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 5}},
         pages_8k(3, 5, 14, 15)},
        {"MMC3 PRG swap puts R6 at $C000", board(4, 128, 128),
         {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 5}, {0x8000, 0x46}}, pages_8k(14, 5, 3, 15)},
        {"MMC3 bank beyond the ROM wraps", board(4, 128, 128), {{0x8000, 6}, {0x8001, 0x13}},
         pages_8k(3, 1, 14, 15)},
        {"MMC3 2 KB banks ignore bit 0", board(4, 128, 128), chr_registers(0x0B, 0x20, 1, 2, 3, 4), std::nullopt,
         chr_pages_of(10, 11, 32, 33, 1, 2, 3, 4)},
        {"MMC3 CHR inversion", board(4, 128, 128), chr_registers(0x0B, 0x20, 1, 2, 3, 4, 0x80), std::nullopt,
         chr_pages_of(1, 2, 3, 4, 10, 11, 32, 33)},
        {"MMC3 $A000 horizontal", board(4, 128, 128), {{0xA000, 1}}, std::nullopt, std::nullopt,
         mirroring_horizontal},
        {"MMC3 $A000 vertical", board(4, 128, 128), {{0xA000, 1}, {0xA000, 0}}, std::nullopt, std::nullopt,
         mirroring_vertical},
        {"MMC3 registers repeat every two bytes", board(4, 128, 128), {{0x9FFE, 6}, {0x9FFF, 2}},
         pages_8k(2, 1, 14, 15)},
        {"TxSROM ignores $A000", board(118, 128, 128), {{0xA000, 1}}, std::nullopt, std::nullopt,
         mirroring_vertical},
        {"Namco 108: three select bits, four-bit PRG banks", board(206, 128, 64),
         {{0x8000, 0x46}, {0x8001, 0x22}, {0xA000, 0x01}}, pages_8k(2, 1, 14, 15), std::nullopt,
         mirroring_horizontal},
        {"Namco 108: six-bit CHR banks", board(206, 128, 128), chr_registers(0xC4, 0, 0x45, 0, 0, 0),
         std::nullopt, chr_pages_of(4, 5, 0, 1, 5, 0, 0, 0)},
        {"Namco 108 ignores $C000-$FFFF", board(206, 128, 64), {{0xC000, 6}, {0xC001, 3}, {0xE000, 7}},
         pages_8k(0, 1, 14, 15)},
        {"DxROM submapper 1 keeps the first 32 KB", board(206, 128, 64, 1), {{0x8000, 6}, {0x8001, 3}},
         pages_32k(0)},
        {"Namco 109 power-on", board(76, 128, 128), {}, pages_16k(0, 7), chr_pages_of(0, 1, 0, 1, 0, 1, 0, 1)},
        {"Namco 109 2 KB CHR banks", board(76, 128, 128),
         {{0x8000, 2}, {0x8001, 5}, {0x8000, 5}, {0x8001, 7}, {0x8000, 6}, {0x8001, 3}}, pages_8k(3, 1, 14, 15),
         chr_pages_of(10, 11, 0, 1, 0, 1, 14, 15)},
        {"Namco 118: CHR A16 follows PPU A12", board(88, 128, 128), chr_registers(0x42, 0, 1, 0x43, 0, 0),
         std::nullopt, chr_pages_of(2, 3, 0, 1, 65, 67, 64, 64)},
        {"Namco 118 one-screen power-on", board(154, 128, 128), {}, std::nullopt, std::nullopt,
         mirroring_one_screen_0},
        {"Namco 118 one-screen: bit 6 of any write", board(154, 128, 128), {{0xE000, 0x40}}, std::nullopt,
         std::nullopt, mirroring_one_screen_1},
        {"RAMBO-1 power-on", board(64, 128, 128), {}, pages_8k(0, 0, 0, 15)},
        {"RAMBO-1 R6, R7 and R15", board(64, 128, 128),
         {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}, {0x8000, 0x0F}, {0x8001, 5}}, pages_8k(3, 4, 5, 15)},
        {"RAMBO-1 PRG swap", board(64, 128, 128),
         {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}, {0x8000, 0x4F}, {0x8001, 5}}, pages_8k(5, 4, 3, 15)},
        {"RAMBO-1 1 KB mode uses R8 and R9", board(64, 128, 128),
         {{0x8000, 0x20}, {0x8001, 10}, {0x8000, 0x28}, {0x8001, 20}, {0x8000, 0x21}, {0x8001, 11},
          {0x8000, 0x29}, {0x8001, 21}},
         std::nullopt, chr_pages_of(10, 20, 11, 21, 0, 0, 0, 0)},
        {"RAMBO-1 2 KB mode, inverted", board(64, 128, 128), chr_registers(0x0B, 0x20, 1, 2, 3, 4, 0x80),
         std::nullopt, chr_pages_of(1, 2, 3, 4, 10, 11, 32, 33)},
        {"RAMBO-1 mirroring", board(64, 128, 128), {{0xA000, 1}}, std::nullopt, std::nullopt,
         mirroring_horizontal},
        {"TC0190", board(33, 128, 128),
         {{0x8000, 0x43}, {0x8001, 5}, {0x8002, 4}, {0x8003, 6}, {0xA000, 1}, {0xA001, 2}, {0xA002, 3},
          {0xA003, 7}},
         pages_8k(3, 5, 14, 15), chr_pages_of(8, 9, 12, 13, 1, 2, 3, 7), mirroring_horizontal},
        {"TC0190 decodes $C000 as $8000", board(33, 128, 128), {{0xC000, 2}}, pages_8k(2, 0, 14, 15),
         std::nullopt, mirroring_vertical},
        {"TC0690 mirroring at $E000", board(48, 128, 128), {{0x8000, 0x43}, {0xE000, 0x40}},
         pages_8k(3, 0, 14, 15), std::nullopt, mirroring_horizontal},
        {"TC0690 R0 leaves the mirroring", board(48, 128, 128), {{0x8000, 0x43}}, std::nullopt, std::nullopt,
         mirroring_vertical},
    };
    for (const BoardCase& c : cases) run_case(c);
}

// TQROM: bit 6 of a CHR register picks the 8 KB CHR-RAM beside the ROM,
// and only those slots take writes.
TEST(Mmc3Family, TqromChrRamSlots) {
    TestImage t = board(119, 128, 64);
    // The shift means 64 << 7 = 8 KB, and it has to be set before the image is loaded.
    t.chr_ram_shift = 7;
    load_and_power_on(t);
    // The 8 KB of RAM leave three bank bits below the select bit: 0x43 gives RAM pages 2 and 3,
    // 0x45 gives page 5 and 0x7F gives page 7. With bit 6 clear, 0x05 stays in ROM at 5 KB, and
    // 0x3F reaches the last of the 64 ROM pages.
    for (const Write& w : chr_registers(0x43, 0x08, 0x45, 0x05, 0x7F, 0x3F)) bus_write(w.address, w.value);
    const uint32_t ram = cart.chr_ram_offset;
    const uint32_t expected[8] = {ram + 2048, ram + 3072, 8 * 1024, 9 * 1024, ram + 5120, 5 * 1024, ram + 7168,
                                  63 * 1024};
    for (unsigned slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(cart.chr_map[slot], expected[slot]) << slot;
        // RAM offsets start at chr_ram_offset, above those of the ROM, so this comparison tells
        // which slots must be writable.
        EXPECT_EQ(cart.chr_slot_writable[slot], expected[slot] >= ram) << slot;
    }
}

// PRG-RAM protection through $A001: bit 7 enables, bit 6 protects writes.
TEST(Mmc3Family, PrgRamEnableAndProtect) {
    TestImage t = board(4, 128, 128);
    t.prg_ram_shift = 7;
    load_and_power_on(t);
    const struct {
        uint8_t a001;
        bool readable;
        bool writable;
    } cases[] = {{0x80, true, true}, {0xC0, true, false}, {0x00, false, false}, {0x40, false, false}};
    // Grows by 0x10 per case, so a byte left by an earlier case can't pass for the one just
    // written.
    uint8_t stored = 0x10;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.a001));
        // The byte is planted with the RAM enabled and unprotected, and only then does the case's
        // own setting apply. In the 0xC0 case 0x20 is planted, the write of 0x21 must be refused,
        // and the read must return 0x20.
        bus_write(0xA001, 0x80);
        bus_write(0x6123, stored);
        bus_write(0xA001, c.a001);
        bus_write(0x6123, uint8_t(stored + 1));
        uint8_t value = 0xEE;
        EXPECT_EQ(board_cpu_read(0x6123, value), c.readable);
        if (c.readable) {
            EXPECT_EQ(value, c.writable ? stored + 1 : stored);
        }
        stored = uint8_t(stored + 0x10);
    }
}

// The CIRAM page some boards take from their CHR registers.
TEST(Mmc3Family, NametablePagesFromChrRegisters) {
    // The page is a byte offset into CIRAM, 0 or 0x400. Without inversion, a 2 KB register of
    // TxSROM covers two nametables, so R0 = 0x80 moves $2000 to 0x400 while $2800 still follows
    // R1, which is 0. With inversion, the 1 KB registers take over and cover one nametable each.
    // The cases that expect 0 set the bit in a neighbouring register, to show that it doesn't leak
    // into the address under test.
    const struct {
        const char* name;
        TestImage image;
        std::vector<Write> writes;
        uint16_t address;
        uint16_t page;
    } cases[] = {
        {"TxSROM: R0 bit 7 for $2000", board(118, 128, 128), {{0x8000, 0}, {0x8001, 0x80}}, 0x2000, 0x400},
        {"TxSROM: R1 for $2800", board(118, 128, 128), {{0x8000, 0}, {0x8001, 0x80}}, 0x2800, 0},
        {"TxSROM inverted: R2 for $2000", board(118, 128, 128),
         {{0x8000, 0x80}, {0x8001, 0x80}, {0x8000, 0x82}, {0x8001, 0x80}}, 0x2000, 0x400},
        {"TxSROM inverted: R3 for $2400", board(118, 128, 128),
         {{0x8000, 0x82}, {0x8001, 0x80}}, 0x2400, 0},
        {"Namco 118 (95): R0 bit 5", board(95, 128, 32), {{0x8000, 0}, {0x8001, 0x20}}, 0x2400, 0x400},
        {"Namco 118 (95): R1 bit 5", board(95, 128, 32), {{0x8000, 0}, {0x8001, 0x20}}, 0x2C00, 0},
        {"RAMBO-1 (158): bank bit 7 of slot 0", board(158, 128, 128), {{0x8000, 0}, {0x8001, 0x80}}, 0x2000, 0x400},
        {"RAMBO-1 (158): slot 2", board(158, 128, 128), {{0x8000, 0}, {0x8001, 0x80}}, 0x2800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_and_power_on(c.image);
        for (const Write& w : c.writes) bus_write(w.address, w.value);
        EXPECT_EQ(board_nametable_page(c.address), c.page);
    }
}

namespace {

// One step of an IRQ-counter case: a register write, an A12 rise after A12
// was low for some CPU cycles, or CPU cycles of the board's own clock.
struct IrqStep {
    // The kind decides how the next field is read: the address of a write, the CPU cycles A12
    // stays low before it rises, or the number of cycles to run. The value matters for writes
    // only.
    enum Kind { write, a12_rise, cycles } kind;
    uint16_t address_or_count;
    uint8_t value = 0;
};
IrqStep w(uint16_t address, uint8_t value) { return {IrqStep::write, address, value}; }
// The clock moves during the low time, but the board's per-cycle hook is not called. Delays and
// prescalers that count CPU cycles therefore stand still here and advance only through run().
IrqStep rise(uint16_t low_cycles) { return {IrqStep::a12_rise, low_cycles}; }
IrqStep run(uint16_t cycles) { return {IrqStep::cycles, cycles}; }

// The final counter value and IRQ line level are checked after the last step, not in between. A
// negative counter leaves the counter comparison out.
struct IrqCase {
    const char* name;
    uint16_t mapper;
    std::vector<IrqStep> steps;
    int counter;
    uint8_t irq;
};

// Plays one script on a new board, so registers, counter and pending IRQ don't carry over from the
// previous case.
void run_irq_case(const IrqCase& c) {
    SCOPED_TRACE(c.name);
    load_and_power_on(board(c.mapper, 128, 128));
    // This makes the first a12_rise step begin with a real fall, so its low time is measured from
    // that fall.
    board_ppu_addr_watch(0x1000);  // A12 high before the case starts
    for (const IrqStep& step : c.steps) {
        switch (step.kind) {
        case IrqStep::write: bus_write(step.address_or_count, step.value); break;
        case IrqStep::a12_rise:
            // The fall, the wait and the rise must stay in this order, because the filter judges
            // how long A12 was low. The two addresses differ only in bit 12, so no other address
            // line takes part.
            board_ppu_addr_watch(0x0FF0);
            clock_bus.hw.cycles += step.address_or_count;
            board_ppu_addr_watch(0x1FF0);
            break;
        case IrqStep::cycles:
            // The hook runs once per cycle, after the clock has moved. One jump of the clock would
            // not do, since the board counts its delays by these calls.
            for (int i = 0; i < step.address_or_count; ++i) {
                clock_bus.hw.cycles += 1;
                board_cpu_cycle();
            }
            break;
        }
    }
    if (c.counter >= 0) {
        EXPECT_EQ(cart.regs.irq_counter, c.counter);
    }
    EXPECT_EQ(board_irq_line(), c.irq);
}

}  // namespace

TEST(Mmc3Family, IrqCounters) {
    // Sets latch 2, requests a reload at the next counted edge and enables the IRQ. The first edge
    // thus loads 2 and does not count down.
    const IrqStep enable_latch_2[] = {w(0xC000, 2), w(0xC001, 0), w(0xE001, 0)};
    // Puts the shared setup in front of a case's own steps and returns a new vector, so no case
    // alters the setup of another.
    const auto after = [&](std::initializer_list<IrqStep> steps) {
        std::vector<IrqStep> all(std::begin(enable_latch_2), std::end(enable_latch_2));
        all.insert(all.end(), steps);
        return all;
    };
    // With latch 2 the MMC3 counter goes 2, 1, 0 on three counted edges, and the IRQ rises on the
    // third. On TC0690 a latch of 0xFF acts as 0, so the first edge already starts the 22-cycle
    // delay. RAMBO-1 adds 1 to a non-zero latch: in cycle mode, latch 2 gives 3 at cycle 4, then
    // 2, 1 and 0 at cycles 8, 12 and 16, and the IRQ follows at 17. Paired cases one cycle apart
    // pin a delay from both sides.
    const IrqCase cases[] = {
        {"MMC3: reload, then count down to 0", 4, after({rise(3), rise(3)}), 1, 0},
        {"MMC3: the IRQ rises when the counter reaches 0", 4, after({rise(3), rise(3), rise(3)}), 0, 1},
        {"MMC3: A12 low for 2 cycles is filtered", 4, after({rise(3), rise(2), rise(2)}), 2, 0},
        {"MMC3: latch 0 raises the IRQ on every edge", 4,
         {w(0xC000, 0), w(0xC001, 0), w(0xE001, 0), rise(3), w(0xE000, 0), w(0xE001, 0), rise(3)}, 0, 1},
        {"MMC3: $E000 acknowledges and disables", 4,
         {w(0xC000, 0), w(0xC001, 0), w(0xE001, 0), rise(3), w(0xE000, 0), rise(3)}, 0, 0},
        {"MMC3: $C001 reloads a non-zero counter", 4,
         {w(0xC000, 5), w(0xC001, 0), rise(3), rise(3), w(0xC000, 9), w(0xC001, 0), rise(3)}, 9, 0},
        {"MMC3: disabled, the counter still runs", 4, {w(0xC000, 1), w(0xC001, 0), rise(3), rise(3)}, 0, 0},
        {"TxSROM counts like MMC3", 118, after({rise(3), rise(3), rise(3)}), 0, 1},
        {"TC0690: no IRQ 21 cycles after 0", 48,
         {w(0xC000, 0xFF), w(0xC001, 0), w(0xC002, 0), rise(3), run(21)}, 0, 0},
        {"TC0690: the IRQ rises 22 cycles after 0", 48,
         {w(0xC000, 0xFF), w(0xC001, 0), w(0xC002, 0), rise(3), run(22)}, 0, 1},
        {"TC0690: $C003 acknowledges and stops the delay", 48,
         {w(0xC000, 0xFF), w(0xC001, 0), w(0xC002, 0), rise(3), run(5), w(0xC003, 0), run(30)}, 0, 0},
        {"RAMBO-1: latch 4 reloads as 5", 64, {w(0xC000, 4), w(0xC001, 0), rise(3)}, 5, 0},
        {"RAMBO-1: latch 0 stays 0", 64, {w(0xC000, 0), w(0xC001, 0), w(0xE001, 0), rise(3)}, 0, 0},
        {"RAMBO-1: an A12 IRQ waits 2 cycles (1)", 64,
         {w(0xC000, 0), w(0xC001, 0), w(0xE001, 0), rise(3), run(1)}, 0, 0},
        {"RAMBO-1: an A12 IRQ waits 2 cycles (2)", 64,
         {w(0xC000, 0), w(0xC001, 0), w(0xE001, 0), rise(3), run(2)}, 0, 1},
        {"RAMBO-1: A12 low for 2 cycles is filtered", 64, {w(0xC000, 4), w(0xC001, 0), rise(2)}, 0, 0},
        {"RAMBO-1: cycle mode clocks every 4th cycle", 64, {w(0xC000, 2), w(0xC001, 1), run(4), run(3)}, 3, 0},
        {"RAMBO-1: cycle mode counts down", 64, {w(0xC000, 2), w(0xC001, 1), run(8)}, 2, 0},
        {"RAMBO-1: cycle mode ignores A12", 64, {w(0xC000, 2), w(0xC001, 1), rise(3), rise(3), run(4)}, 3, 0},
        {"RAMBO-1: a cycle IRQ waits 1 cycle (0)", 64, {w(0xC000, 2), w(0xC001, 1), w(0xE001, 0), run(16)}, 0, 0},
        {"RAMBO-1: a cycle IRQ waits 1 cycle (1)", 64, {w(0xC000, 2), w(0xC001, 1), w(0xE001, 0), run(17)}, 0, 1},
        {"RAMBO-1: $E000 cancels a running delay", 64,
         {w(0xC000, 0), w(0xC001, 0), w(0xE001, 0), rise(3), w(0xE000, 0), w(0xE001, 0), run(4)}, 0, 0},
    };
    for (const IrqCase& c : cases) run_irq_case(c);
}

// The counter's trace prints one line per counted edge while its switch is
// on, and nothing when it is off.
TEST(Mmc3Family, CounterTraceFollowsItsSwitch) {
    load_and_power_on(board(4, 128, 128));
    // Latch 2 with a reload request makes the first counted edge load 2 and the second count down
    // to 1. The IRQ is left disabled, since the trace must not depend on it.
    bus_write(0xC000, 2);
    bus_write(0xC001, 0);
    const auto counted_edge_output = [](bool traced) {
        // Sets the switch and starts the capture before the edge, so the whole line is caught. The
        // three low cycles are needed to pass the A12 filter; a shorter wait would give no counted
        // edge and no output in either mode.
        board_options.trace_mmc3_counter = traced;
        testing::internal::CaptureStderr();
        board_ppu_addr_watch(0x0FF0);
        clock_bus.hw.cycles += 3;
        board_ppu_addr_watch(0x1FF0);
        // The switch is global, so leaving it on would make later tests print.
        board_options.trace_mmc3_counter = false;
        return testing::internal::GetCapturedStderr();
    };
    const std::string line = counted_edge_output(true);
    char expected[96];
    // The clock and PPU fields are read from the live state, so the test doesn't depend on where
    // they stand. Only ctr=02, the reload from the latch, and out=0, the idle IRQ line, are fixed.
    std::snprintf(expected, sizeof expected, "MMC3 clk tc=%u sl=%u dot=%u ctr=02 out=0 vbus=%04X\n",
                  trace_state.cycle_counter, ppu.scanline, ppu.dot, ppu.vbus);
    EXPECT_EQ(line, expected);
    // The untraced edge comes second, and the counter check below shows that it was counted, so
    // the silence is due to the switch and not to a filtered edge.
    EXPECT_EQ(counted_edge_output(false), "");
    EXPECT_EQ(cart.regs.irq_counter, 1);  // both edges counted
}
