// The rewind history's costs on a real machine: the host time of one
// capture and of one restore at the default depth (100 entries, every 4
// frames), and the memory the history holds at the deepest setting (240).
//
//   bench_rewind [ROM]    default: the falling homebrew cartridge
// Times are the thread's CPU time.
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_image.h"
#include "cartridge/cart_loader.h"
#include "machine/machine.h"
#include "records/frame_signals.h"
#include "core/frame_runner.h"
#include "runtime/cyc_state.h"
#include "runtime_ui/states.h"

namespace {

// Thread CPU time: on a shared machine wall time mostly measures how often
// the process was descheduled.
double cpu_us() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

int64_t frame_number = 0;
int64_t host_frame() { return frame_number; }

bool load_rom(const std::string& path) {
    const std::vector<uint8_t> bytes = bench_read_image(path);
    if (bytes.empty() || !cart_load_image(bytes.data(), bytes.size())) return false;
    machine_power_on(0);
    return true;
}

void run_frame_with_capture() {
    cpu_run_frame();
    frame_number += 1;
    states_capture_rewind(frame_number);
}

// "median M us (min A, max B)": captures vary with how the allocator finds
// memory for the new image.
std::string spread(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    char text[96];
    std::snprintf(text, sizeof text, "median %.1f us (min %.1f, max %.1f, %zu samples)", samples[samples.size() / 2],
                  samples.front(), samples.back(), samples.size());
    return text;
}

// The panel's status lines would drown the figures.
struct QuietStdout {
    int saved;
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(1);
        FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string rom = argc > 1 ? argv[1] : std::string(ICEBRAND_TESTROMS) + "/homebrew/falling/falling.nes";
    if (!load_rom(rom)) {
        std::fprintf(stderr, "bench_rewind: cannot load %s\n", rom.c_str());
        return 1;
    }
    WindowUiHost host = {};
    host.save_to_memory = state_save_memory;
    host.load_from_memory = state_load_memory;
    host.frame = host_frame;
    host.quick_state_path = "/nonexistent/bench.cycstate";
    states_configure_rewind(true, 100, 4);
    states_init(nullptr, host);

    std::vector<double> capture_us, restore_us;
    {
        QuietStdout quiet;
        for (int i = 0; i < 400 + 120; ++i) cpu_run_frame(), frame_number += 1;  // past the title screen
        for (int i = 0; i < 400; ++i) run_frame_with_capture();  // fill the history to its depth
        for (int i = 0; i < 200; ++i) {
            cpu_run_frame();
            frame_number += 1;
            if (!states_rewind_due(frame_number)) continue;
            const double start = cpu_us();
            states_capture_rewind(frame_number);
            capture_us.push_back(cpu_us() - start);
        }
        for (int i = 0; i < 50; ++i) {
            states_open_panel(true);  // the cursor on the newest entry: nothing is dropped
            const double start = cpu_us();
            states_resume_rewind();
            restore_us.push_back(cpu_us() - start);
            frame_number = machine_frame_number;  // as the window takes the loaded frame
            run_frame_with_capture();
        }
    }
    // The machine image alone, which a capture spends most of its time on.
    std::vector<double> image_us;
    for (int i = 0; i < 50; ++i) {
        uint8_t* data = nullptr;
        size_t size = 0;
        char error[256];
        const double start = cpu_us();
        state_save_memory(&data, &size, error, sizeof error);
        image_us.push_back(cpu_us() - start);
        std::free(data);
    }
    const size_t default_entries = states_rewind_count();
    const size_t default_bytes = states_rewind_bytes();

    states_configure_rewind(true, 240, 1);
    {
        QuietStdout quiet;
        for (int i = 0; i < 260; ++i) run_frame_with_capture();
    }
    std::printf("rewind bench: %s\n", rom.c_str());
    std::printf("  capture at depth 100, interval 4: %s\n", spread(capture_us).c_str());
    std::printf("  the machine image alone into reused memory: %s\n", spread(image_us).c_str());
    std::printf("  restore at depth 100: %s\n", spread(restore_us).c_str());
    std::printf("  history at depth 100: %zu entries, %.2f MiB\n", default_entries, default_bytes / 1048576.0);
    std::printf("  history at depth 240: %zu entries, %.2f MiB (images and thumbnails; %.1f KiB an entry)\n",
                states_rewind_count(), states_rewind_bytes() / 1048576.0,
                states_rewind_bytes() / 1024.0 / double(std::max<size_t>(states_rewind_count(), 1)));
    states_shutdown();
    return 0;
}
