// The disk in the drive of the disk-system RAM adapter: the image's sides as
// raw tracks (gaps, start marks and block CRCs, as the head sees them), a
// pristine baseline of each side for the disk saves, the drive's write path
// into the side bytes, and the plain insert and eject operations.
#pragma once

#include <cstddef>
#include <cstdint>

enum FdsProfile : uint32_t { fds_profile_mesen = 0, fds_profile_mesen2 = 1, fds_profile_hardware = 2 };
enum FdsCrcMode : uint32_t { fds_crc_computed = 0, fds_crc_mesen = 1 };
enum FdsWriteAt : uint32_t { fds_write_at_head = 0, fds_write_at_mesen = 1 };

// The disk options of the command line; a stored format (save states).
struct FdsOptions {
    uint32_t profile;       // FdsProfile
    uint32_t crc_mode;      // FdsCrcMode
    uint32_t write_at;      // FdsWriteAt
    uint8_t crc_check;      // $4030 bit 4 reports CRC errors
    uint8_t write_protect;
    uint8_t qd;             // the image is a .qd (65536-byte sides)
    uint8_t pad;
    int32_t boot_side;      // side in the drive after loading; out of range = empty
};
static_assert(sizeof(FdsOptions) == 20);
static_assert(offsetof(FdsOptions, crc_check) == 12);
static_assert(offsetof(FdsOptions, boot_side) == 16);

struct FdsSide {
    uint8_t* current;
    uint32_t length;
    uint8_t* baseline;
    uint32_t baseline_length;
};

// The drive's open write: bytes it has stored since the head started
// writing, and the block it is in the middle of.
struct FdsWriteRun {
    uint8_t open;
    uint8_t pad[3];
    uint32_t side;
    uint32_t first_position;
    uint32_t bytes_written;
    uint32_t bytes_changed;
    uint32_t block_state;   // 0 gap, 1 after the mark, 2 in the block
    uint32_t block_start;
    uint32_t block_counter;
};
static_assert(sizeof(FdsWriteRun) == 32);

// The one disk record; copied whole into in-memory snapshots (without the
// side buffers), so its layout is fixed.
struct FdsDisk {
    FdsOptions options;
    FdsSide* sides;
    uint32_t side_count;
    int32_t current_side;   // -1 = drive empty
    uint8_t qd;
    uint8_t pad41[7];
    uint64_t contents_hash;
    uint32_t write_count;   // bytes changed by the drive since load
    uint32_t pad60;
    uint64_t generation;    // grows with every change of the disk contents
    FdsWriteRun write_run;
    uint32_t block_code;    // code byte of the block being written
    uint32_t pad108;
};
static_assert(sizeof(FdsDisk) == 112);
static_assert(offsetof(FdsDisk, side_count) == 32);
static_assert(offsetof(FdsDisk, contents_hash) == 48);
static_assert(offsetof(FdsDisk, generation) == 64);
static_assert(offsetof(FdsDisk, write_run) == 72);
static_assert(offsetof(FdsDisk, block_code) == 104);

extern FdsDisk fds_disk;

// Byte-size constants of the image forms.
constexpr uint32_t fds_side_size = 65500;      // fwNES and raw sides
constexpr uint32_t fds_qd_side_size = 65536;
constexpr uint32_t fds_fwnes_header_size = 16;

void fds_options_init(FdsOptions& options);

// Recognises the image form, builds every side's raw track and installs the
// disk. False (the previous disk untouched) for a foreign or empty image.
bool fds_parse_image(const uint8_t* image, size_t size, const FdsOptions* options);
// Forgets the loaded disk (a cartridge load replaces the disk system).
void fds_unload();

bool fds_is_loaded();
uint32_t fds_side_count();
int fds_current_side();
const uint8_t* fds_side_data(int side, uint32_t& length);
const uint8_t* fds_side_baseline(int side, uint32_t& length);
uint32_t fds_disk_write_count();
uint64_t fds_image_generation();
bool fds_motor_on();
bool fds_write_in_progress();

bool fds_replace_side(int side, const uint8_t* bytes, uint32_t length);
// A save state's side bytes, put back as they were saved: no change is
// counted (the state load counts one for the whole disk).
bool fds_restore_side(int side, const uint8_t* bytes, uint32_t length);
// The drive's write of byte value at head position; sets bit 5 of flags
// when the byte reached the disk.
void fds_disk_write_byte(uint32_t position, uint8_t value, uint32_t& flags);
void fds_close_write_run();

// Origin: 0 the user, 1 the drive power-on, 2 the automatic swap.
bool fds_eject_tagged(int origin);
bool fds_insert_tagged(int side, int origin);
bool fds_eject();
bool fds_insert(int side);
// The replay recorder's observer of user ejects ('E', 0) and inserts ('I', side).
using FdsDiskEventObserver = void (*)(char code, int side);
void fds_set_disk_event_observer(FdsDiskEventObserver observer);
