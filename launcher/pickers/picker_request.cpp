/*
 * Turns each kind of path question into a PickerRequest and sends it down one route. The request_
 * functions fill in a request and pass it to open_picker_request, which offers it first to the
 * test catcher, then to the desktop dialog, and last to the built-in browser. The answer comes
 * back through the request's on_result, so callers must not count on having it when the call
 * returns. The catcher, the answer buffer and the failure flag are file-wide and carry no lock.
 */
#include "launcher/pickers/picker_request.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_model.h"
#include "launcher/pickers/builtin_browser.h"
#include "launcher/pickers/desktop_dialogs.h"

uint8_t picker_native_failed = 0;

namespace {

PickerRequestCatcher request_catcher = nullptr;

// 512 bytes, as the desktop dialog's answer is handed on from here.
char native_result[512];

// The comparison is exact, so "False" or "no" still forces the built-in browser, while an unset or
// empty variable leaves the desktop dialog in use.
bool builtin_forced() {
    const char* value = std::getenv(picker_builtin_variable);
    if (!value || !*value) return false;
    return std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0 && std::strcmp(value, "FALSE") != 0;
}

// The error_code overload turns an unreadable or missing path into false instead of an exception.
// Null and empty are rejected before a path is built from them.
bool names_regular_file(const char* path) {
    std::error_code error;
    return path && *path && std::filesystem::is_regular_file(path, error);
}

// -1 when no desktop dialog could be used for the request.
int run_desktop_dialog(const PickerRequest& request) {
    // These pointers borrow from the strings inside request, so they hold only as long as request
    // is neither changed nor moved from. That is enough here, because the dialog has ended before
    // the function returns.
    std::vector<const char*> patterns;
    for (const std::string& pattern : request.patterns) patterns.push_back(pattern.c_str());
    const char* const* pattern_array = patterns.empty() ? nullptr : patterns.data();
    const int count = int(patterns.size());
    const char* title = request.title.empty() ? nullptr : request.title.c_str();
    const char* label = request.filter_label.empty() ? nullptr : request.filter_label.c_str();
    switch (request.kind) {
    case picker_open_file:
        return pui_native_open_file(title, pattern_array, count, label, native_result, sizeof native_result);
    case picker_save_file:
        return pui_native_save_file(title, pattern_array, count, label, native_result, sizeof native_result);
    case picker_folder:
        return pui_native_pick_folder(title, request.path.empty() ? nullptr : request.path.c_str(), native_result,
                                      sizeof native_result);
    }
    // Reached only by a kind outside the enum; it then counts as an unusable dialog and the
    // built-in browser gets the request.
    return -1;
}

}  // namespace

void picker_set_request_catcher(PickerRequestCatcher catcher) { request_catcher = catcher; }
PickerRequestCatcher picker_request_catcher() { return request_catcher; }

void open_picker_request(LauncherModel* model, PickerRequest request) {
    if (request_catcher) {
        request_catcher(std::move(request), false);
        return;
    }
    if (!builtin_forced() && pui_native_picker_available()) {
        // The dialog gets the request by reference and the move waits until the end, so after -1
        // the title, patterns and callback are still whole for the built-in browser.
        const int result = run_desktop_dialog(request);
        if (result == 1 || result == 0) {
            // The path lies in the static native_result, which the next desktop dialog overwrites.
            // A callback that keeps the path, or starts another picker before it is done with it,
            // needs its own copy.
            if (request.on_result) request.on_result(result == 1 ? native_result : nullptr);
            return;
        }
        // The flag does not steer this function: the next request tries the desktop dialog again.
        picker_native_failed = 1;
    }
    open_builtin_picker(model, std::move(request));
}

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
    // The patterns are copied into strings and null entries skipped, so the caller's array may go
    // away before the request is answered.
    for (int i = 0; patterns && i < pattern_count; ++i)
        if (patterns[i]) request.patterns.push_back(patterns[i]);
    request.filter_label = filter_label ? filter_label : "";
    const char* selected = model ? launcher_model_get_content_path(model) : nullptr;
    const char* hint = std::getenv("PLINTH_DISC_HINT");
    // The current selection wins and the environment hint is used only when that is not an
    // existing regular file; with neither, path stays empty. run_desktop_dialog passes path on for
    // folders only, so a desktop open dialog does not receive this suggestion.
    if (names_regular_file(selected)) request.path = selected;
    else if (names_regular_file(hint)) request.path = hint;
    request.embedded = embedded;
    return request;
}

// A cancelled picker arrives as null and leaves the present selection alone.
void request_rom_picker_callback(LauncherModel* model, const char* path) {
    if (path) verify_select_content_file(model, path);
}

void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int pattern_count,
                        const char* filter_label, bool embedded) {
    PickerRequest request = make_game_file_request(model, title, patterns, pattern_count, filter_label, embedded);
    // Only the raw pointer is captured. The built-in browser answers in a later frame, so the
    // model has to outlive the open request.
    request.on_result = [model](const char* path) { request_rom_picker_callback(model, path); };
    open_picker_request(model, std::move(request));
}

void request_rom_picker_for_model(LauncherModel* model) {
    if (!model) return;
    char title[64];
    const char* noun = model->content_noun && *model->content_noun ? model->content_noun : "ROM";
    // "Select " takes 7 of the 63 usable bytes, so a noun longer than 56 bytes is cut off.
    std::snprintf(title, sizeof title, "Select %s", noun);
    const char* const* patterns = nullptr;
    int count = 0;
    const char* label = nullptr;
    // Patterns, count and label are taken together from one source, the model before its profile.
    // A model with patterns but no label therefore gets an empty label, not the profile's. With
    // neither source the request has no patterns and admits every file.
    if (model->content_patterns && model->content_pattern_count > 0) {
        patterns = model->content_patterns;
        count = model->content_pattern_count;
        label = model->content_filter_label;
    } else if (model->profile && model->profile->file_patterns && model->profile->file_pattern_count > 0) {
        patterns = model->profile->file_patterns;
        count = model->profile->file_pattern_count;
        label = model->profile->file_filter_label;
    }
    request_rom_picker(model, title, patterns, count, label, false);
}
