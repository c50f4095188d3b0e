// One front end for every path the launcher asks the user for: the
// desktop's own file dialog when one is installed and not switched off,
// else the launcher's built-in browser. A desktop dialog runs to the end
// inside open_picker_request (the frame loop stands still meanwhile); the
// built-in browser is drawn in the following frames and calls back later.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LauncherModel;

enum PickerKind : int32_t { picker_open_file = 0, picker_save_file = 1, picker_folder = 2 };

struct PickerRequest {
    PickerKind kind = picker_open_file;
    std::string title;                  // empty: the kind's default title
    std::vector<std::string> patterns;  // "*.nes", "*"; empty: every file
    std::string filter_label;           // "Battery save (.srm .sav)"; may be empty
    std::string path;                   // folder to open in, or a file to suggest
    bool embedded = false;              // the browser draws inside the setup wizard
    // The chosen path (valid during the call only), or null on cancel.
    std::function<void(const char*)> on_result;
};

// Set the first time a desktop dialog could not be used; never cleared.
// The game panel words its offer of the built-in browser by it.
extern uint8_t picker_native_failed;

// "PLINTH_UI_BUILTIN_FILE_PICKER" set to anything but "", "0", "false" or
// "FALSE" sends every request to the built-in browser.
inline constexpr const char* picker_builtin_variable = "PLINTH_UI_BUILTIN_FILE_PICKER";

void open_picker_request(LauncherModel* model, PickerRequest request);
void request_file_picker(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                         const char* filter_label, std::function<void(const char*)> on_result);
void request_folder_picker(LauncherModel* model, const char* title, std::function<void(const char*)> on_result);
PickerRequest make_game_file_request(LauncherModel* model, const char* title, const char* const* patterns,
                                     int pattern_count, const char* filter_label, bool embedded);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int pattern_count,
                        const char* filter_label, bool embedded);
void request_rom_picker_callback(LauncherModel* model, const char* path);
void request_rom_picker_for_model(LauncherModel* model);

// Tests of the pages take the requests here instead of running them (no
// dialog program, no browser): builtin tells a request that went straight
// to open_builtin_picker. Null restores the real behaviour.
using PickerRequestCatcher = void (*)(PickerRequest&& request, bool builtin);
void picker_set_request_catcher(PickerRequestCatcher catcher);
PickerRequestCatcher picker_request_catcher();
