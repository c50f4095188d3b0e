/*
 * Turns theme colours and plain values into ImGui calls. Section titles and action buttons first
 * look into one shared hook table and draw a plain ImGui item when their entry is null. The other
 * helpers call ImGui directly, and what they push on its style and wrap stacks they pop again
 * before returning, so a page can mix them in any order.
 */
#include "launcher/netplay/netplay_widgets.h"

#include "launcher/netplay/emoji_glyph_registry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

ImVec4 netplay_colour(const LauncherColour& colour) { return {colour.r, colour.g, colour.b, colour.a}; }

// The table is created on the first call with null entries, which is what marks a hook as missing.
// Callers share this one object by reference, so a hook filled in later is used from the next draw
// on.
LauncherPageHooks& launcher_page_hooks() {
    static LauncherPageHooks hooks{};
    return hooks;
}

void page_section_title(const LauncherTheme& theme, const char* title) {
    if (launcher_page_hooks().draw_section_title) {
        launcher_page_hooks().draw_section_title(theme, title);
        return;
    }
    ImGui::TextColored(theme_title(theme), "%s", title);
}

bool page_action_button(const char* id, const char* label, bool enabled, bool arrow, ImVec2 size) {
    if (launcher_page_hooks().draw_action_button)
        return launcher_page_hooks().draw_action_button(id, label, enabled, arrow, size);
    // ImGui hides what follows "##" but still hashes it, so label "Play" with id "##start" shows
    // "Play" and keeps an id of its own.
    std::string text = std::string(label) + id;
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(text.c_str(), size);
    ImGui::EndDisabled();
    return clicked && enabled;
}

void text_coloured(const ImVec4& colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextV(format, args);
    ImGui::PopStyleColor();
    va_end(args);
}

void text_wrapped_coloured(const ImVec4& colour, float wrap_width, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // ImGui wants a position in the window, not a width: with the cursor at 20 and a width of 300
    // the text wraps at 320. A width of zero or less passes 0, which wraps at the window's edge.
    ImGui::PushTextWrapPos(wrap_width > 0 ? ImGui::GetCursorPosX() + wrap_width : 0.0f);
    ImGui::TextV(format, args);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    va_end(args);
}

void draw_country_flag(const LauncherTheme& theme, const char* code) {
    char flag[9];
    if (!country_flag_text(code, flag))
        return;
    // Each flag letter takes four UTF-8 bytes, and the last one counts up from A6 for A. A byte of
    // A9 therefore gives D.
    const char first = static_cast<char>(flag[3] - 0xA6 + 'A');
    const char second = static_cast<char>(flag[7] - 0xA6 + 'A');
    const EmojiRenderer& renderer = emoji_renderer();
    const bool colour_emoji = renderer.available && renderer.available() &&
                              !(renderer.backend_name && std::strcmp(renderer.backend_name(), "directwrite") == 0);
    const bool atlas_flag = renderer.flag_atlas_has && renderer.flag_atlas_has(first, second);
    if (colour_emoji || atlas_flag) {
        char shown[32];
        filter_display_text(flag, shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%c%c", first, second);
    } else {
        ImGui::TextColored(theme_dim(theme), "[%c%c]", first, second);
    }
    ImGui::SameLine(0.0f, 6.0f);
}

void draw_view_size_choice(LauncherModel* model) {
    if (!model->netplay_views || model->netplay_view_count <= 1)
        return;
    ImGui::SetNextItemWidth(200);
    int view = model->settings.netplay_view;
    if (ImGui::Combo("Your display##netplay_view", &view, model->netplay_views, model->netplay_view_count))
        model->settings.netplay_view = view;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Only changes your view. Other players can use a different size.");
    ImGui::Spacing();
}

void draw_readonly_field(const char* id, char* buffer, size_t size, const LauncherTheme& theme) {
    // The control colour is darkened to 65 percent with its alpha kept. Hovered and active frames
    // get the same colour, so the field does not react like an editable one.
    ImVec4 background = theme_control(theme);
    background.x *= 0.65f;
    background.y *= 0.65f;
    background.z *= 0.65f;
    ImGui::PushStyleColor(ImGuiCol_Text, theme_dim(theme));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, background);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, background);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, background);
    ImGui::InputText(id, buffer, size, ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor(4);
}

