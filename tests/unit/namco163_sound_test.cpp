#include <gtest/gtest.h>

#include <cstring>

#include "cartridge/namco163_sound.h"

namespace {

struct Unit {
    uint8_t ram[namco163_sound_ram_size] = {};
    uint8_t divider = 0, channel = 7;
    int16_t output = 0;
    void cycles(int count) {
        for (int i = 0; i < count; ++i) namco163_sound_cycle(ram, {divider, channel, output});
    }
    // Channel n: a frequency, a wave of `length` samples at `wave`, a volume.
    void set_channel(unsigned n, uint32_t frequency, unsigned length, uint8_t wave, uint8_t volume) {
        uint8_t* c = ram + 0x40 + 8 * n;
        c[0] = uint8_t(frequency);
        c[2] = uint8_t(frequency >> 8);
        c[4] = uint8_t(((frequency >> 16) & 3) | (256 - length));
        c[6] = wave;
        c[7] = uint8_t((c[7] & 0xF0) | volume);  // channel 7's byte also holds the channel count
    }
};

}  // namespace

TEST(Namco163Sound, ChannelsTakeTurnsOfFifteenCycles) {
    for (const auto& [active, period] : {std::pair{1, 15}, {2, 30}, {8, 120}}) {
        Unit u;
        u.ram[0x7F] = uint8_t((active - 1) << 4);
        u.set_channel(7, 0x10000, 4, 0, 1);  // one sample per step
        u.cycles(15);
        const uint8_t phase_after_first = u.ram[0x40 + 8 * 7 + 5];
        EXPECT_EQ(phase_after_first, 1);
        u.cycles(period - 1);
        EXPECT_EQ(u.ram[0x40 + 8 * 7 + 5], 1) << active;
        u.cycles(1);
        EXPECT_EQ(u.ram[0x40 + 8 * 7 + 5], 2) << active;
    }
}

TEST(Namco163Sound, SamplesAreSignedNibblesTimesVolume) {
    Unit u;
    u.ram[0] = 0xF0;  // samples 0, 15, 12, 9 (low nibble first)
    u.ram[1] = 0x9C;
    u.set_channel(7, 0x10000, 4, 0, 3);
    for (int sample : {15, 12, 9, 0}) {  // the fourth step wraps the length of 4 back to sample 0
        u.cycles(15);
        EXPECT_EQ(u.output, (sample - 8) * 3);
    }
}

TEST(Namco163Sound, TheWaveAddressWrapsInsideTheSoundRam) {
    Unit u;
    u.ram[0] = 0x0C;
    u.set_channel(7, 0x10000, 4, 0xFF, 1);  // sample 0xFF + 1 wraps to 0
    u.cycles(15);
    EXPECT_EQ(u.output, 0x0C - 8);
}

TEST(Namco163Sound, PortAutoIncrementStopsAt127) {
    uint8_t ram[namco163_sound_ram_size] = {};
    uint8_t address = 126;
    namco163_port_byte(ram, address, true) = 1;
    namco163_port_byte(ram, address, true) = 2;
    namco163_port_byte(ram, address, true) = 3;
    EXPECT_EQ(address, 127);
    EXPECT_EQ(ram[126], 1);
    EXPECT_EQ(ram[127], 3);
}
