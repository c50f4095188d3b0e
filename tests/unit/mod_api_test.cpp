// The runtime API for mods and the presentation: ROM read patches, RAM and
// CHR pokes, registers, observers and the background layer's state blob.
#include <gtest/gtest.h>

#include <vector>

#include "cart_test_image.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "fresh_process.h"
#include "records/cart.h"
#include "records/rom_patches.h"
#include "runtime/mod_api.h"
#include "runtime/mod_states.h"
#include "test_machine.h"
#include "video_audio/palette.h"

namespace {

// Boots a small program for each test and puts back the hooks and flags that tests change. These
// are globals of the process, so one left set would reach the next test.
class ModApi : public ::testing::Test {
protected:
    void SetUp() override {
        // JMP $8000, a loop onto itself, followed by NOPs. The bytes at 0x80 and 0x81 are not run:
        // they are the known ROM values that the patch tests replace and compare against, read at
        // $8080 and $8081.
        std::vector<uint8_t> code = {0x4C, 0x00, 0x80};
        code.resize(0x100, 0xEA);
        code[0x80] = 0x5A;
        code[0x81] = 0x5B;
        test_machine_boot(code);
        cyc_rom_patch_clear();
    }
    // Runs even when an ASSERT leaves a test early, and some tests rely on it to clear
    // in_isolation.
    void TearDown() override {
        cyc_rom_patch_clear();
        cyc_set_return_observer(nullptr);
        cyc_set_ram_read_hook(nullptr);
        bus_code_watch = code_watch_noop;
        std::fill(std::begin(bus_watch_map), std::end(bus_watch_map), 0);
        in_isolation = isolation_allows_hooks = 0;
        code_patched = 0;
    }
};

// The watch calls in order, each with the offset and value it was given.
std::vector<std::pair<uint32_t, uint8_t>> watched;
void record_watch(uint32_t offset, uint8_t value) { watched.push_back({offset, value}); }

}  // namespace

TEST_F(ModApi, AddressPatchesAndTheirCapacity) {
    EXPECT_FALSE(cyc_rom_patch_address(0x7FFF, 1));
    EXPECT_TRUE(cyc_rom_patch_address(0x8080, 0x11));
    EXPECT_TRUE(cyc_rom_patch_address(0x8080, 0x22));  // updated, not appended
    EXPECT_EQ(cyc_rom_patch_count(), 1);
    EXPECT_EQ(bus_read(0x8080), 0x22);
    EXPECT_EQ(bus_read(0x8081), 0x5B);
    // The second argument is the byte the ROM holds, and the patch's value still comes back
    // instead of it.
    EXPECT_EQ(cpu_fetch_prg(0x8080, 0x5A), 0x22) << "translated fetches see the patch too";
    // Starts at 1 because the patch at $8080 already takes one entry; the loop fills the rest.
    for (int i = 1; i < rom_patch_capacity; ++i) ASSERT_TRUE(cyc_rom_patch_address(uint16_t(0x9000 + i), 0));
    EXPECT_FALSE(cyc_rom_patch_address(0xA000, 0));
    // The compare byte is right here (0x81 holds 0x5B), so the refusal comes from the full table,
    // which both kinds of patch share.
    EXPECT_FALSE(cyc_rom_patch_offset(0x81, 0x5B, 0));
    EXPECT_TRUE(cyc_rom_patch_address(0x9001, 7)) << "updating works on a full table";
    EXPECT_FALSE(cyc_rom_unpatch_offset(0x1001)) << "address patches are removed only by clearing";
    cyc_rom_patch_clear();
    EXPECT_EQ(bus_read(0x8080), 0x5A);
}

