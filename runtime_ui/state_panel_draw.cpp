// The save-state panel drawn with ImGui: the slot grid of the browser, or
// the rewind timeline with its large preview.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime_ui/overlay_view.h"
#include "runtime_ui/states_module.h"
#include "ui_kit/imgui_shim.h"
#include "ui_kit/scoped_style.h"
#include "ui_kit/slot_grid.h"
#include "ui_kit/texture_cache.h"

namespace {

constexpr float cell_min_width = 220.0f;
constexpr float cell_gap = 12.0f;
constexpr int max_columns = 4;

// The thumbnail's texture; null while it has no valid picture or no
// texture can be made.
template <typename Record>
ImTextureID thumbnail_texture(const Record& record) {
    // Works for slots and rewind entries alike, as both carry these three fields. The version goes
    // along with the pixel pointer because a slot's new picture can be written to the same array,
    // where the address alone would not show the change.
    SDL_Texture* texture = record.thumbnail_valid ? texture_cache_get(record.thumbnail, record.picture_version,
                                                                      thumbnail_width, thumbnail_height)
                                                  : nullptr;
    return texture ? imgui_texture_id(texture) : nullptr;
}

template <typename Record>
void draw_thumbnail(const Record& record, ImVec2 size) {
    ui_picture_or_placeholder(thumbnail_texture(record), size);
}

// Refers to the item submitted last, so it has to be called directly after the picture it asks
// about.
bool clicked_last_item() { return ImGui::IsItemClicked(ImGuiMouseButton_Left); }

void draw_slot(int i, const UiSlotGrid& grid) {
    StatesModule& m = states_module;
    const StateSlot& slot = *session_slot(i);
    const bool selected = i == m.selected_slot;
    char label[32];
    // Slots count from 0 in the code and from 1 on screen: index 0 reads "Slot 01".
    std::snprintf(label, sizeof label, "Slot %02d%s", i + 1, selected ? "  selected" : "");
    UiSlotCell cell = {};
    cell.label = label;
    cell.selected = selected;
    cell.picture = thumbnail_texture(slot);
    cell.picture_height = grid.cell_width * thumbnail_height / thumbnail_width;
    cell.caption = slot.exists ? slot.date.c_str() : "Empty";
    cell.scroll_here = m.scroll_to_selection;
    // The cell was already drawn with its old state, so its own highlight follows in the next
    // frame.
    if (ui_slot_cell(i, grid, cell)) states_select_slot(i);
}

void draw_browser() {
    StatesModule& m = states_module;
    ImGui::TextWrapped("Enter / A: load   S / X: save   Escape / B: close");
    ImGui::Separator();
    // The negative height leaves 100 pixels below the grid for the buttons and the status line.
    ImGui::BeginChild("slots", ImVec2(0, -100), imgui_child_borders);
    const UiSlotGrid grid = ui_slot_grid(ImGui::GetContentRegionAvail().x, cell_min_width, cell_gap, max_columns);
    // Kept for the up and down keys, which step by a whole row of the layout last drawn.
    m.grid_columns = grid.columns;
    for (int i = 0; i < state_slot_count; ++i) {
        ui_slot_grid_place(grid, i);
        draw_slot(i, grid);
    }
    ImGui::EndChild();
    // Cleared only once the cells have all seen it. Left set, it would pull the view back to the
    // selection each frame and defeat manual scrolling.
    m.scroll_to_selection = false;
    // A third of the row each, since states_draw_panel puts the Close button on the same line. A
    // width of 400 gives 128, and 600 would give about 195 and is capped at 190.
    const float button_width = std::min((ImGui::GetContentRegionAvail().x - 16.0f) / 3.0f, 190.0f);
    if (ImGui::Button("Save slot", ImVec2(button_width, 36))) states_request_save();
    ImGui::SameLine();
    if (ImGui::Button("Load slot", ImVec2(button_width, 36))) states_load_slot();
}

// The entry's full-size picture, unpacked once while it stays the one
// shown; null when it has none.
const uint32_t* preview_pixels(const RewindEntry& entry) {
    StatesModule& m = states_module;
    if (m.preview_version != entry.picture_version) {
        // Recorded before the outcome is known, so a picture that fails to unpack is not tried
        // again each frame; the emptied buffer then stands for "no picture".
        m.preview_version = entry.picture_version;
        if (!picture_unpack(entry.picture, m.preview)) m.preview.clear();
    }
    return m.preview.empty() ? nullptr : m.preview.data();
}

// The held moment at the picture's own pixels: the largest whole multiple
// of its size the room holds, or shrunk to fit where even one does not;
// the thumbnail, scaled, for a moment kept without its picture.
void draw_preview(const RewindEntry& entry, ImVec2 room) {
    const int width = entry.picture.width, height = entry.picture.height;
    const uint32_t* pixels = preview_pixels(entry);
    SDL_Texture* texture = pixels ? texture_cache_get(pixels, entry.picture_version, width, height) : nullptr;
    if (!texture) {
        // The width comes from the room's height and is at least 100, but the room's own width is
        // applied last and wins.
        const float shown = std::min(std::max(room.y * thumbnail_width / thumbnail_height, 100.0f), room.x);
        draw_thumbnail(entry, ImVec2(shown, shown * thumbnail_height / thumbnail_width));
        return;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    // The tighter side decides. A 256x240 picture in 900x500 could grow 2.08 times and is shown at
    // 2, as 512x480; in 200x200 it shrinks to 0.78 and is not rounded, as rounding down would give
    // 0.
    float scale = std::min(room.x / float(width), room.y / float(height));
    if (scale >= 1.0f) scale = std::floor(scale);
    ImGui::Image(imgui_texture_id(texture), ImVec2(float(width) * scale, float(height) * scale));
}

double seconds_ago(const RewindEntry& entry) {
    // Frames are turned into time by the host's frame length: 180 frames back at 1/60 second each
    // is 3.0 seconds.
    return double(states_host_frame() - entry.frame) * states_module.host.seconds_per_frame;
}

void draw_rewind() {
    StatesModule& m = states_module;
    ImGui::TextWrapped("Left / Right: choose a moment   Enter / A: resume   Escape / B: cancel");
    ImGui::Separator();
    const RewindEntry* shown = states_cursor_entry();
    if (!shown) {
        ImGui::TextWrapped("%s", session_rewind_enabled() ? "Play a little longer to build rewind history."
                                                  : "Rewind is disabled. Enable it in the launcher's settings.");
        return;
    }
    const int count = int(states_rewind_count());
    // The entry above was found with a clamped copy; the slider and the strip read the stored
    // cursor itself, so it must be brought into range first.
    states_set_rewind_cursor(m.rewind_cursor);  // a history cut short since
    int cursor = int(m.rewind_cursor);
    ImGui::Text("%.1f seconds ago", seconds_ago(*shown));
    if (ImGui::SliderInt("History", &cursor, 0, count - 1, "")) states_set_rewind_cursor(size_t(cursor));
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Looked up again because the slider may just have moved the cursor. The 200 pixels held back
    // are for the strip and the button below.
    draw_preview(*states_cursor_entry(), ImVec2(avail.x, std::max(avail.y - 200.0f, 60.0f)));
    const float strip_width = std::min((avail.x - 40.0f) / 5.0f, 160.0f);
    // Up to two entries on either side of the cursor, cut off at the ends: of 10 entries, cursor 7
    // shows 5 to 9 and cursor 0 shows 0 to 2.
    const int first = std::max(int(m.rewind_cursor) - 2, 0);
    const int end = std::min(count, int(m.rewind_cursor) + 3);
    for (int i = first; i < end; ++i) {
        if (i != first) ImGui::SameLine();
        const RewindEntry& entry = *session_rewind_entry(size_t(i));
        ImGui::PushID(i);
        ImGui::BeginGroup();
        draw_thumbnail(entry, ImVec2(strip_width, strip_width * thumbnail_height / thumbnail_width));
        // Must come before the text, which would become the last item. The strip's bounds are
        // already fixed, so it recentres in the next frame.
        if (clicked_last_item()) m.rewind_cursor = size_t(i);
        ImGui::Text("%s%.1fs", size_t(i) == m.rewind_cursor ? "> " : "", seconds_ago(entry));
        ImGui::EndGroup();
        ImGui::PopID();
    }
    if (ImGui::Button("Resume here", ImVec2(190, 36))) states_resume_rewind();
}

}  // namespace

void states_draw_panel() {
    StatesModule& m = states_module;
    if (m.mode == STATE_PANEL_CLOSED) return;
    auto* font = static_cast<ImFont*>(m.font);
    if (font) ImGui::PushFont(font);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowSize(ImVec2(std::min(0.96f * viewport->Size.x, 1200.0f), 0.94f * viewport->Size.y));
    // The pivot of one half places the window's centre, not its corner, on the middle of the
    // viewport.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ScopedStyle pushed;
    overlay_push_panel_style(pushed, 1.0f);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
    // ImGui takes the window's identity from the part after "###", so both titles belong to one
    // window.
    const char* title = m.mode == STATE_PANEL_BROWSER ? "Save states###state-panel" : "Rewind###state-panel";
    if (ImGui::Begin(title, &open, flags)) {
        if (m.mode == STATE_PANEL_BROWSER) draw_browser();
        else draw_rewind();
        // Checked again because the load and resume buttons just drawn may have closed the panel.
        if (m.mode != STATE_PANEL_CLOSED) {
            ImGui::SameLine();
            if (ImGui::Button("Close", ImVec2(110, 36))) states_close_panel();
            ImGui::TextWrapped("%s", m.status_text.c_str());
        }
    }
    // ImGui requires End after Begin even when Begin returned false.
    ImGui::End();
    pushed.pop();
    texture_cache_trim();  // thumbnails scrolled away or dropped from the history
    if (!open) m.mode = STATE_PANEL_CLOSED;  // the title-bar button closes without a message
    if (font) ImGui::PopFont();
}
