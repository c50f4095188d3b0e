// The disk-system RAM adapter (board 20) as the BIOS sees it: the interval
// timer and its IRQ, a drive that streams one byte every 150 CPU cycles past
// the head while the motor runs, the read and write paths with gap detection
// and block CRCs, and the registers $4020-$4026 and $4030-$4033.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The first 40 bytes of the board's 220-byte disk-system block (saved raw
// in the cartridge section). Field names are the keys of the state dump.
#pragma pack(push, 1)
struct FdsDriveState {
    uint16_t irq_reload;        // $4020 low, $4021 high
    uint16_t irq_counter;
    uint8_t irq_enabled;
    uint8_t irq_repeat;         // $4022 bit 0
    uint8_t disk_regs;          // $4023 bit 0
    uint8_t sound_regs;         // $4023 bit 1
    uint8_t write_data;         // last $4024 write
    uint8_t ctrl;               // last $4025 write
    uint8_t motor;              // ctrl bit 0; cleared by the drive at the end of the side
    uint8_t transfer_reset;     // ctrl bit 1
    uint8_t read_mode;          // ctrl bit 2
    uint8_t crc_control;        // ctrl bit 4
    uint8_t transfer_enable;    // ctrl bit 6
    uint8_t byte_irq_enable;    // ctrl bit 7
    uint8_t ext_out;            // last $4026 write
    uint8_t timer_irq;
    uint8_t disk_irq;
    uint8_t transfer;           // $4030 bit 1
    uint8_t read_data;          // $4031
    uint8_t bad_crc;
    uint8_t end_of_head;        // the head must rewind before the next scan
    uint8_t gap_ended;          // the current block's 0x80 mark has passed
    uint8_t scanning;           // spin-up done, the head is over the data
    uint8_t prev_crc_control;
    uint8_t at_end;             // the head reached the end of the side
    uint8_t zero27;
    uint16_t crc;
    uint8_t zero30[2];
    uint32_t delay;             // CPU cycles before the next drive action
    uint32_t position;          // head position in the side's raw track
};
#pragma pack(pop)
static_assert(sizeof(FdsDriveState) == 40);
static_assert(offsetof(FdsDriveState, ext_out) == 16);
static_assert(offsetof(FdsDriveState, crc) == 28);
static_assert(offsetof(FdsDriveState, delay) == 32);
static_assert(offsetof(FdsDriveState, position) == 36);

// The drive timing and reporting of each profile.
struct FdsProfileRow {
    uint32_t cycles_per_byte;    // delay after each byte (a byte every cycles + 1)
    uint32_t spin_up;            // CPU cycles after a rewind
    uint8_t end_irq;             // disk IRQ at the end of the side
    uint8_t open_bus_mask;       // $4030 bits from the open bus
    uint8_t reports_mirroring;   // $4030 bit 3 = horizontal mirroring
    uint8_t reports_end;         // $4030 bit 6 = end of the side
    uint8_t bytewise_crc;        // byte-wise CRC; CRC errors cleared with the gap
    uint8_t reports_reset;       // $4033 bit 7 = NOT $4025 bit 1
};
const FdsProfileRow& fds_profile_row(uint32_t profile);

FdsDriveState& fds_drive();

void fds_drive_power_on();
void fds_cpu_write(uint16_t address, uint8_t value);
bool fds_cpu_read(uint16_t address, uint8_t open_bus, uint8_t& value);
void fds_drive_step();
// Steps ahead that change nothing the CPU, the event ring or the notes can
// see: the interval timer, the byte delay and the sound unit only count.
// fds_drive_run_quiet_steps runs up to that many at once, as as many
// fds_drive_step calls would.
uint32_t fds_drive_quiet_steps();
void fds_drive_run_quiet_steps(uint32_t steps);
// Steps run that way since the process started (tests and benchmarks).
extern uint64_t fds_drive_steps_run_at_once;
bool fds_irq_pending();
uint64_t fds_drive_hash(uint64_t seed);
void fds_state_text(FILE* out);
