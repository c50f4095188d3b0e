/*
 * Draws the menu model as one centred ImGui window per frame, plus a separate notice window that
 * can appear with the menu open or closed. draw_runtime_overlay works out the layout, reserves the
 * footer, and gives the remaining height to draw_panes, which draws the sections, the open
 * section's rows, or both. Clicks, hovering and step buttons write the cursor fields or call the
 * model's functions, so the next frame draws the result. Sizes come from a theme scaled once per
 * frame, and row drawing must not scale it again. The toast is counted down by the footer as it is
 * drawn.
 */
#include "runtime_ui/overlay_view.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui_kit/imgui_shim.h"
#include "ui_kit/scoped_style.h"
#include "ui_kit/setting_row.h"
#include "ui_kit/widgets.h"

namespace {

// Hover moves the selection only while the mouse moves, so a pointer
// resting over the window does not undo keyboard and pad navigation.
bool hovered_by_moving_mouse() {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    // IsItemHovered asks about the item submitted last, so call this directly after the row it is
    // meant for.
    return ImGui::IsItemHovered() && (delta.x != 0.0f || delta.y != 0.0f);
}

// The theme's sizes for this frame: scaled up in the large layout.
struct Metrics {
    float s8, s16, s24, radius_small, radius_large, row;
};

// Pass the unscaled theme with the frame's scale, or an already scaled theme with 1.0. Both give
// the same sizes, while scaling twice would enlarge them twice.
Metrics metrics_for(const LauncherTheme& theme, float scale) {
    return {theme.space[1] * scale, theme.space[2] * scale, theme.space[3] * scale, theme.radius_small * scale,
            theme.radius_large * scale, theme.row_height * scale};
}

// The theme as draw_overlay_* see it this frame (scaled in the large
// layout).
LauncherTheme scaled_theme(const LauncherTheme& theme, float scale) {
    // Works on a copy: colours stay as they are, and the caller's unscaled theme remains usable
    // for metrics_for.
    LauncherTheme scaled = theme;
    for (float& space : scaled.space) space *= scale;
    scaled.radius_small *= scale;
    scaled.radius_large *= scale;
    scaled.row_height *= scale;
    return scaled;
}

// The value as the ImGui view words it.
void value_text(RuntimeMenu* menu, const RuntimeMenuItem* item, char* out, size_t size) {
    if (item->kind == RUNTIME_MENU_ACTION) {
        std::snprintf(out, size, "OPEN");
        return;
    }
    if (item->kind == RUNTIME_MENU_TEXT) {
        runtime_menu_item_text(menu, item, out, size);
        // An empty string would leave the value column blank, so it gets words of its own.
        if (!out[0]) std::snprintf(out, size, "(not set)");
        return;
    }
    // Action and text rows have returned by now; the remaining kinds hold a number that the host
    // may fail to supply.
    int32_t value = 0;
    if (!runtime_menu_item_value(menu, item, &value)) {
        std::snprintf(out, size, "Unavailable");
        return;
    }
    if (item->kind == RUNTIME_MENU_TOGGLE) {
        std::snprintf(out, size, "%s", value ? "On" : "Off");
    } else if (item->kind == RUNTIME_MENU_CHOICE && item->choice_labels) {
        // runtime_menu_value_text writes up to 96 bytes. It answers "?" both for an unreadable
        // value and for one that has no label, and the row words either case as "Unavailable".
        char label[96];
        runtime_menu_value_text(menu, item, label);
        std::snprintf(out, size, "%s", std::strcmp(label, "?") == 0 ? "Unavailable" : label);
    } else if (item->key && std::strcmp(item->key, "input.gyro_sensitivity") == 0) {
        // The setting is stored in hundredths: 150 reads as "1.50x".
        std::snprintf(out, size, "%.2fx", value / 100.0);
    } else {
        // Ranges end here, and so do choices that have no label table.
        std::snprintf(out, size, "%d", value);
    }
}

// Lays an input field over the right end of a text row. runtime_menu_adjust has already filled
// edit_buffer and set editing_text, and this function clears the flag again when editing ends.
void draw_text_editor(RuntimeMenu* menu, const RuntimeMenuItem* item, ImVec2 row_min, ImVec2 row_max, bool large,
                      const Metrics& m) {
    // In the large layout the field takes 42% of the row, kept within 240 to 520 pixels: a row
    // 1000 wide gives 420.
    const float width = large ? std::clamp(0.42f * (row_max.x - row_min.x), 240.0f, 520.0f) : 200.0f;
    // Half of the spare height goes above the field: a 44 pixel row with a 20 pixel frame starts
    // it 12 pixels down.
    ImGui::SetCursorScreenPos(ImVec2(row_max.x - m.s16 - width,
                                     row_min.y + (row_max.y - row_min.y - ImGui::GetFrameHeight()) * 0.5f));
    ImGui::SetNextItemWidth(width);
    // Focus is requested only while no item is active. That puts the caret in the field when it
    // first appears and avoids asking again while the user types.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const bool entered = ImGui::InputText("##edit", menu->edit_buffer, sizeof menu->edit_buffer,
                                          ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
    if (entered) {
        // Only Enter hands the text to the host. Editing then ends whether or not the host accepts
        // it.
        runtime_menu_apply_text(menu, item, menu->edit_buffer);
        menu->editing_text = 0;
    } else if (ImGui::IsKeyPressed(ImGuiKey_Escape) || ImGui::IsItemDeactivated()) {
        // Escape, or a click elsewhere that deactivates the field, drops the text unapplied. Enter
        // can deactivate the field too, which is why it is tested first.
        menu->editing_text = 0;
    }
}

// A cursor moved by keys onto a row outside a small menu's view scrolls it
// into view; the mouse wheel stays free while the cursor rests.
void scroll_to_cursor_row(const RuntimeMenu* menu, float top, float bottom) {
    // The position seen at the previous call, kept across frames. The starting value matches no
    // real index, so the first call counts as a move.
    static uint64_t last_section = ~uint64_t(0), last_cursor = ~uint64_t(0);
    const bool moved = menu->section_index != last_section || menu->cursor != last_cursor;
    last_section = menu->section_index;
    last_cursor = menu->cursor;
    const ImVec2 window = ImGui::GetWindowPos();
    const float view_top = window.y, view_bottom = window.y + ImGui::GetWindowHeight();
    // A row that is only partly visible is scrolled too. The target is relative to the window:
    // with the window at y 100, a row from 300 to 344 has its middle at 222, and 0.5 places that
    // point halfway down the view.
    if (moved && (top < view_top || bottom > view_bottom))
        ImGui::SetScrollFromPosY(0.5f * (top + bottom) - window.y, 0.5f);
}

// Draws one setting and applies the mouse to it. The cursor is always set before
// runtime_menu_adjust is called, because that function acts on the cursor's row and takes no row
// argument.
void draw_item_row(RuntimeMenu* menu, const LauncherTheme& theme, uint64_t i, const RuntimeMenuItem* item,
                   bool large) {
    // The theme passed in is already scaled for the layout, hence the factor 1.
    const Metrics m = metrics_for(theme, 1.0f);
    const bool has_help = item->help && item->help[0];
    const bool range = item->kind == RUNTIME_MENU_RANGE;
    char value[128];
    value_text(menu, item, value, sizeof value);
    UiSettingRow row = {};
    row.label = item->label ? item->label : "";
    row.value = value;
    row.help = has_help ? item->help : nullptr;
    row.enabled = runtime_menu_item_enabled(menu, item);
    // Taken before the click is handled, so a row clicked while unselected shows its highlight, or
    // its editor, from the next frame on.
    row.selected = menu->in_section && menu->cursor == i;
    row.stepper = range;
    // Step buttons and the text editor lie inside the row's own area, so these two kinds ask for
    // overlap.
    row.overlap = range || item->kind == RUNTIME_MENU_TEXT;
    row.s8 = m.s8;
    row.s16 = m.s16;
    row.row_height = m.row;
    // The buttons shrink with the rows of a small window's menu.
    row.button_width = large ? std::max(0.9f * (m.row + (has_help ? m.s8 : 0.0f)), 76.0f) : 38.0f * m.row / 44.0f;
    row.button_gap = large ? 12.0f : 6.0f;
    // Must be matched by EndDisabled below, under the same row.enabled, which does not change in
    // between. ImGui ignores clicks on items drawn inside the pair.
    if (!row.enabled) ImGui::BeginDisabled();
    const UiSettingRowPlace place = ui_setting_row_begin(row);
    if (place.clicked) {
        menu->cursor = i;
        menu->in_section = 1;
        // A click acts like accept: it flips a toggle, advances a choice, runs an action or opens
        // the text editor. Ranges are left out, since their value moves through the step buttons.
        if (!range) runtime_menu_adjust(menu, 1, 1, 0);
    }
    if (hovered_by_moving_mouse()) {
        menu->cursor = i;
        menu->in_section = 1;
    }
    if (row.selected) scroll_to_cursor_row(menu, place.min.y, place.max.y);
    // editing_text belongs to the menu as a whole, so the cursor's row and the item kind decide
    // which row shows the field.
    const bool editing = menu->editing_text && row.selected && item->kind == RUNTIME_MENU_TEXT;
    ui_setting_row_texts(row, place, theme, !editing);
    if (editing) draw_text_editor(menu, item, place.min, place.max, large, m);
    // Zero means no button was pressed. Only the sign of step counts, as next_range moves by the
    // item's own step size.
    if (const int step = ui_setting_row_stepper(row, place)) {
        menu->cursor = i;
        runtime_menu_adjust(menu, step, 1, 0);
    }
    ui_setting_row_end(place);
    if (!row.enabled) ImGui::EndDisabled();
}

void footer_hint(const RuntimeMenu* menu, bool large, char* out, size_t size) {
    const RuntimeMenuConfig& config = menu->config;
    if (large)
        std::snprintf(out, size, "Tap a section or setting");
    else
        std::snprintf(out, size, "%s  Select    %s  Back    D-pad / Arrows  Navigate",
                      config.accept_label ? config.accept_label : "Select",
                      config.back_label ? config.back_label : "Back");
}

void draw_footer(RuntimeMenu* menu, const LauncherTheme& theme, const char* hint) {
    ui_footer_lines(theme, hint, menu->toast_ticks > 0 ? menu->toast_text : nullptr);
    // Counted down after drawing, so a toast whose last ticks run out on this frame is still shown
    // on it.
    overlay_count_down_toast(menu, ImGui::GetIO().DeltaTime);
}

// In the one-pane layout the button must also lead from a section's top level back to the section
// list. With two panes the list is already visible, so the button is drawn only inside a folder.
void draw_back_and_path(RuntimeMenu* menu, const LauncherTheme& theme, bool to_list_without_folder) {
    if (!menu->path[0] && !to_list_without_folder) return;
    if (ImGui::SmallButton("< Back")) {
        // runtime_menu_folder_up returns false at the section's top level, and only then does the
        // click leave the section.
        if (!runtime_menu_folder_up(menu) && to_list_without_folder) runtime_menu_to_top(menu);
    }
    ImGui::SameLine();
    char path[256];
    runtime_menu_path_text(menu, path, sizeof path);
    ImGui::TextColored(ui_colour(theme.link), "%s", path);
}

}  // namespace

