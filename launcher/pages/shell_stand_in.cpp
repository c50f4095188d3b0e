// The shell's services as the pages see them, kept to what can be had
// without the shell's window (pages_shell.h). The widgets and text helpers
// are the shell's own rules; pickers and pictures are queued and injected.
#include "launcher/pages/shell_stand_in.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "launcher/model/content_verification.h"
#include "launcher/shell/textures.h"

namespace {

// Shared record behind the functions of this file. The page-facing calls write requests and freed
// ids into it, and the shell_stand_in_ accessors return references to the same fields, so a caller
// can read, change or clear them between steps.
struct StandIn {
    std::vector<PickerRequest> picker_requests;
    PickerRequest builtin_request;
    bool builtin_open = false;
    ShellTextureLoader loader = nullptr;
    std::vector<uint32_t> freed;
    bool native_picker = true;
};

// Built on the first call, so it is ready even when another file's static initialiser gets here
// first. References to its fields stay valid until the program exits.
StandIn& stand_in() {
    static StandIn state;
    return state;
}

ImVec4 colour(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The size argument is ignored. With no loader set the caller gets an empty PuiTexture.
PuiTexture load_through_loader(const char* path, int) {
    return stand_in().loader ? stand_in().loader(path) : PuiTexture{};
}

void note_freed(uint32_t id) { stand_in().freed.push_back(id); }

const PuiTextureBackend recording_backend = {load_through_loader, note_freed};

}  // namespace

uint8_t picker_native_failed = 0;

std::vector<PickerRequest>& shell_stand_in_picker_requests() { return stand_in().picker_requests; }
PickerRequest& shell_stand_in_builtin_request() { return stand_in().builtin_request; }
bool& shell_stand_in_builtin_open() { return stand_in().builtin_open; }
// The loader is stored before the backend is installed, so load_through_loader finds it from the
// first request on. Passing null takes the recording backend out again; the list of freed ids is
// kept either way.
void shell_stand_in_set_texture_loader(ShellTextureLoader loader) {
    stand_in().loader = loader;
    pui_set_texture_backend(loader ? &recording_backend : nullptr);
}
std::vector<uint32_t>& shell_stand_in_freed_textures() { return stand_in().freed; }
void shell_stand_in_set_native_picker(bool available) { stand_in().native_picker = available; }
// Leaves the child and the pushed colour open. The caller owes one EndChild and one PopStyleColor
// on every path, since BeginChild's result is not passed on and ImGui wants EndChild even for a
// clipped child.
void begin_transparent_child(const char* id, ImVec2 size, ImGuiChildFlags flags) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild(id, size, flags);
}

void draw_section_title(const char* title) {
    const LauncherTheme& theme = pui_current_theme();
    const ImU32 ink = ImGui::GetColorU32(colour(theme.link));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // An upright bar 3 px wide, set in from the line's top and bottom: with a 20 px line it runs
    // from 2.4 to 18 px below the cursor.
    draw->AddRectFilled(ImVec2(at.x, at.y + 0.12f * line), ImVec2(at.x + 3, at.y + 0.9f * line), ink, 1.5f);
    const char* text = launcher_text(title);
    float x = at.x + 10;
    for (const char* c = text; *c; ++c) {
        draw->AddText(ImVec2(x, at.y), ink, c, c + 1);
        // Each glyph is followed by 2.2 px of extra spacing. Three glyphs of 8 px end at 10 + 3 *
        // 10.2 = 40.6 px from the start, which is the width reserved below.
        x += ImGui::CalcTextSize(c, c + 1).x + 2.2f;
    }
    // Draw list calls take no layout space. Without this item the next widget would be placed on
    // top of the title.
    ImGui::Dummy(ImVec2(x - at.x, line));
    // Drawn glyph by glyph, the title is not text to ImGui: the log (and
    // with it anything that reads the page as text) gets it whole.
    ImGui::LogText("%s\n", text);
    ImGui::Spacing();
}

