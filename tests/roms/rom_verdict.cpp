/*
 * Judges a test cartridge from a snapshot of machine memory, taken from the running machine or
 * parsed from a text dump. rom_verdict reads only that snapshot and the case, so both sources meet
 * the same rules. The case's report kind chooses what counts: a status block in PRG-RAM, one
 * zero-page byte, or words on the screen. The reset button's progress lives in the caller's
 * struct, which must persist across frames.
 */
#include "rom_verdict.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "cartridge/cart_access.h"
#include "machine/machine.h"

std::string rom_testroms_path(const char* relative) { return std::string(ICEBRAND_TESTROMS) + "/" + relative; }

MachineMemory rom_machine_memory() {
    MachineMemory memory;
    const uint8_t* ram = machine_cpu_ram();
    memory.ram.assign(ram, ram + 2048);
    size_t size = 0;
    if (const uint8_t* wram = cart_prg_ram(size)) memory.wram.assign(wram, wram + size);
    const uint8_t* ciram = machine_ciram(size);
    memory.ciram.assign(ciram, ciram + size);
    return memory;
}

std::string rom_screen_text(const std::vector<uint8_t>& ciram) {
    std::string text;
    // Each 1024-byte page starts with 30 rows of 32 tiles, 960 bytes; the 64 attribute bytes after
    // them are skipped, so 2048 bytes give 60 lines of text.
    for (size_t page = 0; page + 960 <= ciram.size(); page += 1024) {
        for (int row = 0; row < 30; ++row) {
            for (int column = 0; column < 32; ++column) {
                const uint8_t tile = ciram[page + size_t(row) * 32 + size_t(column)];
                text += tile >= 0x20 && tile < 0x7F ? char(tile) : ' ';
            }
            text += '\n';
        }
    }
    return text;
}

namespace {

bool screen_shows(const std::string& screen, const std::string& alternatives) {
    std::istringstream options(alternatives);
    std::string option;
    // Every screen row ends in a newline, so an option matches only within one row. Options must
    // not be empty, since find reports an empty one on any screen.
    while (std::getline(options, option, '|'))
        if (screen.find(option) != std::string::npos) return true;
    return false;
}

std::string wram_text(const std::vector<uint8_t>& wram) {
    std::string text;
    for (size_t i = 4; i < wram.size() && wram[i] != 0; ++i) text += char(wram[i]);
    return text;
}

Verdict result_byte(const MachineMemory& memory, uint16_t address) {
    // Anything but 1 is a failure, 0 included, so a byte the test has not written yet can read as
    // failed.
    const uint8_t code = memory.ram[address];
    if (code == 1) return {VerdictState::passed, ""};
    return {VerdictState::failed, "result code " + std::to_string(code)};
}

}  // namespace

Verdict rom_verdict(const RomCase& rom, const MachineMemory& memory) {
    switch (rom.report) {
    case Report::blargg6000: {
        const std::vector<uint8_t>& wram = memory.wram;
        // The size test comes first to keep the indexing in range; a board without PRG-RAM ends
        // here too. Without the signature the status byte means nothing yet.
        if (wram.size() < 4 || wram[1] != 0xDE || wram[2] != 0xB0 || wram[3] != 0x61)
            return {VerdictState::running, "no $6000 signature"};
        if (wram[0] == 0x80) return {VerdictState::running, wram_text(wram)};
        if (wram[0] == 0x81) return {VerdictState::reset_wanted, wram_text(wram)};
        if (wram[0] == 0x00) return {VerdictState::passed, wram_text(wram)};
        return {VerdictState::failed, "status " + std::to_string(wram[0]) + ": " + wram_text(wram)};
    }
    case Report::zp_f0: return result_byte(memory, 0xF0);
    case Report::zp_f8: return result_byte(memory, 0xF8);
    case Report::screen_text: {
        const std::string screen = rom_screen_text(memory.ciram);
        if (screen_shows(screen, rom.text)) return {VerdictState::passed, ""};
        return {VerdictState::failed, "screen:\n" + screen};
    }
    }
    return {VerdictState::failed, "unknown report kind"};
}

bool rom_reset_button_step(RomResetButton& button, VerdictState state) {
    constexpr int reset_delay_frames = 6;
    // pressed stays set until the status leaves reset_wanted, so one lasting request gets a single
    // press; a countdown of -1 means none is running.
    if (state != VerdictState::reset_wanted) button.pressed = false;
    else if (!button.pressed && button.countdown < 0) button.countdown = reset_delay_frames;
    if (button.countdown > 0 && --button.countdown == 0) {
        button.countdown = -1;
        button.pressed = true;
        return true;
    }
    return false;
}

std::vector<uint8_t> rom_image_for_test(const RomCase& rom, std::string& error) {
    const std::string path =
        rom.source == RomSource::own ? std::string(ICEBRAND_OWN_ROMS) + "/" + rom.path : rom_testroms_path(rom.path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < 16) {
        error = path + " is shorter than a header";
        return {};
    }
    // Byte 6 gives the low mapper digit and byte 7 the high one: 0x31 and 0x00 make mapper 3. In
    // NES 2.0 headers byte 8 has another meaning, so those are left alone.
    const unsigned mapper = (image[6] >> 4) | (image[7] & 0xF0);
    const bool nes2 = (image[7] & 0x0C) == 0x08;
    if (rom.report == Report::blargg6000 && !nes2 && (mapper == 0 || mapper == 3) && image[8] == 0) image[8] = 1;
    return image;
}

bool rom_parse_mem_dump(const std::string& path, MachineMemory& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    out = {};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, offset;
        fields >> name >> offset;
        // Rows are appended in file order and their offset is dropped, so a dump must list them
        // ascending.
        std::vector<uint8_t>* target = name == "ram" ? &out.ram : name == "wram" ? &out.wram
                                     : name == "ciram" ? &out.ciram : nullptr;
        if (!target) continue;
        unsigned value;
        while (fields >> std::hex >> value) target->push_back(uint8_t(value));
    }
    // result_byte indexes ram unchecked, so its size is enforced here; wram and ciram may be
    // missing.
    if (out.ram.size() != 2048) {
        error = path + " holds no complete ram rows";
        return false;
    }
    return true;
}
