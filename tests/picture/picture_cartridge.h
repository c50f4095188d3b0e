// A shared test cartridge running in this process: loaded the way the
// cartridge runner loads it, powered on, and run frame by frame with the
// reset button pressed whenever a blargg cartridge asks for it.
#pragma once

#include <string>

#include "../roms/rom_verdict.h"

struct PictureCartridge {
    RomCase rom;  // its row of the cartridge table, or a visual row of our own
    RomResetButton reset_button;
};

// Loads the cartridge at the path below the shared test cartridges folder
// and powers the machine on at the clock alignment given. False, with a
// sentence in error, when the file is missing or the loader refuses it.
bool picture_cartridge_start(const char* relative_path, unsigned alignment, PictureCartridge& out,
                             std::string& error);

// One video frame, then the reset button if the cartridge asked for it.
void picture_cartridge_run_frame(PictureCartridge& cartridge);