// Ends with SameLine, so the next widget lands on the label's row. The text is lowered by the
// frame padding to share a baseline with framed widgets that follow.
void draw_row_label(const char* label, const LauncherTheme& theme) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(colour(theme.text_dim), "%s", launcher_text(label));
    ImGui::SameLine(0.0f, theme.space[2]);
}

void draw_texture_fitted(uint32_t texture, int width, int height, float box_width, float box_height) {
    // No texture or no usable size still takes up the box, so the layout around it holds, and the
    // divisions below never see a zero.
    if (texture == 0 || width <= 0 || height <= 0) {
        ImGui::Dummy(ImVec2(box_width, box_height));
        return;
    }
    // The smaller ratio fits both sides and keeps the proportions: 200x100 in a 100x100 box gives
    // min(0.5, 1) = 0.5, so 100x50. Smaller pictures are enlarged, and the item is as large as the
    // picture, not the box.
    const float scale = std::min(box_width / float(width), box_height / float(height));
    ImGui::Image(pui_texture_id({texture, width, height}), ImVec2(float(width) * scale, float(height) * scale));
}

int pui_native_picker_available() { return stand_in().native_picker ? 1 : 0; }

// Shows nothing and does not run on_result; the request waits in the queue for whoever reads it
// through shell_stand_in_picker_requests.
void open_picker_request(LauncherModel*, PickerRequest request) {
    stand_in().picker_requests.push_back(std::move(request));
}

// There is one slot, not a queue: a second request replaces the first.
void open_builtin_picker(LauncherModel*, PickerRequest request) {
    stand_in().builtin_request = std::move(request);
    stand_in().builtin_open = true;
}

// The open flag has to be tested too, because the last request stays in its slot after the flag is
// cleared.
bool builtin_picker_open_embedded() { return stand_in().builtin_open && stand_in().builtin_request.embedded; }

void draw_builtin_picker(const LauncherTheme&, bool) {
    ImGui::TextUnformatted(stand_in().builtin_request.title.c_str());
}

// Null texts become empty strings, since a std::string must not be built from a null pointer.
void request_file_picker(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                         const char* filter_label, std::function<void(const char*)> on_result) {
    PickerRequest request;
    request.title = title ? title : "";
    request.patterns = std::move(patterns);
    request.filter_label = filter_label ? filter_label : "";
    request.on_result = std::move(on_result);
    open_picker_request(model, std::move(request));
}

void request_folder_picker(LauncherModel* model, const char* title, std::function<void(const char*)> on_result) {
    PickerRequest request;
    request.kind = picker_folder;
    request.title = title ? title : "";
    request.on_result = std::move(on_result);
    open_picker_request(model, std::move(request));
}

PickerRequest make_game_file_request(LauncherModel* model, const char* title, const char* const* patterns,
                                     int pattern_count, const char* filter_label, bool embedded) {
    PickerRequest request;
    request.title = title && *title ? title : "Select game file";
    // A null array gives no patterns, whatever the count says, and null entries are skipped.
    for (int i = 0; patterns && i < pattern_count; ++i)
        if (patterns[i]) request.patterns.push_back(patterns[i]);
    request.filter_label = filter_label ? filter_label : "";
    std::error_code error;
    const char* selected = model ? launcher_model_get_content_path(model) : "";
    const char* hint = std::getenv("PLINTH_DISC_HINT");
    // The model's current file wins over the environment hint, and either counts only if it is a
    // regular file. The error_code overload makes a failed lookup read as false instead of
    // throwing. If neither qualifies, path keeps its default.
    if (selected && *selected && std::filesystem::is_regular_file(selected, error)) request.path = selected;
    else if (hint && *hint && std::filesystem::is_regular_file(hint, error)) request.path = hint;
    request.embedded = embedded;
    return request;
}

void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int pattern_count,
                        const char* filter_label, bool embedded) {
    PickerRequest request = make_game_file_request(model, title, patterns, pattern_count, filter_label, embedded);
    // The callback holds the bare model pointer, so the model must outlive the queued request. A
    // null path leaves the selection as it was.
    request.on_result = [model](const char* path) {
        if (path) verify_select_content_file(model, path);
    };
    open_picker_request(model, std::move(request));
}
