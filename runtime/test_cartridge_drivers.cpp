/*
 * Plays a test cartridge's menu through the port-1 pad and reads the outcomes from CPU RAM. Both
 * step functions are small state machines driven once per frame: a call counts the frame, looks at
 * RAM and returns the buttons to hold, and a change of state restarts the frame count. Result
 * addresses are not fixed here; MenuRom and walk_page find them in the menu tables in PRG ROM, for
 * the report and the spam driver alike. A driver must be initialised before its first step, and
 * the report reads RAM as it stands when called.
 */
#include "runtime/test_cartridge_drivers.h"

namespace {

// AccuracyCoin's RAM variables.
constexpr uint16_t ram_menu_ready = 0x00EC;   // above 9 once the menu shows
// The driver takes 1 as the sign that the tests have started and a lasting 0 as the sign that they
// have ended.
constexpr uint16_t ram_tests_running = 0x0035;
constexpr uint16_t ram_menu_page = 0x0014;
constexpr uint16_t ram_menu_row = 0x0016;     // $FF while the cursor is on the page title

// One little-endian word per page, the address of that page's title and test list.
constexpr uint16_t page_table = 0x8100;
// Bounds for a corrupt table, well above the cartridge's own (about twenty
// pages of at most twenty tests with names under 40 characters), so that the
// report's walk stays small whatever the PRG holds.
constexpr int max_pages = 64;
constexpr int max_tests_per_page = 256;
constexpr uint32_t text_limit = 256;          // bytes before a text's $FF
constexpr int name_limit = 95;

// The cartridge's menu as it sits in PRG ROM.
struct MenuRom {
    const uint8_t* prg;
    size_t size;

