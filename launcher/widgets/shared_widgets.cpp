/*
 * Draws the launcher's common widgets with the theme that was last set, mostly by painting into
 * the window's draw list. Painting there neither moves the ImGui cursor nor creates items, so the
 * heading and the button pair it with a Dummy or an InvisibleButton that takes up the space. Their
 * visible text is also sent to ImGui's log, since drawn text does not get there by itself.
 */
#include "launcher/widgets/shared_widgets.h"

#include <algorithm>

#include "launcher/model/launcher_helpers.h"

namespace {

// Only the address is kept, so the theme must outlive its use here, and changes to it show at the
// next draw.
const LauncherTheme* current_theme = nullptr;

ImVec4 colour(const LauncherColour& c, float alpha_scale = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha_scale); }

ImVec2 grown(ImVec2 p, float by) { return ImVec2(p.x + by, p.y + by); }

}  // namespace

void pui_set_current_theme(const LauncherTheme* theme) { current_theme = theme; }

const LauncherTheme& pui_current_theme() {
    if (current_theme) return *current_theme;
    // Built once, on the first call made without a theme, and then reused.
    static const LauncherTheme fallback = [] {
        LauncherTheme theme{};
        launcher_theme_for_platform(theme, "nes");
        return theme;
    }();
    return fallback;
}

void draw_section_title(const char* title) {
    const LauncherTheme& theme = pui_current_theme();
    const ImU32 ink = ImGui::GetColorU32(colour(theme.link));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(ImVec2(at.x, at.y + 0.12f * line), ImVec2(at.x + 3, at.y + 0.9f * line), ink, 1.5f);
    const char* text = launcher_text(title);
    float x = at.x + 10;
    for (const char* c = text; *c; ++c) {
        draw->AddText(ImVec2(x, at.y), ink, c, c + 1);
        // The extra 2.2 pixels after each character make the letter spacing; the last one's share
        // is included in the width reserved below.
        x += ImGui::CalcTextSize(c, c + 1).x + 2.2f;
    }
    // Reserves the area just painted, so that what follows is placed beneath the title.
    ImGui::Dummy(ImVec2(x - at.x, line));
    // Drawn glyph by glyph, the title is not text to ImGui: the log (and
    // with it anything that reads the page as text) gets it whole.
    ImGui::LogText("%s\n", text);
    ImGui::Spacing();
}

bool draw_action_button(const char* id, const char* label, bool enabled, bool with_arrow, ImVec2 size) {
    const LauncherTheme& theme = pui_current_theme();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    const float r = theme.radius_small;
    // Also lowers the style's alpha, which GetColorU32 applies, so everything painted before
    // EndDisabled is faded along with the button.
    if (!enabled) ImGui::BeginDisabled();
    // The only item submitted here, which keeps it ImGui's last item for the caller. The hover and
    // focus queries must follow it directly.
    const bool pressed = ImGui::InvisibleButton(id, size);
    const bool hovered = enabled && ImGui::IsItemHovered();
    const bool focused = ImGui::IsItemFocused();

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Glow rings, the outermost faintest.
    const float glow = hovered ? 0.16f : 0.10f;
    // Each ring is a filled rectangle, so the inner ones add to those beneath. Unhovered, the
    // first reaches 12 pixels out at alpha 0.10 / 6, the last 2 pixels out at 0.10. The glow lies
    // outside the given size, so the layout needs room for it.
    for (int n = 6; n >= 1; --n) {
        const float by = 2.0f * float(n);
        const float alpha = float(7 - n) * glow / 6.0f;
        draw->AddRectFilled(grown(min, -by), grown(max, by), ImGui::GetColorU32(colour(theme.accent, alpha)),
                            r + by);
    }
    draw->AddRectFilled(min, max, ImGui::GetColorU32(colour(theme.accent_deep)), r);
    draw->PushClipRect(min, max, true);
    // The corners run clockwise from the top left, so the accent is at the top and fades to the
    // deep accent at the bottom.
    draw->AddRectFilledMultiColor(min, max, ImGui::GetColorU32(colour(theme.accent)),
                                  ImGui::GetColorU32(colour(theme.accent)),
                                  ImGui::GetColorU32(colour(theme.accent_deep)),
                                  ImGui::GetColorU32(colour(theme.accent_deep)));
    draw->PopClipRect();
    draw->AddRect(min, max, ImGui::GetColorU32(colour(theme.accent, hovered ? 0.9f : 0.5f)), r, 0, 1.0f);
    if (focused)
        draw->AddRect(grown(min, -2), grown(max, 2), ImGui::GetColorU32(colour(theme.focus)), r + 2, 0,
                      theme.focus_ring_width);

    const char* text = launcher_text(label);
    const float text_width = ImGui::CalcTextSize(text).x;
    // The arrow is 11 pixels wide with a gap of 10. In a button 200 wide, a text of 79 makes a
    // group of 100, so the arrow starts at 50 and the text at 71.
    const float group_width = text_width + (with_arrow ? 21.0f : 0.0f);
    const float centre_y = (min.y + max.y) * 0.5f;
    const float x0 = min.x + (size.x - group_width) * 0.5f;
    const ImU32 ink = ImGui::GetColorU32(colour(theme.on_accent));
    if (with_arrow)
        draw->AddTriangleFilled(ImVec2(x0, centre_y - 6.05f), ImVec2(x0, centre_y + 6.05f),
                                ImVec2(x0 + 11, centre_y), ink);
    draw->AddText(ImVec2(x0 + (with_arrow ? 21.0f : 0.0f), centre_y - ImGui::GetTextLineHeight() * 0.5f), ink, text);
    ImGui::LogText("%s\n", text);
    if (!enabled) ImGui::EndDisabled();
    return pressed && enabled;
}

void begin_transparent_child(const char* id, ImVec2 size, ImGuiChildFlags flags) {
    // Pushed before BeginChild because the background is painted there. It stays in force until
    // the caller's pop, so child windows nested inside are transparent too.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild(id, size, flags);
}

void draw_row_label(const char* label, const LauncherTheme& theme) {
    // Lowers the text to the baseline of framed widgets, so the label lines up with the control
    // that follows on its row.
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(colour(theme.text_dim), "%s", launcher_text(label));
    ImGui::SameLine(0.0f, theme.space[2]);
}

void draw_texture_fitted(uint32_t texture, int width, int height, float box_width, float box_height) {
    // Taking the full box even without a picture keeps the layout from jumping when the texture
    // arrives.
    if (texture == 0 || width <= 0 || height <= 0) {
        ImGui::Dummy(ImVec2(box_width, box_height));
        return;
    }
    // The tighter side decides: 256 x 240 in a box of 512 x 300 allows 2 and 1.25, so it is drawn
    // at 320 x 300.
    const float scale = std::min(box_width / float(width), box_height / float(height));
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture)),
                 ImVec2(float(width) * scale, float(height) * scale));
}
