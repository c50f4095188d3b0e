/*
 * Runs the disk adapter one CPU cycle per fds_drive_step call: the timer counts, the sound unit is
 * clocked, then the head waits, rewinds or handles one byte of the track. A byte leaves its result
 * in latches and IRQ flags, which the CPU reads and acknowledges through the register functions.
 * This state lives in the cartridge's raw register block, while the side bytes belong to the disk
 * record. Stretches where a step would just count can be run in one go, provided the caller asks
 * for the quiet length first.
 */
#include "cartridge/fds_drive.h"

#include <algorithm>
#include <cstring>

#include "cartridge/fds_audio.h"
#include "cartridge/fds_crc.h"
#include "cartridge/fds_disk.h"
#include "cartridge/fds_hle.h"
#include "records/bus_signals.h"
#include "records/cart.h"
#include "records/evring.h"

namespace {

constexpr FdsProfileRow profile_rows[3] = {
    // cycles, spin-up, end IRQ, open bus, mirroring, end, byte-wise CRC, reset in $4033
    {149, 50000, 0, 0x2C, 0, 0, 0, 0},  // "mesen"
    {149, 50000, 1, 0x24, 1, 0, 1, 0},  // "mesen2"
    {149, 50000, 1, 0x24, 1, 1, 1, 1},  // "hardware"
};

// A view over the raw bytes, not a copy: clearing or hashing cart.regs.fds covers these fields
// too, and their packed layout must stay as it is.
FdsDriveState& drive = *reinterpret_cast<FdsDriveState*>(cart.regs.fds);

const FdsProfileRow& row() { return fds_profile_row(fds_disk.options.profile); }

void acknowledge(uint16_t address, bool timer, bool disk) {
    const uint32_t cleared = (timer && drive.timer_irq ? 1u : 0u) | (disk && drive.disk_irq ? 2u : 0u);
    if (timer) drive.timer_irq = 0;
    if (disk) drive.disk_irq = 0;
    if (cleared) evring_record(ring_fds_ack, address, cleared);
}

void raise_disk_irq(uint32_t& flags) {
    if (!drive.disk_irq) evring_record(ring_fds_irq, 0, 2);
    drive.disk_irq = 1;
    flags |= 0x08;
}

// The "mesen" profile's CRC register keeps the remainder form: each data
// bit, least significant first, shifts in at bit 15.
uint16_t remainder_fold(uint16_t crc, uint8_t byte) {
    // The data bit enters after the polynomial step, so it cannot influence its own shift. From 0,
    // byte 0x01 gives 0x8000 on the first pass, and seven more shifts bring it to 0x0100.
    for (int bit = 0; bit < 8; ++bit) {
        const bool out = crc & 1;
        crc >>= 1;
        if (out) crc ^= fds_crc_poly;
        if ((byte >> bit) & 1) crc ^= 0x8000;
    }
    return crc;
}

// Sixteen zero-bit steps turn the remainder into the CRC to write.
uint16_t remainder_finish(uint16_t crc) {
    for (int bit = 0; bit < 16; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ fds_crc_poly) : uint16_t(crc >> 1);
    return crc;
}

uint16_t fold(uint16_t crc, uint8_t byte) {
    return row().bytewise_crc ? fds_crc_update(crc, byte) : remainder_fold(crc, byte);
}

uint8_t byte_at_head() {
    uint32_t length = 0;
    const uint8_t* track = fds_side_data(fds_disk.current_side, length);
    return track && drive.position < length ? track[drive.position] : 0;
}

void read_byte(uint32_t& flags) {
    fds_close_write_run();
    const uint8_t byte = byte_at_head();
    // The byte on which CRC control turns on is still folded in, then judged at the bottom of this
    // function, where a register other than 0 means an error. Later bytes under CRC control are
    // left out.
    if (!drive.prev_crc_control) drive.crc = fold(drive.crc, byte);
    if (!drive.transfer_enable) {
        drive.gap_ended = 0;
        drive.crc = 0;
        if (row().bytewise_crc) drive.bad_crc = 0;
    } else if (!drive.gap_ended) {
        // Zero bytes are gap and leave no trace for the CPU. The first nonzero byte ends the gap
        // and is latched like data, but raises no disk IRQ even when byte IRQs are enabled.
        if (byte != 0) {
            drive.read_data = byte;
            drive.transfer = 1;
            drive.gap_ended = 1;
            flags |= 0x02 | 0x04;
        }
    } else {
        drive.read_data = byte;
        drive.transfer = 1;
        flags |= 0x04;
        if (drive.byte_irq_enable) raise_disk_irq(flags);
    }
    if (drive.crc_control && !drive.prev_crc_control) {
        drive.bad_crc = drive.crc != 0;
        evring_record(ring_fds_crc, drive.bad_crc, drive.crc);
    }
}

void write_byte(uint32_t& flags) {
    const bool bytewise = row().bytewise_crc;
    flags |= 0x01;
    uint8_t byte = 0;
    if (drive.crc_control) {
        // The two CRC bytes, low first; no transfer and no IRQ.
        flags |= 0x10;
        // Finishing belongs to the first CRC byte alone; the second must shift out the rest of the
        // same value. A finished 0x1234 goes out as 0x34, then 0x12, and further bytes are 0.
        if (!bytewise && !drive.prev_crc_control) drive.crc = remainder_finish(drive.crc);
        if (bytewise && !drive.transfer_enable) {
            drive.crc = 0;
        } else {
            byte = uint8_t(drive.crc);
            drive.crc >>= 8;
        }
    } else {
        drive.transfer = 1;
        flags |= 0x04;
        if (drive.byte_irq_enable) raise_disk_irq(flags);
        // write_data is not consumed: if the CPU has not stored a new byte in time, the old one is
        // written again. With transfer off, zeros go out and form the gap.
        byte = drive.transfer_enable ? drive.write_data : 0;
        if (!bytewise) {
            drive.crc = remainder_fold(drive.crc, byte);
        } else if (drive.transfer_enable) {
            drive.crc = fds_crc_update(drive.crc, byte);
        } else {
            drive.crc = 0;
        }
    }
    if (fds_disk.options.write_at == fds_write_at_mesen) {
        // Stores two bytes behind the head: position 10 writes byte 8. Positions 0 and 1 store
        // nothing, which keeps the unsigned subtraction from wrapping.
        if (drive.position > 1) fds_disk_write_byte(drive.position - 2, byte, flags);
    } else {
        fds_disk_write_byte(drive.position, byte, flags);
    }
    drive.gap_ended = 0;
    if (bytewise) drive.bad_crc = 0;
    flags |= uint32_t(byte) << 24;
}

void stop_at_end_of_side(uint32_t length) {
    fds_close_write_run();
    // The motor latch is cleared but ctrl keeps its bit 0. The next step then sees a stopped motor
    // and sets end_of_head, so a later start rewinds.
    drive.motor = 0;
    drive.at_end = 1;
    evring_record(ring_fds_end, 0, length);
    evring_record(ring_fds_motor, 1, 0);
    if (row().end_irq && drive.byte_irq_enable) {
        uint32_t flags = 0;
        raise_disk_irq(flags);
    }
}

}  // namespace

