/*
 * Draws a label in the link colour, underlines it while hovered, and passes the address to SDL on
 * a left click.
 */
#include "launcher/pages/text_link.h"

#include <SDL.h>
#include <imgui.h>

#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

bool draw_text_link(const char* label, const char* url) {
    const LauncherTheme& theme = pui_current_theme();
    ImGui::TextColored(im_colour(theme.link), "%s", label);
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        // Drawn through the draw list, the line adds no item, so the click test below still asks
        // about the label.
        ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, im_colour_u32(theme.link));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("%s", url);
    }
    if (!ImGui::IsItemClicked(ImGuiMouseButton_Left)) return false;
    SDL_OpenURL(url);
    return true;
}
