// The Bandai boards' serial EEPROMs: a 24C02 (256 bytes, addressed by a
// device byte then a word address) or a 24C01 (128 bytes, the address in
// the control byte), driven bit by bit on a clock and a data line. A
// finished page write keeps the chip busy for 8949 CPU cycles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/cart.h"

#pragma pack(push, 1)
struct EepromInterface {
    uint8_t output;          // 1 = the chip pulls the data line low
    uint8_t state;           // EepromState
    uint8_t next_state;      // after the acknowledge
    uint8_t bit_count;
    uint8_t shift;
    uint8_t address;         // word address
    uint8_t page[4];         // page-write buffer
    uint8_t page_flags;      // bit i = page[i] written
    uint8_t page_base;
    uint8_t ack_phase;       // 0..2
    uint8_t spare[7];
    uint64_t write_due;      // CPU cycle the page write commits, 0 = none
};
#pragma pack(pop)
static_assert(sizeof(EepromInterface) == sizeof(SerialEeprom::interface_state));
static_assert(offsetof(EepromInterface, page_flags) == 10);
static_assert(offsetof(EepromInterface, write_due) == 20);

enum EepromState : uint8_t {
    eeprom_idle = 0,
    eeprom_control = 1,
    eeprom_word_address = 2,
    eeprom_data_in = 3,
    eeprom_acknowledge = 4,
    eeprom_data_out = 5,
    eeprom_master_ack = 6,
};

constexpr uint64_t eeprom_write_cycles = 8949;

EepromInterface& eeprom_interface(SerialEeprom& chip);
const EepromInterface& eeprom_interface(const SerialEeprom& chip);
void eeprom_power_on(SerialEeprom& chip);  // idle, both lines high, no write pending
void eeprom_commit_due(SerialEeprom& chip, uint64_t now);  // a page write whose time has come
void eeprom_step(SerialEeprom& chip, bool clock, bool data, uint64_t now);
bool eeprom_pulls_low(const SerialEeprom& chip);
