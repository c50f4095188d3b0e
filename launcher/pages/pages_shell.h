// What the pages use of the launcher shell: its widgets and text helpers
// (launcher/widgets/, launcher/text/), file pickers (launcher/pickers/),
// the pictures the run loop loads, the dashboard's layout hints and the
// section lookup (launcher/shell/).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/launcher_model.h"
#include "launcher/pickers/builtin_browser.h"
#include "launcher/pickers/desktop_dialogs.h"
#include "launcher/pickers/picker_request.h"
#include "launcher/text/text_utils.h"
#include "launcher/widgets/shared_widgets.h"
#include "ui_kit/launcher_theme.h"

// Dear ImGui 1.90 spells the bordered child flag this way (later
// releases: ImGuiChildFlags_Borders).
constexpr ImGuiChildFlags pages_child_borders = ImGuiChildFlags_Border;

// A GL texture the shell uploaded; id 0 means none.
struct PuiTexture {
    uint32_t id;
    int32_t width;
    int32_t height;
};

inline ImTextureID pui_texture_id(const PuiTexture& texture) {
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture.id));
}

// One row of the section table the pages are reached through.
struct LauncherSection {
    const char* id;
    int32_t page;
    int32_t column;
    bool (*visible)(const LauncherModel* model);  // null: always
    void (*draw)(LauncherModel* model, const LauncherTheme& theme);
};

// Pictures the run loop loads once at start; id 0 where a file is missing.
struct PuiPageTextures {
    PuiTexture boxart;
    PuiTexture verdict_ok, verdict_warn, verdict_bad, verdict_none;
    PuiTexture memcard;
    PuiTexture tpak_empty;
    PuiTexture carts[5];  // empty, red, blue, yellow, green
};
const PuiPageTextures& pui_page_textures();
PuiTexture pui_load_texture(const char* path);  // all zero on failure
void pui_free_texture(PuiTexture* texture);

// The dashboard's layout hints for the sections it draws.
float launcher_dashboard_height();
bool launcher_game_in_side_column();
bool launcher_large_card();

// The row for id when the profile's list holds it and it is visible now.
const LauncherSection* find_console_section(const char* const* section_ids, const char* id,
                                            const LauncherModel* model);
