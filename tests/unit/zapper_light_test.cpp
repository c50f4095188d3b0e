// Zapper: connection, aim, the 9 x 9 light square, the luma threshold, and
// what the controller-port read reports.
#include <gtest/gtest.h>

#include "cartridge/zapper.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "test_machine.h"

namespace {

constexpr uint32_t black = 0xFF000000;
constexpr uint32_t white = 0xFFFFFFFF;
// A grey whose luma is exactly the threshold: 77 x 87 + 150 x 83 + 29 x 90 = 21759.
constexpr uint32_t threshold_grey = 0xFF000000 | 87 << 16 | 83 << 8 | 90;
// Adding 1 changes only blue, from 90 to 91, which brings the sum to 21788. Blue has the smallest
// weight, so this is the smallest possible step above the threshold.
constexpr uint32_t brighter_grey = threshold_grey + 1;  // 29 above

class ZapperLight : public ::testing::Test {
protected:
    void SetUp() override { test_machine_load(test_program({})); }
};

TEST_F(ZapperLight, PowerOnDisconnectsAndSetPortClearsTheState) {
    ZapperStatus status;
    machine_zapper_status(status);
    EXPECT_EQ(status.port, 0u);
    EXPECT_EQ(status.x, -1);
    EXPECT_FALSE(machine_set_zapper_port(3));
    EXPECT_FALSE(machine_set_zapper_port(-1));
    // Set to nonzero values first, so that the checks below show the port change clearing them.
    clock_bus.zapper.dot_clock = 500;
    clock_bus.zapper.trigger = 1;
    ASSERT_TRUE(machine_set_zapper_port(2));
    machine_zapper_status(status);
    EXPECT_EQ(status.port, 2u);
    EXPECT_EQ(status.x, -1);
    EXPECT_EQ(status.y, -1);
    EXPECT_EQ(status.trigger, 0);
    EXPECT_EQ(clock_bus.zapper.dot_clock, 0u);
}

TEST_F(ZapperLight, AimOutsideThePictureIsOffScreen) {
    machine_set_zapper_port(1);
    struct Case {
        int x, y;
        int expect_x, expect_y;
    };
    // The picture is 256 x 240, so 255 and 239 are the last valid positions. One coordinate
    // outside is enough to turn both into -1.
    const Case cases[] = {{0, 0, 0, 0}, {255, 239, 255, 239}, {256, 10, -1, -1}, {10, 240, -1, -1},
                          {-3, 10, -1, -1}};
    for (const Case& c : cases) {
        machine_zapper_aim(c.x, c.y, true);
        ZapperStatus status;
        machine_zapper_status(status);
        EXPECT_EQ(status.x, c.expect_x) << c.x << "," << c.y;
        EXPECT_EQ(status.y, c.expect_y) << c.x << "," << c.y;
        // The trigger is kept even when the aim is off screen.
        EXPECT_EQ(status.trigger, 1);
    }
}

TEST_F(ZapperLight, BrightPixelsInsideThe9x9SquareAroundTheAimAreSeen) {
    struct Case {
        int dx, dy;
        uint32_t rgb;
        bool light;
    };
    // The square reaches 4 pixels each way, 4 + 1 + 4 = 9, so an offset of 4 is seen and 5 is not.
    // The grey exactly at the threshold counts as dark.
    const Case cases[] = {
        {0, 0, white, true},   {4, 4, white, true},  {-4, -4, white, true},         {5, 0, white, false},
        {0, -5, white, false}, {0, 0, black, false}, {0, 0, threshold_grey, false}, {0, 0, brighter_grey, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " rgb " << std::hex << c.rgb);
        // Setting the port clears the light left by the previous case, and the aim and dot clock
        // with it, so it has to come before the two calls that follow.
        machine_set_zapper_port(1);
        machine_zapper_aim(100, 100, false);
        clock_bus.zapper.dot_clock = 1000;
        zapper_sense_rgb(100 + c.dx, 100 + c.dy, c.rgb);
        ZapperStatus status;
        machine_zapper_status(status);
        EXPECT_EQ(status.light, c.light);
        // The stored value is an end time on the dot clock, not a duration: 1000 + 6820 = 7820. It
        // stays 0 when nothing was seen.
        EXPECT_EQ(clock_bus.zapper.light_until, c.light ? 1000u + 6820u : 0u);
    }
}

TEST_F(ZapperLight, NothingIsSensedWithoutAPortOrWithTheAimOffScreen) {
    machine_zapper_aim(100, 100, false);
    zapper_sense_rgb(100, 100, white);
    EXPECT_EQ(clock_bus.zapper.light_until, 0u) << "no port";
    machine_set_zapper_port(1);
    // Setting the port has just reset the aim to -1, -1. Pixel 0, 0 is only one step from that,
    // inside the 9 x 9 reach, so distance alone would not rule it out.
    zapper_sense_rgb(0, 0, white);
    EXPECT_EQ(clock_bus.zapper.light_until, 0u) << "aim off screen";
}

TEST_F(ZapperLight, LightFadesAfter6820Dots) {
    machine_set_zapper_port(1);
    machine_zapper_aim(10, 10, false);
    zapper_sense_rgb(10, 10, white);
    // The dot clock was 0 when the pixel was seen, so the light ends at 6820. That dot itself is
    // already dark.
    clock_bus.zapper.dot_clock = 6819;
    EXPECT_TRUE(zapper_light_sensed());
    clock_bus.zapper.dot_clock = 6820;
    EXPECT_FALSE(zapper_light_sensed());
}

// Bit 3 = no light, bit 4 = trigger, on the Zapper's own port only.
TEST_F(ZapperLight, PortReadReportsLightAndTrigger) {
    struct Case {
        int port;
        bool light;
        bool trigger;
        uint8_t bits_4016;
        uint8_t bits_4017;
    };
    const Case cases[] = {
        {1, false, false, 0x08, 0x00},
        {1, true, true, 0x10, 0x00},
        {2, false, true, 0x00, 0x18},
        {2, true, false, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " light " << c.light << " trigger " << c.trigger);
        // A fresh machine for each case, so no light, trigger or port setting carries over from
        // the one before.
        test_machine_load(test_program({}));
        machine_set_zapper_port(c.port);
        machine_zapper_aim(50, 60, c.trigger);
        if (c.light) zapper_sense_rgb(50, 60, white);
        // Only the low five bits are compared. No light gives 0x08 and the trigger 0x10, so both
        // together read 0x18, while the other port reads 0.
        EXPECT_EQ(cpu_read_cycle(0x4016) & 0x1F, c.bits_4016);
        EXPECT_EQ(cpu_read_cycle(0x4017) & 0x1F, c.bits_4017);
    }
}

}  // namespace
