/*
 * Lays out the settings page and supplies the measuring and label helpers its rows share.
 * draw_settings_page first decides between two columns and a stack, then places video left, audio
 * right, further sections below audio, and hotkeys last at full width except on psx. The choice is
 * kept in two_columns, which sections read while they draw, so it has to be set before they run.
 * Numeric mod options keep their half-finished edits in a cache keyed by ImGui ID until
 * draw_numeric_option commits them.
 */
#include "launcher/pages/settings_rows.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "launcher/pages/audio_buffer_slider.h"
#include "launcher/pages/audio_section.h"
#include "launcher/pages/display_section.h"
#include "launcher/pages/numeric_option.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// Written by draw_settings_page and read by begin_settings_section_child and
// settings_page_two_columns.
bool two_columns = true;

struct LabelHelp {
    const char* label;
    const char* help;
};

const LabelHelp setting_label_help[] = {
    {"Volume", "Adjust output volume without changing game speed."},
    {"Sample rate", "Choose the host audio output sample rate; game speed is unchanged."},
    {"High-quality SPU", "Enhanced audio processing where supported; audible differences can be subtle."},
    {"VSync", "Synchronize presentation with the display to reduce tearing. This does not increase game "
              "simulation speed."},
    {"Renderer", "Choose the graphics backend. OpenGL is needed for external texture replacements."},
    {"Internal resolution", "Choose the resolution used to draw the game; higher settings require more GPU work."},
    {"Dynamic resolution", "Allow internal resolution to decrease when the GPU cannot keep up."},
    {"Lowest resolution", "Lowest resolution permitted by dynamic resolution."},
    {"Antialiasing", "Smooth polygon edges; higher quality can require more GPU work."},
    {"FMV filtering", "Choose how original video frames are scaled. This does not add video detail."},
    {"Language", "Select the launcher interface language. The game's own language may be selected separately."},
};

// Compares the untranslated label, so callers pass the English text and translate afterwards. A
// label without a row gives null and gets no tooltip.
const char* setting_help(const char* label) {
    for (const LabelHelp& row : setting_label_help)
        if (std::strcmp(row.label, label) == 0) return row.help;
    return nullptr;
}

// The rule shared by combos and cycle buttons: wide enough for the widest
// entry (at least 150), but no wider than the row leaves beside the label
// unless that room is under 150.
float fit_control_width(const char* label, const LauncherTheme& theme, float wanted) {
    // With a wanted width of 120 the result starts at 150. With 300 wanted, a room of 220 gives
    // 220 and a room of 100 gives 150.
    const float width = std::max(wanted, 150.0f);
    const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(launcher_text(label)).x - theme.space[2];
    if (width <= room) return width;
    return room > 150.0f ? room : 150.0f;
}

// A section of the right column in its own transparent child below the
// column's current bottom; returns the child's bottom edge.
float draw_right_column_child(const char* child_id, ImVec2 at, float width, const LauncherSection& section,
                              LauncherModel* model, const LauncherTheme& theme) {
    ImGui::SetCursorScreenPos(at);
    begin_transparent_child(child_id, ImVec2(width, 0), ImGuiChildFlags_AutoResizeY);
    section.draw(model, theme);
    ImGui::EndChild();
    // Balances the colour that begin_transparent_child pushes. The item rectangle read next is
    // still that of the ended child.
    ImGui::PopStyleColor();
    return ImGui::GetItemRectMax().y;
}

// The edit state of one numeric row: the value its widget shows, and the option text that value
// was last loaded from or committed as.
struct NumericCacheEntry {
    int64_t value = 0;
    std::string text;
    bool pending = false;  // changed by the widget, not yet committed
};

// Entries stay for the life of the process. References to them remain valid when the map grows,
// which draw_numeric_option relies on while it holds one.
std::unordered_map<ImGuiID, NumericCacheEntry>& numeric_option_cache() {
    static std::unordered_map<ImGuiID, NumericCacheEntry> cache;
    return cache;
}

