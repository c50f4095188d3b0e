// Cheats: the command text, pokes and holds with conditions, the hold list
// and its listing, the schedule, ring events and the write observer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "records/cart.h"
#include "records/evring.h"
#include "runtime/cheats.h"
#include "test_machine.h"

namespace {

// Gives each test a booted machine with zeroed RAM, an empty schedule and no observer. The tests
// compare the whole hold listing and count all cheat events, so anything left over from another
// test would break them.
class Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        test_machine_boot({0x4C, 0x00, 0x80});  // JMP $8000
        cheat_clear_schedule();
        cheat_write_observer = nullptr;
        // Runs after the boot, so the tests can count on zero in every byte they have not set,
        // such as the flag at $0300.
        std::fill(std::begin(clock_bus.hw.ram), std::end(clock_bus.hw.ram), 0);
    }
    void TearDown() override {
        cheat_clear_schedule();
        // The observer is a global pointer, and the one set below writes to a vector local to its
        // test, so it must not outlive that test.
        cheat_write_observer = nullptr;
    }
};

// A refused text is reported with the parser's message but does not stop the test, which then
// carries on with whatever is in command.
CheatCommand parsed(const char* text) {
    CheatCommand command{};
    char error[96] = "";
    EXPECT_TRUE(cheat_parse(text, command, error, sizeof error)) << text << ": " << error;
    return command;
}

// Acts at once, outside any frame. A poke writes immediately, while a hold only enters the list
// and first writes in the next cheat_run_frame.
void run_now(const char* text) { cheat_apply_now(parsed(text)); }

std::string listing() {
    char buffer[512];
    cheat_format_holds(buffer, sizeof buffer);
    return buffer;
}

struct RingCheat {
    uint16_t address;
    // Packs the kind of command, the old byte and the new byte, from high to low. A poke has kind
    // 0, so changing $33 to $FF gives 0x0033FF.
    uint32_t b;
};
// Collects the cheat events still in the ring, oldest first, and passes over other kinds. The
// result is a copy, so it has to be fetched again after more commands.
std::vector<RingCheat> cheat_events() {
    std::vector<RingCheat> out;
    for (uint64_t i = evring_oldest_index(); i < evring_total(); ++i) {
        RingEvent e;
        if (evring_get(i, e) && e.kind == ring_cheat) out.push_back({e.a, e.b});
    }
    return out;
}

// The 2 KB of RAM repeat through $1FFF, so the mask makes $0810 the same byte as $0010. Writing
// through the reference bypasses the cheat code: no event and no observer call.
uint8_t& ram(uint16_t address) { return clock_bus.hw.ram[address & 0x7FF]; }

}  // namespace

