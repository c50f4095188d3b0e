// Choosing the disk-system BIOS among its sources and checking it by size
// and CRC-32 against the expected value (a build constant that a sidecar
// ".toml" beside the BIOS may replace).
#pragma once

#include <cstddef>
#include <cstdint>

struct BiosSources {
    const char* cli_path;        // --fds-bios
    const char* config_path;     // config.ini [FDS] Bios
    const char* game_toml_path;  // game.toml [fds] bios
    uint32_t expected_crc;       // 0: the sidecar's or the built-in value
};

enum BiosStatus : int32_t { bios_good = 0, bios_unreadable = 1, bios_wrong = 2 };

struct BiosCheck {
    int32_t status;              // BiosStatus
    char path[1024];
    const char* source_label;    // "--fds-bios", "config.ini [FDS] Bios", "game.toml [fds] bios" or null
    uint64_t size;
    uint32_t crc;
    uint32_t expected_crc;
    uint32_t expected_size;
    uint8_t* data;               // the 8192 BIOS bytes, when asked for and good (owned by the record)
    char message[160];
};

// The CRC-32 of the disk-system BIOS the runtime accepts without a sidecar.
constexpr uint32_t fds_bios_builtin_crc = 0x5E607DCF;

// The sidecar's expected CRC (0 when none) and size (8192 when none).
uint32_t bios_sidecar_crc(const char* bios_path, uint32_t& size);
// The CRC a BIOS at the path is checked against when the caller expects
// `crc` (0: the sidecar's, or 0 when it names none); size is always 8192.
uint32_t bios_expected_crc(const char* bios_path, uint32_t crc, uint32_t& size);
int bios_check_file(const char* path, uint32_t expected_crc, bool keep_data, BiosCheck& out);
int bios_choose(const BiosSources& sources, bool keep_data, BiosCheck& out);
void bios_check_release(BiosCheck& check);
// A sidecar holds a few "key = value" lines; anything larger is not one.
constexpr uint64_t sidecar_file_cap = 64 * 1024;
// The path with its extension replaced by ".toml" (appended without one);
// false when it does not fit.
bool sidecar_path(const char* path, char* out, size_t capacity);