TEST_F(ModApi, OffsetPatchesFollowTheMapAndTheCompareByte) {
    EXPECT_FALSE(cyc_rom_patch_offset(0x80, 0x00, 0x77)) << "the ROM byte is not the expected one";
    EXPECT_FALSE(cyc_rom_patch_offset(0x8000, 0x00, 0x77)) << "past the PRG ROM";
    ASSERT_TRUE(cyc_rom_patch_offset(0x80, 0x5A, 0x77));
    EXPECT_EQ(bus_read(0x8080), 0x77);
    // Map ROM offset 0x1000 at $8000 instead: $8080 no longer reaches offset 0x80.
    cart.prg_map[0] = 0x1000;
    // The read now reaches offset 0x1080, a plain NOP, so the patch stays with its ROM byte and
    // not with the CPU address.
    EXPECT_EQ(bus_read(0x8080), 0xEA);
    cart.prg_map[0] = 0;
    // The ROM byte changes under the patch: the compare byte no longer matches.
    cart.prg_rom[0x80] = 0x12;
    EXPECT_EQ(bus_read(0x8080), 0x12);
    // With the byte back, the same entry can be updated below. The count of 2 shows that neither
    // the remapping nor the mismatch had dropped it.
    cart.prg_rom[0x80] = 0x5A;
    ASSERT_TRUE(cyc_rom_patch_offset(0x81, 0x5B, 0x78));
    // The compare byte is still the ROM's own 0x5A, not the 0x77 that the earlier patch made
    // visible.
    ASSERT_TRUE(cyc_rom_patch_offset(0x80, 0x5A, 0x79));  // updated in place
    EXPECT_EQ(cyc_rom_patch_count(), 2);
    EXPECT_EQ(bus_read(0x8080), 0x79);
    EXPECT_TRUE(cyc_rom_unpatch_offset(0x80));
    EXPECT_FALSE(cyc_rom_unpatch_offset(0x80));
    EXPECT_EQ(bus_read(0x8080), 0x5A);
    EXPECT_EQ(bus_read(0x8081), 0x78);
}

TEST_F(ModApi, PokeRamByRegion) {
    // The 2 KB of RAM repeat up to $1FFF, so $0800 is byte 0.
    EXPECT_TRUE(cyc_poke_ram(0x0800, 0x42));
    EXPECT_EQ(clock_bus.hw.ram[0], 0x42);
    EXPECT_TRUE(cyc_poke_ram(0x6001, 0x43));
    EXPECT_EQ(cart.prg_ram[1], 0x43);
    cart.prg_ram_window = 0x1000;
    // $7000 is 0x1000 into the window, which itself starts at 0x1000: 0x2000 in sum, the size of
    // the PRG-RAM, hence byte 0.
    EXPECT_TRUE(cyc_poke_ram(0x7000, 0x44));
    EXPECT_EQ(cart.prg_ram[0], 0x44) << "the window wraps at the PRG-RAM size";
    EXPECT_FALSE(cyc_poke_ram(0x2000, 1));
    EXPECT_FALSE(cyc_poke_ram(0x8000, 1));
    EXPECT_FALSE(cyc_poke_ram(0x5FFF, 1));
    cart.regs.wram_enabled = 0;
    EXPECT_FALSE(cyc_poke_ram(0x6000, 1));
    cart.regs.wram_enabled = 1;
    cart.prg_ram_size = 0;
    EXPECT_FALSE(cyc_poke_ram(0x6000, 1)) << "a board without PRG-RAM";
    // The disk system's adapter RAM spans $6000-$DFFF.
    cart.board = 20;
    // Goes through although prg_ram_size is still 0, and lands at 0xC000 - 0x6000 = 0x6000 without
    // the window's 0x1000 added: this board's RAM is addressed by its own rule.
    EXPECT_TRUE(cyc_poke_ram(0xC000, 0x45));
    EXPECT_EQ(cart.prg_ram[0x6000], 0x45);
    EXPECT_FALSE(cyc_poke_ram(0xE000, 1));
    cart.board = 0;
}

TEST_F(ModApi, PokesTellTheCodeWatchBeforeAWatchedByteChanges) {
    watched.clear();
    bus_code_watch = record_watch;
    // The watch map holds the 2 KB of CPU RAM first and PRG-RAM after it, so $6020 is entry 2048 +
    // 0x20. The watch is told the same offsets.
    bus_watch_map[0x10] = 1;
    bus_watch_map[2048 + 0x20] = 1;
    // Gives the byte a known value, so that the first poke is sure to change nothing.
    clock_bus.hw.ram[0x10] = 5;
    EXPECT_TRUE(cyc_poke_ram(0x10, 5));  // same value: no call
    EXPECT_TRUE(cyc_poke_ram(0x11, 6));  // not watched
    EXPECT_TRUE(cyc_poke_ram(0x10, 7));
    EXPECT_TRUE(cyc_poke_ram(0x6020, 8));
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[0], (std::pair<uint32_t, uint8_t>{0x10, 7}));
    EXPECT_EQ(watched[1], (std::pair<uint32_t, uint8_t>{2048 + 0x20, 8}));
}

