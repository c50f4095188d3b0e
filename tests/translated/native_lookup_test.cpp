// The dispatcher's lookup over dispatch tables written by hand: straddle
// rows (at $FFFE/$FFFF too), banks without rows, PRG-RAM and open-bus
// slots, start bits, and a piece that makes no progress.
#include <gtest/gtest.h>

#include <array>

#include "../unit/test_machine.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/native_dispatch.h"
#include "records/cart.h"
#include "records/frame_signals.h"
#include "records/rom_patches.h"

namespace {

int piece_calls;
// Runs nothing: the dispatcher must not enter it again and again.
void idle_piece() { piece_calls += 1; }

const PieceFunction pieces[4] = {idle_piece, idle_piece, idle_piece, idle_piece};

// Start bits at offsets $000, $FFE and $FFF.
constexpr std::array<uint8_t, 512> make_starts() {
    std::array<uint8_t, 512> bits{};
    bits[0] = 1;
    bits[0xFFE >> 3] = 0xC0;
    return bits;
}
constexpr std::array<uint8_t, 512> starts = make_starts();

constexpr uint32_t entry(uint32_t bank, uint32_t page) { return bank * 8 + page; }
constexpr uint32_t row(uint32_t bank, uint32_t page, uint32_t offset) { return entry(bank, page) * 2 + offset - 0xFFE; }

constexpr NativeTables make_tables() {
    NativeTables t{};
    // Bank 0 at $8000 and bank 7 at $F000, both variants.
    for (uint32_t index : {entry(0, 0), entry(7, 7), entry(2, 2)}) {
        t.plain[index] = {starts.data(), pieces};
        t.profiling[index] = {starts.data(), pieces};
    }
    // $8FFE: two bytes run on into bank 1; $8FFF: one byte, but the
    // following bank need not be the next one.
    t.straddle[row(0, 0, 0xFFE)] = {0x1000, 2, 1, {0, 0}};
    t.straddle[row(0, 0, 0xFFF)] = {0x1000, 1, 0, {0, 0}};
    // Rows the translator never writes: after $FFFF comes CPU RAM.
    t.straddle[row(7, 7, 0xFFE)] = {0x8000, 1, 1, {0, 0}};
    t.straddle[row(7, 7, 0xFFF)] = {0x8000, 2, 1, {0, 0}};
    t.code_bytes[0x1FFFF >> 3] = 0x80;
    t.folded_bytes[0] = 0x01;  // the opcode at ROM offset 0 is built into the code
    return t;
}

}  // namespace

const NativeTables native_tables = make_tables();

namespace {

class NativeLookup : public testing::Test {
protected:
    void SetUp() override { test_machine_load(std::vector<uint8_t>(0x8000, 0xEA)); }
};

TEST_F(NativeLookup, AStraddlingInstructionNeedsTheNextBankWhenItsRowSaysSo) {
    EXPECT_TRUE(native_can_enter(0x8FFE));
    EXPECT_TRUE(native_can_enter(0x8FFF));
    cart.prg_map[1] = 5u << 12;  // another bank after $8FFF
    EXPECT_FALSE(native_can_enter(0x8FFE));
    EXPECT_TRUE(native_can_enter(0x8FFF));  // its row does not require the next bank
    EXPECT_TRUE(native_can_enter(0x8000));
}

TEST_F(NativeLookup, NothingAtFFFEOrFFFFRunsOnIntoTheNextPage) {
    uint16_t offset = 0;
    EXPECT_EQ(native_lookup(0xFFFE, offset), nullptr);
    EXPECT_EQ(offset, 0xFFE);
    EXPECT_EQ(native_lookup(0xFFFF, offset), nullptr);
    EXPECT_FALSE(native_can_enter(0xFFFE));
    EXPECT_FALSE(native_can_enter(0xFFFF));
    EXPECT_TRUE(native_can_enter(0xF000));
    cart.prg_map[0] = 8u << 12;  // bank 8 at $8000 is still not what follows $FFFF
    EXPECT_FALSE(native_can_enter(0xFFFE));
    EXPECT_FALSE(native_can_enter(0xFFFF));
}

TEST_F(NativeLookup, OnlyTheBankAndPageOfARowRunTranslated) {
    EXPECT_FALSE(native_can_enter(0x8001));  // no start bit
    cart.prg_map[2] = 0u << 12;              // bank 0 at $A000: no row for that page
    EXPECT_FALSE(native_can_enter(0xA000));
    cart.prg_map[0] = 40u << 12;             // a bank beyond the 128 KB the tables cover
    EXPECT_FALSE(native_can_enter(0x8000));
    cart.prg_map[0] = 0u << 12;
    EXPECT_TRUE(native_can_enter(0x8000));
    cart.prg_map[0] = prg_map_ram_bit;       // PRG-RAM
    EXPECT_FALSE(native_can_enter(0x8000));
    cart.prg_map[0] = prg_map_open_bus;
    EXPECT_FALSE(native_can_enter(0x8000));
    EXPECT_FALSE(native_can_enter(0x6000));
    EXPECT_FALSE(native_can_enter(0x0000));
}

// Where the build has no entry the answer is one table test, but while ROM
// patches exist the whole test runs: it is the one that notices a patch of
// translated code, wherever the CPU is when the patch appears.
TEST_F(NativeLookup, APatchOfTranslatedCodeIsNoticedAtAPcWithoutEntry) {
    ASSERT_TRUE(cyc_rom_patch_offset(0x0000, 0xEA, 0x60));
    EXPECT_FALSE(native_can_enter(0x9000));  // bank 1 at $9000: no row
    EXPECT_EQ(code_patched, 1);
    cyc_rom_patch_clear();
    code_patched = 0;
    EXPECT_FALSE(native_can_enter(0x9000));
    EXPECT_EQ(code_patched, 0);
    EXPECT_TRUE(native_can_enter(0x8000));
}

TEST_F(NativeLookup, TranslatedBytesEndAt1FFFF) {
    EXPECT_TRUE(native_is_translated_byte(0x1FFFF));
    EXPECT_FALSE(native_is_translated_byte(0x1FFFE));
    EXPECT_FALSE(native_is_translated_byte(0x20000));
    EXPECT_FALSE(native_is_translated_byte(0xFFFFFFFF));
}

// The frame runner enters the idle piece at $8000, sees no progress and
// interprets the instruction there instead; the run goes on.
TEST_F(NativeLookup, APieceThatMakesNoProgressIsFollowedByOneInterpretedInstruction) {
    test_machine_load(test_program({0xE8, 0x4C, 0x00, 0x80}));  // INX / JMP $8000
    cpu_reset_sequence();
    piece_calls = 0;
    cpu.x = 0;
    cpu_run_frame();
    EXPECT_GT(piece_calls, 100);
    EXPECT_EQ(cpu.x, uint8_t(piece_calls));  // every entry was followed by the INX
}

}  // namespace
