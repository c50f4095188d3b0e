// The launcher's own file browser, for desktops without a dialog program:
// open an existing file, name a file to save, choose a folder. One per
// process; a host draws it each frame while it is open (inside a modal
// popup, or inline in the setup wizard when the request is embedded).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launcher/pickers/picker_request.h"
#include "ui_kit/launcher_theme.h"

struct BuiltinPickerState {
    bool open = false;
    bool embedded = false;
    bool focus_file_field = false;
    PickerKind kind = picker_open_file;
    char title[96] = "Select file";
    char folder[1024] = {};   // the folder shown; also the folder field's text
    char file[1024] = {};     // the file field (open and save requests)
    char message[256] = {};   // the warning under the list
    bool overwrite_armed = false;  // the next save confirm replaces the existing file
    std::vector<std::string> patterns;
    std::string filter_label;
    std::function<void(const char*)> on_result;
};

struct BuiltinPickerEntry {
    std::string path;
    bool is_folder = false;
};

// Hosts read open and embedded; tests read the rest.
BuiltinPickerState& builtin_picker_state();
bool builtin_picker_open_embedded();

void open_builtin_picker(LauncherModel* model, PickerRequest request);
void draw_builtin_picker(const LauncherTheme& theme, bool in_popup);
void close_builtin_picker(const char* path);
bool builtin_picker_matches_filter(const std::string& path);
bool builtin_picker_entry_less(const BuiltinPickerEntry& a, const BuiltinPickerEntry& b);
// The shown folder's entries the browser lists, filtered and in order;
// false when the folder cannot be opened.
bool builtin_picker_list(std::vector<BuiltinPickerEntry>& out);