TEST_F(ModApi, ChrPokeOnlyIntoWritableSlots) {
    std::vector<uint8_t> chr(8192, 0);
    // Lends the cart a buffer of the test's own, with each 1 KB slot mapped to the same offset in
    // it.
    cart.chr = chr.data();
    cart.chr_size = 8192;
    cart.chr_pages_1k = 8;
    cart.chr_is_ram = 1;
    cart.chr_ram_size = 8192;
    for (int slot = 0; slot < 8; ++slot) cart.chr_map[slot] = uint32_t(slot) << 10;
    // Slot 1 covers $0400-$07FF and is the only one the test opens for writing.
    cart.chr_slot_writable[1] = 1;
    EXPECT_FALSE(cyc_chr_poke(0x0010, 1)) << "slot 0 is not writable";
    EXPECT_TRUE(cyc_chr_poke(0x0410, 2));
    EXPECT_EQ(chr[0x410], 2);
    cart.chr_map[1] = 0x2400;  // past the CHR-RAM: wraps at its size
    // 0x2400 + 0x11 is 0x2411, which wraps at 0x2000 to 0x411.
    EXPECT_TRUE(cyc_chr_poke(0x0411, 3));
    EXPECT_EQ(chr[0x411], 3);
    EXPECT_FALSE(cyc_chr_poke(0x2000, 1));
    in_isolation = 1;
    EXPECT_FALSE(cyc_chr_poke(0x0410, 1));
    in_isolation = 0;
    // The buffer ends with this test, so the cart must not keep pointing at it.
    cart.chr = nullptr;
}

TEST_F(ModApi, RegistersRoundTripWithoutMovingPc) {
    cpu.a = 1, cpu.x = 2, cpu.y = 3, cpu.s = 0xF0;
    // 0xC3 sets N, V, Z and C with bits 4 and 5 clear; reading it back adds bit 5, giving 0xE3.
    cpu_unpack_p(0xC3);
    ModCpuRegs regs;
    cyc_get_cpu_regs(regs);
    EXPECT_EQ(regs.p, 0xE3) << "bit 5 set, bit 4 clear";
    EXPECT_EQ(regs.pc, cpu.pc);
    EXPECT_EQ(regs.s, 0xF0);
    regs = {9, 8, 7, 0x80, 0x0C, 0, 0x1234};
    const uint16_t pc = cpu.pc;
    cyc_set_cpu_regs(regs);
    EXPECT_EQ(cpu.a, 9);
    EXPECT_EQ(cpu.s, 0x80);
    EXPECT_EQ(cpu.pc, pc);
    EXPECT_EQ(cpu.d, 1);
    EXPECT_EQ(cpu.i, 1);
    EXPECT_EQ(cpu.c, 0);
    EXPECT_EQ(cpu.n, 0);
}

TEST_F(ModApi, ReturnObserverIsSilencedInsideAnIsolatedScopeWithoutHookPermission) {
    // Static, so the lambda can count without a capture; it is zeroed below in case the test runs
    // more than once in a process.
    static int returns;
    returns = 0;
    cyc_set_return_observer([] { ++returns; });
    ASSERT_NE(bus_return_hook, nullptr);
    bus_return_hook();
    in_isolation = 1;
    bus_return_hook();
    isolation_allows_hooks = 1;
    bus_return_hook();
    // The first call counts, the second is held back by the isolation, and the third counts
    // because hooks are allowed in it.
    EXPECT_EQ(returns, 2);
    cyc_set_return_observer(nullptr);
    EXPECT_EQ(bus_return_hook, nullptr);
}

