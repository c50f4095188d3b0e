// Where the MMC3's IRQ for line 0 reaches the CPU: the program slides
// through NOPs from its NMI and keeps how far it came when the IRQ took
// over (two cycles a NOP).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "state_test_support.h"

namespace {

struct FirstIrq {
    int sprites_at_1000;     // NOPs before the IRQ with $2000 = $08
    int background_at_1000;  // with $2000 = $10
};

FirstIrq run_program(unsigned alignment) {
    const std::vector<uint8_t> image = read_test_program("mmc3_first_irq.nes");
    EXPECT_FALSE(image.empty());
    if (image.empty() || !cart_load_image(image.data(), image.size())) return {-1, -1};
    machine_power_on(alignment);
    for (int frame = 0; frame < 20; ++frame) cpu_run_frame();
    const uint8_t* ram = clock_bus.hw.ram;
    EXPECT_EQ(ram[0xF8], 1) << "both cases ran";
    return {ram[0x10] | ram[0x11] << 8, ram[0x12] | ram[0x13] << 8};
}

// With the sprite patterns at $1000 the pre-render line's sprite fetches
// reload the counter and line 0's take it to zero, near dot 260 of line 0,
// whatever the alignment of the CPU and PPU clocks (a NOP's two cycles).
TEST(Mmc3FirstIrq, SpritePatternsAt1000ReachLineZeroAtEveryAlignment) {
    FirstIrq first[4];
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        first[alignment] = run_program(alignment);
        std::printf("alignment %u: IRQ after %d cycles ($2000=$08), %d cycles ($2000=$10) of the NMI's slide\n",
                    alignment, 2 * first[alignment].sprites_at_1000, 2 * first[alignment].background_at_1000);
        EXPECT_NE(first[alignment].sprites_at_1000, 0xFFFF) << "no IRQ, alignment " << alignment;
        EXPECT_NE(first[alignment].background_at_1000, 0xFFFF) << "no IRQ, alignment " << alignment;
    }
    for (unsigned alignment = 1; alignment < 4; ++alignment)
        EXPECT_LE(std::abs(first[alignment].sprites_at_1000 - first[0].sprites_at_1000), 1) << alignment;
    // The slide starts about 20 cycles into the vertical blank (line 241);
    // line 0's dot 260 is 21 lines and 260 dots after the blank's start.
    const int expected_cycles = (21 * 341 + 260) / 3 - 20;
    EXPECT_NEAR(2 * first[0].sprites_at_1000, expected_cycles, 12);
}

}  // namespace
