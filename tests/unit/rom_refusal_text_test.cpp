#include <gtest/gtest.h>

#include <string>

#include "entry/session_start.h"

namespace {

const std::string advice =
    "Cannot read the selected ROM, or its cartridge format is unsupported. Select the original ROM again in the "
    "launcher.";

// The box keeps its advice and adds the reason the headless run prints, even
// when the path is too long for the box.
TEST(RomRefusalText, AdviceThenReasonThenPath) {
    const char* reasons[] = {"cannot open: No such file or directory", "neither a cartridge nor a disk image",
                             "board (mapper) 28 is not supported"};
    for (const char* reason : reasons) {
        char text[700];
        rom_refusal_text("/games/hockey.nes", reason, text, sizeof text);
        EXPECT_EQ(std::string(text), advice + "\n\n" + reason + "\n/games/hockey.nes");
    }
    const std::string long_path = "/" + std::string(1000, 'd') + "/x.nes";
    char text[700];
    rom_refusal_text(long_path.c_str(), "neither a cartridge nor a disk image", text, sizeof text);
    EXPECT_EQ(std::string(text).substr(0, advice.size() + 38), advice + "\n\nneither a cartridge nor a disk image");
}

}  // namespace
