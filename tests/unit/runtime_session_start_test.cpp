// The start of a run as the runtime main does it: a Datach barcode given on
// the command line is still queued after power-on (the board's power-on
// clears the reader).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "entry/session_start.h"
#include "records/cart.h"
#include "runtime/game_adapter.h"

namespace {

TEST(SessionStart, BarcodeSurvivesPowerOn) {
    // A Datach (board 157) image: 32 KB PRG ROM, CHR RAM.
    std::vector<uint8_t> image(16 + 32768, 0);
    const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 2, 0, 0xD0, 0x90};
    std::copy(header, header + 16, image.begin());
    const std::filesystem::path path = std::filesystem::path(ICEBRAND_TEST_BINARY_DIR) / "datach_test.nes";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);

    vek_reset();
    RuntimeSession session = {};
    session.options.headless = true;
    session.options.rom_path = path.c_str();
    session.options.barcode = "4901234567894";
    session.options.barcode_frame = 100;  // queued again later, but also now
    ASSERT_EQ(session_load_and_start(session), run_on);
    EXPECT_EQ(cart.board, 157);
    EXPECT_GT(cart.barcode.module_count, 0u);
    EXPECT_EQ(cart.barcode.module_cycles, 1000u);
    vek_reset();
    std::filesystem::remove(path);
}

}  // namespace
