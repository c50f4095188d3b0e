// The CPU-visible registers: open bus and its decay, the $2002 vertical
// blank race, the $2007 read buffer and address steps, palette mirrors and
// OAM access.
#include <cstring>

#include "ppu_fixture.h"

namespace {

constexpr uint64_t decay_period = 1786830;

using PpuRegisters = PpuMachine;

void set_vram_address(uint16_t address) {
    cpu_write_cycle(0x2006, uint8_t(address >> 8));
    cpu_read_cycle(0x0000);
    cpu_write_cycle(0x2006, uint8_t(address));
    cpu_read_cycle(0x0000);
    cpu_read_cycle(0x0000);
}

// Runs bare dots until the decay clock reaches the given value.
void run_decay_clock_to(uint64_t clock) {
    while (ppu.io_bus != 0 && ppu.io_decay_clock < clock) ppu_first_half_dot(), ppu_second_half_dot();
}

TEST_F(PpuRegisters, WriteOnlyRegistersReadTheLatchUntilItDecays) {
    ppu_write_register(0x2003, 0xFF);
    const uint64_t deadline = ppu.io_decay_deadline[0];
    EXPECT_EQ(deadline, ppu.io_decay_clock + decay_period);
    EXPECT_EQ(read_reg(0x2000), 0xFF);
    EXPECT_EQ(read_reg(0x2005), 0xFF);
    EXPECT_EQ(read_reg(0x3FF6), 0xFF);  // mirrors every 8 bytes
    run_decay_clock_to(deadline - 1);
    EXPECT_EQ(ppu.io_bus, 0xFF);
    run_decay_clock_to(deadline);
    EXPECT_EQ(ppu.io_bus, 0x00);
    EXPECT_EQ(read_reg(0x2001), 0x00);
}

// A $2002 read recharges only bits 5-7: bits 0-4 still fall on the older
// deadline (ppu_open_bus).
TEST_F(PpuRegisters, Read2002RefreshesOnlyTheFlagBits) {
    write_reg(0x2003, 0xFF);
    const uint64_t first_deadline = ppu.io_decay_deadline[0];
    run_until(241, 10);
    const uint8_t status = read_reg(0x2002);
    EXPECT_EQ(status & 0x9F, 0x9F);  // vblank plus the latch's low bits
    const uint64_t second_deadline = ppu.io_decay_deadline[7];
    EXPECT_GT(second_deadline, first_deadline);
    EXPECT_EQ(ppu.io_decay_deadline[4], first_deadline);
    run_decay_clock_to(first_deadline);
    EXPECT_EQ(ppu.io_bus, status & 0xE0);
    run_decay_clock_to(second_deadline);
    EXPECT_EQ(ppu.io_bus, 0x00);
}

struct RaceOutcome {
    bool read_set, flag_later, nmi;
};

class PpuRegistersRace : public PpuMachine {
protected:
    // Reads $2002 at a given CPU cycle near the start of vertical blank.
    RaceOutcome race_at(unsigned alignment, int frames, int offset) {
        power_on(alignment, region_ntsc);
        write_reg(0x2000, 0x80);
        run_frames(frames);
        while (!(ppu.scanline == 240 && ppu.dot >= 320)) idle_cycle();
        idle_cycles(offset);
        cpu.nmi_edge = 0;
        const uint8_t status = read_reg(0x2002);
        const bool nmi_before = cpu.nmi_edge;
        while (!(ppu.scanline == 241 && ppu.dot >= 30)) idle_cycle();
        return {(status & 0x80) != 0, ppu.vblank != 0, nmi_before || cpu.nmi_edge};
    }
};

// Reading $2002 one dot before the flag rises reads it clear and cancels it
// for the frame, with no NMI (vbl_nmi_timing/5.nmi_suppression). The read
// lands on one of the three dots of a CPU cycle, so of three consecutive
// frames (their dot phase rotates) exactly one has a CPU cycle that does it.
TEST_F(PpuRegistersRace, ReadOneDotBeforeTheSetSuppressesFlagAndNmi) {
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        int suppressed = 0;
        std::string trail;
        for (int frames = 0; frames < 3; ++frames) {
            bool seen_set = false;
            for (int offset = 0; offset < 12; ++offset) {
                const RaceOutcome r = race_at(alignment, frames, offset);
                trail += " " + std::to_string(r.read_set) + std::to_string(r.flag_later) + std::to_string(r.nmi);
                if (!r.read_set && !r.flag_later) {
                    ++suppressed;
                    EXPECT_FALSE(r.nmi) << "alignment " << alignment << " offset " << offset;
                    EXPECT_FALSE(seen_set) << "suppression after a read that saw the flag";
                } else if (!r.read_set) {
                    EXPECT_TRUE(r.nmi);  // read too early: the flag rises and the NMI follows
                    EXPECT_FALSE(seen_set);
                } else {
                    seen_set = true;
                    EXPECT_FALSE(r.flag_later);  // the read cleared it
                }
            }
            EXPECT_TRUE(seen_set);
            trail += " |";
        }
        EXPECT_EQ(suppressed, 1) << "alignment " << alignment << trail;
    }
}

