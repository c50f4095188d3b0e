/*
 * Runs the launcher from ImGui setup to teardown and returns the action left in the model. Each
 * pass routes the SDL events, rebuilds fonts when the scale or the emoji set changed, polls
 * controllers, draws, steps the UI script and swaps. While a commit job is active an overlay
 * replaces the pages, events go only to ImGui and a quit is held until the job reports done.
 * RunState carries what the steps share, and launcher_shell() lends the job and the loaded
 * pictures to the pages. Teardown needs the GL context still alive, so the caller closes the
 * platform afterwards.
 */
#include "launcher/shell/run_loop.h"

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "launcher/bindings/binds_capture.h"
#include "launcher/bindings/pad_assignment.h"
#include "launcher/bindings/snes_gamepad_map.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/moderation.h"
#include "launcher/model/selection_files.h"
#include "launcher/netplay/card_manager.h"
#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/pages/game_panel.h"
#include "launcher/pages/setup_wizard.h"
#include "launcher/pages/mod_options.h"
#include "launcher/shell/boot_timing.h"
#include "launcher/shell/card_manager_window.h"
#include "launcher/shell/launcher_footer.h"
#include "launcher/shell/launcher_frame.h"
#include "launcher/shell/launcher_style.h"
#include "launcher/shell/pad_capture_duty.h"
#include "launcher/shell/shell_state.h"
#include "launcher/shell/textures.h"
#include "launcher/shell/ui_script.h"
#include "launcher/text/colour_emoji.h"
#include "launcher/text/emoji_services.h"
#include "launcher/widgets/shared_widgets.h"
#include "ui_kit/widgets.h"

