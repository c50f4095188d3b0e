// In-memory machine snapshots: the compact and full cartridge forms, the
// work-RAM view a commit reads, and what a restore puts back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "runtime/snapshot.h"
#include "test_machine.h"
#include "video_audio/ppu.h"

namespace {

// Each test changes live machine state in the globals cart, cpu, clock_bus and ppu, captures it,
// and checks either the form the snapshot chose or what a restore writes back over later changes.
// SetUp boots the machine with a JMP $8000 program and only then allocates the snapshot, because a
// snapshot is sized for the cartridge present when it is made. TearDown frees it.
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        test_machine_boot({0x4C, 0x00, 0x80});
        snapshot = machine_snapshot_new();
        ASSERT_NE(snapshot, nullptr);
    }
    void TearDown() override { machine_snapshot_free(snapshot); }
    MachineSnapshot* snapshot = nullptr;
};

}  // namespace

TEST_F(Snapshot, CartridgeFormsAndWorkRamLength) {
    struct Case {
        const char* what;
        uint16_t board;
        uint32_t prg_ram_size;
        uint8_t wram_enabled;
        bool compact;
        // Either the count of PRG-RAM bytes kept or the marker snapshot_full_cartridge.
        uint32_t stored;     // work_ram_length
        // The view's length doesn't depend on the form: the 128 KB row stores the marker yet still
        // reports 131072.
        uint32_t work_ram;   // machine_snapshot_work_ram's length
    } cases[] = {
        {"NROM with 8 KB, compact", 0, 8192, 1, true, 8192, 8192},
        {"MMC1 with 32 KB, compact", 1, 32768, 1, true, 32768, 32768},
        {"PRG-RAM switched off", 4, 8192, 0, true, 0, 0},
        {"no PRG-RAM", 66, 0, 1, true, snapshot_full_cartridge, 0},
        {"the whole 128 KB", 4, 131072, 1, true, snapshot_full_cartridge, 131072},
        {"a board outside the compact set", 2, 8192, 1, true, snapshot_full_cartridge, 8192},
        {"full capture", 0, 8192, 1, false, snapshot_full_cartridge, 8192},
        {"disk system", 20, 32768, 1, false, snapshot_full_cartridge, 32768},
    };
    for (const Case& c : cases) {
        cart.board = c.board;
        cart.prg_ram_size = c.prg_ram_size;
        cart.regs.wram_enabled = c.wram_enabled;
        // Compact is only a request. Board 2, a PRG-RAM size of 0 and the 128 KB size all end up
        // in the full form.
        if (c.compact) machine_snapshot_capture_compact(snapshot);
        else machine_snapshot_capture_full(snapshot);
        EXPECT_EQ(snapshot->work_ram_length, c.stored) << c.what;
        // No row expects 99, so a call that left length unwritten would fail.
        uint32_t length = 99;
        machine_snapshot_work_ram(snapshot, length);
        EXPECT_EQ(length, c.work_ram) << c.what;
    }
}

TEST_F(Snapshot, RestorePutsBackTheMachine) {
    clock_bus.hw.ram[0x10] = 0x11;
    cart.prg_ram[5] = 0x22;
    cart.prg_ram[9000] = 0x33;  // outside the 8 KB the compact form keeps
    cart.regs.reg[3] = 0x44;
    cpu.a = 0x55;
    leave_native = 1;
    const uint16_t dot = ppu.dot;
    machine_snapshot_capture_compact(snapshot);
    // The check on byte 9000 below depends on this: a copy of 8192 bytes ends at index 8191.
    ASSERT_EQ(snapshot->work_ram_length, 8192u);
    EXPECT_EQ(machine_snapshot_cpu_ram(snapshot)[0x10], 0x11);

    clock_bus.hw.ram[0x10] = 0;
    cart.prg_ram[5] = 0;
    cart.prg_ram[9000] = 0;
    cart.regs.reg[3] = 0;
    cart.prg_map[0] = 0x1000;
    cpu.a = 0;
    leave_native = 0;
    ppu.dot = uint16_t(dot + 7);
    // Kept to show that restore leaves the ROM pointer alone while it rewrites the map and
    // registers around it.
    uint8_t* const prg_rom = cart.prg_rom;
    machine_snapshot_restore(snapshot);
    EXPECT_EQ(clock_bus.hw.ram[0x10], 0x11);
    EXPECT_EQ(cart.prg_ram[5], 0x22);
    EXPECT_EQ(cart.prg_ram[9000], 0) << "beyond the PRG-RAM size nothing is kept";
    EXPECT_EQ(cart.regs.reg[3], 0x44);
    EXPECT_EQ(cart.prg_map[0], 0u);
    EXPECT_EQ(cpu.a, 0x55);
    EXPECT_EQ(leave_native, 1);
    EXPECT_EQ(ppu.dot, dot);
    EXPECT_EQ(cart.prg_rom, prg_rom) << "the live buffers stay";
}

TEST_F(Snapshot, ChrRamTravelsWithTheSnapshot) {
    static uint8_t chr[8192];
    cart.chr = chr;
    cart.chr_is_ram = 1;
    cart.chr_size = cart.chr_ram_size = 8192;
    // The fixture's snapshot was allocated before this CHR-RAM was attached, so the test needs one
    // made now. Its chr_ram_size is already set before the first capture.
    MachineSnapshot* with_chr = machine_snapshot_new();
    ASSERT_NE(with_chr, nullptr);
    EXPECT_EQ(with_chr->chr_ram_size, 8192u);
    chr[100] = 7;
    machine_snapshot_capture_compact(with_chr);
    chr[100] = 8;
    machine_snapshot_restore(with_chr);
    EXPECT_EQ(chr[100], 7);
    machine_snapshot_free(with_chr);
    // The pointer is a global, so it is cleared before other tests run in this process.
    cart.chr = nullptr;
    machine_snapshot_free(nullptr);
}