const FdsProfileRow& fds_profile_row(uint32_t profile) {
    static constexpr FdsProfileRow fallback = {149, 50000, 0, 0x2C, 0, 0, 0, 0};
    return profile < 3 ? profile_rows[profile] : fallback;
}

FdsDriveState& fds_drive() { return drive; }

void fds_drive_power_on() {
    // Clearing comes first because the register enables below are set on top of it. end_of_head
    // starts at 0; the first step with the motor off sets it, so a later start goes through the
    // rewind and spin-up.
    std::memset(cart.regs.fds, 0, sizeof cart.regs.fds);
    fds_close_write_run();
    drive.disk_regs = 1;
    drive.sound_regs = 1;
    cart.mirroring = mirroring_vertical;
    fds_audio_set_profile(fds_disk.options.profile);
    fds_audio_power_on();
    evring_record(ring_fds_side, 1, fds_disk.current_side >= 0 ? uint32_t(fds_disk.current_side) : 255);
    fds_hle_power_on();
}

void fds_cpu_write(uint16_t address, uint8_t value) {
    if (address >= 0x6000 && address < 0xE000) {
        const uint32_t index = address - 0x6000u;
        if (bus_watch_map[2048 + index] && cart.prg_ram[index] != value) [[unlikely]]
            bus_code_watch(2048 + index, value);
        cart.prg_ram[index] = value;
        return;
    }
    if (address < 0x4020 || address > 0x4092) return;
    evring_record(ring_fds_write, address, value);
    if (address >= 0x4040) {
        if (drive.sound_regs) fds_audio_write(address, value);
        return;
    }
    // With the disk registers off these three writes are dropped, though already recorded. The
    // timer reload and $4023 stay writable, and $4023 is what switches the registers on again.
    if (address >= 0x4024 && address <= 0x4026 && !drive.disk_regs) return;
    switch (address) {
    case 0x4020: drive.irq_reload = uint16_t((drive.irq_reload & 0xFF00) | value); break;
    case 0x4021: drive.irq_reload = uint16_t((drive.irq_reload & 0x00FF) | value << 8); break;
    case 0x4022:
        drive.irq_repeat = value & 1;
        // Starting the timer loads the counter from the reload value; writes to $4020 and $4021
        // alone leave a running count untouched. Starting does not clear a pending timer IRQ,
        // stopping does.
        if ((value & 2) && drive.disk_regs) {
            drive.irq_enabled = 1;
            drive.irq_counter = drive.irq_reload;
        } else {
            drive.irq_enabled = 0;
            acknowledge(0x4022, true, false);
        }
        break;
    case 0x4023:
        drive.disk_regs = value & 1;
        drive.sound_regs = (value >> 1) & 1;
        if (!drive.disk_regs) {
            drive.irq_enabled = 0;
            acknowledge(0x4023, true, true);
        }
        break;
    case 0x4024:
        drive.write_data = value;
        drive.transfer = 0;
        acknowledge(0x4024, false, true);
        fds_hle_note_data();
        break;
    case 0x4025: {
        const uint8_t old_motor = drive.motor;
        drive.ctrl = value;
        drive.motor = value & 1;
        drive.transfer_reset = (value >> 1) & 1;
        drive.read_mode = (value >> 2) & 1;
        drive.crc_control = (value >> 4) & 1;
        drive.transfer_enable = (value >> 6) & 1;
        drive.byte_irq_enable = (value >> 7) & 1;
        cart.mirroring = (value & 0x08) ? mirroring_horizontal : mirroring_vertical;
        acknowledge(0x4025, false, true);
        if (drive.motor != old_motor) evring_record(ring_fds_motor, 0, drive.motor);
        break;
    }
    case 0x4026: drive.ext_out = value; break;
    default: break;
    }
}