namespace {

constexpr Uint32 outside_quit_event = 0x7FFFFFF0;
// Longest wait for input before a frame is drawn anyway, so polled controllers and job progress
// move on without events.
constexpr Uint32 event_wait_ms = 16;

struct RunState {
    PuiPlatform* platform;
    LauncherModel* model;
    const LauncherTheme* theme;
    LauncherModCommitJob job;
    int smoke_limit = 0;
    int smoke_count = 0;
    bool first_frame = true;
    // Holds a quit made during a commit; handle_commit turns it into quit_requested once the job
    // is done.
    bool close_when_done = false;
    // The ui_scale of the last font build; 0 makes the first pass build them before any frame
    // starts.
    float fonts_scale = 0;
    bool nav_always = false;
};

bool committing(const RunState& run) { return run.job.active != 0; }

std::string asset(const std::string& relative) { return resolve_asset_path(relative.c_str()); }

PuiTexture load_asset(const std::string& relative) { return pui_load_texture(asset(relative).c_str()); }

// A 32-bit TGA brings its own alpha; anything else is keyed on its
// top-left colour.
PuiTexture load_pad_picture(const std::string& relative) {
    const std::string path = asset(relative);
    unsigned char header[18] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    // Byte 16 of the 18-byte TGA header is the bits per pixel. A missing or short file fails the
    // test and goes to the keyed loader.
    const bool has_alpha = file && std::fread(header, 1, sizeof header, file) == sizeof header && header[16] == 32;
    if (file) std::fclose(file);
    return has_alpha ? pui_load_texture(path.c_str()) : pui_load_texture_keyed(path.c_str(), 24);
}

bool named(const char* name) { return name && *name; }

void load_textures(const LauncherModel* model) {
    LauncherShellTextures& t = launcher_shell().textures;
    t = {};
    const ConsoleProfile* profile = model->profile;
    t.pages.boxart = named(model->boxart_path) ? pui_load_texture(model->boxart_path) : load_asset("assets/img/boxart.tga");
    const char* pad = profile && named(profile->pad_image) ? profile->pad_image : "pad.tga";
    t.pad = load_pad_picture(std::string("assets/img/") + pad);
    if (profile && named(profile->pad_image_analog)) t.pad_second = load_asset(std::string("assets/img/") + profile->pad_image_analog);
    if (profile && named(profile->pad_image_digital)) t.pad_third = load_asset(std::string("assets/img/") + profile->pad_image_digital);
    t.brand = load_asset("assets/img/brand_game.tga");
    // When brand_game.tga did not load, a null brand name, or no profile, falls back to
    // brand_mark.tga, while an empty name leaves the brand out.
    if (!t.brand.id && (!profile || !profile->brand_image || named(profile->brand_image)))
        t.brand = load_asset(std::string("assets/img/") + (profile && named(profile->brand_image) ? profile->brand_image : "brand_mark.tga"));
    if (profile && named(profile->wordmark_image)) t.wordmark = load_asset(std::string("assets/img/") + profile->wordmark_image);
    if (model->pak_count > 0) {
        static const char* const carts[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                             "cart_green.tga"};
        for (int i = 0; i < 5; ++i) t.pages.carts[i] = load_asset(std::string("assets/img/") + carts[i]);
        t.pages.tpak_empty = load_asset("assets/img/tpak_empty.tga");
    }
    t.pages.verdict_ok = load_asset("assets/img/verdict_ok.tga");
    t.pages.verdict_warn = load_asset("assets/img/verdict_warn.tga");
    t.pages.verdict_bad = load_asset("assets/img/verdict_bad.tga");
    t.pages.verdict_none = load_asset("assets/img/verdict_none.tga");
    t.pages.memcard = load_asset("assets/img/memcard.tga");
    if (!pui_flag_atlas_load(resolve_asset_path("assets/img/flags.png").c_str()))
        std::fprintf(stderr, "[pui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
}

// The mod-option binding button's capture takes the next key, mouse
// button or wheel turn; true when the event was its.
bool feed_mod_binding_capture(const SDL_Event& event) {
    ModBindingCapture& capture = mod_binding_capture();
    if (!capture.widget_id) return false;
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.repeat) return false;
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                capture.captured_text.clear();
                capture.widget_id = 0;
            } else if (event.key.keysym.scancode >= 1 && event.key.keysym.scancode <= 511) {
                // Scancode 0 is SDL's unknown key and 512 its table size, so only real codes are
                // stored; A, scancode 4, becomes key:4. A code outside is swallowed without a
                // binding.
                capture.captured_text = "key:" + std::to_string(int(event.key.keysym.scancode));
            }
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button >= 1 && event.button.button <= 5)
                capture.captured_text = "mouse:" + std::to_string(int(event.button.button));
            return true;
        case SDL_MOUSEWHEEL: {
            if (!capture.wheel_allowed || event.wheel.y == 0) return false;
            // A flipped wheel reports the opposite sign, so -1 is turned back into 1 and stored as
            // wheel:up.
            const int amount = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            capture.captured_text = amount > 0 ? "wheel:up" : "wheel:down";
            return true;
        }
        case SDL_KEYUP:
        case SDL_MOUSEBUTTONUP: return true;
        default: return false;
    }
}

// Coordinates are rescaled first so that everything below sees logical units. During a commit only
// ImGui gets events, which keeps a binding capture from changing the model under the job.
// Otherwise the mod capture and then the bindings capture have first claim, and an event they take
// never reaches ImGui. A quit is noted but still passed on.
void route_event(RunState& run, SDL_Event& event) {
    pui_scale_pointer_event(&event, run.platform->pointer_ratio);
    if (event.type == SDL_QUIT || event.type == outside_quit_event) {
        if (committing(run)) run.close_when_done = true;
        else run.platform->quit_requested = 1;
    }
    if (committing(run)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        return;
    }
    if (feed_mod_binding_capture(event)) return;
    if (binds_handle_capture_event(run.model, &event)) return;
    // Controller navigation stays off until a button arrives here; one taken by a capture returned
    // earlier and does not count.
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONDOWN) launcher_shell().gamepad_used = true;
    ImGui_ImplSDL2_ProcessEvent(&event);
}

