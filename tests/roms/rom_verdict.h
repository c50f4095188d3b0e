// Reading a test cartridge's verdict out of the machine's memory, whether the
// memory comes from the running machine or from a --mem-out dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom_cases.h"

struct MachineMemory {
    std::vector<uint8_t> ram;    // 2 KB CPU RAM
    std::vector<uint8_t> wram;   // PRG-RAM, empty when the board has none
    std::vector<uint8_t> ciram;  // name-table RAM
};

// The running machine's memories.
MachineMemory rom_machine_memory();

enum class VerdictState { running, reset_wanted, passed, failed };

struct Verdict {
    VerdictState state;
    std::string detail;  // the cartridge's own words where it gives them
};

Verdict rom_verdict(const RomCase& rom, const MachineMemory& memory);

// blargg asks for the reset button by writing $81 and wants at least 100 ms
// between the request and the press; a press answers one request, so the
// status must move on before the next. Fed each frame's verdict state, the
// step answers true on the frame to press the button.
struct RomResetButton {
    int countdown = -1;
    bool pressed = false;
};
bool rom_reset_button_step(RomResetButton& button, VerdictState state);

// The name tables read as text: blargg's fonts put each ASCII character at
// the tile of the same number.
std::string rom_screen_text(const std::vector<uint8_t>& ciram);

// The cartridge image as the runner gives it to the machine: blargg's $6000
// cartridges expect 8 KB of PRG-RAM that their NROM/CNROM headers don't
// declare, so they get a copy whose header byte 8 asks for it.
std::vector<uint8_t> rom_image_for_test(const RomCase& rom, std::string& error);

bool rom_parse_mem_dump(const std::string& path, MachineMemory& out, std::string& error);

std::string rom_testroms_path(const char* relative);