TEST_F(ModApi, BackgroundLayerRecordsAndItsBlobIsChecked) {
    // The layer registers its state for the rest of the process: a child of its own.
    in_fresh_process([] {
        cyc_background_enable(true);
        ASSERT_NE(mod_state_load_fn(background_state_name), nullptr);
        // Save and validate are looked up by index but load by name, so the index is searched for
        // first.
        int index = -1;
        for (int i = 0; i < mod_state_count(); ++i)
            if (std::string(mod_state_name(i)) == background_state_name) index = i;
        ASSERT_GE(index, 0);
        const ModStateSaveFn save = mod_state_save_fn(index);
        const ModStateValidateFn validate = mod_state_validate_fn(index);
        const ModStateLoadFn load = mod_state_load_fn(background_state_name);

        cyc_background.colour[3] = 0x2A;
        cyc_background_put(0, 5, false);
        cyc_background_put(1, 0, true);
        // The second argument of the put lands above the six colour bits: 5 << 6 is 0x140, and
        // with 0x2A the pixel is 0x16A.
        EXPECT_EQ(cyc_background.pixels[0], 0x2A | 5 << 6);
        EXPECT_EQ(cyc_background.pixels[1], 0x20);
        EXPECT_EQ(cyc_background.complete, 0);
        std::vector<uint32_t> rgb(ppu_screen_pixels);
        EXPECT_FALSE(cyc_background_to_rgb(rgb.data())) << "no whole frame yet";
        // Putting the last pixel marks the frame complete, though only three pixels have been put.
        cyc_background_put(ppu_screen_pixels - 1, 0, false);
        EXPECT_EQ(cyc_background.complete, 1);
        ASSERT_TRUE(cyc_background_to_rgb(rgb.data()));
        EXPECT_EQ(rgb[0], palette_rgb(0x2A | 5 << 6));
        EXPECT_FALSE(cyc_background_to_rgb(nullptr));

        std::vector<uint8_t> blob(background_blob_size + 10);
        // A buffer one byte short gives the failure value 0xFFFFFFFF. A layer that is off gives 0
        // instead, as the end of the test checks.
        EXPECT_EQ(save(blob.data(), background_blob_size - 1), 0xFFFFFFFFu);
        ASSERT_EQ(save(blob.data(), uint32_t(blob.size())), background_blob_size);
        EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "BG01");
        blob.resize(background_blob_size);

        cyc_background_enable(true);  // clears the layer
        EXPECT_EQ(cyc_background.pixels[0], 0);
        EXPECT_TRUE(validate(blob.data(), background_blob_size));
        ASSERT_TRUE(load(blob.data(), background_blob_size));
        EXPECT_EQ(cyc_background.pixels[0], 0x2A | 5 << 6);
        EXPECT_EQ(cyc_background.complete, 1);
        // An empty blob is accepted and leaves the layer cleared, whereas a null pointer with a
        // full size is refused below.
        EXPECT_TRUE(load(nullptr, 0));
        EXPECT_EQ(cyc_background.complete, 0);

        struct Bad {
            const char* what;
            size_t offset;
            uint8_t value;
        } bad[] = {{"magic", 0, 'X'}, {"colour above 63", 5, 64}, {"pixel above 511", 8 + 2 * 7 + 1, 2}};
        // Each case breaks one byte of a good blob. Colours follow the four magic bytes, so offset
        // 5 is the second colour. Pixels start at 8, two bytes each with the low byte first: 8 + 2
        // * 7 + 1 is pixel 7's high byte, and 2 there makes it at least 512.
        for (const Bad& b : bad) {
            std::vector<uint8_t> broken = blob;
            broken[b.offset] = b.value;
            EXPECT_FALSE(validate(broken.data(), background_blob_size)) << b.what;
            EXPECT_FALSE(load(broken.data(), background_blob_size)) << b.what;
        }
        EXPECT_FALSE(validate(blob.data(), background_blob_size - 2));
        EXPECT_FALSE(load(nullptr, background_blob_size));

        // Off: nothing is saved and any blob is accepted and ignored.
        cyc_background_enable(false);
        EXPECT_EQ(save(blob.data(), uint32_t(blob.size())), 0u);
        // This same damage to the magic was refused while the layer was on.
        blob[0] = 'X';
        EXPECT_TRUE(validate(blob.data(), background_blob_size));
        EXPECT_TRUE(load(blob.data(), background_blob_size));
        EXPECT_EQ(cyc_background.pixels[0], 0);
    });
}

