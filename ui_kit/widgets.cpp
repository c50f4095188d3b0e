/*
 * Draws a notice window and footer texts in theme colours, which ui_colour converts for ImGui.
 * Both drawing functions keep no state and must be called in each frame that shows them. Their
 * title, body and hint must not be null, as the first character is read to see whether there is
 * text.
 */
#include "ui_kit/widgets.h"

#include "ui_kit/scoped_style.h"

ImVec4 ui_colour(const LauncherColour& c, float alpha_scale) { return ImVec4(c.r, c.g, c.b, c.a * alpha_scale); }

void ui_notice_window(const char* id, const LauncherTheme& theme, float opacity, const char* title,
                      const char* body) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (display.x <= 0 || display.y <= 0) return;
    // The pivot puts the window's top centre at this point, x 640 on a display 1280 wide, so it
    // stays centred as auto-resize changes its width.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, theme.space[3]), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    // Replaces the background colour's own alpha: an opacity of 0.5 gives 0.46. Border and text do
    // not follow the opacity.
    ImGui::SetNextWindowBgAlpha(0.92f * opacity);
    ScopedStyle pushed;
    pushed.var(ImGuiStyleVar_WindowRounding, theme.radius_large);
    pushed.var(ImGuiStyleVar_WindowPadding, ImVec2(theme.space[3], theme.space[2]));
    pushed.var(ImGuiStyleVar_WindowBorderSize, 1.0f);
    pushed.colour(ImGuiCol_WindowBg, ui_colour(theme.panel_bg));
    pushed.colour(ImGuiCol_Border, ui_colour(theme.link, 0.85f));
    pushed.colour(ImGuiCol_Text, ui_colour(theme.text));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin(id, nullptr, flags)) {
        if (title[0]) ImGui::TextColored(ui_colour(theme.link), "%s", title);
        if (title[0] && body[0]) ImGui::Separator();
        if (body[0]) ImGui::TextUnformatted(body);
    }
    // ImGui needs End after Begin even when Begin returned false.
    ImGui::End();
}

void ui_footer_lines(const LauncherTheme& theme, const char* hint, const char* message) {
    if (hint[0]) {
        ScopedStyle dim;
        dim.colour(ImGuiCol_Text, ui_colour(theme.text_dim));
        // The fixed format keeps a percent sign in the text from being read as a conversion.
        ImGui::TextWrapped("%s", hint);
    }
    if (message) {
        ScopedStyle link;
        link.colour(ImGuiCol_Text, ui_colour(theme.link));
        ImGui::TextWrapped("%s", message);
    }
}