// Before a frame: a finished commit is taken in; false ends the loop.
bool handle_commit(RunState& run) {
    LauncherModCommitJob& job = run.job;
    if (!job.done.load()) return true;
    const bool launch_after = job.start_requested != 0;
    job.finish();
    // A pending quit outranks the result, so a successful commit does not launch a game after the
    // user closed the launcher.
    if (run.close_when_done || run.platform->quit_requested) {
        run.platform->quit_requested = 1;
        return false;
    }
    if (job.cancel.load()) std::snprintf(job.error, sizeof job.error, "%s", "Preparation canceled.");
    if (job.ok) {
        run.model->status_line[0] = '\0';
        if (launch_after) {
            run.model->run_action = 1;
            return false;
        }
        return true;
    }
    launcher_text_copy(run.model->status_line, sizeof run.model->status_line,
                       job.error[0] ? job.error : job.progress_text);
    launcher_model_set_page(run.model, launcher_page_mods);
    return true;
}

// Whether the loop goes on to draw another frame.
bool keep_running(RunState& run) {
    // Counting before comparing lets a limit of 3 draw three frames, and the fourth call asks to
    // quit. A limit of 0 or less is no limit.
    if (run.smoke_limit > 0 && ++run.smoke_count > run.smoke_limit) {
        if (committing(run)) run.close_when_done = true;
        else run.platform->quit_requested = 1;
    }
    if (committing(run)) return handle_commit(run);
    // An action or quit also waits for a running job, so the loop keeps drawing until job_running
    // drops.
    if (run.model->run_action != 0 || run.platform->quit_requested) return run.model->job_running != 0;
    return true;
}

void draw_commit_overlay(RunState& run, const LauncherTheme& theme) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    draw_launcher_backdrop(viewport->Pos, viewport->Size);
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(420, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui_colour(theme.window_bg));
    ImGui::Begin("Preparing game##launch_commit", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleColor();
    ImGui::TextUnformatted("Preparing your game...");
    char text[1024];
    const float fraction = run.job.read_progress(text, sizeof text);
    // ImGui draws a negative fraction as an indeterminate bar, and passing the running time keeps
    // it moving.
    ImGui::ProgressBar(fraction < 0 ? -float(ImGui::GetTime()) : fraction, ImVec2(-1, 12), "");
    if (text[0]) ImGui::TextWrapped("%s", text);
    const bool closing = run.close_when_done || run.platform->quit_requested;
    ImGui::TextWrapped("%s", closing ? "Closing when preparation finishes."
                                     : "Checking and preparing your selected content. Please wait.");
    if (!run.job.cancel.load()) {
        if (ImGui::Button("Cancel")) run.job.cancel = 1;
    } else {
        ImGui::TextUnformatted("Canceling preparation...");
    }
    ImGui::End();
}

void draw_frame(RunState& run, const LauncherTheme& theme) {
    LauncherModel* model = run.model;
    // A held quit becomes a cancel request, since the loop cannot end before the job does.
    if (committing(run) && (run.close_when_done || run.platform->quit_requested)) run.job.cancel = 1;
    if (committing(run)) {
        draw_commit_overlay(run, theme);
        return;
    }
    if (model->job_running) draw_setup_wizard_modal(model, theme);
    else draw_launcher_frame(model, theme, float(run.platform->logical_width));
    if (card_manager_ui::state().manager_open) card_manager_ui::draw(model);
}

void poll_gamepads(RunState& run) {
    LauncherShellState& shell = launcher_shell();
    shell.gamepad_count = pui_refresh_gamepads(run.model->motion_supported != 0);
    // Fetched after the refresh, so the list and the count passed on come from the same poll.
    const PuiGamepadInfo* pads = pui_gamepads(nullptr);
    binds_sync_psx_gamepads(run.model, pads, shell.gamepad_count);
    binds_assign_snes_gamepads(run.model, pads, shell.gamepad_count);
    pui_gamepad_capture_duty(run.model);
}