void overlay_palette_for_console(LauncherTheme& theme, const char* console_code) {
    launcher_theme_for_platform(theme, console_code);
}

// toast_ticks holds the whole ticks left and toast_fraction the part of a tick already used. At
// 144 frames a second each call adds about 0.417: two calls only collect 0.833, and the third
// reaches 1.25, takes one tick and keeps 0.25. A confirmation stays armed only while ticks remain,
// so this also times the second press.
void overlay_count_down_toast(RuntimeMenu* menu, float delta_seconds) {
    float e = 60.0f * delta_seconds;
    // Written as a negated comparison so that a NaN frame time is rejected along with zero and
    // negative ones.
    if (!menu || menu->toast_ticks == 0 || !(e > 0.0f)) return;
    e += menu->toast_fraction;
    // Tested before the subtraction below, which would wrap the unsigned count if more ticks had
    // passed than were left.
    if (e >= float(menu->toast_ticks)) {
        menu->toast_ticks = 0;
        menu->toast_fraction = 0.0f;
        return;
    }
    menu->toast_ticks -= uint32_t(e);
    menu->toast_fraction = e - float(uint32_t(e));
}

// With full_width the list fills the window and a click must enter the section. Otherwise the rows
// are drawn beside the list, and choosing the section is enough to show them.
void draw_overlay_sections(RuntimeMenu* menu, const LauncherTheme& theme, bool full_width) {
    for (uint64_t i = 0; i < menu->section_count; ++i) {
        ImGui::PushID(int(i));
        const bool selected = menu->section_index == i;
        if (ImGui::Selectable(menu->sections[i], selected, 0, ImVec2(0, theme.row_height))) {
            if (full_width) runtime_menu_enter_section(menu, i);
            else menu->section_index = i;
        }
        if (!selected && hovered_by_moving_mouse()) menu->section_index = i;
        ImGui::PopID();
    }
}