bool fds_cpu_read(uint16_t address, uint8_t open_bus, uint8_t& value) {
    if (address >= 0x6000 && address < 0xE000) {
        value = cart.prg_ram[address - 0x6000u];
        return true;
    }
    if (address > 0x4092) return false;
    if (address >= 0x4040) {
        if (!drive.sound_regs) return false;
        value = open_bus;
        if (!fds_audio_read(address, value)) return false;
    } else if (address >= 0x4030 && address <= 0x4033 && drive.disk_regs) {
        const FdsProfileRow& r = row();
        const bool empty = fds_disk.current_side < 0;
        switch (address) {
        case 0x4030: {
            // Built before the flags are cleared below. With open bus 0xFF, mask 0x24, no timer
            // IRQ and a transferred byte this gives 0x26. A disk IRQ has no bit of its own here.
            value = uint8_t((open_bus & r.open_bus_mask) | drive.timer_irq | drive.transfer << 1);
            if (r.reports_mirroring && cart.mirroring == mirroring_horizontal) value |= 0x08;
            const bool crc_visible = fds_disk.options.crc_check || fds_disk.options.profile == fds_profile_hardware ||
                                     (fds_disk.options.profile == fds_profile_mesen2 && fds_disk.qd);
            if (crc_visible && drive.bad_crc) value |= 0x10;
            if (r.reports_end && drive.at_end) value |= 0x40;
            const uint32_t cleared = (drive.timer_irq ? 1u : 0u) | (drive.disk_irq ? 2u : 0u);
            drive.transfer = drive.timer_irq = drive.disk_irq = 0;
            if (cleared) evring_record(ring_fds_ack, 0x4030, cleared);
            break;
        }
        case 0x4031:
            value = drive.read_data;
            drive.transfer = 0;
            acknowledge(0x4031, false, true);
            fds_hle_note_data();
            break;
        case 0x4032:
            value = uint8_t((open_bus & 0xF8) | (empty ? 1 : 0) | (empty || !drive.scanning ? 2 : 0) |
                            (empty || fds_disk.options.write_protect ? 4 : 0));
            fds_hle_note_status_read();
            break;
        default:
            value = drive.ext_out;
            if (r.reports_reset) value = uint8_t((value & 0x7F) | (drive.transfer_reset ? 0 : 0x80));
            break;
        }
    } else {
        return false;
    }
    evring_record(ring_fds_read, address, value);
    return true;
}

