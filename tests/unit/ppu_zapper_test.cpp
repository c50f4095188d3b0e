// The PPU feeds every output pixel to the Zapper's light sensor.
#include "cartridge/zapper.h"
#include "ppu_fixture.h"

namespace {

using PpuZapper = PpuMachine;

// Each colour goes through the running PPU: it becomes palette entry 0, and the test steps dot by
// dot to see what the sensor makes of it.
TEST_F(PpuZapper, BrightPixelsNearTheAimLightTheSensor) {
    clock_bus.zapper.port = 1;
    clock_bus.zapper.aim_x = 100;
    clock_bus.zapper.aim_y = 100;
    const struct {
        uint8_t colour;
        bool lit;
    } cases[] = {{0x30, true}, {0x0F, false}, {0x00, true}, {0x1D, false}};
    for (const auto& c : cases) {
        ppu.palette[0] = c.colour;
        clock_bus.zapper.light_until = 0;
        while (!(ppu.scanline == 104 && ppu.dot == 120)) step_dot();
        EXPECT_EQ(clock_bus.zapper.dot_clock < clock_bus.zapper.light_until, c.lit) << int(c.colour);
        while (!(ppu.scanline == 0 && ppu.dot == 10)) step_dot();
    }
}

TEST_F(PpuZapper, OnlyTheNineByNineSquareAroundTheAimCounts) {
    clock_bus.zapper.port = 2;
    const struct {
        int x, y;
        bool lit;
    } cases[] = {{104, 104, true}, {96, 96, true}, {105, 100, false}, {100, 95, false}};
    // The square reaches 4 pixels each way, 96 to 104, so 105 across or 95 down is just outside.
    for (const auto& c : cases) {
        clock_bus.zapper.aim_x = 100;
        clock_bus.zapper.aim_y = 100;
        clock_bus.zapper.light_until = 0;
        machine_zapper_sense(c.x, c.y, 0x30);
        EXPECT_EQ(clock_bus.zapper.light_until != 0, c.lit) << c.x << "," << c.y;
    }
    clock_bus.zapper.aim_x = -1;
    clock_bus.zapper.aim_y = -1;
    // Pixel (0, 0) is one step from (-1, -1), so distance alone would light it; a negative aim
    // must not.
    machine_zapper_sense(0, 0, 0x30);
    EXPECT_EQ(clock_bus.zapper.light_until, 0u);
}

}  // namespace