// Draws all rows of the open section or folder, despite the singular name.
void draw_overlay_setting_row(RuntimeMenu* menu, const LauncherTheme& theme, bool large) {
    const uint64_t rows = runtime_menu_section_row_count(menu);
    for (uint64_t i = 0; i < rows; ++i) {
        ImGui::PushID(int(i));
        char name[runtime_menu_path_capacity];
        // A null item marks a folder row, whose name has then been written to name.
        const RuntimeMenuItem* item = runtime_menu_row(menu, i, name, sizeof name);
        if (item) {
            draw_item_row(menu, theme, i, item, large);
        } else {
            char label[runtime_menu_path_capacity + 8];
            std::snprintf(label, sizeof label, "%s  >", name);
            const bool is_cursor = menu->in_section && menu->cursor == i;
            if (ImGui::Selectable(label, is_cursor, 0, ImVec2(0, theme.row_height))) {
                menu->cursor = i;
                menu->in_section = 1;
                // Entering the folder changes the path, so rows and the remaining indices no
                // longer fit it. The loop stops here, after its own PopID, and the folder's rows
                // appear on the next frame. If the folder cannot be entered, drawing goes on.
                if (runtime_menu_enter_folder(menu, i)) {
                    ImGui::PopID();
                    return;
                }
            }
            if (hovered_by_moving_mouse()) menu->cursor = i;
        }
        ImGui::PopID();
    }
}