TEST(CheatParse, AcceptedCommands) {
    // The expected fields are kind, first, last, value, has_if, op, if_addr and if_value. Numbers
    // are hexadecimal with or without a prefix, so "10" is 0x10, and a single address gives first
    // equal to last. The IF address may lie outside RAM, as $8000 does.
    struct Case {
        const char* text;
        CheatCommand expected;
    } cases[] = {
        {"poke $10 ff", {cheat_poke, 0x10, 0x10, 0xFF, 0, 0, 0, 0}},
        {"  POKE 0x0010 0XfF", {cheat_poke, 0x10, 0x10, 0xFF, 0, 0, 0, 0}},
        {"HOLD $1000 7", {cheat_hold, 0x1000, 0x1000, 0x07, 0, 0, 0, 0}},
        {"hold 6000-60FF 00 IF 0300 & 80", {cheat_hold, 0x6000, 0x60FF, 0, 1, cheat_op_and, 0x300, 0x80}},
        {"Hold_Max 10 $05", {cheat_hold_max, 0x10, 0x10, 0x05, 0, 0, 0, 0}},
        {"hold_min\t$20-$21\t3 if $8000 <= 9", {cheat_hold_min, 0x20, 0x21, 0x03, 1, cheat_op_le, 0x8000, 0x09}},
        {"poke 10 1 if 11 != 2", {cheat_poke, 0x10, 0x10, 1, 1, cheat_op_ne, 0x11, 2}},
        {"poke 10 1 if 11 >= 2", {cheat_poke, 0x10, 0x10, 1, 1, cheat_op_ge, 0x11, 2}},
        {"poke 10 1 if 11 > 2", {cheat_poke, 0x10, 0x10, 1, 1, cheat_op_gt, 0x11, 2}},
        {"poke 10 1 if 11 <2", {cheat_poke, 0x10, 0x10, 1, 1, cheat_op_lt, 0x11, 2}},
        {"poke 10 1 if 11 == 2", {cheat_poke, 0x10, 0x10, 1, 1, cheat_op_eq, 0x11, 2}},
        {"poke 10 1 IF 11 !& 2", {cheat_poke, 0x10, 0x10, 1, 1, cheat_op_and_not, 0x11, 2}},
        {"unhold $15", {cheat_unhold, 0x15, 0x15, 0, 0, 0, 0, 0}},
        {"UNHOLD all", {cheat_unhold_all, 0x0000, 0xFFFF, 0, 0, 0, 0, 0}},
        {"unhold ALL  # every hold", {cheat_unhold_all, 0x0000, 0xFFFF, 0, 0, 0, 0, 0}},
        {"poke $DFFF 01   # comment", {cheat_poke, 0xDFFF, 0xDFFF, 1, 0, 0, 0, 0}},
        {"poke 7 1\r\n", {cheat_poke, 7, 7, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CheatCommand got = parsed(c.text);
        const CheatCommand& want = c.expected;
        EXPECT_EQ(got.kind, want.kind) << c.text;
        EXPECT_EQ(got.first, want.first) << c.text;
        EXPECT_EQ(got.last, want.last) << c.text;
        EXPECT_EQ(got.value, want.value) << c.text;
        EXPECT_EQ(got.has_if, want.has_if) << c.text;
        EXPECT_EQ(got.op, want.op) << c.text;
        EXPECT_EQ(got.if_addr, want.if_addr) << c.text;
        EXPECT_EQ(got.if_value, want.if_value) << c.text;
    }
}

TEST(CheatParse, RefusedCommands) {
    // The text is checked from left to right and the first problem names the error. 10000 is
    // hexadecimal and one past the 16-bit range. $1F00-$6100 begins and ends in RAM but is refused
    // for the gap between, and UNHOLD is held to the same RAM ranges as the writing commands.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "unknown cheat command"},
        {"PEEK 10 1", "unknown cheat command"},
        {"POKES 10 1", "unknown cheat command"},
        {"HOLD", "cheat: bad address"},
        {"UNHOLD", "cheat: bad address"},
        {"UNHOLD alls", "cheat: trailing text"},  // "a" reads as an address
        {"poke $ 1", "cheat: bad address"},
        {"poke 10000 1", "cheat: bad address"},
        {"poke 10- 1", "cheat: bad address"},
        {"poke 20-10 1", "cheat: bad address range"},
        {"poke $2000 1", "cheat: $2000-$2000 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        {"poke $1F00-$6100 1", "cheat: $1F00-$6100 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        {"unhold $E000", "cheat: $E000-$E000 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        {"poke 10", "cheat: bad byte value"},
        {"poke 10 $100", "cheat: bad byte value"},
        {"poke 10 0x", "cheat: bad byte value"},
        {"poke 10 1 extra", "cheat: trailing text"},
        {"poke 10 1 if", "cheat: bad IF address"},
        {"poke 10 1 if 10000 == 1", "cheat: bad IF address"},
        {"poke 10 1 if 10 = 1", "cheat: IF needs == != < <= > >= & !&"},
        {"poke 10 1 if 10 == 100", "cheat: bad IF byte"},
        {"poke 10 1 if 10 == 1 more", "cheat: trailing text"},
        {"unhold all 10", "cheat: trailing text"},
    };
    for (const Case& c : cases) {
        CheatCommand command{};
        char error[96] = "";
        EXPECT_FALSE(cheat_parse(c.text, command, error, sizeof error)) << c.text;
        EXPECT_STREQ(error, c.error) << c.text;
    }
    // The message is cut to the caller's buffer.
    CheatCommand command{};
    // Six bytes leave room for five characters and the closing zero.
    char small[6];
    EXPECT_FALSE(cheat_parse("poke 2000 1", command, small, sizeof small));
    EXPECT_STREQ(small, "cheat");
}

TEST_F(Cheats, PokeWritesOnceAndRecordsTheChange) {
    std::vector<std::pair<uint16_t, uint8_t>> observed;
    // The observer is a plain function pointer, so its lambda cannot capture. It reaches the
    // vector through this static pointer, which is set again on each run.
    static std::vector<std::pair<uint16_t, uint8_t>>* sink;
    sink = &observed;
    cheat_write_observer = [](uint16_t address, uint8_t value) { sink->push_back({address, value}); };
    ram(0x10) = 0x33;
    run_now("poke $10 ff");
    EXPECT_EQ(ram(0x10), 0xFF);
    ram(0x10) = 0x44;
    // A held byte would go back to $FF in this frame.
    cheat_run_frame(1);
    EXPECT_EQ(ram(0x10), 0x44) << "a poke is not held";
    run_now("poke $810 ff");  // mirrored RAM
    EXPECT_EQ(ram(0x10), 0xFF);
    run_now("poke $10 ff");  // already the value: no write, no event
    // The third poke added nothing. This must be an ASSERT, because the lines below index the
    // events.
    ASSERT_EQ(cheat_events().size(), 2u);
    EXPECT_EQ(cheat_events()[0].address, 0x10);
    EXPECT_EQ(cheat_events()[0].b, 0x0033FFu);
    // The event keeps the address as given, not folded down to $0010.
    EXPECT_EQ(cheat_events()[1].address, 0x810);
    EXPECT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[0], (std::pair<uint16_t, uint8_t>{0x10, 0xFF}));
}

TEST_F(Cheats, ConditionalHoldKeepsPrgRamClearWhileTheFlagIsSet) {
    // Setting bit 0 makes every byte nonzero, so a cleared byte can be told from an untouched one.
    // Byte $10 becomes $11.
    for (uint32_t i = 0; i < 0x100; ++i) cart.prg_ram[i] = uint8_t(i | 1);
    run_now("HOLD $6000-$60FF 00 IF 0300 & 80");
    EXPECT_EQ(cart.prg_ram[0x10], 0x11) << "a new hold waits for the next frame";
    cheat_run_frame(0);
    EXPECT_EQ(cart.prg_ram[0x10], 0x11) << "bit 7 of $0300 is clear";
    ram(0x300) = 0x80;
    cheat_run_frame(1);
    for (uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(cart.prg_ram[i], 0) << i;
    EXPECT_EQ(cart.prg_ram[0x100], 0) << "outside the range";
    cart.prg_ram[0x20] = 0x55;
    // Every bit but bit 7 is set: the flag byte is nonzero, yet the condition is false and the $55
    // above has to survive the frame.
    ram(0x300) = 0x7F;
    cheat_run_frame(2);
    EXPECT_EQ(cart.prg_ram[0x20], 0x55);
    EXPECT_EQ(listing(), "hold 6000-60FF 00 if 0300 & 80");
}

TEST_F(Cheats, ConditionOperators) {
    // 05 has bits 0 and 2 set, so "& 04" holds and "& 02" does not, while "!& 02" holds and "!&
    // 01" does not.
    ram(0x11) = 0x05;
    const struct {
        const char* condition;
        bool taken;
    } cases[] = {
        {"== 05", true}, {"== 06", false}, {"!= 05", false}, {"< 06", true},  {"< 05", false},
        {"<= 05", true}, {"> 04", true},   {"> 05", false},  {">= 06", false}, {"& 04", true},
        {"& 02", false}, {"!& 02", true},  {"!& 01", false},
    };
    for (const auto& c : cases) {
        ram(0x10) = 0;
        run_now(("poke 10 1 if 11 " + std::string(c.condition)).c_str());
        EXPECT_EQ(ram(0x10), c.taken ? 1 : 0) << c.condition;
    }
    // A condition on a byte that cannot be read without side effects is false.
    ram(0x10) = 0;
    // Reading $2002 clears the PPU's vblank flag, so the condition must fail without a read, even
    // though it asks for 0.
    run_now("poke 10 1 if 2002 == 0");
    EXPECT_EQ(ram(0x10), 0);
}

TEST_F(Cheats, HoldMaxAndHoldMinClampWithoutTouchingOtherBytes) {
    for (int i = 0; i < 8; ++i) ram(uint16_t(0x40 + i)) = uint8_t(2 * i);  // 0 2 4 6 8 10 12 14
    // Of 0 2 4 6 only the 6 is above 5 and comes down to it.
    run_now("HOLD_MAX 40-43 $05");
    // Of 8 10 12 14 the first two are below $0B, which is 11, and go up to it. With the byte
    // lowered above, that makes three changes.
    run_now("hold_min 44-47 $0B");
    cheat_run_frame(0);
    const uint8_t expected[8] = {0, 2, 4, 5, 0x0B, 0x0B, 12, 14};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ram(uint16_t(0x40 + i)), expected[i]) << i;
    const auto events = cheat_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].address, 0x43);
    // Kind 2 is HOLD_MAX, then the old byte 06 and the new byte 05. HOLD_MIN below has kind 3.
    EXPECT_EQ(events[0].b, 2u << 16 | 0x06u << 8 | 0x05u);
    EXPECT_EQ(events[1].b, 3u << 16 | 0x08u << 8 | 0x0Bu);
    cheat_run_frame(1);
    EXPECT_EQ(cheat_events().size(), 3u) << "bytes already in bounds record nothing";
    EXPECT_EQ(listing(), "hold_max 0040-0043 05, hold_min 0044-0047 0B");
}