TEST_F(PpuRegisters, SecondStatusReadSeesTheFlagClearAndBothResetTheToggle) {
    run_until(241, 20);
    write_reg(0x2005, 0x10);
    idle_cycles(2);
    EXPECT_EQ(ppu.addr_latch, 1);
    EXPECT_EQ(read_reg(0x2002) & 0x80, 0x80);
    EXPECT_EQ(ppu.addr_latch, 0);
    write_reg(0x2006, 0x21);
    EXPECT_EQ(read_reg(0x2002) & 0x80, 0x00);
    EXPECT_EQ(ppu.addr_latch, 0);
}

TEST_F(PpuRegisters, DataReadsGoThroughTheBufferAndStepTheAddress) {
    set_vram_address(0x2100);
    write_reg(0x2007, 0xAB);
    idle_cycles(2);
    write_reg(0x2007, 0xCD);
    idle_cycles(2);
    EXPECT_EQ(ppu.v, 0x2102);
    set_vram_address(0x2100);
    read_reg(0x2007);  // the old buffer
    idle_cycles(2);
    EXPECT_EQ(read_reg(0x2007), 0xAB);
    idle_cycles(2);
    EXPECT_EQ(read_reg(0x2007), 0xCD);
    idle_cycles(2);
    EXPECT_EQ(ppu.v, 0x2103);

    write_reg(0x2000, 0x04);  // increment 32
    set_vram_address(0x2000);
    read_reg(0x2007);
    idle_cycles(2);
    EXPECT_EQ(ppu.v, 0x2020);
}

// The pipeline's timeline, in half-dot pairs after the request: the buffer
// holds the byte at the old v from the fourth first half on, and v steps at
// the fourth second half.
TEST_F(PpuRegisters, BufferLoadsAtTheFourthHalfDotPair) {
    idle_cycles(10);
    ppu.v = 0x2005;
    ppu.vbus = 0x2005;
    ppu.ciram[5] = 0x77;  // vertical mirroring: $2005 is CIRAM 5
    ppu.read_buffer = 0x11;
    EXPECT_EQ(ppu_read_register(0x2007), 0x11);
    for (int pair = 1; pair <= 3; ++pair) {
        ppu_first_half_dot();
        ppu_second_half_dot();
        EXPECT_EQ(ppu.read_buffer, 0x11) << "pair " << pair;
        EXPECT_EQ(ppu.v, 0x2005) << "pair " << pair;
    }
    ppu_first_half_dot();
    EXPECT_EQ(ppu.read_buffer, 0x77);
    EXPECT_EQ(ppu.v, 0x2005);
    ppu_second_half_dot();
    EXPECT_EQ(ppu.v, 0x2006);
}

TEST_F(PpuRegisters, WriteLandsAtTheThirdSecondHalf) {
    idle_cycles(10);
    ppu.v = 0x2009;
    ppu_write_register(0x2007, 0x5A);
    for (int pair = 1; pair <= 2; ++pair) {
        ppu_first_half_dot();
        ppu_second_half_dot();
        EXPECT_EQ(ppu.ciram[9], 0xF0) << "pair " << pair;
    }
    ppu_first_half_dot();
    ppu_second_half_dot();
    EXPECT_EQ(ppu.ciram[9], 0x5A);
    EXPECT_EQ(ppu.v, 0x2009);
    ppu_first_half_dot();
    ppu_second_half_dot();
    EXPECT_EQ(ppu.v, 0x200A);
}

struct PaletteCase {
    uint16_t write_address;
    uint16_t read_address;
    unsigned entry;
};

TEST_F(PpuRegisters, PaletteMirrorsShareTheBackdropEntries) {
    const PaletteCase cases[] = {
        {0x3F10, 0x3F00, 0}, {0x3F14, 0x3F04, 4}, {0x3F18, 0x3F08, 8}, {0x3F1C, 0x3F0C, 12},
        {0x3F00, 0x3F10, 0}, {0x3F05, 0x3FE5, 5}, {0x3F11, 0x3F31, 17},
    };
    uint8_t value = 0x01;
    for (const PaletteCase& c : cases) {
        set_vram_address(c.write_address);
        write_reg(0x2007, value);
        idle_cycles(2);
        EXPECT_EQ(ppu.palette[c.entry], value) << std::hex << c.write_address;
        write_reg(0x2003, 0x00);  // clear the latch's top bits
        set_vram_address(c.read_address);
        EXPECT_EQ(read_reg(0x2007) & 0x3F, value) << std::hex << c.read_address;
        value = uint8_t(value + 0x07);
    }
}

