// What one run of the runtime main holds between its steps: the options, the
// image file's bytes (kept for the whole run: the test-cartridge drivers read
// the PRG ROM from them) and the battery save files in use.
#pragma once

#include <cstdint>
#include <vector>

#include "records/cart.h"
#include "runtime/battery_save.h"
#include "runtime/runtime_options.h"

struct RuntimeSession {
    RuntimeOptions options;
    const char* program;        // argv[0]
    std::vector<uint8_t> image;
    NesHeaderInfo header;
    const char* cart_save_path;    // region 0, or null
    const char* datach_save_path;  // region 1, or null
    char default_save_path[save_path_capacity];
    // Disk programs: what the window's config.ini gave (window runs only).
    const char* window_bios_path;
    uint8_t window_hle_settings[2];
    bool disk_program;
    char disk_bios_path[1024];  // the BIOS a disk program runs with
    // The window's own files (null in a headless run): the settings file and
    // the --virtual-pad script.
    const char* settings_path;
    const char* virtual_pad_path;
};

constexpr int run_on = -1;  // a step's result that lets the run go on