// The widget of draw_numeric_option; true when it changed the value.
bool draw_numeric_widget(NumericCacheEntry& entry, const PlinthLauncherCModOption& option, const NumericRange& range) {
    switch (numeric_option_widget(option.slider != 0, option.scale, range)) {
    case NumericWidget::integer_slider:
        return ImGui::SliderScalar("##integer", ImGuiDataType_S64, &entry.value, &range.minimum, &range.maximum,
                                   "%lld");
    case NumericWidget::scaled_slider: {
        const double scale = double(option.scale);
        double shown = double(entry.value) / scale;
        const double low = double(range.minimum) / scale, high = double(range.maximum) / scale;
        char format[16];
        // Builds the printf format for the slider: 2 decimals give "%.2f".
        std::snprintf(format, sizeof format, "%%.%df", numeric_option_scale_decimals(option.scale));
        if (!ImGui::SliderScalar("##integer", ImGuiDataType_Double, &shown, &low, &high, format,
                                 ImGuiSliderFlags_AlwaysClamp))
            return false;
        // Rounds instead of truncating, since 0.29 * 100 is just under 29 in binary and would
        // otherwise become 28.
        entry.value = std::llround(shown * scale);
        return true;
    }
    case NumericWidget::input_field:
        break;
    }
    // The step buttons need a positive step, so zero and negative ones become 1. The same step is
    // passed as the fast step, so holding Ctrl makes no larger jump.
    const int64_t step = range.step > 0 ? range.step : 1;
    return ImGui::InputScalar("##integer", ImGuiDataType_S64, &entry.value, &step, &step, "%lld");
}

}  // namespace

bool settings_page_two_columns() { return two_columns; }

void draw_settings_page(LauncherModel* model, const LauncherTheme& theme) {
    const float m = theme.space[2];
    const float avail = ImGui::GetContentRegionAvail().x;
    // A column must hold this long label, a control of the 150 minimum and three spacings. The
    // label is measured translated, so the language can change the layout.
    const float min_column = ImGui::CalcTextSize(launcher_text("Affine background smoothing")).x + 150 + 3 * m;
    const float half = (avail - m) * 0.5f;
    // With 1000 available and m at 16, half is 492, so two columns appear when min_column is 492
    // or less. Set before the early return below, so it is current even without a profile.
    two_columns = half >= min_column;
    const float column_width = two_columns ? half : avail;
    const char* const* ids = model && model->profile ? model->profile->settings_sections : nullptr;
    if (!ids) return;
    const bool psx = std::strcmp(model->profile->id, "psx") == 0;
    const LauncherSection* video = find_console_section(ids, "video", model);
    const LauncherSection* audio = find_console_section(ids, "audio", model);
    const LauncherSection* hotkeys = find_console_section(ids, "hotkeys", model);
    const ImVec2 origin = ImGui::GetCursorScreenPos();

    bool left = false;
    float left_bottom = origin.y;
    if (video) {
        // A fixed height of 240 is used beside another column when no display rows are offered;
        // otherwise the child grows with its content.
        const bool fixed = two_columns && !display_rows_offered(model);
        begin_transparent_child("set_l", ImVec2(column_width, fixed ? 240.0f : 0.0f),
                                fixed ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY);
        video->draw(model, theme);
        ImGui::EndChild();
        ImGui::PopStyleColor();
        left = true;
        left_bottom = ImGui::GetItemRectMax().y;
    }

    float right_x = origin.x;
    float right_bottom = origin.y;
    if (audio) {
        // SameLine refers to the video child just ended. Without one, the right column starts at
        // the origin, or in a stack below whatever came before.
        if (two_columns && left) ImGui::SameLine(0.0f, m);
        else if (two_columns) ImGui::SetCursorScreenPos(origin);
        else ImGui::SetCursorScreenPos(ImVec2(origin.x, left ? left_bottom + m : origin.y));
        const bool grows = audio_section_grows(model) || !two_columns;
        begin_transparent_child("set_r", ImVec2(column_width, grows ? 0.0f : 240.0f),
                                grows ? ImGuiChildFlags_AutoResizeY : ImGuiChildFlags_None);
        audio->draw(model, theme);
        ImGui::EndChild();
        ImGui::PopStyleColor();
        // Remembered so that later sections line up under the audio child.
        right_x = ImGui::GetItemRectMin().x;
        right_bottom = ImGui::GetItemRectMax().y;
    }

    bool further = false;
    for (const char* const* id = ids; *id; ++id) {
        if (!**id || std::strcmp(*id, "video") == 0 || std::strcmp(*id, "audio") == 0) continue;
        const bool psx_hotkeys = psx && std::strcmp(*id, "hotkeys") == 0;
        // Outside psx the hotkeys are drawn once, at full width, after the loop. On psx they join
        // the right column whatever their column value is.
        if (std::strcmp(*id, "hotkeys") == 0 && !psx) continue;
        const LauncherSection* section = find_console_section(ids, *id, model);
        if (!section || (section->column != 1 && !psx_hotkeys)) continue;
        further = true;
        // Without an audio child there is no right column to extend, so the section goes into the
        // normal page flow.
        if (!audio) {
            section->draw(model, theme);
            continue;
        }
        char child_id[48];
        std::snprintf(child_id, sizeof child_id, "set_r_%s", *id);
        right_bottom = draw_right_column_child(child_id, ImVec2(right_x, right_bottom + m), column_width, *section,
                                               model, theme);
    }
    if (further && audio) {
        // Returns to the left edge under the lower column: bottoms of 500 and 640 with m at 16
        // give 656.
        ImGui::SetCursorScreenPos(ImVec2(origin.x, std::max(left_bottom, right_bottom) + m));
        ImGui::Dummy(ImVec2(0, 0));  // the page reaches down to the lower column
    }
    if (!psx && hotkeys) hotkeys->draw(model, theme);
}

