/*
 * Owns the ImGui context that draws the menu, the states panel and the game's own overlay over the
 * game picture. cyc_ui_init creates the menu first, then ImGui and its two SDL backends, then the
 * states panel; cyc_ui_shutdown takes them down. Events and rendering do nothing until the
 * initialised flag is set. Each drawn frame borrows the renderer and puts its logical size and
 * viewport back afterwards.
 */
#include "runtime_ui/overlay_host.h"

#include <imgui.h>
#include <imgui_impl_sdl2.h>
#include <imgui_impl_sdlrenderer2.h>

#include <cstdio>

#include "runtime/game_hooks.h"
#include "runtime_ui/nes_menu.h"
#include "runtime_ui/overlay_view.h"
#include "runtime_ui/states.h"

namespace {

struct OverlayHost {
    const GameHooks* hooks;
    ImGuiContext* context;
    SDL_Renderer* renderer;
    bool initialised;
};
OverlayHost overlay;

bool game_wants_input() {
    const GameHooks* h = overlay.hooks;
    return h && h->overlay_wants_input && h->overlay_wants_input(h->user_data);
}

}  // namespace

bool cyc_ui_init(SDL_Window* window, SDL_Renderer* renderer, const WindowUiHost& host) {
    overlay.hooks = host.hooks;
    // The menu is made before ImGui, so it still exists if a later step fails; cyc_ui_shutdown
    // frees it in that case as well.
    if (!nes_menu_create(host)) {
        std::fputs("cyc ui: the runtime menu could not be created\n", stderr);
        return false;
    }
    IMGUI_CHECKVERSION();
    overlay.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(overlay.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini is read or written
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window, renderer)) {
        std::fputs("cyc ui: ImGui SDL2 platform initialization failed\n", stderr);
        ImGui::DestroyContext(overlay.context);
        overlay.context = nullptr;
        return false;
    }
    if (!ImGui_ImplSDLRenderer2_Init(renderer)) {
        std::fputs("cyc ui: ImGui SDL_Renderer2 initialization failed\n", stderr);
        // Undoes the steps in reverse. The platform backend keeps its data in the context, so it
        // must shut down before the context is destroyed.
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(overlay.context);
        overlay.context = nullptr;
        return false;
    }
    overlay.renderer = renderer;
    states_init(renderer, host);
    // Set last, so a failed start leaves the event and render calls inactive.
    overlay.initialised = true;
    return true;
}

void cyc_ui_shutdown() {
    if (overlay.initialised) {
        states_shutdown();
        ImGui::SetCurrentContext(overlay.context);
        ImGui_ImplSDLRenderer2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(overlay.context);
        overlay = {};
    }
    // Outside the test because the menu may exist even when initialisation stopped halfway.
    nes_menu_destroy();
}

void cyc_ui_process_event(const SDL_Event& event) {
    if (!overlay.initialised) return;
    ImGui::SetCurrentContext(overlay.context);
    ImGui_ImplSDL2_ProcessEvent(&event);
    states_handle_event(event);
}

void cyc_ui_render() {
    RuntimeMenu* menu = nes_menu_get();
    if (!overlay.initialised || !menu) return;
    const bool game_input = game_wants_input();
    // Skips the whole ImGui frame when nothing would show. A notice counts by itself, so it
    // appears even with the menu closed.
    if (!runtime_menu_is_open(menu) && !runtime_menu_has_notice(menu) && !states_panel_open() && !game_input) return;
    nes_menu_refresh_status();
    // The overlay is drawn in output pixels, whatever the game picture's
    // logical size.
    int logical_w = 0, logical_h = 0;
    SDL_Rect viewport;
    SDL_RenderGetLogicalSize(overlay.renderer, &logical_w, &logical_h);
    // Saved before the logical size changes, since that call also resets the viewport.
    SDL_RenderGetViewport(overlay.renderer, &viewport);
    SDL_RenderSetLogicalSize(overlay.renderer, 0, 0);
    SDL_RenderSetViewport(overlay.renderer, nullptr);
    ImGui::SetCurrentContext(overlay.context);
    ImGuiIO& io = ImGui::GetIO();
    // The menu and the panel take their input through the model and the
    // panel's keys; ImGui's own navigation serves only the game's overlay.
    if (game_input) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    else io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    ImGui_ImplSDLRenderer2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw_runtime_overlay(menu);
    states_draw_panel();
    const GameHooks* h = overlay.hooks;
    if (h && h->overlay_draw) h->overlay_draw(h->user_data);
    ImGui::Render();
    ImGui_ImplSDLRenderer2_RenderDrawData(ImGui::GetDrawData());
    // Size first, then viewport: setting the logical size recomputes the viewport and would
    // overwrite a value restored earlier.
    SDL_RenderSetLogicalSize(overlay.renderer, logical_w, logical_h);
    SDL_RenderSetViewport(overlay.renderer, &viewport);
    SDL_SetRenderDrawBlendMode(overlay.renderer, SDL_BLENDMODE_NONE);
}
