/*
 * Checks the machine as its callers see it: power-on, region and timing, side-effect-free reads,
 * memory lookups, dumps, hashes and trace switches. A typical test builds a small cartridge image,
 * loads it, powers the machine on and then reads results through functions or straight from the
 * global cart and clock_bus records. Those records and the power-on settings belong to the whole
 * process, so tests that change the RAM fill, the region or the trace switches put them back.
 * Settings are made before the power-on whose result is checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cart_test_image.h"
#include "cartridge/cart_access.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/frame_runner.h"
#include "records/frame_signals.h"

namespace {

// Builds an image with an NES 2.0 header, sizes given in KB. With no CHR ROM the board gets CHR
// RAM instead: shift 7 means 64 << 7 = 8192 bytes.
TestImage nes2_board(uint16_t mapper, uint32_t prg_kb, uint32_t chr_kb) {
    TestImage t;
    t.mapper = mapper;
    t.nes2 = true;
    t.prg_bytes = prg_kb * 1024;
    t.chr_bytes = chr_kb * 1024;
    if (!chr_kb) t.chr_ram_shift = 7;
    return t;
}

// Runs a dump function into a temporary file and returns its text. The file position after the
// dump gives the length, so it has to be read before the rewind. The file vanishes when it is
// closed.
std::string captured(void (*dump)(FILE*)) {
    FILE* file = std::tmpfile();
    dump(file);
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    const size_t read = std::fread(text.data(), 1, text.size(), file);
    text.resize(read);
    std::fclose(file);
    return text;
}

// The search resumes one character after each hit, so overlapping matches would count too.
size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Restores the process-wide power-on settings other tests expect.
struct PowerOnSettings {
    // As a destructor this also runs when a failed ASSERT leaves the test early.
    ~PowerOnSettings() {
        machine_set_ram_init(ram_init_pattern);
        machine_request_region(region_ntsc);
    }
};

}  // namespace

// The pattern begins F0 F0 0F 0F for 16 bytes, then 0F 0F F0 F0 for 16.
TEST(MachinePowerOn, RamInitModes) {
    PowerOnSettings restore;
    ASSERT_TRUE(load(nes2_board(0, 32, 8)));
    const struct {
        RamInitMode mode;
        uint8_t (*expected)(unsigned index);
    } modes[] = {
        {ram_init_pattern,
         [](unsigned i) -> uint8_t {
             // The byte is F0 where both conditions agree. Index 0 is true and true, giving F0;
             // index 2 is true and false, giving 0F; index 16 is false and true, giving 0F; index
             // 18 is false and false, giving F0 again.
             const bool first_half_of_32 = (i % 32) < 16;
             const bool first_pair_of_4 = (i % 4) < 2;
             return first_half_of_32 == first_pair_of_4 ? 0xF0 : 0x0F;
         }},
        {ram_init_zeros, [](unsigned) -> uint8_t { return 0x00; }},
        {ram_init_ones, [](unsigned) -> uint8_t { return 0xFF; }},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(int(m.mode));
        machine_set_ram_init(m.mode);
        machine_power_on(0);
        for (unsigned i = 0; i < 2048; ++i) ASSERT_EQ(machine_cpu_ram()[i], m.expected(i)) << i;
    }
    EXPECT_EQ(machine_power_on_ram_byte(ram_init_pattern, 16), 0x0F);
}

TEST(MachinePowerOn, RegionAndAlignment) {
    PowerOnSettings restore;
    ASSERT_TRUE(load(nes2_board(0, 32, 8)));
    // The alignment number is split by remainders: align is the number modulo 4 on both regions,
    // and phase is the number modulo 5 on PAL but 0 on NTSC. PAL 11 thus gives phase 1 and align
    // 3. The half-dot start depends on more than align: PAL 7 and PAL 11 share align 3 and differ.
    const struct {
        MachineRegion region;
        unsigned alignment;
        uint8_t phase, align;
        bool half_dot_ahead;
    } cases[] = {
        {region_ntsc, 0, 0, 0, false}, {region_ntsc, 6, 0, 2, true},  {region_ntsc, 7, 0, 3, false},
        {region_pal, 7, 2, 3, true},   {region_pal, 4, 4, 0, false},  {region_pal, 2, 2, 2, true},
        {region_pal, 11, 1, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << int(c.region) << " alignment " << c.alignment);
        ASSERT_TRUE(machine_request_region(c.region));
        machine_power_on(c.alignment);
        EXPECT_EQ(machine_region(), c.region);
        EXPECT_EQ(clock_bus.region.phase, c.phase);
        EXPECT_EQ(clock_bus.hw.align, c.align);
        EXPECT_EQ(machine_starts_half_dot_ahead(clock_bus.region.pal, clock_bus.region.phase, clock_bus.hw.align),
                  c.half_dot_ahead);
        EXPECT_EQ(clock_bus.hw.tick, 1);
        EXPECT_EQ(machine_cycles(), 0u);
        EXPECT_DOUBLE_EQ(machine_cpu_hz(), c.region == region_pal ? 1662607.03125 : 1789772.6666666667);
        // The PAL value is 33247.5 CPU cycles at the rate above: 312 lines of 341 dots, at 3.2
        // dots a cycle.
        EXPECT_DOUBLE_EQ(machine_frame_seconds(),
                         c.region == region_pal ? 0.019997208826311463 : 0.016639267339780495);
    }
    // The last case left PAL selected, which is what makes a wrongly accepted request visible
    // below.
    EXPECT_FALSE(machine_request_region(2));
    EXPECT_FALSE(machine_request_region(-1));
    machine_power_on(0);
    EXPECT_EQ(machine_region(), region_pal);  // the refused requests kept PAL
}

TEST(MachinePowerOn, ClearsTheZapperAndTheExtraScanlines) {
    // Mapper 2 is used because mapper 0 would refuse the extra scanlines, leaving nothing to
    // clear.
    ASSERT_TRUE(load(nes2_board(2, 128, 0)));
    machine_power_on(0);
    ASSERT_TRUE(machine_set_extra_scanlines(20));
    clock_bus.zapper.port = 1;
    machine_power_on(0);
    EXPECT_EQ(machine_extra_scanlines(), 0u);
    EXPECT_EQ(clock_bus.zapper.port, 0);
    EXPECT_EQ(clock_bus.zapper.aim_x, -1);
    EXPECT_EQ(clock_bus.zapper.aim_y, -1);
}

// A mark line reached by the machine before and never handed out must not
// call the next machine's mark hook at its first frame's end.
TEST(MachinePowerOn, ForgetsAMarkTheMachineBeforeReached) {
    ASSERT_TRUE(load(nes2_board(0, 32, 8)));
    machine_power_on(0);
    mid_frame_mark = 1;
    machine_power_on(0);
    // The hook is a lambda without captures, so it can only reach a static counter. That keeps its
    // value if the test is repeated in one process, hence the reset.
    static int calls;
    calls = 0;
    mid_frame_callback = [] { ++calls; };
    cpu_run_frame();
    // The hook is global and would otherwise still be called in the frames of later tests.
    mid_frame_callback = nullptr;
    EXPECT_EQ(calls, 0);
}

TEST(Machine, ExtraScanlinesOnlyOnMmc1UxromAndMmc3) {
    const struct {
        uint16_t mapper;
        bool supported;
    } boards[] = {{0, false}, {1, true}, {2, true}, {4, true}, {3, false}};
    for (const auto& b : boards) {
        SCOPED_TRACE(b.mapper);
        ASSERT_TRUE(load(nes2_board(b.mapper, 128, b.mapper == 3 || b.mapper == 0 ? 8 : 0)));
        machine_power_on(0);
        EXPECT_EQ(machine_extra_scanlines_supported(), b.supported);
        // Zero is accepted even by boards without support, and 263 is refused even by those with
        // it; 262 is the largest number allowed.
        EXPECT_TRUE(machine_set_extra_scanlines(0));
        EXPECT_FALSE(machine_set_extra_scanlines(263));
        EXPECT_EQ(machine_set_extra_scanlines(10), b.supported);
        EXPECT_EQ(machine_set_extra_scanlines(262), b.supported);
    }
}

TEST(Machine, PeeksHaveNoSideEffects) {
    TestImage t = nes2_board(2, 128, 0);
    t.prg_ram_shift = 7;
    ASSERT_TRUE(load(t));
    machine_power_on(0);
    uint8_t value = 0;
    machine_cpu_ram()[0x123] = 0x77;
    // The 2 KB of RAM repeat up to $1FFF: $1923 is $1800 + $123, so it shows the byte just stored.
    ASSERT_TRUE(bus_peek(0x1923, value));
    EXPECT_EQ(value, 0x77);
    // Reading $4016 shifts the controller port and reading $2002 clears the vblank flag, so a peek
    // has to refuse them instead of reading.
    EXPECT_FALSE(bus_peek(0x4016, value));
    EXPECT_FALSE(bus_peek(0x2002, value));
    EXPECT_FALSE(bus_peek(0x5000, value));
    cart.prg_ram[0x10] = 0x31;
    ASSERT_TRUE(bus_peek(0x6010, value));
    EXPECT_EQ(value, 0x31);
    ASSERT_TRUE(bus_peek(0xC000, value));
    EXPECT_EQ(value, 28);  // page 28 of 32: the last 16 KB

    // The map has one entry per 4 KB from $8000 on, so entry 2 covers $A000 and entry 3 covers
    // $B000. With the RAM bit set the rest of the entry is an offset into PRG RAM: $B004 reads
    // 0x1000 + 4.
    cart.prg_map[2] = prg_map_open_bus;
    EXPECT_FALSE(bus_peek(0xA000, value));
    cart.prg_map[3] = prg_map_ram_bit | 0x1000;
    cart.prg_ram[0x1004] = 0x99;
    ASSERT_TRUE(bus_peek(0xB004, value));
    EXPECT_EQ(value, 0x99);

    ASSERT_TRUE(load(nes2_board(0, 32, 8)));
    EXPECT_FALSE(bus_peek(0x6000, value));  // no PRG-RAM
}

// FNV-1a 32 over the PRG ROM, cached until the code is patched at run time.
TEST(Machine, PrgHashIsCachedWhileTheRomIsUnpatched) {
    ASSERT_TRUE(load(nes2_board(0, 16, 8)));
    uint32_t expected = 0x811C9DC5u;
    for (uint32_t i = 0; i < cart.prg_rom_size; ++i) expected = (expected ^ cart.prg_rom[i]) * 16777619u;
    EXPECT_EQ(cart_prg_hash(), expected);

    // Changing the ROM without raising the flag goes unnoticed, so code that patches the ROM must
    // set code_patched to get a fresh hash.
    cart.prg_rom[5] ^= 1;
    EXPECT_EQ(cart_prg_hash(), expected);  // cached
    code_patched = 1;
    const uint32_t patched = cart_prg_hash();
    EXPECT_NE(patched, expected);
    cart.prg_rom[6] ^= 1;
    EXPECT_NE(cart_prg_hash(), patched);  // recomputed every call while patched
    code_patched = 0;

    cart = {};
    cart_prg_hash_cached = 0;  // as a load leaves it
    EXPECT_EQ(cart_prg_hash(), 0x811C9DC5u);  // empty PRG
}

TEST(Machine, MemoryDumpListsExpansionRamOnlyWhereItBelongs) {
    ASSERT_TRUE(load(nes2_board(0, 32, 8)));
    machine_power_on(0);
    const std::string plain = captured(machine_dump_memory);
    EXPECT_EQ(plain.find("exram"), std::string::npos);
    EXPECT_NE(plain.find("cycles 0\n"), std::string::npos);

    ASSERT_TRUE(load(nes2_board(5, 32, 8)));
    machine_power_on(0);
    cart.exram[0] = 0xAB;
    cart.exram[33] = 0xCD;
    const std::string mmc5 = captured(machine_dump_memory);
    // The 1024 bytes are printed 32 to a line, which makes 32 lines. Byte 33 is therefore the
    // second value of the second line.
    EXPECT_EQ(count_of(mmc5, "exram "), 32u);
    EXPECT_NE(mmc5.find("exram AB 00"), std::string::npos);
    EXPECT_NE(mmc5.find("\nexram 00 CD 00"), std::string::npos);
    EXPECT_EQ(mmc5.back(), '\n');

    const uint64_t hash = machine_memory_hash();
    EXPECT_EQ(machine_memory_hash(), hash);
    cart.exram[1000] = 1;
    EXPECT_NE(machine_memory_hash(), hash);
}

TEST(Machine, StateDumpAndHash) {
    PowerOnSettings restore;
    ASSERT_TRUE(load(nes2_board(2, 128, 0)));
    machine_power_on(0);
    const std::string ntsc = captured(machine_dump_state);
    // A search limited to position 0 succeeds only if the dump starts with this text.
    EXPECT_EQ(ntsc.rfind("hw.tick 01\nhw.align 00\nhw.cycles 0\n", 0), 0u);
    EXPECT_EQ(ntsc.find("region.pal"), std::string::npos);
    // At power-on $C000 holds the last 16 KB of the 128 KB: 0x20000 - 0x4000 = 0x1C000.
    EXPECT_NE(ntsc.find("cart.prg_off[4] 01C000\n"), std::string::npos);
    EXPECT_NE(ntsc.find("cart.latch 00\nextra.scanlines 0\nextra.line 0\nextra.active 0\n"), std::string::npos);
    const uint64_t hash = machine_state_hash();
    EXPECT_EQ(machine_state_hash(), hash);
    bus_write(0x8002, 3);
    EXPECT_NE(machine_state_hash(), hash);

    ASSERT_TRUE(machine_request_region(region_pal));
    machine_power_on(3);
    const std::string pal = captured(machine_dump_state);
    // Alignment 3 gives phase 3, and the region lines, absent from the NTSC dump, come just before
    // the cart lines.
    EXPECT_NE(pal.find("region.pal 1\nregion.phase 3\ncart."), std::string::npos);
}

TEST(Machine, NamesAndMemories) {
    EXPECT_STREQ(machine_console_kind_name(1), "nes");
    EXPECT_STREQ(machine_console_kind_name(2), "famicom");
    EXPECT_STREQ(machine_console_kind_name(0), "default");
    EXPECT_STREQ(machine_console_kind_name(7), "default");
    EXPECT_STREQ(machine_runtime_name(), "corvane");

    TestImage four = nes2_board(4, 32, 8);
    four.four_screen = true;
    TestImage mmc3 = nes2_board(4, 32, 0);
    mmc3.prg_ram_shift = 7;
    ASSERT_TRUE(load(mmc3));
    size_t size = 0;
    EXPECT_NE(machine_ciram(size), nullptr);
    EXPECT_EQ(size, 2048u);
    uint8_t* chr_ram = cart_chr_ram(size);
    EXPECT_EQ(chr_ram, cart.chr);
    EXPECT_EQ(size, 8192u);
    EXPECT_EQ(cart_prg_ram(size), cart.prg_ram);
    EXPECT_EQ(size, 8192u);

    ASSERT_TRUE(load(nes2_board(0, 32, 8)));
    EXPECT_EQ(cart_chr_ram(size), nullptr);
    // The size still held 8192 from the board before, so the lookup has to write 0 as well as
    // return null.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cart_prg_ram(size), nullptr);
    EXPECT_EQ(size, 0u);

    ASSERT_TRUE(load(four));
    machine_ciram(size);
    // A four-screen board has 4 KB of nametable memory in place of the usual 2 KB.
    EXPECT_EQ(size, 4096u);
}

// Each trace switch is on while its variable is set, to any value.
TEST(Machine, TraceSwitchesFromTheEnvironment) {
    struct Row {
        const char* mmc3;  // null: unset
        const char* mmc5;
        bool mmc3_on, mmc5_on;
    };
    const Row rows[] = {
        {nullptr, nullptr, false, false},
        {"", nullptr, true, false},
        {nullptr, "1", false, true},
        {"0", "", true, true},
    };
    const auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    // Every row sets or unsets both variables, so nothing carries over. Going from the second row
    // to the third, the MMC3 switch must also turn off again, not only on.
    for (const Row& row : rows) {
        put("CYC_MMC3_TRACE", row.mmc3);
        put("CYC_MMC5_TRACE", row.mmc5);
        machine_trace_switches_from_environment();
        EXPECT_EQ(board_options.trace_mmc3_counter, row.mmc3_on) << (row.mmc3 ? row.mmc3 : "unset");
        EXPECT_EQ(board_options.trace_mmc5_fetches, row.mmc5_on) << (row.mmc5 ? row.mmc5 : "unset");
    }
    unsetenv("CYC_MMC3_TRACE");
    unsetenv("CYC_MMC5_TRACE");
    board_options = {};
}
