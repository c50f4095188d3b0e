/*
 * Plays the chip's side of a two-wire serial bus: eeprom_step compares both lines with their
 * previous levels and finds a clock edge, a START or a STOP. Rising edges take bits in and falling
 * edges change what the chip drives. Each complete byte goes to byte_received, which chooses the
 * state to enter after the acknowledge. Written bytes wait in the page buffer until a STOP sets
 * the due time and eeprom_commit_due moves them into data.
 */
#include "cartridge/serial_eeprom.h"

#include <cstring>

namespace {

constexpr uint8_t device_24c02 = 0xA0;  // device code 0x50, R/W bit clear

unsigned address_mask(const SerialEeprom& chip) { return chip.size >= 256 ? 0xFF : 0x7F; }

bool data_bit(const SerialEeprom& chip, const EepromInterface& s, unsigned bit) {
    return (chip.data[s.address & address_mask(chip)] >> bit) & 1;
}

void byte_received(SerialEeprom& chip, EepromInterface& s) {
    const uint8_t byte = s.shift;
    switch (s.state) {
    case eeprom_control:
        if (chip.size == 128) {  // 24C01: seven address bits and R/W
            s.address = byte >> 1;
            s.next_state = (byte & 1) ? eeprom_data_out : eeprom_data_in;
        } else if ((byte & 0xFE) == device_24c02) {
            // 0xA0 goes on to a word address; 0xA1 reads at once from the address left by earlier
            // transfers, which START does not clear.
            s.next_state = (byte & 1) ? eeprom_data_out : eeprom_word_address;
        } else {
            s.next_state = eeprom_idle;  // another device: no acknowledge
        }
        break;
    case eeprom_word_address:
        s.address = byte;
        s.next_state = eeprom_data_in;
        break;
    default:  // data in: into the page buffer, the address wrapping inside its page of 4
        // A byte for address 0x13 goes to page[3] and the next address is 0x10, so a fifth byte
        // overwrites the first.
        s.page[s.address & 3] = byte;
        s.page_flags |= uint8_t(1u << (s.address & 3));
        s.page_base = s.address & 0xFC;
        s.address = uint8_t((s.address & 0xFC) | ((s.address + 1) & 3));
        s.next_state = eeprom_data_in;
        break;
    }
    s.state = eeprom_acknowledge;
    s.ack_phase = 0;
    s.bit_count = 0;
}

void rising_edge(SerialEeprom& chip, EepromInterface& s, bool data) {
    switch (s.state) {
    case eeprom_control:
    case eeprom_word_address:
    case eeprom_data_in:
        s.shift = uint8_t(s.shift << 1 | data);
        if (++s.bit_count == 8) byte_received(chip, s);
        break;
    case eeprom_data_out: s.bit_count += 1; break;
    case eeprom_master_ack:
        s.ack_phase = 1;
        s.next_state = data ? eeprom_idle : eeprom_data_out;  // the master acknowledges by pulling low
        break;
    case eeprom_acknowledge:
        if (s.ack_phase == 1) s.ack_phase = 2;
        break;
    default: break;
    }
}

void falling_edge(SerialEeprom& chip, EepromInterface& s) {
    switch (s.state) {
    case eeprom_acknowledge:
        // Phase 0 is the fall ending the eighth clock, where the acknowledge begins. The ninth
        // rise sets phase 2, and the fall after it ends the acknowledge.
        if (s.ack_phase == 0) {
            s.ack_phase = 1;
            s.output = s.next_state != eeprom_idle;
        } else if (s.ack_phase == 2) {
            s.output = 0;
            s.bit_count = 0;
            s.state = s.next_state;
            if (s.state == eeprom_data_out) s.output = !data_bit(chip, s, 7);
        }
        break;
    case eeprom_data_out:
        if (s.bit_count == 8) {
            s.output = 0;
            s.state = eeprom_master_ack;
            s.ack_phase = 0;
            s.address = uint8_t((s.address + 1) & address_mask(chip));
        } else {
            // Inverted because pulling low sends a 0. Bit 7 went out on entering this state, so
            // after one rise this sends bit 6.
            s.output = !data_bit(chip, s, 7 - s.bit_count);
        }
        break;
    case eeprom_master_ack:
        if (!s.ack_phase) break;
        s.bit_count = 0;
        s.state = s.next_state;
        s.output = s.state == eeprom_data_out ? !data_bit(chip, s, 7) : 0;
        break;
    default: break;
    }
}

}  // namespace

EepromInterface& eeprom_interface(SerialEeprom& chip) {
    return *reinterpret_cast<EepromInterface*>(chip.interface_state);
}

const EepromInterface& eeprom_interface(const SerialEeprom& chip) {
    return *reinterpret_cast<const EepromInterface*>(chip.interface_state);
}

void eeprom_power_on(SerialEeprom& chip) {
    // With both lines remembered as high, a first step that finds them high is neither an edge nor
    // a STOP.
    chip.prev_clock = 1;
    chip.prev_data = 1;
    std::memset(chip.interface_state, 0, sizeof chip.interface_state);
}

void eeprom_commit_due(SerialEeprom& chip, uint64_t now) {
    EepromInterface& s = eeprom_interface(chip);
    if (!s.write_due || now < s.write_due) return;
    for (unsigned i = 0; i < 4; ++i)
        if (s.page_flags >> i & 1) chip.data[(s.page_base + i) & address_mask(chip)] = s.page[i];
    s.page_flags = 0;
    s.write_due = 0;
}

void eeprom_step(SerialEeprom& chip, bool clock, bool data, uint64_t now) {
    EepromInterface& s = eeprom_interface(chip);
    eeprom_commit_due(chip, now);
    // While a write is pending, edges go unanswered but the line levels are still recorded below,
    // so no stale edge appears once it commits.
    if (!s.write_due) {
        if (clock && !chip.prev_clock) {
            rising_edge(chip, s, data);
        } else if (clock && chip.prev_clock && data != bool(chip.prev_data) && !s.output) {
            if (!data) {  // START
                s.state = eeprom_control;
                s.page_flags = 0;
                s.bit_count = 0;
                s.shift = 0;
            } else {  // STOP
                s.state = eeprom_idle;
                // The clock rise before a STOP has shifted in a stray bit; it is dropped, since
                // only a full eight bits reach the page.
                if (s.page_flags) s.write_due = now + eeprom_write_cycles;
            }
        } else if (!clock && chip.prev_clock) {
            falling_edge(chip, s);
        }
    }
    chip.prev_clock = clock;
    chip.prev_data = data;
}

bool eeprom_pulls_low(const SerialEeprom& chip) { return eeprom_interface(chip).output; }