TEST_F(Cheats, CuttingRangesOutOfHolds) {
    run_now("hold 10-20 01");
    // Cutting a byte out of the middle leaves two holds with the same value, one on each side.
    run_now("unhold 15");
    EXPECT_EQ(listing(), "hold 0010-0014 01, hold 0016-0020 01");
    // The older holds shrink to the parts outside 12-18 and keep their places, and the new hold
    // goes to the end of the list. No address is ever covered by two holds.
    run_now("hold 12-18 02");  // replaces the overlapping parts
    EXPECT_EQ(listing(), "hold 0010-0011 01, hold 0019-0020 01, hold 0012-0018 02");
    run_now("unhold 0-1FFF");
    EXPECT_EQ(cheat_hold_count(), 0);
    run_now("hold 6000 01");
    run_now("hold 10 01");
    // Clears the hold in PRG-RAM too, which the range 0-1FFF would not reach.
    run_now("unhold ALL");
    EXPECT_EQ(cheat_hold_count(), 0);
}

TEST_F(Cheats, TheHoldListStaysWithinItsCapacity) {
    for (int i = 0; i < cheat_hold_capacity; ++i) run_now(("hold " + std::to_string(2 * i) + " 1").c_str());
    // Hex addresses: "hold 0", "hold 2" ... "hold 510" read as hex; every one is distinct and apart.
    ASSERT_EQ(cheat_hold_count(), 256);
    const std::string before = listing();
    testing::internal::CaptureStderr();
    // $07FF lies apart from every hold in the list, so it needs an entry of its own and there is
    // none left. The command is dropped with a message and the list stays as it was.
    run_now("hold 7FF 1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cheat: more than 256 holds; $07FF ignored\n");
    EXPECT_EQ(cheat_hold_count(), 256);
    // Splitting a hold of a full list drops a part instead of growing past 256.
    run_now("unhold all");
    // This range lies above $510, the highest address the loop below uses, so no hold cuts into
    // it. It takes one entry and the loop the other 255.
    run_now("hold 600-6FF 1");
    for (int i = 1; i < cheat_hold_capacity; ++i) run_now(("hold " + std::to_string(2 * i) + " 1").c_str());
    ASSERT_EQ(cheat_hold_count(), 256);
    // Both remaining parts, 0600-067F and 0681-06FF, would bring the list to 257 entries.
    run_now("unhold 680");
    EXPECT_EQ(cheat_hold_count(), 256);
    char buffer[64];
    cheat_format_holds(buffer, sizeof buffer);
    // One more hold would take only 19 characters including its comma, yet the 47 bytes left do
    // not start it. The formatter wants more spare room than a short entry uses.
    EXPECT_STREQ(buffer, "hold 0600-067F 01") << "only the whole-hold listing that fits";
}

