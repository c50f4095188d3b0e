#include "cartridge/barcode.h"

#include <cstring>

#include "records/clock_bus_state.h"

namespace {

// Odd-parity (L) codes, bit 6 first, 1 = bar. The even-parity (G) code is
// the bit-reverse of the complemented L code, the right-hand (R) code the
// complemented L code.
constexpr uint8_t l_codes[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// EAN-13: the first digit's parity pattern for digits 2-7, bit 5 first, 1 = G.
constexpr uint8_t first_digit_parity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

constexpr int quiet_before = 33;
constexpr int quiet_after = 32;

uint8_t reverse7(uint8_t code) {
    uint8_t out = 0;
    for (int i = 0; i < 7; ++i) out = uint8_t(out | ((code >> i) & 1) << (6 - i));
    return out;
}
uint8_t g_code(int digit) { return reverse7(uint8_t(~l_codes[digit] & 0x7F)); }
uint8_t r_code(int digit) { return uint8_t(~l_codes[digit] & 0x7F); }

// The standard EAN / UPC check: weight 3 at an odd distance from the last
// digit, 1 elsewhere; the sum, check digit included, is a multiple of 10.
bool checksum_valid(const int* digits, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += digits[i] * (((count - 1 - i) & 1) ? 3 : 1);
    return sum % 10 == 0;
}

// Stores light values: 1 for a space, 0 for a bar.
struct ModuleWriter {
    uint8_t* out;
    uint32_t count;
    void light(int n) {
        for (int i = 0; i < n; ++i) out[count++] = 1;
    }
    void pattern(const char* light_values) {
        for (const char* p = light_values; *p; ++p) out[count++] = uint8_t(*p - '0');
    }
    void code(uint8_t bars) {
        for (int bit = 6; bit >= 0; --bit) out[count++] = uint8_t(1 - ((bars >> bit) & 1));
    }
};

uint32_t encode(const int* digits, int count, uint8_t* modules) {
    ModuleWriter w{modules, 0};
    w.light(quiet_before);
    w.pattern("010");
    if (count == 13) {
        const uint8_t parity = first_digit_parity[digits[0]];
        for (int i = 1; i <= 6; ++i) w.code((parity >> (6 - i)) & 1 ? g_code(digits[i]) : l_codes[digits[i]]);
        w.pattern("10101");
        for (int i = 7; i <= 12; ++i) w.code(r_code(digits[i]));
    } else {
        for (int i = 0; i < 4; ++i) w.code(l_codes[digits[i]]);
        w.pattern("10101");
        for (int i = 4; i < 8; ++i) w.code(r_code(digits[i]));
    }
    w.pattern("010");
    w.light(quiet_after);
    return w.count;
}

}  // namespace

bool cart_datach_barcode(const char* text, uint32_t module_cycles) {
    if (cart.board != 157 || module_cycles == 0 || module_cycles > barcode_max_module_cycles || !text) return false;
    const size_t length = std::strlen(text);
    if (length != 8 && length != 12 && length != 13) return false;
    int digits[13];
    int count = 0;
    if (length == 12) digits[count++] = 0;  // UPC-A is EAN-13 with a leading 0
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        digits[count++] = text[i] - '0';
    }
    if (!checksum_valid(digits, count)) return false;

    BarcodeState& barcode = cart.barcode;
    std::memset(barcode.modules, 0, sizeof barcode.modules);
    barcode.module_count = encode(digits, count, barcode.modules);
    barcode.module_cycles = module_cycles;
    barcode.start_cycle = clock_bus.hw.cycles;
    return true;
}
