// How long the launcher's settings page takes to build one Dear ImGui
// frame on the CPU (NewFrame, the page, Render; no GPU): this program's
// host, a disk image with its SYSTEM section, and a host offering every
// display and audio row. With a display (DISPLAY set) each page is also
// drawn for real into an 1100 x 880 OpenGL 3.3 window, as the launcher
// draws it, waiting for the GL to finish every frame (under Xvfb that is
// Mesa's llvmpipe). The launcher must keep 60 frames a second, so a frame
// has to stay far below 16.7 ms.
#include <SDL.h>
#include <imgui_impl_opengl3.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "launcher/pages/settings_rows.h"
#include "page_frame.h"
#include "page_host.h"
#include "shell_stand_in.h"

namespace {

constexpr int frames = 3000;
constexpr int drawn_frames = 300;
constexpr int rounds = 5;
constexpr int window_width = 1100, window_height = 880;

// The launcher's kind of window: OpenGL 3.3 core, no vsync.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool open() {
        if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("settings page bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  window_width, window_height, SDL_WINDOW_OPENGL);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) return false;
        SDL_GL_SetSwapInterval(0);
        std::printf("drawn with %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        return true;
    }
    ~GlWindow() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

GlWindow* gl_window = nullptr;

void print_rounds(const char* name, const char* what, std::vector<double>& per_frame, int count) {
    std::sort(per_frame.begin(), per_frame.end());
    std::printf("%-34s %-6s %8.4f %8.4f ms/frame (best, median of %d x %d frames)\n", name, what, per_frame.front(),
                per_frame[per_frame.size() / 2], rounds, count);
}

// The page built and, through the launcher's GL renderer, drawn and
// finished, frame after frame; without a model, the frame alone.
void measure_drawn(const char* name, LauncherModel* model) {
    const std::function<void()> page = [&] {
        if (model) draw_settings_page(model, pui_current_theme());
    };
    PageFrame frame(window_width, window_height);
    frame.capture_text = false;
    frame.run([] {});  // makes the frame's context the current one for the renderer
    ImGui_ImplOpenGL3_Init("#version 330");
    std::vector<double> per_frame;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < drawn_frames; ++i) {
            SDL_PumpEvents();
            ImGui_ImplOpenGL3_NewFrame();
            frame.run(page);
            glViewport(0, 0, window_width, window_height);
            glClearColor(0.05f, 0.05f, 0.06f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            SDL_GL_SwapWindow(gl_window->window);
            glFinish();
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        per_frame.push_back(took.count() / drawn_frames);
    }
    ImGui_ImplOpenGL3_Shutdown();
    print_rounds(name, "drawn", per_frame, drawn_frames);
}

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
    std::vector<double> per_frame;
    {
        PageFrame frame(1280, 800);
        frame.capture_text = false;
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) frame.run([&] { draw_settings_page(model, pui_current_theme()); });
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            per_frame.push_back(took.count() / frames);
        }
    }
    print_rounds(name, "built", per_frame, frames);
    if (gl_window) measure_drawn(name, model);
}

}  // namespace

int main() {
    GlWindow window;
    if (window.open()) {
        gl_window = &window;
        measure_drawn("an empty frame (clear and swap)", nullptr);
    }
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
