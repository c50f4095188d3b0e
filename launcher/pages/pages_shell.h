// What the pages use of the launcher shell: its widgets and text helpers,
// file pickers, the pictures the run loop loads, the dashboard's layout
// hints and the section lookup. The launcher shell (launcher/shell/)
// provides the theme, the pictures, the layout hints and the sections;
// until its widgets and pickers land, shell_stand_in.cpp gives those the
// shell's behaviour as far as it can be had without a window (pickers only
// record their request).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/launcher_model.h"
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

enum PickerKind : int32_t { picker_open_file = 0, picker_save_file = 1, picker_folder = 2 };

// One file-picker request; on_result gets the chosen path, or null when
// the user cancelled, later and on the UI thread.
struct PickerRequest {
    PickerKind kind = picker_open_file;
    std::string title;
    std::vector<std::string> patterns;  // empty: every file
    std::string filter_label;
    std::string path;                   // start path or suggested file
    bool embedded = false;              // drawn inside the setup wizard
    std::function<void(const char*)> on_result;
};

// One row of the section table the pages are reached through.
struct LauncherSection {
    const char* id;
    int32_t page;
    int32_t column;
    bool (*visible)(const LauncherModel* model);  // null: always
    void (*draw)(LauncherModel* model, const LauncherTheme& theme);
};

// Widgets.
const LauncherTheme& pui_current_theme();
void begin_transparent_child(const char* id, ImVec2 size, ImGuiChildFlags flags);  // the caller ends it, pops one colour
void draw_section_title(const char* title);
void draw_row_label(const char* label, const LauncherTheme& theme);
void draw_texture_fitted(uint32_t texture, int width, int height, float box_width, float box_height);
// "…" and the longest tail of text that fits the width.
void shorten_path_to_width(const char* text, char* out, size_t out_size, float max_width);
// The text with characters dropped from its end and "..." appended until it fits.
std::string shorten_text_to_width(std::string text, float max_width);
// Against the executable's folder unless absolute.
std::string resolve_asset_path(const char* relative);

// File pickers.
extern uint8_t picker_native_failed;  // a desktop dialog could not run
int pui_native_picker_available();
void open_picker_request(LauncherModel* model, PickerRequest request);
void open_builtin_picker(LauncherModel* model, PickerRequest request);
bool builtin_picker_open_embedded();
void draw_builtin_picker(const LauncherTheme& theme, bool in_modal);
void request_file_picker(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                         const char* filter_label, std::function<void(const char*)> on_result);
void request_folder_picker(LauncherModel* model, const char* title, std::function<void(const char*)> on_result);
PickerRequest make_game_file_request(LauncherModel* model, const char* title, const char* const* patterns,
                                     int pattern_count, const char* filter_label, bool embedded);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int pattern_count,
                        const char* filter_label, bool embedded);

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