// Shows the notice title and body; the timed toast_text is the footer's.
void draw_overlay_toast(RuntimeMenu* menu, const LauncherTheme& theme) {
    ui_notice_window("##plinth-runtime-ui-toast", theme, menu->opacity, menu->notice_title, menu->notice_body);
}

namespace {

// The menu window's sizes and colours, scaled for the large layout and
// faded with the menu's opacity.
void push_menu_style(ScopedStyle& pushed, const LauncherTheme& theme, const Metrics& sizes, float opacity, bool large) {
    // The pushed values stay in force until the caller pops them, which must happen after the
    // window's End.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The large layout is tapped, so the scrollbar and the slider grab are at least 30 pixels
    // there; otherwise ImGui's current sizes are kept.
    const float scrollbar = large ? std::max(1.5f * sizes.s24, 30.0f) : style.ScrollbarSize;
    const float grab = large ? std::max(1.5f * sizes.s24, 30.0f) : style.GrabMinSize;
    pushed.var(ImGuiStyleVar_WindowRounding, sizes.radius_large);
    pushed.var(ImGuiStyleVar_ChildRounding, sizes.radius_small);
    pushed.var(ImGuiStyleVar_FrameRounding, sizes.radius_small);
    pushed.var(ImGuiStyleVar_WindowPadding, ImVec2(sizes.s24, sizes.s24));
    pushed.var(ImGuiStyleVar_ItemSpacing, ImVec2(sizes.s8, sizes.s8));
    pushed.var(ImGuiStyleVar_ScrollbarSize, scrollbar);
    pushed.var(ImGuiStyleVar_GrabMinSize, grab);
    // Opacity fades only the two backgrounds, so text, borders and buttons stay fully visible on a
    // see-through menu.
    pushed.colour(ImGuiCol_WindowBg, ui_colour(theme.window_bg, 0.98f * opacity));
    pushed.colour(ImGuiCol_ChildBg, ui_colour(theme.panel_bg, 0.96f * opacity));
    pushed.colour(ImGuiCol_Border, ui_colour(theme.border));
    pushed.colour(ImGuiCol_Text, ui_colour(theme.text));
    pushed.colour(ImGuiCol_TextDisabled, ui_colour(theme.text_dim));
    pushed.colour(ImGuiCol_Header, ui_colour(theme.control_hover));
    pushed.colour(ImGuiCol_HeaderHovered, ui_colour(theme.panel_bg_high));
    pushed.colour(ImGuiCol_HeaderActive, ui_colour(theme.accent_deep));
    pushed.colour(ImGuiCol_Button, ui_colour(theme.control_bg));
    pushed.colour(ImGuiCol_ButtonHovered, ui_colour(theme.control_hover));
    pushed.colour(ImGuiCol_ButtonActive, ui_colour(theme.accent_deep));
}

}  // namespace

