/*
 * Drives the serial EEPROM model through a simulated two-wire bus and checks what it stores,
 * returns and acknowledges. A small bus master turns starts, stops, bits and bytes into single
 * line changes, each of which moves a cycle counter on and steps the chip. A write is buffered
 * until the stop, then reaches the data array once the write time has passed, so the tests wait
 * before they look. Reads and refusals are judged from the shared data line and the chip's
 * interface state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cartridge/serial_eeprom.h"

namespace {

// A bus master that drives the clock and data lines one edge at a time, as
// a game does through its register writes.
struct Master {
    SerialEeprom chip{};
    uint64_t now = 1000;
    bool clock = true, data = true;

    explicit Master(uint16_t size) {
        chip.size = size;
        // Gives each cell a value derived from its own address, so an untouched byte can be
        // predicted: address 0x42 holds 0x42 ^ 0x5A = 0x18.
        for (int i = 0; i < 256; ++i) chip.data[i] = uint8_t(i ^ 0x5A);
        eeprom_power_on(chip);
    }
    void drive(bool c, bool d) {
        clock = c;
        data = d;
        now += 10;
        eeprom_step(chip, clock, data, now);
    }
    // The line is high only if neither side pulls it low, so the master must send a 1 to hear the
    // chip.
    bool line() const { return data && !eeprom_pulls_low(chip); }
    // A start is data falling while the clock is high. Data is raised during the low clock first,
    // since raising it with the clock high would be a stop.
    void start() {
        drive(false, true);
        drive(true, true);
        drive(true, false);
        drive(false, false);
    }
    void stop() {
        drive(false, false);
        drive(true, false);
        drive(true, true);
    }
    bool clock_bit(bool bit) {  // returns the line while the clock is high
        drive(false, bit);
        drive(true, bit);
        const bool sensed = line();
        drive(false, bit);
        return sensed;
    }
    bool write_byte(uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) clock_bit((byte >> bit) & 1);
        return !clock_bit(true);  // acknowledged when the chip pulls low
    }
    uint8_t read_byte(bool ack) {
        uint8_t byte = 0;
        // Sending 1 releases the line for the chip; bits arrive highest first and shift up.
        for (int bit = 0; bit < 8; ++bit) byte = uint8_t(byte << 1 | clock_bit(true));
        clock_bit(!ack);
        return byte;
    }
    // Moves time on without any bus edge, then lets a write that has come due reach the data.
    void wait(uint64_t cycles) {
        now += cycles;
        eeprom_commit_due(chip, now);
    }
};

}  // namespace

TEST(SerialEeprom, A24C02WritesAPageAndReadsItBack) {
    Master m(256);
    m.start();
    EXPECT_TRUE(m.write_byte(0xA0));
    EXPECT_TRUE(m.write_byte(0x40));
    EXPECT_TRUE(m.write_byte(0x11));
    EXPECT_TRUE(m.write_byte(0x22));
    m.stop();
    EXPECT_EQ(m.chip.data[0x40], 0x40 ^ 0x5A);  // not yet: the chip is busy writing
    m.wait(eeprom_write_cycles);
    EXPECT_EQ(m.chip.data[0x40], 0x11);
    EXPECT_EQ(m.chip.data[0x41], 0x22);
    EXPECT_EQ(m.chip.data[0x42], 0x42 ^ 0x5A);

    // Random read: set the address with a write, then a repeated start.
    m.start();
    EXPECT_TRUE(m.write_byte(0xA0));
    EXPECT_TRUE(m.write_byte(0x40));
    m.start();
    EXPECT_TRUE(m.write_byte(0xA1));
    EXPECT_EQ(m.read_byte(true), 0x11);
    EXPECT_EQ(m.read_byte(true), 0x22);
    EXPECT_EQ(m.read_byte(false), 0x42 ^ 0x5A);
    m.stop();
    EXPECT_EQ(eeprom_interface(m.chip).write_due, 0u);  // a read schedules no write
}

TEST(SerialEeprom, A24C01TakesTheAddressInTheControlByte) {
    Master m(128);
    m.start();
    // Here the control byte is the 7-bit address with the direction bit below it: 0x10 becomes
    // 0x20 to write and 0x21 to read.
    EXPECT_TRUE(m.write_byte(0x10 << 1));
    EXPECT_TRUE(m.write_byte(0x99));
    m.stop();
    m.wait(eeprom_write_cycles);
    EXPECT_EQ(m.chip.data[0x10], 0x99);
    m.start();
    EXPECT_TRUE(m.write_byte(0x10 << 1 | 1));
    EXPECT_EQ(m.read_byte(false), 0x99);
    m.stop();
}

TEST(SerialEeprom, AFifthByteWrapsInsideTheFourBytePage) {
    Master m(256);
    m.start();
    m.write_byte(0xA0);
    m.write_byte(0x81);
    // From 0x81 the bytes land at 0x81, 0x82, 0x83, then 0x80 and 0x81 again.
    for (uint8_t b : {1, 2, 3, 4, 5}) m.write_byte(b);
    m.stop();
    m.wait(eeprom_write_cycles);
    EXPECT_EQ(m.chip.data[0x80], 4);
    EXPECT_EQ(m.chip.data[0x81], 5);  // the fifth replaced the first
    EXPECT_EQ(m.chip.data[0x82], 2);
    EXPECT_EQ(m.chip.data[0x83], 3);
}

TEST(SerialEeprom, AnotherDeviceIsNotAcknowledged) {
    Master m(256);
    m.start();
    EXPECT_FALSE(m.write_byte(0xA2));
    EXPECT_EQ(eeprom_interface(m.chip).state, eeprom_idle);
    m.start();
    EXPECT_TRUE(m.write_byte(0xA0));
}

TEST(SerialEeprom, TheChipIgnoresTheBusWhileWriting) {
    Master m(256);
    m.start();
    m.write_byte(0xA0);
    m.write_byte(0x00);
    m.write_byte(0x77);
    m.stop();
    m.start();
    EXPECT_FALSE(m.write_byte(0xA0));  // busy: no acknowledge
    EXPECT_EQ(eeprom_interface(m.chip).state, eeprom_idle);
    m.wait(eeprom_write_cycles);
    EXPECT_EQ(m.chip.data[0], 0x77);
    m.start();
    EXPECT_TRUE(m.write_byte(0xA0));
}