void fds_drive_step() {
    if (drive.irq_enabled) {
        // The IRQ comes on the step that finds the counter at 0, so a reload value of 3 fires on
        // the fourth step. In repeat mode the period is therefore reload + 1.
        if (drive.irq_counter != 0) {
            drive.irq_counter -= 1;
        } else {
            if (!drive.timer_irq) evring_record(ring_fds_irq, 0, 1);
            drive.timer_irq = 1;
            drive.irq_counter = drive.irq_reload;
            if (!drive.irq_repeat) drive.irq_enabled = 0;
        }
    }
    fds_audio_clock();

    if (fds_disk.current_side < 0 || !drive.motor) {
        fds_close_write_run();
        drive.end_of_head = 1;
        drive.scanning = 0;
        return;
    }
    // Transfer reset holds the head before scanning starts; once the head is scanning, the bit no
    // longer stops it.
    if (drive.transfer_reset && !drive.scanning) return;
    // The rewind takes a step of its own. Then the spin-up delay is counted down, 50000 steps, and
    // the step after that handles byte 0.
    if (drive.end_of_head) {
        fds_close_write_run();
        drive.delay = row().spin_up;
        drive.at_end = 0;
        drive.position = 0;
        drive.end_of_head = 0;
        drive.gap_ended = 0;
        evring_record(ring_fds_rewind, 0, drive.delay);
        fds_hle_note_rewind();
        return;
    }
    if (drive.delay) {
        drive.delay -= 1;
        return;
    }
    if (!drive.scanning) {
        evring_record(ring_fds_ready, 0, drive.position);
        fds_hle_note_scanning();
        drive.scanning = 1;
    }
    if (!drive.transfer_reset) fds_hle_note_transfer();

    uint32_t flags = 0;
    if (drive.read_mode) {
        read_byte(flags);
        flags |= uint32_t(byte_at_head()) << 24;
    } else {
        write_byte(flags);
    }
    if (drive.crc_control) flags |= 0x10;
    evring_record_full(ring_fds_byte, uint16_t(flags & 0xFF), (flags & 0xFF000000u) | (drive.position & 0xFFFFFF), 0);

    // Updated after the read or write path has compared it; any earlier, the turn-on of CRC
    // control would be missed.
    drive.prev_crc_control = drive.crc_control;
    drive.position += 1;
    uint32_t length = 0;
    fds_side_data(fds_disk.current_side, length);
    // A delay of 149 is counted down by 149 steps and the 150th handles the next byte. After the
    // last byte the motor stops at once, without that delay.
    if (drive.position < length) {
        drive.delay = row().cycles_per_byte;
    } else {
        stop_at_end_of_side(length);
    }
}