void overlay_push_panel_style(ScopedStyle& pushed, float opacity) {
    LauncherTheme theme;
    overlay_palette_for_console(theme, "nes");
    push_menu_style(pushed, theme, metrics_for(theme, 1.0f), opacity, false);
    // The panels have title bars, which the menu lacks.
    pushed.colour(ImGuiCol_TitleBg, ui_colour(theme.panel_bg));
    pushed.colour(ImGuiCol_TitleBgActive, ui_colour(theme.panel_bg_high));
    pushed.colour(ImGuiCol_FrameBg, ui_colour(theme.control_bg));
}

namespace {

// The sections beside the open section's rows on a wide window, else one
// of the two at a time; area is the window's width and the panes' height.
void draw_panes(RuntimeMenu* menu, const LauncherTheme& theme, const LauncherTheme& frame_theme, bool large,
                bool two_panes, ImVec2 area) {
    if (two_panes) {
        // A fifth of the window in the large layout: 1800 pixels give a list of 360, and the
        // limits are 280 and 520.
        const float list_width = large ? std::clamp(0.2f * area.x, 280.0f, 520.0f) : 190.0f;
        ImGui::BeginChild("##sections", ImVec2(list_width, area.y), imgui_child_borders);
        draw_overlay_sections(menu, frame_theme, false);
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##items", ImVec2(0, area.y), imgui_child_borders);
        if (menu->path[0]) {
            draw_back_and_path(menu, theme, false);
            ImGui::Separator();
        }
        // Drawn even while the cursor is still in the section list, so the right pane previews the
        // highlighted section.
        draw_overlay_setting_row(menu, frame_theme, large);
        ImGui::EndChild();
    } else {
        ImGui::BeginChild("##content", ImVec2(0, area.y), imgui_child_borders);
        // With one pane, in_section decides which of the two lists is visible.
        if (menu->in_section) {
            draw_back_and_path(menu, theme, true);
            ImGui::Separator();
            draw_overlay_setting_row(menu, frame_theme, large);
        } else {
            draw_overlay_sections(menu, frame_theme, true);
        }
        ImGui::EndChild();
    }
}

}  // namespace

// Displays narrower or lower than this get the compact menu.
constexpr ImVec2 compact_below(400.0f, 360.0f);

