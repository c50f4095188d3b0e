// Drivers for the AccuracyCoin test cartridge: --acccoin plays its menu
// unattended (waits for the menu, starts all tests, waits until they finish)
// and reports every test's result from the cartridge's own menu tables;
// --spam walks the menu to two neighbouring tests of one page and presses
// buttons at random, counting the results the tests write. Both give the
// port-1 controller byte once per frame and read CPU RAM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Controller bits in the machine's order.
constexpr uint8_t pad_a = 0x80, pad_b = 0x40, pad_select = 0x20, pad_start = 0x10;
constexpr uint8_t pad_up = 0x08, pad_down = 0x04, pad_left = 0x02, pad_right = 0x01;

struct AcccoinDriver {
    uint32_t state;
    uint32_t frames_in_state;
    uint32_t quiet_frames;
    uint8_t done;
    uint8_t timed_out;
};

struct AcccoinReport {
    int passed, failed, skipped, not_run, total;
};

void acccoin_driver_init(AcccoinDriver& driver);
uint8_t acccoin_driver_step(AcccoinDriver& driver, const uint8_t* ram);
AcccoinReport acccoin_report(const uint8_t* prg, size_t prg_size, const uint8_t* ram, FILE* out, bool verbose);
// The result address of a test (page and test from 0), or 0 when the page
// has fewer tests.
uint16_t acccoin_result_address(const uint8_t* prg, size_t prg_size, int page, int test);

struct SpamDriver {
    uint32_t state;
    uint32_t frames_in_state;
    uint32_t page;
    uint32_t row;
    uint32_t random;
    uint16_t address_a;  // result of test row
    uint16_t address_b;  // result of test row + 1
    uint8_t previous_a;
    uint8_t previous_b;
    uint32_t results;
    uint32_t passed;
    uint64_t frames;     // since start
    uint8_t dpad_allowed;
};

void spam_driver_init(SpamDriver& driver, const uint8_t* prg, size_t prg_size, int page, int row, uint32_t seed,
                      bool dpad_allowed);
uint8_t spam_driver_step(SpamDriver& driver, const uint8_t* ram, FILE* report);