TEST_F(ModApi, NametableWritesStayInsideTheNametableRam) {
    size_t size = 0;
    uint8_t* ciram = machine_ciram(size);
    ASSERT_EQ(size, 2048u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // 2044 + 4 is exactly 2048, the last place where four bytes fit.
    EXPECT_TRUE(cyc_nametable_write(2044, bytes, 4));
    EXPECT_EQ(ciram[2047], 4);
    EXPECT_FALSE(cyc_nametable_write(2045, bytes, 4));
    // In 32 bits 0xFFFFFFFF + 2 is 1, which would pass a plain check of the sum against the size.
    EXPECT_FALSE(cyc_nametable_write(0xFFFFFFFFu, bytes, 2)) << "no wrap-around of offset + length";
    EXPECT_TRUE(cyc_nametable_write(2048, bytes, 0));
    EXPECT_FALSE(cyc_nametable_write(0, nullptr, 1));
    in_isolation = 1;
    EXPECT_FALSE(cyc_nametable_write(0, bytes, 1));
}

TEST_F(ModApi, RomImageReadReplaceAndWritable) {
    TestImage t;
    t.prg_bytes = 16384;
    t.chr_bytes = 8192;
    ASSERT_TRUE(load(t));
    machine_power_on(0);
    std::vector<uint8_t> image(16384 + 8192);
    // A null buffer asks for the size alone, and a buffer too small gets the same answer, so a
    // caller can size its buffer from the result.
    EXPECT_EQ(cyc_rom_read(nullptr, 0), image.size());
    EXPECT_EQ(cyc_rom_read(image.data(), image.size() - 1), image.size());
    EXPECT_EQ(image[0x1000], 0) << "too small a buffer gets nothing";
    EXPECT_EQ(cyc_rom_read(image.data(), image.size()), image.size());
    EXPECT_EQ(image[0x1000], 1);
    EXPECT_EQ(image[16384 + 0x400], 1) << "the CHR ROM follows the PRG ROM";

    EXPECT_FALSE(cyc_rom_replace(image.data(), image.size() - 1));
    EXPECT_FALSE(cyc_rom_replace(nullptr, image.size()));
    EXPECT_TRUE(cyc_rom_replace(image.data(), image.size()));
    EXPECT_EQ(code_patched, 0) << "an identical PRG part changes nothing";
    image[0x10] = 0x42;
    image[16384 + 0x10] = 0x43;
    EXPECT_TRUE(cyc_rom_replace(image.data(), image.size()));
    // One changed PRG byte is enough to set the flag that the identical image left at 0.
    EXPECT_EQ(code_patched, 1);
    EXPECT_EQ(cart.prg_rom[0x10], 0x42);
    EXPECT_EQ(cart.chr[0x10], 0x43);

    // Data changes leave translated code in use and send its fetches to the
    // ROM (this build translates nothing, so every byte is data).
    code_patched = 0;
    image[0x20] = 0x44;
    image[16384 + 0x20] = 0x45;
    EXPECT_TRUE(cyc_rom_apply_data(image.data(), image.size()));
    EXPECT_EQ(code_patched, 0);
    EXPECT_EQ(fetch_real_rom, 1);
    EXPECT_EQ(cart.prg_rom[0x20], 0x44);
    EXPECT_EQ(cart.chr[0x20], 0x45);
    EXPECT_FALSE(cyc_rom_apply_data(image.data(), image.size() - 1));
    // TearDown does not reset this flag, so the test does.
    fetch_real_rom = 0;

    in_isolation = 1;
    // Starts at 1, so the 0 below shows that a refusal writes the size too.
    size_t size = 1;
    EXPECT_EQ(cyc_rom_writable(size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(cyc_rom_replace(image.data(), image.size()));
    EXPECT_FALSE(cyc_rom_apply_data(image.data(), image.size()));
    in_isolation = 0;
    // Hands out the cart's own PRG ROM, not a copy, and the size counts the PRG part without the
    // CHR.
    EXPECT_EQ(cyc_rom_writable(size), cart.prg_rom);
    EXPECT_EQ(size, 16384u);
    cart.board = 20;
    EXPECT_EQ(cyc_rom_read(image.data(), image.size()), 0u) << "the disk system has no ROM image";
}
