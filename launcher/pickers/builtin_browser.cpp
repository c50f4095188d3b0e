/*
 * Draws a file and folder browser with ImGui from one process-wide state object and reports the
 * outcome through the request's callback. Opening fills the state with a kind, filters, a starting
 * folder and perhaps a file name. Each drawn frame then reads the folder from disk again, lets the
 * widgets edit the state's text buffers in place, and checks the choice when the confirm button is
 * pressed. Confirming and cancelling both go through finish to the close function, which resets
 * the state before it calls back. Drawing while closed does nothing.
 */
#include "launcher/pickers/builtin_browser.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/launcher_model.h"

namespace fs = std::filesystem;

namespace {

// Built on the first call and alive until exit. Opening and closing assign a fresh value to this
// same object, so a reference held across a close stays valid but then reads the defaults.
BuiltinPickerState& state() {
    static BuiltinPickerState picker;
    return picker;
}

ImVec4 colour(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Cuts text to N - 1 bytes and always terminates it, so a 1024-byte field holds at most 1023 bytes
// of path.
template <size_t N>
void set_text(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The error_code overload turns a failed lookup, such as a folder without access, into false
// instead of an exception.
bool is_folder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

bool is_regular_file(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// The first usable source wins: the requested path, the selected content file, the folder holding
// the AppImage, HOME, then the working folder. The result may be a file, and HOME is returned
// unchecked, so open_builtin_picker splits and checks it afterwards.
std::string start_folder(LauncherModel* model, const PickerRequest& request) {
    std::error_code error;
    if (!request.path.empty() && (is_regular_file(request.path) || is_folder(request.path))) return request.path;
    const char* selected = model ? launcher_model_get_content_path(model) : nullptr;
    if (selected && is_regular_file(selected)) return selected;
    if (const char* appimage = std::getenv("PLINTH_APPIMAGE_PATH")) {
        const std::string folder = fs::path(appimage).parent_path().string();
        if (is_folder(folder)) return folder;
    }
    if (const char* home = std::getenv("HOME")) return home;
    return fs::current_path(error).string();
}

void clear_file_and_message() {
    state().file[0] = '\0';
    state().message[0] = '\0';
}

const char* confirm_label() {
    switch (state().kind) {
    case picker_folder: return "Use this folder";
    case picker_save_file: return state().overwrite_armed ? "Overwrite" : "Save here";
    default: return "Use selected file";
    }
}

// A null path means cancelled. The path is copied first because it may point into the state's own
// folder buffer, which close_builtin_picker resets before the callback reads it.
void finish(bool in_popup, const char* path) {
    if (in_popup) ImGui::CloseCurrentPopup();
    const std::string kept = path ? path : "";
    close_builtin_picker(path ? kept.c_str() : nullptr);
}

// The typed file, a relative name taken inside the folder shown (not the
// launcher's own working folder, which the user cannot see).
std::string typed_path() {
    fs::path typed(state().file);
    // With /home/u shown, "saves/a.sav" becomes /home/u/saves/a.sav, while "/tmp/a.sav" is kept as
    // typed.
    if (!typed.has_root_directory()) typed = fs::path(state().folder) / typed;
    return typed.string();
}

void confirm(bool in_popup) {
    BuiltinPickerState& s = state();
    switch (s.kind) {
    case picker_folder:
        if (is_folder(s.folder)) return finish(in_popup, s.folder);
        set_text(s.message, "Open an existing folder first.");
        return;
    case picker_open_file: {
        // An empty field gives an empty path, which is_regular_file rejects, so it ends in the
        // same message as a wrong choice.
        const std::string path = s.file[0] ? typed_path() : "";
        if (is_regular_file(path) && builtin_picker_matches_filter(path)) return finish(in_popup, path.c_str());
        if (!s.filter_label.empty())
            std::snprintf(s.message, sizeof s.message, "Select an existing file matching: %s", s.filter_label.c_str());
        else
            set_text(s.message, "Select an existing file of the right type.");
        return;
    }
    case picker_save_file: {
        // A name ending in a slash, such as "saves/", has no file name part and is refused here.
        if (!s.file[0] || !fs::path(s.file).has_filename()) {
            set_text(s.message, "Type a file name to save as.");
            return;
        }
        const fs::path path = typed_path();
        std::string folder = path.parent_path().string();
        if (folder.empty()) folder = s.folder;
        if (!is_folder(folder)) {
            set_text(s.message, "That folder does not exist.");
            return;
        }
        std::error_code error;
        // A new name is delivered at once. An existing one first arms the overwrite, which also
        // changes the button's label, and is delivered on the next press.
        if (!fs::exists(path, error) || s.overwrite_armed) return finish(in_popup, path.string().c_str());
        set_text(s.message, "That file already exists. Press Overwrite to replace it.");
        s.overwrite_armed = true;
        return;
    }
    }
}

void draw_listing() {
    BuiltinPickerState& s = state();
    std::vector<BuiltinPickerEntry> entries;
    // Runs every frame, so changes on disk show up without a refresh. The entries are a local
    // copy, so a click can change the folder while the loop is still running.
    const bool listed = builtin_picker_list(entries);
    ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), ImGuiChildFlags_Border);
    // Fills in only when no message is showing, so that it does not replace a more specific
    // warning.
    if (!listed && !s.message[0]) set_text(s.message, "Unable to open this folder.");
    for (const BuiltinPickerEntry& entry : entries) {
        const std::string name = fs::path(entry.path).filename().string();
        const std::string shown = entry.is_folder ? "[Folder] " + name : name;
        // ImGui hides what follows "##" but hashes it into the widget's id, so the full path tells
        // entries apart whatever their labels.
        const std::string id = shown + "##" + entry.path;
        // The highlight compares full paths, so a relative name typed by hand selects nothing in
        // the list.
        const bool selected = !entry.is_folder && entry.path == s.file;
        if (ImGui::Selectable(id.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            if (entry.is_folder) {
                set_text(s.folder, entry.path);
                clear_file_and_message();
            } else {
                set_text(s.file, entry.path);
                s.message[0] = '\0';
            }
        }
    }
    ImGui::EndChild();
}

}  // namespace

BuiltinPickerState& builtin_picker_state() { return state(); }

bool builtin_picker_open_embedded() { return state().open && state().embedded; }

void open_builtin_picker(LauncherModel* model, PickerRequest request) {
    // When a catcher is set it takes the whole request and the browser's state stays untouched.
    if (PickerRequestCatcher catcher = picker_request_catcher()) {
        catcher(std::move(request), true);
        return;
    }
    BuiltinPickerState& s = state();
    s = BuiltinPickerState{};
    s.kind = request.kind;
    s.open = true;
    s.embedded = request.embedded;
    s.patterns = std::move(request.patterns);
    s.filter_label = std::move(request.filter_label);
    s.on_result = std::move(request.on_result);
    if (!request.title.empty()) set_text(s.title, request.title);
    else set_text(s.title, s.kind == picker_folder ? "Select folder" : s.kind == picker_save_file ? "Save file" : "Select file");

    // The moves above took the patterns, label and callback; request.path is still intact for this
    // call.
    std::string start = start_folder(model, request);
    if (is_regular_file(start)) {
        // A start of /roms/a.cue prefills the field with that path and shows /roms. A folder
        // request keeps only the folder.
        if (s.kind == picker_open_file || s.kind == picker_save_file) set_text(s.file, start);
        start = fs::path(start).parent_path().string();
    }
    std::error_code error;
    if (start.empty() || !is_folder(start)) start = fs::current_path(error).string();
    set_text(s.folder, start);
    s.focus_file_field = true;
}

void close_builtin_picker(const char* path) {
    // The callback is moved out and the state reset before the call, so a callback that opens
    // another picker does not have its new state wiped on return.
    std::function<void(const char*)> callback = std::move(state().on_result);
    state() = BuiltinPickerState{};
    if (callback) callback(path);
}

// Compares only the last path component, ignoring case. No patterns, or an empty one in the list,
// accepts every name.
bool builtin_picker_matches_filter(const std::string& path) {
    const BuiltinPickerState& s = state();
    if (s.patterns.empty()) return true;
    const size_t slash = path.find_last_of('/');
    const std::string name = lowered(slash == std::string::npos ? path : path.substr(slash + 1));
    for (const std::string& raw : s.patterns) {
        const std::string pattern = lowered(raw);
        if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
        // Only a leading '*' is a wildcard; the rest must end the name. "*.cue" leaves ".cue",
        // which matches "Disc.CUE" once both are lowered. Other patterns must equal the whole
        // name.
        if (pattern[0] == '*') {
            const std::string rest = pattern.substr(1);
            if (name.size() >= rest.size() && name.compare(name.size() - rest.size(), rest.size(), rest) == 0)
                return true;
        }
        if (name == pattern) return true;
    }
    return false;
}

bool builtin_picker_entry_less(const BuiltinPickerEntry& a, const BuiltinPickerEntry& b) {
    // Folders sort before files; within each group names compare without regard to case.
    if (a.is_folder != b.is_folder) return a.is_folder;
    return lowered(fs::path(a.path).filename().string()) < lowered(fs::path(b.path).filename().string());
}

bool builtin_picker_list(std::vector<BuiltinPickerEntry>& out) {
    const BuiltinPickerState& s = state();
    out.clear();
    std::error_code error;
    fs::directory_iterator it(s.folder, fs::directory_options::skip_permission_denied, error);
    if (error) return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;  // an entry that vanished mid-listing ends the listing, keeping what was read
        const fs::directory_entry& entry = *it;
        // The entry's own type is tried first. Symbolic links and unknown types need the second
        // lookup, which follows the link, so a link to a folder can be browsed like one. If that
        // fails, the entry is left out.
        std::error_code status_error;
        fs::file_type type = entry.symlink_status(status_error).type();
        if (type == fs::file_type::unknown || type == fs::file_type::symlink || status_error) {
            status_error.clear();
            type = entry.status(status_error).type();
            if (status_error) continue;
        }
        const bool folder = type == fs::file_type::directory;
        const std::string path = entry.path().string();
        // A folder request lists folders alone. The file requests keep every folder whatever the
        // filter, since otherwise the user could not move into them.
        if (s.kind == picker_folder ? folder : (folder || builtin_picker_matches_filter(path)))
            out.push_back({path, folder});
    }
    std::sort(out.begin(), out.end(), builtin_picker_entry_less);
    return true;
}

void draw_builtin_picker(const LauncherTheme& theme, bool in_popup) {
    BuiltinPickerState& s = state();
    if (!s.open) return;
    ImGui::TextColored(colour(theme.accent), "%s", s.title);
    ImGui::TextColored(colour(theme.text_dim), "Built-in browser (no desktop file-picker service required)");
    if (!s.filter_label.empty()) ImGui::TextColored(colour(theme.text_dim), "Showing: %s", s.filter_label.c_str());
    ImGui::Dummy(ImVec2(0, 6));

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_text("Folder"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(500);
    // The widget edits s.folder itself, which the listing reads; Enter only decides which message
    // is shown.
    if (ImGui::InputText("##builtin_picker_directory", s.folder, sizeof s.folder,
                         ImGuiInputTextFlags_EnterReturnsTrue)) {
        if (is_folder(s.folder)) s.message[0] = '\0';
        else set_text(s.message, "That folder does not exist or cannot be opened.");
    }
    if (ImGui::Button("Up", ImVec2(82, 30))) {
        // The parent of /roms/psx is /roms and that of / is / again. A single relative name has an
        // empty parent and leaves the folder as it is.
        const std::string parent = fs::path(s.folder).parent_path().string();
        if (!parent.empty()) {
            set_text(s.folder, parent);
            clear_file_and_message();
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Home", ImVec2(82, 30))) {
        if (const char* home = std::getenv("HOME")) {
            set_text(s.folder, home);
            clear_file_and_message();
        }
    }

    draw_listing();

    if (s.kind == picker_open_file || s.kind == picker_save_file) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(s.kind == picker_open_file ? "File" : "Save as");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-1);
        // Asked once per opening; repeating it every frame would keep pulling focus away from the
        // other widgets.
        if (s.focus_file_field) {
            ImGui::SetKeyboardFocusHere(0);
            s.focus_file_field = false;
        }
        // Editing the name withdraws an armed overwrite, so the new name is checked for an
        // existing file again.
        if (ImGui::InputText("##builtin_picker_selected", s.file, sizeof s.file)) s.overwrite_armed = false;
    }
    if (s.message[0]) ImGui::TextColored(colour(theme.warn), "%s", s.message);
    ImGui::Dummy(ImVec2(0, 6));
    if (ImGui::Button(confirm_label(), ImVec2(180, 34))) {
        confirm(in_popup);
        // Confirming may have closed the picker and run the callback, so nothing more is drawn
        // from the state this frame.
        return;
    }
    ImGui::SameLine();
    if (ImGui::Button(launcher_text("Cancel"), ImVec2(110, 34))) finish(in_popup, nullptr);
}