TEST_F(Cheats, ListingStopsWhereTheBufferEnds) {
    run_now("hold 10 01 if 11 == 2");
    run_now("hold 20 02");
    char buffer[60];
    // The return value is the length without the closing zero. The second hold is left out whole,
    // never cut in the middle.
    EXPECT_EQ(cheat_format_holds(buffer, sizeof buffer), std::strlen("hold 0010-0010 01 if 0011 == 02"));
    EXPECT_STREQ(buffer, "hold 0010-0010 01 if 0011 == 02");
    char tiny[40];
    cheat_format_holds(tiny, sizeof tiny);
    // The first entry is 31 characters long, but 40 bytes are still too few to start it, so the
    // buffer holds an empty string.
    EXPECT_STREQ(tiny, "");
}

TEST_F(Cheats, ScheduleRunsInFrameOrderAndSkipsPokesOnResume) {
    // The entries are added out of frame order, and two share frame 2. Both of those have to run
    // in the same call.
    ASSERT_TRUE(cheat_schedule(5, parsed("poke 10 05")));
    ASSERT_TRUE(cheat_schedule(2, parsed("poke 10 02")));
    ASSERT_TRUE(cheat_schedule(2, parsed("poke 11 02")));
    ASSERT_TRUE(cheat_schedule(3, parsed("hold 12 03")));
    cheat_run_frame(1);
    EXPECT_EQ(ram(0x10), 0);
    cheat_run_frame(2);
    EXPECT_EQ(ram(0x10), 2);
    EXPECT_EQ(ram(0x11), 2);
    // An entry scheduled behind the cursor for an earlier frame runs next.
    ASSERT_TRUE(cheat_schedule(0, parsed("poke 13 09")));
    cheat_run_frame(3);
    EXPECT_EQ(ram(0x13), 9);
    // The hold was scheduled for this very frame and has already written: due entries run before
    // the holds are applied.
    EXPECT_EQ(ram(0x12), 3);
    cheat_run_frame(5);
    EXPECT_EQ(ram(0x10), 5);

    // Resuming at frame 4 replays the hold-list effects only.
    cheat_clear_schedule();
    std::fill(std::begin(clock_bus.hw.ram), std::end(clock_bus.hw.ram), 0);
    ASSERT_TRUE(cheat_schedule(2, parsed("poke 10 02")));
    ASSERT_TRUE(cheat_schedule(3, parsed("hold 12 03")));
    ASSERT_TRUE(cheat_schedule(4, parsed("poke 11 04")));
    // Passes over the entries for frames before 4: the poke of frame 2 is dropped, while the hold
    // of frame 3 enters the list without writing yet. The entry for frame 4 itself stays due.
    cheat_skip_to(4);
    EXPECT_EQ(ram(0x10), 0);
    EXPECT_EQ(cheat_hold_count(), 1);
    cheat_run_frame(4);
    EXPECT_EQ(ram(0x11), 4);
    EXPECT_EQ(ram(0x12), 3);
}

