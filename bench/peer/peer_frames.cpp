// Runs a libretro core (the peer emulator of the speed comparison) headless
// on one cartridge for a number of frames, with the same scripted pad input
// our own runs use, and prints the frames per second of the frame loop.
//
//   peer_frames CORE.so IMAGE FRAMES [INPUT_SCRIPT]
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "libretro_api.h"

namespace {

// Input script lines: "FRAME BUTTON+BUTTON..." or "FRAME -"; the held
// buttons hold until the next line.
std::map<long, unsigned> read_script(const char* path) {
    static const std::map<std::string, unsigned> ids = {
        {"A", libretro::joypad_a},         {"B", libretro::joypad_b},      {"SELECT", libretro::joypad_select},
        {"START", libretro::joypad_start}, {"UP", libretro::joypad_up},    {"DOWN", libretro::joypad_down},
        {"LEFT", libretro::joypad_left},   {"RIGHT", libretro::joypad_right}};
    // Ordered by frame number; each mask stays in force from its frame up to the next key.
    std::map<long, unsigned> held;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long frame;
        std::string buttons;
        // A line lacking either field is skipped, so the buttons held before it stay held.
        if (!(fields >> frame >> buttons)) continue;
        unsigned mask = 0;
        std::istringstream names(buttons);
        // Each known name sets the bit of its joypad id: "A+RIGHT" gives 1<<8 | 1<<7 = 0x180. A
        // name not in the table adds nothing, which is how "-" leaves the mask 0 and releases
        // everything.
        for (std::string name; std::getline(names, name, '+');)
            if (auto id = ids.find(name); id != ids.end()) mask |= 1u << id->second;
        // When two lines name the same frame, the later one wins.
        held[frame] = mask;
    }
    return held;
}

// Bit n is the joypad button with id n. main sets it before a frame runs and input_state reads it
// from inside the core's callback; it starts at 0, so nothing is held before the first script
// entry.
unsigned buttons_now;
// The core receives a pointer into this string, so it must be set before the environment callback
// is registered and stay unchanged while the core is in use.
std::string scratch_directory;

// Returning false tells the core that a request is unsupported.
bool environment(unsigned command, void* data) {
    switch (command) {
    case libretro::environment_set_pixel_format:
        return *static_cast<const unsigned*>(data) == libretro::pixel_format_xrgb8888;
    case libretro::environment_get_system_directory:
    case libretro::environment_get_save_directory:
        // The core refuses to load without these; it finds nothing of its
        // own there and runs with its built-in defaults.
        *static_cast<const char**>(data) = scratch_directory.c_str();
        return true;
    default: return false;
    }
}
void video_refresh(const void*, unsigned, unsigned, size_t) {}
void audio_sample(int16_t, int16_t) {}
// Reports the whole batch as consumed, so the core has no leftover samples to offer again.
size_t audio_batch(const int16_t*, size_t frames) { return frames; }
void input_poll() {}
int16_t input_state(unsigned port, unsigned device, unsigned, unsigned id) {
    // The shift binds tighter than the mask: with 0x180 held, id 7 gives 3 & 1 = 1 and id 0 gives
    // 0.
    return port == 0 && device == libretro::device_joypad && (buttons_now >> id & 1);
}

// The cast is unchecked: F must match the core's real signature for that name.
template <typename F>
F entry(void* core, const char* name) {
    void* symbol = dlsym(core, name);
    if (!symbol) {
        std::fprintf(stderr, "peer_frames: the core has no %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(symbol);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: peer_frames CORE.so IMAGE FRAMES [INPUT_SCRIPT]\n");
        return 2;
    }
    // RTLD_NOW resolves the core's functions here, so a missing one fails the load instead of
    // surfacing mid-run, and no lazy binding falls into the timed loop.
    void* core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        std::fprintf(stderr, "peer_frames: %s\n", dlerror());
        return 2;
    }
    std::ifstream image_file(argv[2], std::ios::binary);
    // An unreadable file yields an empty vector, which is rejected before retro_load_game is
    // called.
    const std::vector<char> image{std::istreambuf_iterator<char>(image_file), {}};
    const long frames = std::atol(argv[3]);
    const auto script = argc > 4 ? read_script(argv[4]) : std::map<long, unsigned>{};

    // A writable array, because mkdtemp replaces the X's in place.
    char scratch[] = "/tmp/peer_frames.XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("peer_frames: mkdtemp");
        return 2;
    }
    scratch_directory = scratch;

    entry<void (*)(libretro::Environment)>(core, "retro_set_environment")(environment);
    entry<void (*)(libretro::VideoRefresh)>(core, "retro_set_video_refresh")(video_refresh);
    entry<void (*)(libretro::AudioSample)>(core, "retro_set_audio_sample")(audio_sample);
    entry<void (*)(libretro::AudioSampleBatch)>(core, "retro_set_audio_sample_batch")(audio_batch);
    entry<void (*)(libretro::InputPoll)>(core, "retro_set_input_poll")(input_poll);
    entry<void (*)(libretro::InputState)>(core, "retro_set_input_state")(input_state);
    entry<void (*)()>(core, "retro_init")();
    const libretro::GameInfo game{argv[2], image.data(), image.size(), nullptr};
    if (image.empty() || !entry<bool (*)(const libretro::GameInfo*)>(core, "retro_load_game")(&game)) {
        std::fprintf(stderr, "peer_frames: the core did not load %s\n", argv[2]);
        std::filesystem::remove_all(scratch_directory);
        return 1;
    }
    // Looked up before the clock starts, keeping dlsym out of the measurement.
    const auto run = entry<void (*)()>(core, "retro_run");
    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        // Only an exact frame match changes the buttons: with entries at 10 and 20, frames 10 to
        // 19 keep the first mask.
        if (auto change = script.find(frame); change != script.end()) buttons_now = change->second;
        run();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld frames in %.3f s, %.1f fps\n", frames, seconds, frames / seconds);
    entry<void (*)()>(core, "retro_unload_game")();
    entry<void (*)()>(core, "retro_deinit")();
    // Removed after the core has shut down, since it may use the directory until then.
    std::filesystem::remove_all(scratch_directory);
    return 0;
}
