/*
 * Learns a board's bank switching by experiment: it sends pseudo-random register writes to the
 * runtime's board code and, after each, records which ROM banks the eight CPU pages show. The
 * records become the seen and linked tables, from which bank_reached and banks_seen_text answer
 * without touching the board again. The exploration works on the shared cartridge map and clock,
 * so it must not run beside emulation that uses them.
 */
#include "tools/translator/board_model.h"

#include "cartridge/board.h"
#include "core/clock.h"
#include "records/cart.h"

namespace {

// Enough writes for every register of the carried boards to take many
// values, including MMC1's five-write serial port and MMC3's select/data
// pairs; a fixed seed keeps the build reproducible.
constexpr int exploration_writes = 400000;

struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator modulo 2^64 repeat after short periods, so the result comes
        // from the upper 31.
        return uint32_t(state >> 33);
    }
};

// The bank a CPU page shows, or -1 for PRG-RAM and open bus.
int bank_at(uint32_t page, uint32_t bank_count) {
    const uint32_t entry = cart.prg_map[page];
    if (entry & (prg_map_ram_bit | prg_map_open_bus)) return -1;
    const uint32_t bank = entry >> 12;
    return bank < bank_count ? int(bank) : -1;
}

struct Observer {
    PrgPlacements& out;
    // One contradicting observation is enough to unlink a pair for good.
    bool unlinked[8][8] = {};
    bool both_seen[8][8] = {};

    void observe() {
        int banks[8];
        for (uint32_t p = 0; p < 8; ++p) {
            banks[p] = bank_at(p, out.bank_count);
            if (banks[p] >= 0) out.seen[p][uint32_t(banks[p])] = 1;
        }
        for (int p = 0; p < 8; ++p)
            for (int q = 0; q < 8; ++q) {
                if (banks[p] < 0 || banks[q] < 0) continue;
                both_seen[p][q] = true;
                // Page 2 showing bank 6 and page 3 bank 7 agrees with a link (1 = 1); bank 9 at
                // page 3 would break it (3 against 1).
                if (banks[q] - banks[p] != q - p) unlinked[p][q] = true;
            }
    }
};

}  // namespace

PrgPlacements explore_prg_placements(uint32_t bank_count) {
    PrgPlacements out;
    out.bank_count = bank_count;
    for (std::vector<uint8_t>& banks : out.seen) banks.assign(bank_count, 0);
    board_power_on();
    for (uint32_t p = 0; p < 8; ++p) out.power_on_bank[p] = bank_at(p, bank_count);

    Observer observer{out};
    // The power-on mapping counts as seen even if the first write changes it.
    observer.observe();
    Lcg random;
    for (int i = 0; i < exploration_writes; ++i) {
        const uint32_t r = random.next();
        // Covers $4020 to $FFFF, so registers below $8000 are reached too.
        const uint16_t address = uint16_t(0x4020 + r % (0x10000 - 0x4020));
        const uint8_t value = uint8_t(random.next() >> 8);
        // Boards that ignore writes in consecutive cycles (MMC1) see each
        // write as a separate instruction's.
        clock_bus.hw.cycles += 4;
        board_cpu_write(address, value);
        observer.observe();
    }
    // Without both_seen, two pages that never held ROM together would count as linked.
    for (int p = 0; p < 8; ++p)
        for (int q = 0; q < 8; ++q) out.linked[p][q] = observer.both_seen[p][q] && !observer.unlinked[p][q];
    board_power_on();
    clock_bus.hw.cycles = 0;
    return out;
}

int bank_reached(const PrgPlacements& placements, uint32_t bank, uint32_t page, uint32_t target_page) {
    if (target_page == page) return int(bank);
    if (placements.linked[page][target_page]) {
        // Bank 6 at page 2 puts bank 7 at page 3. A result outside the ROM, or never seen at that
        // page, is unknown.
        const int reached = int(bank) + int(target_page) - int(page);
        if (reached >= 0 && uint32_t(reached) < placements.bank_count && placements.seen[target_page][reached])
            return reached;
        return -1;
    }
    // Unlinked pages give an answer only if exactly one bank was ever seen there.
    int only = -1;
    for (uint32_t b = 0; b < placements.bank_count; ++b) {
        if (!placements.seen[target_page][b]) continue;
        if (only >= 0) return -1;
        only = int(b);
    }
    return only;
}

std::string banks_seen_text(const PrgPlacements& placements, uint32_t page) {
    std::string out;
    const std::vector<uint8_t>& seen = placements.seen[page];
    for (uint32_t b = 0; b < seen.size(); ++b) {
        if (!seen[b] || (b > 0 && seen[b - 1])) continue;
        uint32_t last = b;
        while (last + 1 < seen.size() && seen[last + 1]) ++last;
        if (!out.empty()) out += ", ";
        out += std::to_string(b);
        if (last > b) out += "-" + std::to_string(last);
    }
    return out.empty() ? "none" : out;
}