TEST_F(PpuRegisters, PaletteReadsAnswerAtOnceWithLatchBitsAndGreyscale) {
    set_vram_address(0x3F01);
    write_reg(0x2007, 0xFF);
    idle_cycles(2);
    EXPECT_EQ(ppu.palette[1], 0x3F);  // six bits of storage
    ppu.palette[1] = 0x2A;
    set_vram_address(0x3F01);
    write_reg(0x2003, 0xC0);  // latch bits 6-7 set
    EXPECT_EQ(read_reg(0x2007), 0xEA);
    write_reg(0x2001, 0x01);
    idle_cycles(2);
    set_vram_address(0x3F01);
    write_reg(0x2003, 0x40);
    EXPECT_EQ(read_reg(0x2007), 0x40 | 0x20);
}

TEST_F(PpuRegisters, OamWritesOutsideRenderingStoreAndMaskTheAttributeByte) {
    write_reg(0x2003, 0x02);
    write_reg(0x2004, 0xFF);
    write_reg(0x2004, 0xFF);
    EXPECT_EQ(ppu.oam[2], 0xE3);
    EXPECT_EQ(ppu.oam[3], 0xFF);
    EXPECT_EQ(ppu.oam_addr, 4);
    write_reg(0x2003, 0x02);
    EXPECT_EQ(read_reg(0x2004), 0xE3);
}

TEST_F(PpuRegisters, OamWritesDuringRenderingOnlyBumpTheAddress) {
    write_reg(0x2001, 0x18);
    run_until(100, 100);
    const std::vector<uint8_t> before(ppu.oam, ppu.oam + 256);
    ppu.oam_addr = 0x05;
    ppu_write_register(0x2004, 0x99);
    EXPECT_EQ(ppu.oam_addr, 0x08);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ppu.oam));
}

// PAL keeps evaluating through lines 265-310 whatever the enables, so $2004
// reads there return the evaluation's latch, not OAM at the address.
TEST_F(PpuRegisters, PalOamReadsDuringTheRefreshLinesReturnTheLatch) {
    for (const MachineRegion region : {region_ntsc, region_pal}) {
        power_on(0, region);
        for (int i = 0; i < 256; ++i) ppu.oam[i] = uint8_t(i);
        run_until(region == region_pal ? 280 : 250, 100);
        const uint8_t value = ppu_read_register(0x2004);
        if (region == region_pal) {
            EXPECT_EQ(value, ppu.oam_latch);
            EXPECT_NE(ppu.oam_latch, ppu.oam[ppu.oam_addr]);
        } else {
            EXPECT_EQ(value, ppu.oam[ppu.oam_addr]);
        }
    }
}

TEST_F(PpuRegisters, ControlWriteSetsTheNametableBitsOfT) {
    write_reg(0x2000, 0x03);
    EXPECT_EQ(ppu.t & 0x0C00, 0x0C00);
    write_reg(0x2000, 0xB8);
    EXPECT_EQ(ppu.t & 0x0C00, 0x0000);
    EXPECT_EQ(ppu.nmi_enable, 1);
    EXPECT_EQ(ppu.sprite16, 1);
    EXPECT_EQ(ppu.bg_table, 1);
    EXPECT_EQ(ppu.sprite_table, 1);
    EXPECT_EQ(ppu.inc32, 0);
}

TEST_F(PpuRegisters, EveryAccessDropsTheFastClass) {
    write_reg(0x2001, 0x18);
    run_until(50, 100);
    idle_cycles(4);
    EXPECT_EQ(ppu_fast_class, ppu_class_render);
    ppu_write_register(0x2003, 0x00);
    EXPECT_EQ(ppu_fast_class, ppu_class_unclassified);
}

struct ObservedWrite {
    int reg;
    uint16_t address;
    uint8_t value;
    int increment;
};
std::vector<ObservedWrite> observed;
void record_write(int reg, uint16_t address, uint8_t value, int increment) {
    observed.push_back({reg, address, value, increment});
}

TEST_F(PpuRegisters, WriteObserverSeesAddressCompletionAndDataWrites) {
    observed.clear();
    ppu_set_write_observer(record_write);
    write_reg(0x2000, 0x04);
    write_reg(0x2006, 0x7F);  // bit 14 is dropped
    EXPECT_TRUE(observed.empty());
    write_reg(0x2006, 0x21);
    idle_cycles(3);
    write_reg(0x2007, 0x99);
    ppu_set_write_observer(nullptr);
    write_reg(0x2007, 0x98);
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[0].reg, 6);
    EXPECT_EQ(observed[0].address, 0x3F21);
    EXPECT_EQ(observed[0].value, 0x21);
    EXPECT_EQ(observed[0].increment, 32);
    EXPECT_EQ(observed[1].reg, 7);
    EXPECT_EQ(observed[1].address, 0x3F21);
    EXPECT_EQ(observed[1].value, 0x99);
}

}  // namespace
