// Datach barcodes: accepted codes and their module streams, refusals, and
// the playback against the CPU cycle counter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cartridge/barcode.h"
#include "core/clock.h"
#include "records/cart.h"
#include "test_machine.h"

namespace {

// The standard EAN tables written out as bar patterns (1 = bar).
const char* const l_codes[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
// Each entry is the right-hand pattern of the same digit read backwards: 1110010 for 0 becomes
// 0100111.
const char* const g_codes[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                 "0111001", "0000101", "0010001", "0001001", "0010111"};
// Each entry is the left-hand L pattern with bars and spaces exchanged: 0001101 for 0 becomes
// 1110010.
const char* const r_codes[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                 "1001110", "1010000", "1000100", "1001000", "1110100"};
// The first of the 13 digits has no bars of its own. It picks the row here, and the row's mix of L
// and G patterns carries it.
const char* const parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Bars as the reader stores them: light values, 1 for a space, 0 for a bar.
std::string as_light(const std::string& bars) {
    std::string light;
    for (char b : bars) light += b == '1' ? '0' : '1';
    return light;
}

// Needs exactly 13 digits, as nothing here checks the length or the characters. The bars take 3 +
// 42 + 5 + 42 + 3 = 95 modules, and the light margins of 33 and 32 bring the stream to 160.
std::string expected_ean13(const std::string& d) {
    std::string bars = "101";
    // Digit i uses parity letter i - 1, since digit 0 is not drawn. For 4006381333931 the row is
    // LGLLGG, so the digits 0, 0, 6, 3, 8, 1 take L, G, L, L, G, G.
    for (int i = 1; i <= 6; ++i)
        bars += parity[d[0] - '0'][i - 1] == 'G' ? g_codes[d[i] - '0'] : l_codes[d[i] - '0'];
    bars += "01010";
    for (int i = 7; i <= 12; ++i) bars += r_codes[d[i] - '0'];
    bars += "101";
    return std::string(33, '1') + as_light(bars) + std::string(32, '1');
}

// Has no parity row: the left four digits use L patterns and the right four R patterns. The length
// is 33 + 67 + 32 = 132 modules.
std::string expected_ean8(const std::string& d) {
    std::string bars = "101";
    for (int i = 0; i < 4; ++i) bars += l_codes[d[i] - '0'];
    bars += "01010";
    for (int i = 4; i < 8; ++i) bars += r_codes[d[i] - '0'];
    bars += "101";
    return std::string(33, '1') + as_light(bars) + std::string(32, '1');
}

// Stops at module_count, so whatever lies behind the current code in the array cannot affect a
// comparison.
std::string stored_modules() {
    std::string out;
    for (uint32_t i = 0; i < cart.barcode.module_count; ++i) out += char('0' + cart.barcode.modules[i]);
    return out;
}

class BarcodeEncoding : public ::testing::Test {
protected:
    // The board number is set by hand after the load, which gives a Datach without building an
    // image for one.
    void SetUp() override {
        test_machine_load(test_program({}));
        cart.board = 157;
    }
};

TEST_F(BarcodeEncoding, ValidCodesBecomeTheirModuleStreams) {
    struct Case {
        const char* digits;
        std::string modules;
    };
    const Case cases[] = {
        {"4006381333931", expected_ean13("4006381333931")},
        {"5901234123457", expected_ean13("5901234123457")},
        {"036000291452", expected_ean13("0036000291452")},  // UPC-A: EAN-13 with a leading 0
        {"96385074", expected_ean8("96385074")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        ASSERT_TRUE(cart_datach_barcode(c.digits, 1000));
        EXPECT_EQ(stored_modules(), c.modules);
        // The 12-digit code also expects 160, because it is encoded as 13 digits.
        EXPECT_EQ(cart.barcode.module_count, std::string(c.digits).size() == 8 ? 132u : 160u);
    }
}

TEST_F(BarcodeEncoding, RefusalsKeepTheQueuedCode) {
    ASSERT_TRUE(cart_datach_barcode("96385074", 500));
    // A copy of the whole state, so a refusal that touches the count, the modules or the start
    // cycle shows up as well.
    const BarcodeState queued = cart.barcode;
    struct Case {
        const char* what;
        const char* digits;
        uint32_t module_cycles;
    };
    const Case cases[] = {
        {"last digit changed", "4006381333932", 1000},
        {"letter", "40063813339a1", 1000},
        {"9 digits", "400638133", 1000},
        {"empty", "", 1000},
        {"null", nullptr, 1000},
        {"module time 0", "4006381333931", 0},
        {"module time 1000001", "4006381333931", 1000001},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(cart_datach_barcode(c.digits, c.module_cycles)) << c.what;
        EXPECT_EQ(std::memcmp(&cart.barcode, &queued, sizeof queued), 0) << c.what;
    }
    // The longest module time is accepted, so the limit lies between this value and the 1000001
    // refused above.
    EXPECT_TRUE(cart_datach_barcode("4006381333931", 1000000));
    cart.board = 16;
    EXPECT_FALSE(cart_datach_barcode("4006381333931", 1000)) << "not a Datach";
}

TEST_F(BarcodeEncoding, PlaybackFollowsTheCycleCounterFromTheQueueTime) {
    // A start above zero leaves room to ask for a cycle before the code begins.
    clock_bus.hw.cycles = 5000;
    ASSERT_TRUE(cart_datach_barcode("96385074", 100));
    EXPECT_EQ(cart.barcode.start_cycle, 5000u);
    const BarcodeState& b = cart.barcode;
    EXPECT_EQ(barcode_bit_at(b, 4999), 0) << "before the start";
    EXPECT_EQ(barcode_bit_at(b, 5000), 1) << "quiet zone";
    // The 33 light modules last 3300 cycles, so the first bar covers cycles 8300 to 8399.
    EXPECT_EQ(barcode_bit_at(b, 5000 + 33 * 100), 0) << "start guard bar";
    EXPECT_EQ(barcode_bit_at(b, 5000 + 34 * 100 - 1), 0);
    EXPECT_EQ(barcode_bit_at(b, 5000 + 34 * 100), 1);
    EXPECT_EQ(barcode_bit_at(b, 5000 + 131 * 100 + 99), 1) << "last module";
    EXPECT_EQ(barcode_bit_at(b, 5000 + 132 * 100), 0) << "after the end";
    EXPECT_EQ(barcode_bit_at(BarcodeState{}, 10), 0) << "nothing queued";
}

}  // namespace
