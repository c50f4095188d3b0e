// Disk saves: the sides a disk program changed, kept in a file of the
// runtime's own ("QVFDSAV"), loaded at start-up and written again after 60
// frames without drive motor, at the latest 3600 frames after the first
// unsaved change, on eject and at exit; plus the IPS form that another
// emulator keeps its disk saves in, imported and exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cartridge/fds_disk.h"

enum DiskSaveReason : int {
    disk_save_reason_idle = 1,
    disk_save_reason_eject = 2,
    disk_save_reason_exit = 3,
    disk_save_reason_timeout = 4,
};

// The file's fixed parts; little-endian.
#pragma pack(push, 1)
struct DiskSaveHeader {
    char magic[8];            // "QVFDSAV" 0x1A
    uint32_t version;         // 1
    uint32_t identity_crc;    // CRC-32 of the image's side region
    uint64_t identity_hash;   // FNV-1a 64 of the same bytes
    uint32_t region_length;   // side count x side size
    uint16_t side_count;
    uint16_t side_size;       // low 16 bits: 65500, or 0 for 65536
    uint8_t gap_profile;      // 1 when the drive profile was not "mesen"
    uint8_t placeholder_crc;  // 1 when the CRC mode was "mesen"
    uint8_t write_at;         // 2 when the write position was "mesen"
    uint8_t changed_sides;    // entries that follow
    uint32_t reserved;
};
struct DiskSaveEntry {
    uint8_t side;
    uint8_t zero[3];
    uint32_t length;          // 1 .. 1048576
    uint32_t crc;             // CRC-32 of the data
};
#pragma pack(pop)
static_assert(sizeof(DiskSaveHeader) == 40);
static_assert(offsetof(DiskSaveHeader, region_length) == 24);
static_assert(offsetof(DiskSaveHeader, gap_profile) == 32);
static_assert(offsetof(DiskSaveHeader, changed_sides) == 35);
static_assert(sizeof(DiskSaveEntry) == 12);

constexpr uint32_t disk_save_max_side = 1048576;

bool disk_save_load(const char* save_path, const char* import_path, const char* export_path, const uint8_t* image,
                    size_t image_size, const FdsOptions& options);
bool save_write_disk(int reason);
// The save path is the default one: its folder is made by the first save.
void disk_save_make_folder_on_write();
// A disk program's save before its side leaves the drive.
void save_disk_on_eject();
void save_disk_policy_step(long frame);
const char* save_disk_status_text();
// Null when a disk save file's bytes belong to the loaded image, else the
// reason text it is refused with.
const char* disk_save_validate(const uint8_t* file, size_t length);
// The start-up load's "fds.load" event, recorded after power-on reset the ring.
void disk_save_record_load_event();
uint32_t disk_saves_written();
const char* disk_save_path();
