// How long the launcher's settings page takes to build one Dear ImGui
// frame on the CPU (NewFrame, the page, Render; no GPU): this program's
// host, a disk image with its SYSTEM section, and a host offering every
// display and audio row. The launcher must keep 60 frames a second, so
// the page's share has to stay far below 16.7 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "launcher/pages/settings_rows.h"
#include "shell_stand_in.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

constexpr int frames = 3000;
constexpr int rounds = 5;

const char* const names[] = {"Alpha", "Beta", "Gamma"};
const int32_t values[] = {1, 2, 3};

void offer_everything(PageHost& host) {
    LaunchDescriptor& d = host.descriptor;
    d.system_name = "PLAYSTATION";
    d.window_size_offered = d.renderer_choice_offered = d.internal_resolution_offered = 1;
    d.antialiasing_offered = d.texture_filter_offered = d.fmv_filter_offered = d.screen_model_offered = 1;
    d.scanlines_offered = d.presentation_target_offered = d.skip_fmvs_offered = d.rewind_offered = 1;
    d.vsync_offered = d.vrr_offered = d.integer_scaling_offered = d.hd_pack_offered = 1;
    d.sharp_filter_offered = d.affine_smoothing_offered = d.frame_blending_offered = d.run_ahead_offered = 1;
    d.shader_presets_offered = d.render_thread_offered = 1;
    d.internal_resolution_names = names;
    d.internal_resolution_values = values;
    d.internal_resolution_count = 3;
    d.audio_devices = names;
    d.audio_device_count = 3;
    d.languages = names;
    d.language_count = 3;
    d.aspect_mask = 6;
    d.needs_bios = 1;
    host.build();
}

// Milliseconds per frame: the best of several rounds, and the median.
void measure(const char* name, LauncherModel* model) {
    PageFrame frame(1280, 800);
    frame.capture_text = false;
    std::vector<double> per_frame;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) frame.run([&] { draw_settings_page(model, pui_current_theme()); });
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        per_frame.push_back(took.count() / frames);
    }
    std::sort(per_frame.begin(), per_frame.end());
    std::printf("%-34s %8.4f %8.4f ms/frame (best, median of %d x %d frames)\n", name, per_frame.front(),
                per_frame[per_frame.size() / 2], rounds, frames);
}

}  // namespace

int main() {
    {
        PageHost host("bench_nes");
        host.nes();
        measure("this program's host (cartridge)", host.model.get());
    }
    {
        PageHost host("bench_disk");
        host.disk_system_bios();
        host.nes(host.folder.file("game.fds", std::string(65500, 'x')).string());
        measure("this program's host (disk image)", host.model.get());
    }
    {
        PageHost host("bench_all");
        offer_everything(host);
        measure("every display and audio row", host.model.get());
    }
    return 0;
}