void start_frame(RunState& run) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    // Navigation by controller is decided anew each frame, before the SDL backend's NewFrame reads
    // the flag. It is off during a capture, so that a button being bound does not also move the
    // focus.
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    const bool capture_running = run.model->capture.capturing || run.model->capture.map_all ||
                                 controller_config_capture_index != -1;
    if (!committing(run) && !capture_running && launcher_shell().gamepad_used)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL2_NewFrame();
    const PuiPlatform& p = *run.platform;
    // The SDL backend has just set the display size from the window, so the override must follow
    // it. A 1920-wide window at scale 1.5 gives ImGui 1280 units, and the framebuffer scale of 1.5
    // brings them back to 1920 pixels.
    if (p.pointer_ratio != 1.0f && p.logical_width > 0) {
        if (SDL_GetWindowFlags(p.window) & SDL_WINDOW_MINIMIZED) {
            io.DisplaySize = ImVec2(0, 0);
        } else {
            io.DisplaySize = ImVec2(float(p.logical_width), float(p.logical_height));
            io.DisplayFramebufferScale = ImVec2(p.ui_scale, p.ui_scale);
        }
    }
    ImGui::NewFrame();
    if (run.nav_always) ImGui::GetCurrentContext()->NavDisableHighlight = false;
}

void render(RunState& run) {
    const LauncherColour& bg = run.theme->window_bg;
    glViewport(0, 0, run.platform->drawable_width, run.platform->drawable_height);
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void step_script(RunState& run) {
    if (!committing(run) && !run.model->job_running) {
        ui_script_step_with_model(run.platform, run.model);
        return;
    }
    if (!ui_script_step(run.platform)) return;
    if (committing(run)) run.close_when_done = true;
    else run.platform->quit_requested = 1;
}

void start_armed_commit(RunState& run) {
    if (!run.job.active || !run.job.start_requested || run.job.worker.joinable()) return;
    try {
        run.job.start();
    } catch (const std::exception& error) {
        // A start that throws is recorded as a finished job with its error, so handle_commit can
        // report it like any other failure.
        std::snprintf(run.job.error, sizeof run.job.error, "%s", error.what());
        run.job.done = 1;
    }
    if (run.platform->quit_requested) run.close_when_done = true;
}

void run_frames(RunState& run) {
    const LauncherTheme& theme = *run.theme;
    while (keep_running(run)) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, int(event_wait_ms))) {
            // The wait hands over a single event, so the rest of the queue is drained before
            // drawing; otherwise a burst would spread over many frames.
            route_event(run, event);
            while (SDL_PollEvent(&event)) route_event(run, event);
        }
        // The card manager can refuse a quit; clearing the request here, before keep_running looks
        // at it again, keeps the loop going.
        if (!committing(run) && run.platform->quit_requested && card_manager_hold_quit())
            run.platform->quit_requested = 0;
        pui_platform_update_scale(run.platform);
        // Emoji met in last frame's texts got glyphs that the atlas lacks.
        if (run.platform->ui_scale != run.fonts_scale || emoji_glyph_registry().atlas_dirty) {
            // ImGui locks the font atlas during a frame, so the rebuild has to come before
            // start_frame.
            launcher_build_fonts(theme, run.platform->ui_scale);
            if (run.fonts_scale == 0) pui_boot_mark("pui:fonts_built");
            run.fonts_scale = run.platform->ui_scale;
        }
        if (!committing(run)) poll_gamepads(run);
        start_frame(run);
        draw_frame(run, theme);
        ImGui::Render();
        if (!committing(run) && run.model->run_action == 0) start_armed_commit(run);
        render(run);
        step_script(run);
        job_start_deferred(run.model);
        pui_platform_swap(run.platform);
        if (!committing(run)) card_manager_take_file_choice();
        if (card_manager_ui::state().quit_after_close) run.platform->quit_requested = 1;
        if (run.first_frame) pui_boot_mark("pui:first_swap");
        run.first_frame = false;
    }
}

