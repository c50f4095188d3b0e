#include "launcher/shell/launcher_style.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <string>

#include "launcher/netplay/netplay_widgets.h"
#include "launcher/pages/mod_pages.h"
#include "launcher/pages/pages_shell.h"
#include "ui_kit/system_fonts.h"
#include "ui_kit/widgets.h"

namespace {

void apply_style(const LauncherTheme& theme) {
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    style.WindowRounding = style.ChildRounding = style.PopupRounding = theme.radius_large;
    style.FrameRounding = style.GrabRounding = theme.radius_small;
    style.FramePadding = ImVec2(theme.space[1] + 2, theme.space[0] + 2);
    style.ItemSpacing = ImVec2(theme.space[1], theme.space[1]);
    style.WindowPadding = ImVec2(theme.space[3], theme.space[2]);
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = ui_colour(theme.window_bg);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = ui_colour(theme.panel_bg);
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = ui_colour(theme.control_bg);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] =
        c[ImGuiCol_HeaderHovered] = c[ImGuiCol_ScrollbarGrabHovered] = ui_colour(theme.control_hover);
    c[ImGuiCol_Border] = c[ImGuiCol_Separator] = c[ImGuiCol_ScrollbarGrab] = ui_colour(theme.border);
    c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = c[ImGuiCol_SliderGrab] =
        ui_colour(theme.accent);
    c[ImGuiCol_Text] = ui_colour(theme.text);
    c[ImGuiCol_TextDisabled] = ui_colour(theme.text_dim);
    c[ImGuiCol_NavHighlight] = ui_colour(theme.focus);
    c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = ui_colour(theme.panel_bg_high);
}

bool warned_missing_font = false;

// The hooks' plain-function forms of the shell's widgets.
void hook_section_title(const LauncherTheme&, const char* title) { draw_section_title(title); }
void hook_folder_picker(LauncherModel* model, const char* title, void (*callback)(const char*)) {
    request_folder_picker(model, title, callback);
}

}  // namespace

void launcher_build_fonts(const LauncherTheme& theme, float ui_scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    const float pixels = theme.font_size * ui_scale;
    const std::string lato = system_font_path("Lato-Regular.ttf");
    if (lato.empty() || !io.Fonts->AddFontFromFileTTF(lato.c_str(), pixels)) {
        if (!warned_missing_font)
            std::fprintf(stderr, "[launcher] font Lato-Regular.ttf not found in the system's font folders "
                                 "(Debian package fonts-lato); using the built-in font\n");
        warned_missing_font = true;
        ImFontConfig config;
        config.SizePixels = pixels;
        io.Fonts->AddFontDefault(&config);
    }
    io.FontGlobalScale = 1.0f / ui_scale;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    apply_style(theme);
}

void launcher_fill_page_hooks() {
    LauncherPageHooks& hooks = launcher_page_hooks();
    hooks.draw_section_title = hook_section_title;
    hooks.request_folder_picker = hook_folder_picker;
    hooks.draw_quick_mods = draw_quick_mods;
}
