// The launcher as the game window's bridge runs it, with a build digest
// given from outside so that a test can show a verified ROM without a game
// build: golden_launcher CONFIG [ROM]; GOLDEN_SHA256 holds the digest of
// the ROM (after its header) the launcher is to accept.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "golden_launch.h"

namespace {

uint8_t digest[1][32];

bool parse_digest(const char* hex) {
    if (!hex || std::strlen(hex) != 64) return false;
    for (int i = 0; i < 32; ++i) {
        unsigned value = 0;
        if (std::sscanf(hex + 2 * i, "%2x", &value) != 1) return false;
        digest[0][i] = uint8_t(value);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CONFIG [ROM]\n", argv[0]);
        return 2;
    }
    LaunchDescriptor descriptor = golden_nes_descriptor(argv[1]);
    // The last ROM is remembered beside the config file, as the game
    // window's bridge keeps it.
    const std::string config = argv[1];
    const std::string rom_cfg = config.substr(0, config.find_last_of('/') + 1) + "rom.cfg";
    descriptor.rom_cfg_path = rom_cfg.c_str();
    descriptor.integer_scaling_offered = 1;
    descriptor.rewind_offered = 1;
    descriptor.vsync_offered = 1;
    if (parse_digest(std::getenv("GOLDEN_SHA256"))) {
        descriptor.builtfrom_sha256 = digest;
        descriptor.builtfrom_sha256_count = 1;
    }
    LauncherSettings settings{};
    settings.window_scale = 3;
    settings.volume = 80;
    settings.audio_enabled = 1;
    settings.vsync_mode = 1;
    settings.player_source[0] = 1;
    settings.player_source[1] = 2;
    return golden_run(settings, descriptor, argc > 2 ? argv[2] : "");
}
