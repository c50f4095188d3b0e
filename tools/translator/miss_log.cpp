/*
 * Scans a log line by line, accepts two spellings of bank and address, converts both to a 4 KB
 * bank number and appends those in range to the caller's list, duplicates included.
 */
#include "tools/translator/miss_log.h"

#include <cstdio>

#include "records/input_file.h"

bool read_miss_log(const std::string& path, uint32_t bank_count, std::vector<EntryPoint>& out, std::string& error) {
    InputProblem problem;
    FILE* file = input_open(path.c_str(), log_file_cap, problem);
    if (!file) {
        error = "cannot read the miss log " + path + ": " + problem.reason;
        return false;
    }
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '#') continue;
        unsigned bank, address;
        // "4k:BANK:ADDRESS COUNT", and the older "BANK8K:ADDRESS COUNT".
        if (std::sscanf(line, "4k:%x:%x", &bank, &address) == 2) {
        } else if (std::sscanf(line, "%x:%x", &bank, &address) == 2) {
            // An 8 KB bank holds two 4 KB banks, and address bit 12 picks the half: bank 5 at
            // $B000 gives 2 * 5 + 1 = 11. The mask wraps the result, which works because
            // bank_count is a power of two.
            bank = (2 * bank + ((address >> 12) & 1)) & (bank_count - 1);
        } else {
            continue;
        }
        if (address < 0x8000 || address > 0xFFFF || bank >= bank_count) continue;
        out.push_back({bank, uint16_t(address)});
    }
    // Has to be asked before fclose, which ends the stream.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = "cannot read the miss log " + path;
        return false;
    }
    return true;
}