void draw_runtime_overlay(RuntimeMenu* menu) {
    if (!ImGui::GetCurrentContext() || !menu) return;
    LauncherTheme theme;
    overlay_palette_for_console(theme, menu->config.console_code);
    if (!menu->open) {
        if (runtime_menu_has_notice(menu)) draw_overlay_toast(menu, theme);
        return;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // With no display area, the sizes computed below would turn negative.
    if (display.x <= 0 || display.y <= 0) return;
    // The backdrop goes to the background list, which ImGui draws behind its windows. A dim of
    // 150/255 gives alpha 150; adding 0.5 rounds to the nearest step.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), display,
                                                  IM_COL32(0, 0, 0, int(255.0f * menu->dim + 0.5f)));
    const bool large = menu->config.layout_flags & runtime_menu_layout_large;
    const float m = std::min(display.x, display.y);
    // A window at one console pixel a pixel leaves no room for the standard
    // spacing: the menu keeps its font and tightens everything else.
    const bool compact = !large && (display.x < compact_below.x || display.y < compact_below.y);
    // The large scale follows the display's shorter side: 1200 pixels give 102 / 44, about 2.32.
    // The limits keep it between 2.09 and 2.82.
    const float scale = large ? std::clamp(0.085f * m, 92.0f, 124.0f) / 44.0f : compact ? 0.5f : 1.0f;
    // Row drawing receives frame_theme, while sizes is derived from the unscaled theme with the
    // same scale, so the two agree.
    const LauncherTheme frame_theme = scaled_theme(theme, scale);
    const Metrics sizes = metrics_for(theme, scale);
    ImVec2 size;
    float two_pane_threshold;
    if (large) {
        // This margin applies to each side: on 1920 by 1080 it is 27, which leaves 1866 by 1026.
        // In the other branch the margin is the total for both sides.
        const float margin = std::max(0.025f * m, 20.0f);
        size = ImVec2(display.x - 2 * margin, display.y - 2 * margin);
        two_pane_threshold = 900.0f;
    } else {
        const float margin = 2 * sizes.s24;
        size = ImVec2(std::min(display.x - margin, 780.0f), std::min(display.y - margin, 680.0f));
        two_pane_threshold = 640.0f;
    }
    // Set on every frame, so the menu stays centred and sized to fit when the display changes.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ScopedStyle pushed;
    push_menu_style(pushed, theme, sizes, menu->opacity, large);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings;
    // The model moves its own cursor, and ImGui's navigation would be a second one beside it. It
    // stays available while a text field is being edited.
    if (!menu->editing_text) flags |= ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##plinth-runtime-ui", nullptr, flags)) {
        if (large) {
            const float base = ImGui::GetFontSize() * ImGui::GetIO().FontGlobalScale;
            // Aims for text of 34 to 48 pixels: a short side of 1080 asks for 38.88, which over a
            // base of 13 is a factor of 2.99. The outer limits prevent shrinking below the base
            // size.
            ImGui::SetWindowFontScale(std::clamp(std::clamp(0.036f * m, 34.0f, 48.0f) / base, 1.0f, 4.0f));
        }
        ImGui::TextColored(ui_colour(theme.link), "%s", menu->config.title ? menu->config.title : "Settings");
        const char* subtitle = menu->config.subtitle;
        if (subtitle && subtitle[0]) {
            ImGui::SameLine();
            const float right = ImGui::GetWindowContentRegionMax().x;
            // Right-aligned, but never further left than the end of the title, so a long subtitle
            // does not cover it.
            ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - ImGui::CalcTextSize(subtitle).x));
            ImGui::TextDisabled("%s", subtitle);
        }
        ImGui::Separator();
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float text_width = ImGui::CalcTextSize("Resume").x;
        float button_width = std::min(0.4f * avail.x, text_width + 2 * sizes.s24);
        // Zero lets ImGui choose the button's normal height.
        float button_height = 0.0f;
        if (large) {
            button_width = std::min(0.4f * avail.x, std::max(320.0f, text_width + 2 * sizes.s24));
            button_height = std::max(0.82f * sizes.row, ImGui::GetFrameHeight());
        }
        // Kept at 1 or more, because ImGui takes a wrap width of zero or less as no wrapping, and
        // a child width of zero or less as relative to the space left.
        const float footer_text_width = std::max(avail.x - button_width - sizes.s8, 1.0f);
        // The compact menu's rows need the lines the key hint would wrap into.
        char hint[192] = "";
        if (!compact) footer_hint(menu, large, hint, sizeof hint);
        // The footer is measured before the panes are drawn, as they take what it leaves. A hint
        // or toast that wraps makes the panes shorter.
        float footer = ImGui::CalcTextSize(hint, nullptr, false, footer_text_width).y;
        if (menu->toast_ticks > 0)
            footer += sizes.s8 + ImGui::CalcTextSize(menu->toast_text, nullptr, false, footer_text_width).y;
        footer = std::max(footer, large ? button_height : ImGui::GetFrameHeight());
        // The extra s24 + 2 covers the separator and the gaps around it. The minimum of 1 matters
        // because a child height of zero or less would mean filling the space left.
        const float body = std::max(avail.y - footer - (sizes.s24 + 2.0f), 1.0f);
        draw_panes(menu, theme, frame_theme, large, size.x >= two_pane_threshold, ImVec2(size.x, body));
        ImGui::Separator();
        ImGui::BeginChild("##footer", ImVec2(footer_text_width, footer), 0,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        draw_footer(menu, theme, hint);
        ImGui::EndChild();
        ImGui::SameLine();
        if (ImGui::Button("Resume", ImVec2(button_width, button_height))) runtime_menu_close(menu);
    }
    // ImGui requires End even when Begin returned false, so it stands outside the block.
    ImGui::End();
    // Popped by hand here so the notice window below does not inherit the menu's sizes and
    // colours.
    pushed.pop();
    if (runtime_menu_has_notice(menu)) draw_overlay_toast(menu, theme);
}