// Settles run_action after the loop. With a job running every path gives 0. On a quit an action
// already chosen stands, a launcher opened in game resumes with 1, and otherwise the result is 2,
// closed.
int final_action(RunState& run) {
    LauncherModel* model = run.model;
    const bool job = model->job_running != 0;
    if (run.platform->quit_requested) {
        if (model->run_action != 0) {
            if (job) model->run_action = 0;
        } else if (model->opened_in_game) {
            launcher_prepare_play(model);
            model->run_action = job ? 0 : 1;
        } else {
            model->run_action = job ? 0 : 2;
        }
    } else if (job) {
        model->run_action = 0;
    }
    // Needs the gamepad list, so it runs before shut_down closes the controllers, and only when
    // play or a restart follows.
    if (model->run_action == 1 || model->run_action == 3)
        binds_commit_psx_gamepads(model, pui_gamepads(nullptr), launcher_shell().gamepad_count);
    return model->run_action;
}

// Pictures go while the GL context still exists, and the two ImGui backends shut down before the
// ImGui context they are attached to. The job pointer is cleared because the job dies with
// pui_backend_run.
void shut_down() {
    pui_boot_mark("pui:action_requested");
    card_manager_ui::reset();
    pui_gamepads_close_all();
    pui_boot_mark("pui:input_closed");
    game_panel_clear_cover_cache();
    launcher_shell_free_textures();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    pui_set_current_theme(nullptr);
    launcher_shell().commit = nullptr;
    pui_boot_mark("pui:backend_closed");
}

}  // namespace

// At ratio 1.5 a window x of 960 becomes 640. Events other than motion and buttons pass unchanged,
// as does everything at a ratio of 0 or less.
void pui_scale_pointer_event(SDL_Event* event, float ratio) {
    if (!event || ratio == 1.0f || ratio <= 0) return;
    if (event->type == SDL_MOUSEMOTION) {
        event->motion.x = int(float(event->motion.x) / ratio);
        event->motion.y = int(float(event->motion.y) / ratio);
        event->motion.xrel = int(float(event->motion.xrel) / ratio);
        event->motion.yrel = int(float(event->motion.yrel) / ratio);
    } else if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) {
        event->button.x = int(float(event->button.x) / ratio);
        event->button.y = int(float(event->button.y) / ratio);
    }
}

// Needs an open platform whose GL context is current. The run state lives on this stack and its
// job is published through shell.commit, so returning without shut_down would leave a dangling
// pointer behind.
int pui_backend_run(PuiPlatform* platform, LauncherModel* model, const LauncherTheme& theme) {
    RunState run;
    run.platform = platform;
    run.model = model;
    run.theme = &theme;
    LauncherShellState& shell = launcher_shell();
    shell.commit = &run.job;
    pui_boot_mark("pui:backend_run:begin");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // A capture left over from an earlier run would swallow the first key pressed.
    mod_binding_capture() = {};
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.IniFilename = nullptr;
    shell.gamepad_used = false;
    const char* nav_always = std::getenv("KTZ_NAV_ALWAYS");
    run.nav_always = nav_always && nav_always[0] == '1';
    pui_set_current_theme(&theme);
    emoji_set_renderer(&pui_emoji_services());
    launcher_fill_page_hooks();
    ImGui_ImplSDL2_InitForOpenGL(platform->window, platform->gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    pui_boot_mark("pui:imgui_gl_ready");
    load_textures(model);
    pui_boot_mark("pui:textures_loaded");
    ui_script_load();
    moderation_load(resolve_asset_path("").c_str());
    const char* smoke = std::getenv("KTZ_SMOKE_FRAMES");
    run.smoke_limit = smoke ? std::atoi(smoke) : 0;
    run_frames(run);
    const int action = final_action(run);
    if (run.job.active) {
        // Cancel comes before the join, so the worker can stop early; the join keeps it from
        // outliving the job it works on.
        run.job.cancel = 1;
        if (run.job.worker.joinable()) run.job.worker.join();
    }
    shut_down();
    return action;
}