bool begin_settings_section_child(const char* id, bool grows) {
    const bool automatic = grows || !two_columns;
    const ImGuiChildFlags child = pages_child_borders | (automatic ? ImGuiChildFlags_AutoResizeY : 0);
    const ImGuiWindowFlags window = automatic ? 0 : ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    return ImGui::BeginChild(id, ImVec2(0, 0), child, window);
}

void draw_setting_label(const char* label, const LauncherTheme& theme, float control_width) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text(label));
    const char* help = setting_help(label);
    if (help && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_text(help));
    // No gap here, so the room is measured right after the label. With 300 left and a control of
    // 180, the cursor moves on by 120.
    ImGui::SameLine(0.0f, 0.0f);
    const float room = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(theme.space[2], room - control_width));
}

float setting_combo_width(const char* label, const LauncherTheme& theme, bool with_arrow, float widest) {
    // A combo's arrow button is as wide as a frame is high, and comes on top of the text and its
    // padding.
    const float arrow = with_arrow ? ImGui::GetFrameHeight() : 0.0f;
    return fit_control_width(label, theme, widest + 2 * ImGui::GetStyle().FramePadding.x + arrow);
}

// Runs once per visited label and keeps the maximum through the pointer. It measures the
// translated text, because that is what the button shows.
void measure_label_width(const char* label, void* widest, int) {
    float& width = *static_cast<float*>(widest);
    width = std::max(width, ImGui::CalcTextSize(launcher_text(label)).x);
}

float setting_cycle_button_width(LauncherModel* model, const char* label, const LauncherTheme& theme,
                                 LauncherCycleFunction cycle, LauncherLabelFunction label_of) {
    float widest = 0.0f;
    launcher_model_visit_cycle_labels(model, cycle, label_of, measure_label_width, &widest);
    return fit_control_width(label, theme, widest + 2 * ImGui::GetStyle().FramePadding.x);
}

void draw_option_label(const char* label) {
    const float row_start = ImGui::GetCursorPosX();
    // The numbers belong together: a label of at most 240 ends before the control at 260, and 490
    // - 260 leaves the control its full 230.
    const bool same_line = ImGui::GetContentRegionAvail().x >= 490 && ImGui::CalcTextSize(label).x <= 240;
    ImGui::TextWrapped("%s", label);
    if (same_line) ImGui::SameLine(row_start + 260);
    const float remaining = ImGui::GetContentRegionAvail().x;
    // Kept at 1 or more, since ImGui reads zero as its default width and a negative value as a
    // distance from the right edge.
    ImGui::SetNextItemWidth(remaining < 230 ? std::max(1.0f, remaining) : 230.0f);
}

bool draw_numeric_option(const PlinthLauncherCModOption& option, char* value, bool audio_form) {
    draw_option_label(option.label);
    const NumericRange range{option.minimum, option.maximum, option.step};
    const int64_t current = numeric_option_clamp(numeric_option_read(option.value, option.minimum), range);
    if (audio_form) {
        // The clamp comes before the cast, so a large 64-bit option value cannot overflow the int.
        int ms = int(std::clamp<int64_t>(current, audio_buffer_min_ms, audio_buffer_max_ms));
        if (!draw_audio_buffer_slider("##audio_buffer", &ms)) return false;
        std::snprintf(value, 128, "%d", ms);
        return true;
    }
    // The ID depends on the ImGui ID stack, so callers must push a different ID per option;
    // otherwise rows would share one entry.
    NumericCacheEntry& entry = numeric_option_cache()[ImGui::GetID("##integer")];
    // Loads the value again when the option's text differs from the remembered one, which also
    // drops an unfinished edit. While the texts match, the value being edited survives from frame
    // to frame.
    if (entry.text != option.value) {
        entry.value = current;
        entry.text = option.value;
        entry.pending = false;
    }
    if (draw_numeric_widget(entry, option, range)) entry.pending = true;
    // Typing commits when the field lets go; the - and + buttons and the
    // sliders commit once the widget is no longer held.
    if (!ImGui::IsItemDeactivatedAfterEdit() && (!entry.pending || ImGui::IsItemActive())) return false;
    entry.pending = false;
    std::snprintf(value, 128, "%lld", static_cast<long long>(numeric_option_commit_value(entry.value, range)));
    // Remembering the committed text avoids a reload once the option reports it. If the option
    // still reports another text, the next frame goes back to that.
    entry.text = value;
    return true;
}