    bool valid() const { return prg && size; }
    // The mask mirrors a power-of-two PRG over the address space, so with 16 KB both $8000 and
    // $C000 read offset 0. The remainder keeps any other size inside the buffer. Both need a size
    // above 0, so valid() comes first.
    uint8_t byte(uint32_t address) const { return prg[((address - 0x8000) & (size - 1)) % size]; }
    uint16_t word(uint32_t address) const { return uint16_t(byte(address) | byte(address + 1) << 8); }
    // The address after a text ended by $FF; false for a text that does not
    // end within text_limit bytes.
    bool skip_text(uint32_t& address) const {
        for (uint32_t n = 0; n < text_limit; ++n, ++address)
            if (byte(address) == 0xFF) {
                address += 1;
                return true;
            }
        return false;
    }
    int page_count() const {
        const uint16_t first = word(page_table);
        // The table has no length of its own: it ends where the first page's data begins. A first
        // word of $8128 gives $28 / 2 = 20 pages, and one at or below $8101 leaves no room for an
        // entry and gives 0.
        const int pages = first <= page_table + 1 ? 0 : (first - page_table) / 2;
        return pages < max_pages ? pages : max_pages;
    }
};

struct MenuTest {
    uint32_t name;       // address of the name
    uint16_t result;     // CPU RAM address of the result byte
};

// Walks a page: calls visit for each test until it returns false.
template <typename Visit>
void walk_page(const MenuRom& rom, int page, Visit visit) {
    // A page is its title, then for each test a name ended by $FF and four bytes, the first two
    // being the result address. An $FF where a name would start ends the page.
    uint32_t at = rom.word(page_table + 2 * page);
    if (!rom.skip_text(at)) return;
    for (int test = 0; test < max_tests_per_page && rom.byte(at) != 0xFF; ++test) {
        const uint32_t name = at;
        if (!rom.skip_text(at)) return;
        if (!visit(test, MenuTest{name, rom.word(at)})) return;
        at += 4;
    }
}

// Cuts the name to name_limit characters, which leaves room for the terminator, and turns
// unprintable bytes into '?' so that the report stays plain text.
void copy_name(const MenuRom& rom, uint32_t address, char (&out)[name_limit + 1]) {
    int length = 0;
    for (; length < name_limit && rom.byte(address + length) != 0xFF; ++length) {
        const uint8_t c = rom.byte(address + length);
        out[length] = c >= 32 && c <= 126 ? char(c) : '?';
    }
    out[length] = '\0';
}

// The upper six bits of a result as one character, digits first and then letters: 6 / 4 = 1 gives
// '1', and 42 / 4 = 10 gives 'A'.
char result_code(uint8_t value) { return value < 40 ? char('0' + value / 4) : char('A' + value / 4 - 10); }

// A state of 0 would stay 0 for good, so the seed must not be 0.
uint32_t xorshift32(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace

void acccoin_driver_init(AcccoinDriver& driver) { driver = {}; }

uint8_t acccoin_driver_step(AcccoinDriver& d, const uint8_t* ram) {
    // Counted before the state is looked at, so the first call in a state sees 1.
    d.frames_in_state += 1;
    const auto go = [&](uint32_t state) {
        d.state = state;
        d.frames_in_state = 0;
    };
    const bool menu_ready = ram[ram_menu_ready] > 9;
    switch (d.state) {
    case 0:
        if (menu_ready && d.frames_in_state > 30) {
            go(1);
        } else if (!menu_ready && d.frames_in_state > 3600) {
            d.done = d.timed_out = 1;
            go(5);
        }
        return 0;
    case 1:
        if (d.frames_in_state > 3) go(2);  // Start held for four frames
        return pad_start;
    case 2:
        // If the tests have not started after 120 frames without a button, Start is pressed again.
        if (ram[ram_tests_running] == 1) go(3);
        else if (d.frames_in_state >= 120) go(1);
        return 0;
    case 3:
        // The tests count as finished after 60 quiet frames in a row. A single busy frame starts
        // the count again, so a short gap between tests does not end the run.
        d.quiet_frames = ram[ram_tests_running] == 0 && menu_ready ? d.quiet_frames + 1 : 0;
        if (d.quiet_frames > 59) {
            go(4);
        } else if (d.frames_in_state >= 72000) {
            d.timed_out = 1;
            go(4);
        }
        return 0;
    case 4:
        // Another 120 frames pass before done is set, also after a timeout in the state before; a
        // menu that never appears sets done at once.
        if (d.frames_in_state >= 120) {
            d.done = 1;
            go(5);
        }
        return 0;
    default: return 0;
    }
}

uint16_t acccoin_result_address(const uint8_t* prg, size_t prg_size, int page, int test) {
    const MenuRom rom = {prg, prg_size};
    if (!rom.valid() || page < 0 || page >= rom.page_count()) return 0;
    uint16_t found = 0;
    walk_page(rom, page, [&](int index, const MenuTest& t) {
        if (index == test) found = t.result;
        // The walk stops at the wanted test. A page that ends earlier, or a negative test, leaves
        // found at 0.
        return index < test;
    });
    return found;
}

AcccoinReport acccoin_report(const uint8_t* prg, size_t prg_size, const uint8_t* ram, FILE* out, bool verbose) {
    AcccoinReport report = {};
    const MenuRom rom = {prg, prg_size};
    const int pages = rom.valid() ? rom.page_count() : 0;
    for (int page = 0; page < pages; ++page) {
        char title[name_limit + 1];
        copy_name(rom, rom.word(page_table + 2 * page), title);
        if (verbose) std::fprintf(out, "Page %d: %s\n", page + 1, title);
        walk_page(rom, page, [&](int, const MenuTest& t) {
            if ((t.result >> 8) == 0x03) return true;  // the power-on page draws, it does not score
            const uint8_t value = ram[t.result & 0x7FF];
            char suffix[16] = "";
            const char* status = "----";
            bool always = true;
            // $FF is odd too, so it must be tested before the pass bit.
            if (value == 0xFF) {
                status = "SKIP";
                always = false;
                report.skipped += 1;
            } else if (value & 1) {
                status = "PASS";
                always = false;
                if (value >= 4) std::snprintf(suffix, sizeof suffix, " (code %c)", result_code(value));
                report.passed += 1;
            } else if (value & 2) {
                status = "FAIL";
                std::snprintf(suffix, sizeof suffix, " (error %c)", result_code(value));
                report.failed += 1;
            } else {
                report.not_run += 1;
            }
            report.total += 1;
            // Failures and tests without a result are listed in every report, passes and skips
            // only in a verbose one.
            if (always || verbose) {
                char name[name_limit + 1];
                copy_name(rom, t.name, name);
                std::fprintf(out, "  [%s] %-28s $%03X=%02X%s\n", status, name, t.result, value, suffix);
            }
            return true;
        });
    }
    std::fprintf(out, "AccuracyCoin: %d/%d passed, %d failed, %d skipped, %d not run\n", report.passed, report.total,
                 report.failed, report.skipped, report.not_run);
    return report;
}

void spam_driver_init(SpamDriver& d, const uint8_t* prg, size_t prg_size, int page, int row, uint32_t seed,
                      bool dpad_allowed) {
    d = {};
    d.page = uint32_t(page);
    d.row = uint32_t(row);
    // Keeps the generator off its dead state of 0.
    d.random = seed ? seed : 1;
    d.address_a = acccoin_result_address(prg, prg_size, page, row);
    d.address_b = acccoin_result_address(prg, prg_size, page, row + 1);
    d.dpad_allowed = dpad_allowed;
}

uint8_t spam_driver_step(SpamDriver& d, const uint8_t* ram, FILE* report) {
    d.frames += 1;
    d.frames_in_state += 1;
    const auto go = [&](uint32_t state) {
        d.state = state;
        d.frames_in_state = 0;
    };
    const uint8_t cursor_row = ram[ram_menu_row];
    switch (d.state) {
    case 0:
        if (ram[ram_menu_ready] > 9 && d.frames_in_state > 30) go(1);
        return 0;
    case 1:
        if (ram[ram_menu_page] == d.page) {
            go(2);
            return 0;
        }
        // A press on about half the frames also gives the releases between presses that separate
        // steps of the cursor need.
        return (xorshift32(d.random) & 1) ? pad_right : 0;
    case 2:
        if (cursor_row == 0xFF) return (xorshift32(d.random) & 1) ? pad_down : 0;
        go(3);
        return 0;
    case 3:
        if (cursor_row >= d.row) {
            go(4);
            if (report)
                std::fprintf(report, "spam: page %d row %d, results $%03X and $%03X\n", int(d.page) + 1, int(d.row),
                             d.address_a, d.address_b);
            return 0;
        }
        return (xorshift32(d.random) & 1) ? pad_down : 0;
    default: break;
    }
    // State 4 lasts for the rest of the run: both results are watched while buttons are pressed at
    // random.
    const uint16_t addresses[2] = {d.address_a, d.address_b};
    uint8_t* previous[2] = {&d.previous_a, &d.previous_b};
    for (int i = 0; i < 2; ++i) {
        const uint8_t value = ram[addresses[i] & 0x7FF];
        // A test that showed 3 (running) and now holds a result has just finished.
        if (value != 0 && value != 3 && *previous[i] == 3) {
            d.results += 1;
            if (value & 1) {
                d.passed += 1;
            } else if (report) {
                std::fprintf(report, "frame %ld: row %d FAIL error %u ($%03X=%02X) after %d results\n",
                             static_cast<long>(d.frames), int(d.row) + i, unsigned(value >> 2), addresses[i], value,
                             int(d.results));
            }
        }
        *previous[i] = value;
    }
    uint8_t buttons = (xorshift32(d.random) & 1) ? pad_a : 0;
    // Moves up when the cursor is off the first test and down when it is on it, so the cursor
    // swings between the two tests. The second random number is drawn only with the D-pad allowed,
    // so one seed gives different A presses in the two modes.
    if (d.dpad_allowed && (xorshift32(d.random) & 1)) buttons |= cursor_row != d.row ? pad_up : pad_down;
    return buttons;
}
