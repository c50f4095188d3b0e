/*
 * Collects counts of instructions started on the interpreter and saves them as text that adds up
 * from run to run. miss_log_begin allocates the shared tables in exec_accounting, and code
 * elsewhere fills them while the machine runs. miss_log_write then folds the old file into the ROM
 * table and rewrites that file from the sums, with the RAM figures as comment lines.
 * miss_log_release comes last, because writing reads the tables.
 */
#include "runtime/miss_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus.h"
#include "core/frame_runner.h"
#include "records/input_file.h"

namespace {

constexpr uint32_t address_count = 65536;
constexpr uint32_t opcode_set_bytes = 32;  // 256 bits per address

// The slot table has 32768 entries per 4 KB bank, one for each address from $8000 to $FFFF.
uint32_t bank_count() { return native_miss_slot_count() >> 15; }

void add_saturating(uint32_t& counter, uint32_t amount) {
    // Comparing against the room left avoids the wrap that adding first would cause, so a full
    // counter stays at UINT32_MAX.
    counter = counter > UINT32_MAX - amount ? UINT32_MAX : counter + amount;
}

// One line of an earlier file: "4k:BANK:ADDR [COUNT]", the older 8 KB form
// "BANK:ADDR [COUNT]", or "ADDR [COUNT]" in the bank mapped there now.
void merge_line(const char* line) {
    if (bank_count() == 0) return;
    unsigned bank = 0, address = 0, count = 0;
    int fields = std::sscanf(line, "4k:%x:%x %u", &bank, &address, &count);
    if (fields >= 2) {
        fields -= 2;
    } else if ((fields = std::sscanf(line, "%x:%x %u", &bank, &address, &count)) >= 2) {
        const uint32_t banks = bank_count();
        // An 8 KB bank covers two 4 KB banks, and address bit 12 picks the half. With 16 banks,
        // "3:9ABC" passes the limit of 8 and becomes 2 * 3 + 1 = 7. With a single bank the mask
        // folds the result to 0.
        if (bank >= (banks + 1) / 2) return;
        bank = (2 * bank + ((address >> 12) & 1)) & (banks - 1);
        fields -= 2;
    } else if ((fields = std::sscanf(line, "%x %u", &address, &count)) >= 1) {
        if (address < 0x8000 || address > 0xFFFF) return;
        bank = bus_prg_bank_of(uint16_t(address));
        fields -= 1;
    } else {
        return;
    }
    // This check covers all three forms and keeps the slot index below inside the table.
    if (address < 0x8000 || address > 0xFFFF || bank >= bank_count()) return;
    // A line without a count, or with a count of 0, still names an address that was reached, so it
    // adds one.
    if (fields == 0 || count == 0) count = 1;
    add_saturating(exec_accounting.miss_slots[bank << 15 | (address & 0x7FFF)], count);
}

void merge_file(const char* path) {
    InputProblem problem;
    FILE* file = input_open(path, log_file_cap, problem);
    if (!file) return;
    char line[128];
    while (std::fgets(line, sizeof line, file)) {
        const size_t length = std::strlen(line);
        // The rest of a longer line is not a line of its own.
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
        }
        // Lines starting with # are skipped, so the RAM section written below is not carried into
        // the next run.
        if (line[0] != '#') merge_line(line);
    }
    std::fclose(file);
}

int opcode_count(uint32_t address) {
    int count = 0;
    // Each address owns 32 consecutive bytes, one bit per opcode value, so the set bits are the
    // distinct opcodes.
    for (uint32_t i = 0; i < opcode_set_bytes; ++i)
        count += __builtin_popcount(exec_accounting.opcode_seen[address * opcode_set_bytes + i]);
    return count;
}

void write_ram_addresses(FILE* file) {
    uint32_t addresses = 0;
    for (uint32_t a = 0; a < address_count; ++a) addresses += exec_accounting.address_counts[a] != 0;
    if (!addresses) return;
    std::fprintf(file,
                 "#\n# %u RAM addresses also started an instruction this run (not seedable).\n"
                 "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                 "# there; 1 means only operands change at that address.\n# address count opcodes\n",
                 addresses);
    uint32_t one = 0, several = 0;
    for (uint32_t a = 0; a < address_count; ++a) {
        if (!exec_accounting.address_counts[a]) continue;
        const int opcodes = opcode_count(a);
        std::fprintf(file, "# %04X %u %d\n", a, exec_accounting.address_counts[a], opcodes);
        (opcodes <= 1 ? one : several) += 1;
    }
    std::fprintf(file, "# %u addresses with one opcode, %u with several\n", one, several);
}

}  // namespace

bool miss_log_begin() {
    // The extra element keeps the request above zero bytes when there are no slots, since calloc
    // may return null for an empty request and that would look like a failure.
    exec_accounting.miss_slots = static_cast<uint32_t*>(std::calloc(native_miss_slot_count() + 1, sizeof(uint32_t)));
    exec_accounting.address_counts = static_cast<uint32_t*>(std::calloc(address_count, sizeof(uint32_t)));
    exec_accounting.opcode_seen = static_cast<uint8_t*>(std::calloc(address_count, opcode_set_bytes));
    if (exec_accounting.miss_slots && exec_accounting.address_counts && exec_accounting.opcode_seen) return true;
    // Frees whichever tables were allocated; freeing a null pointer does nothing.
    miss_log_release();
    return false;
}

bool miss_log_write(const char* path, const char* program_name) {
    const uint32_t slots = native_miss_slot_count();
    uint32_t this_run = 0;
    // Counted before the merge, which would otherwise bring in addresses from earlier runs.
    for (uint32_t s = 0; s < slots; ++s) this_run += exec_accounting.miss_slots[s] != 0;
    // The old file must be read before fopen with "w" empties it. The merge changes the live
    // table, so a second call in the same run would add the saved totals again.
    merge_file(path);
    FILE* file = std::fopen(path, "w");
    if (file) {
        std::fprintf(file,
                     "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
                     "# Written by %s --miss-log (merged across runs).\n",
                     program_name && *program_name ? program_name : "cyc_interp");
        for (uint32_t s = 0; s < slots; ++s) {
            if (!exec_accounting.miss_slots[s]) continue;
            uint32_t bank = 0;
            uint16_t address = 0;
            native_miss_slot_decode(s, bank, address);
            std::fprintf(file, "4k:%02X:%04X %u\n", bank, address, exec_accounting.miss_slots[s]);
        }
        write_ram_addresses(file);
    }
    const bool ok = file && !std::ferror(file);
    // Buffered output may reach the disk only on closing, so a failed close also counts as a
    // failed write.
    if (file && std::fclose(file) != 0) return false;
    if (ok) std::printf("miss-log: %u ROM addresses started an instruction on the interpreter this run -> %s\n",
                        this_run, path);
    return ok;
}

void miss_log_release() {
    std::free(exec_accounting.miss_slots);
    std::free(exec_accounting.address_counts);
    std::free(exec_accounting.opcode_seen);
    // Clearing the pointers makes a repeated release harmless.
    exec_accounting.miss_slots = nullptr;
    exec_accounting.address_counts = nullptr;
    exec_accounting.opcode_seen = nullptr;
}