TEST_F(Cheats, ScheduleGrowsPastItsFirstCapacity) {
    // The frames count down from 199 to 0, so each entry belongs in front of all those before it,
    // also while the schedule grows.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(cheat_schedule(199 - i, parsed(("poke 10 " + std::to_string(i % 100)).c_str())));
    // The entry for frame 0 is made at i = 199, and its text "99" reads as $99. Had frame 1 run as
    // well, the byte would be $98.
    cheat_run_frame(0);
    EXPECT_EQ(ram(0x10), 0x99) << "the entry made for frame 0 came last";
}

TEST_F(Cheats, OnlyRamIsWritten) {
    // PRG-RAM switched off: peeks still read it, but nothing is written.
    cart.regs.wram_enabled = 0;
    cart.prg_ram[0] = 7;
    // The parser accepts $6000, so it is the write itself that has to respect the switched-off
    // RAM.
    run_now("poke 6000 01");
    EXPECT_EQ(cart.prg_ram[0], 7);
    cart.regs.wram_enabled = 1;
    // $8000 is inside the $6000-$DFFF range the parser takes for RAM. What is mapped there is only
    // checked when the poke runs.
    run_now("poke 8000 01");  // ROM: readable, not writable
    // A poke that could not write leaves no event either, so the ring shows only real changes.
    EXPECT_TRUE(cheat_events().empty());
}
