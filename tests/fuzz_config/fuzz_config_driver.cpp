// A small driver for the config.ini target when no libFuzzer is linked: it
// starts from files in the writer's layout and hand-edited ones, and
// mutates them with what matters to the reader and the merge: section
// headers in other letter cases, repeated and unknown keys, comments, long
// lines, carriage returns, missing line ends, NUL and control bytes.
#include <random>
#include <string>
#include <vector>

#include "fuzz_config.h"
#include "tests/fuzz_driver/fuzz_driver.h"

namespace {

const char* const seed_files[] = {
    "[Display]\nWindowScale = 3\nFullscreen = 0\n[Audio]\nEnabled = 1\nVolume = 100\n[Game]\nViewMode = 0\n",
    "; mine\n[Mine]\nanswer = 42\n[audio]\nvolume = 55\n# end\n\n[Keyboard.Player1]\na = Z\nb = X\n",
    "[Input]\nPlayer1Source = 1\nplayer1source = 2\nPlayer2Device = abc\n[Netplay]\nPlayerName = Ice Man\n",
    "[FDS]\nAutoSwap = on\nFastLoad = default\nBios = C:\\bios\\disksys.rom\n[Zapper]\nMouse = off",
    "[Gamepad.Shortcuts]\nmenu = rightshoulder\n[keyboard.player2]\nstart = Return\n[Rewind]\nDepth = 2\n",
};

const std::string pieces[] = {"\n", "\r\n", "[", "]", "=", " = ", "#", ";", "[Display]\n", "[display]\n",
                              "[Keyboard.Shortcuts]\n", "[Game]\n", "WindowScale = 9\n", "Volume = x\n",
                              "Unknown = 1\n", std::string(1, '\0'), "\x01", "\xc3\xa9", std::string(1030, 'L'),
                              "PlayerName = \t\n", "HdPackDir = /packs\n"};

std::string mutate(std::string text, std::mt19937& rng) {
    const int changes = 1 + int(rng() % 5);
    for (int c = 0; c < changes; ++c) {
        const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        switch (rng() % 5) {
        case 0:
        case 1: text.insert(at, pieces[rng() % std::size(pieces)]); break;
        case 2:
            if (at < text.size()) text.erase(at, 1 + rng() % 12);
            break;
        case 3:
            if (at < text.size()) text[at] = char(rng());
            break;
        default: text += seed_files[rng() % std::size(seed_files)]; break;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const FuzzDriver driver{
        .name = "fuzz_config",
        .crash_file = "fuzz_config-crash.ini",
        .clock_mask = 15,
        .loaded = &fuzz_config_written,
        .prepare = [] {},
        .next_input =
            [](std::mt19937& rng) {
                const std::string text = mutate(seed_files[rng() % std::size(seed_files)], rng);
                return std::vector<uint8_t>(text.begin(), text.end());
            },
    };
    return fuzz_driver_main(argc, argv, driver);
}