namespace {

// Steps ahead before the head does anything but count: UINT32_MAX while it
// stands (no side, the motor off, or held at the start by the transfer
// reset), the byte delay while it moves between bytes, 0 when the next
// step rewinds, reads or writes, or closes a write run.
uint32_t head_counting_steps() {
    if (fds_disk.current_side < 0 || !drive.motor) return fds_disk.write_run.open ? 0 : UINT32_MAX;
    if (drive.transfer_reset && !drive.scanning) return UINT32_MAX;
    if (drive.end_of_head) return 0;
    return drive.delay;
}

}  // namespace

uint32_t fds_drive_quiet_steps() {
    const uint32_t timer = drive.irq_enabled ? drive.irq_counter : UINT32_MAX;
    // The nearest event wins. With the timer at 120, the head at 149 and the sound unit at 200,
    // 120 steps are quiet and the 121st raises the timer IRQ.
    return std::min({timer, head_counting_steps(), fds_audio_unrecorded_clocks()});
}

uint64_t fds_drive_steps_run_at_once;

void fds_drive_run_quiet_steps(uint32_t steps) {
    if (steps == 0) return;
    fds_drive_steps_run_at_once += steps;
    // steps must not exceed what fds_drive_quiet_steps returned for the present state; a larger
    // count would wrap the counter or the delay below zero.
    if (drive.irq_enabled) drive.irq_counter = uint16_t(drive.irq_counter - steps);
    fds_audio_run_clocks(steps);
    // Sets what the skipped steps would have set with the drive standing. A head held by transfer
    // reset before scanning falls through both branches, as its delay must not count.
    if (fds_disk.current_side < 0 || !drive.motor) {
        drive.end_of_head = 1;
        drive.scanning = 0;
    } else if (!drive.transfer_reset || drive.scanning) {
        drive.delay -= steps;
    }
}

bool fds_irq_pending() { return drive.timer_irq || drive.disk_irq; }

uint64_t fds_drive_hash(uint64_t seed) {
    uint64_t h = seed;
    for (uint8_t byte : cart.regs.fds) h = h * 131 + byte;
    // The side is hashed plus one, so an empty drive contributes 0. The side bytes themselves are
    // not part of this hash.
    h = ((h * 131 + uint64_t(int64_t(fds_disk.current_side) + 1)) * 131 + fds_disk.options.profile) * 131 +
        fds_disk.options.write_at;
    return fds_hle_hash(h);
}

void fds_state_text(FILE* out) {
    std::fprintf(out,
                 "fds.side %d\nfds.profile %d\nfds.irq_reload %04X\nfds.irq_counter %04X\nfds.irq_enabled %u\n"
                 "fds.irq_repeat %u\nfds.disk_regs %u\nfds.sound_regs %u\nfds.write_data %02X\nfds.ctrl %02X\n"
                 "fds.ext_out %02X\nfds.timer_irq %u\nfds.disk_irq %u\nfds.transfer %u\nfds.read_data %02X\n"
                 "fds.bad_crc %u\nfds.end_of_head %u\nfds.gap_ended %u\nfds.scanning %u\nfds.prev_crc_control %u\n"
                 "fds.at_end %u\nfds.crc %04X\nfds.delay %u\nfds.position %u\nfds.disk_writes %u\n",
                 fds_disk.current_side, int(fds_disk.options.profile), drive.irq_reload, drive.irq_counter,
                 drive.irq_enabled, drive.irq_repeat, drive.disk_regs, drive.sound_regs, drive.write_data, drive.ctrl,
                 drive.ext_out, drive.timer_irq, drive.disk_irq, drive.transfer, drive.read_data, drive.bad_crc,
                 drive.end_of_head, drive.gap_ended, drive.scanning, drive.prev_crc_control, drive.at_end,
                 unsigned(drive.crc), unsigned(drive.delay), unsigned(drive.position), fds_disk.write_count);
}
