// The runtime with a small game module of its own, to show what the runtime
// does with a game's option table and hooks: options offered to the game,
// applied in order after power-on and refused with the game's verdict, the
// usage lines, the audio filter on the WAV file and the picture provider on
// presentation pictures.
#include <cstdio>
#include <cstring>
#include <vector>

#include "entry/runtime_main.h"
#include "runtime/diagnostics_log.h"
#include "runtime/game_adapter.h"

namespace {

bool mute;
bool solid;
std::vector<uint32_t> solid_picture(300 * 200, 0xFFFF0000u);

const GameOption test_options[] = {
    {"--wide", 0, "Widen the picture"},
    {"--period", 1, "Period length in minutes"},
    {"--mute", 0, "Silence the audio"},
    {"--solid", 0, "Present a plain red picture"},
};

bool apply_option(uint64_t, const char* name, const char* value) {
    std::printf("apply %s%s%s\n", name, value ? " " : "", value ? value : "");
    if (value && std::strcmp(value, "bad") == 0) return false;
    if (std::strcmp(name, "--mute") == 0) mute = true;
    if (std::strcmp(name, "--solid") == 0) solid = true;
    return true;
}

void start(uint64_t) { std::printf("game start\n"); }

void audio_filter(uint64_t, int16_t* samples, int32_t count) {
    if (mute) std::memset(samples, 0, size_t(count) * sizeof samples[0]);
}

const uint32_t* get_picture(uint64_t, int32_t* width, int32_t* height) {
    if (!solid) return nullptr;
    *width = 300;
    *height = 200;
    return solid_picture.data();
}

GameHooks make_hooks() {
    GameHooks hooks = {};
    hooks.get_picture = get_picture;
    hooks.start = start;
    hooks.options = test_options;
    hooks.option_count = sizeof test_options / sizeof test_options[0];
    hooks.apply_option = apply_option;
    hooks.audio_filter = audio_filter;
    return hooks;
}

const GameHooks test_hooks = make_hooks();

}  // namespace

int main(int argc, char** argv) {
    vek_use_hooks(&test_hooks);
    const int status = runtime_main(argc, argv);
    diag_exit_code(status);
    return status;
}
