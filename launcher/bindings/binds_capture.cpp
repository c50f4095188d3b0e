/*
 * Turns raw SDL events into bindings while a capture is running. binds_handle_capture_event passes
 * the event to dispatch, which packs the model, its capture state and the selected player into a
 * CaptureContext and picks one handler by event type and capture kind. The handler stores a code
 * through the model or the binds_set_ functions, then ends the capture or moves to the next
 * target. After each event the shared capture index is recomputed, so it follows a capture that
 * has just ended or advanced.
 */
#include "launcher/bindings/binds_capture.h"

#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/ini_text.h"
#include "launcher/bindings/keymap_hotkeys.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"

#include <SDL.h>
#include <bit>
#include <cstring>

int32_t controller_config_capture_index = -1;
int32_t auto_map_step = -1;
int32_t auto_map_player = -1;

namespace {

// SDL axes run from -32768 to 32767, so this asks for about 61 percent of the travel. Both signs
// are tested inclusively.
constexpr int32_t capture_threshold = 20000;  // a stick or trigger pushed this far is meant

// Built anew for each event. cap refers to the model's own capture state, so changes made through
// the model show at once; p is zero-based, hence the c.p + 1 passed to the setters.
struct CaptureContext {
    LauncherModel* model;
    BindingCaptureState& cap;
    int p;
    bool settings_mode;  // captured codes go to the settings record, not a file
};

// Call it after storing: in a Map All run it moves the capture on, so a later store could hit the
// wrong target.
void finish(CaptureContext& c) {
    if (c.cap.map_all)
        launcher_model_capture_next(c.model);
    else
        launcher_model_cancel_capture(c.model);
}

bool strict_console(const LauncherModel* model) { return binds_console_is(model, "psx") || binds_console_is(model, "n64"); }

// With device 3, only events from instance 3 count. With no device (-1), psx and n64 take no
// controller at all, the others take any.
bool accepts_controller(const LauncherModel* model, int p, int32_t which) {
    int32_t device = binds_player_device(model, p);
    return device >= 0 ? which == device : !strict_console(model);
}

bool is_mouse_event(uint32_t type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEWHEEL;
}

// Code 0 clears the binding. Settings and shortcut captures go to the model first; otherwise the
// number of key slots picks the setter. For n64, scancode 4 becomes kind 1, code 4, while 0
// becomes kind 0, code -1.
void store_key(CaptureContext& c, int32_t code) {
    if (c.settings_mode || c.cap.shortcut_capture) {
        launcher_model_store_captured_key(c.model, code);
        if (c.cap.shortcut_capture) binds_set_shortcut_key(c.model, c.cap.target, code);
    } else if (binds_profile_key_slots(c.model) <= 1) {
        binds_set_key(c.model, c.p + 1, c.cap.target, code);
    } else if (binds_console_is(c.model, "n64")) {
        binds_set_n64_input(c.model, c.p + 1, c.cap.target, c.cap.slot, code ? 1 : 0, code ? code : -1);
    } else {
        binds_set_key_slot(c.model, c.p + 1, c.cap.target, c.cap.slot, code);
    }
}

// Returns 1 on every path, so no key press reaches the UI during a capture. Hotkeys store the
// keycode plus modifiers, the other captures the scancode.
int handle_key_down(CaptureContext& c, const SDL_KeyboardEvent& key) {
    int32_t sym = key.keysym.sym;
    int32_t scancode = key.keysym.scancode;
    if (sym == SDLK_ESCAPE) {
        // Escape ends everything, an Auto Map sequence included.
        launcher_model_cancel_capture(c.model);
        launcher_model_end_hotkey_capture(c.model);
        launcher_model_end_camera_capture(c.model);
        binds_stop_auto_map();
        return 1;
    }
    // Backspace clears instead of binding. Repeats are excluded so that holding it during Map All
    // clears one target and not a whole run of them.
    if (sym == SDLK_BACKSPACE && !key.repeat) {
        if (c.cap.camera_capture) {
            binds_set_camera_key(c.model, c.cap.camera_index, 0);
            launcher_model_end_camera_capture(c.model);
        } else if (c.cap.hotkey_capture) {
            binds_set_hotkey(c.model, c.cap.hotkey_index, 0, 0);
            launcher_model_end_hotkey_capture(c.model);
        } else if (c.cap.capturing) {
            if (!c.cap.on_gamepad)
                store_key(c, 0);
            else if (c.settings_mode || c.cap.shortcut_capture)
                launcher_model_store_captured_pad(c.model, 0);
            else
                binds_set_pad_binding(c.model, c.p + 1, c.cap.target, 0, 0, 0);
            finish(c);
        }
        return 1;
    }
    if (c.cap.camera_capture) {
        binds_set_camera_key(c.model, c.cap.camera_index, scancode);
        launcher_model_end_camera_capture(c.model);
        return 1;
    }
    if (c.cap.hotkey_capture && !c.cap.capturing) {
        // The eight modifier keys are swallowed without ending the capture: for Ctrl+K, Ctrl is
        // skipped and K then arrives with Ctrl in its modifier state.
        if (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) return 1;  // a modifier alone
        binds_set_hotkey(c.model, c.cap.hotkey_index, sym, key.keysym.mod);
        launcher_model_end_hotkey_capture(c.model);
        return 1;
    }
    // A controller capture ignores ordinary keys. Under Map All a held key would otherwise fill
    // one target after another.
    if (c.cap.on_gamepad || (c.cap.map_all && key.repeat)) return 1;
    store_key(c, scancode);
    finish(c);
    return 1;
}

int handle_key_wait_event(CaptureContext& c, const SDL_Event& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN && c.cap.capturing && !c.cap.shortcut_capture && !c.cap.camera_capture &&
        c.cap.mouse_buttons_allowed && binds_profile_key_slots(c.model) == 2 && e.button.button >= 1 &&
        e.button.button <= 5) {
        // Mouse buttons share the key code space above binds_mouse_code_base. If the setter
        // refuses, the capture keeps waiting and the click goes on to the UI.
        if (binds_set_key_slot(c.model, c.p + 1, c.cap.target, c.cap.slot, binds_mouse_code_base + e.button.button)) {
            finish(c);
            return 1;
        }
        ini_copy(c.model->status_line, sizeof c.model->status_line,
                 "This console's key file holds keyboard keys only: press a key.");
    }
    // The page's own buttons ("Cancel Auto Map", Reset) stay clickable.
    return is_mouse_event(e.type) ? 0 : 1;
}

int handle_shortcut_pad(CaptureContext& c, const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        int b = e.cbutton.button;
        // The button just pressed is added in case the polled state lacks it; the bound avoids an
        // undefined shift by 32 or more. Buttons 4 and 0 together give mask 17, stored as 1017.
        uint32_t held = pui_gamepad_buttons(e.cbutton.which) | (b <= 31 ? 1u << b : 0u);
        if (std::popcount(held) > 1) {
            launcher_model_store_captured_pad(c.model, static_cast<int>(1000 + held));
            launcher_model_cancel_capture(c.model);
        } else if (std::strcmp(pad_button_short_name(b), "select") != 0) {
            // Select alone is the modifier of single-button shortcuts.
            launcher_model_store_captured_pad(c.model, launcher_model_pad_chord_code(c.model, c.cap.target, b));
            launcher_model_cancel_capture(c.model);
        }
    } else if (e.type == SDL_CONTROLLERAXISMOTION) {
        int v = e.caxis.value;
        if (v <= -capture_threshold || v >= capture_threshold) {
            // Axis 1 pushed to -25000 is stored as 102, and pushed to 25000 as 103.
            launcher_model_store_captured_pad(c.model, 100 + 2 * e.caxis.axis + (v > 0 ? 1 : 0));
            launcher_model_cancel_capture(c.model);
        }
    }
    return is_mouse_event(e.type) ? 0 : 1;
}

int handle_player_pad(CaptureContext& c, const SDL_Event& e) {
    bool psx = binds_console_is(c.model, "psx");
    int t = c.cap.target;
    int32_t device = binds_player_device(c.model, c.p);
    bool any = device < 0 && !strict_console(c.model);
    if (e.type == SDL_CONTROLLERBUTTONUP) {
        end_release_wait_when_idle(c.model, device, any, e.cbutton.which);
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN && accepts_controller(c.model, c.p, e.cbutton.which)) {
        int b = e.cbutton.button;
        // On psx, targets 0 to 3 accept only the d-pad button at the same position, so target 2
        // needs SDL button 13 (left), and the other targets refuse the d-pad. A refused press
        // leaves the capture waiting.
        bool dpad = b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        if (c.cap.wait_for_release) {
            end_release_wait_when_idle(c.model, device, any, e.cbutton.which);
        } else if (!psx || (t <= 3 ? b == t + SDL_CONTROLLER_BUTTON_DPAD_UP : !dpad)) {
            // The settings code is the button plus one, because 0 means cleared: button 0 is
            // stored as 1.
            if (c.settings_mode)
                launcher_model_store_captured_pad(c.model, b + 1);
            else
                binds_set_pad_binding(c.model, c.p + 1, t, 1, b, 0);
            finish(c);
        }
    } else if (e.type == SDL_CONTROLLERAXISMOTION && accepts_controller(c.model, c.p, e.caxis.which)) {
        // On psx the stick axes 0 to 3 bind only targets 16 to 23; trigger axes 4 and 5 suit any
        // target.
        int a = e.caxis.axis, v = e.caxis.value;
        if (c.cap.wait_for_release) {
            end_release_wait_when_idle(c.model, device, any, e.caxis.which);
        } else if ((v <= -capture_threshold || v >= capture_threshold) && !(psx && a <= 3 && (t < 16 || t > 23))) {
            if (c.settings_mode)
                launcher_model_store_captured_pad(c.model, 100 + 2 * a + (v > 0 ? 1 : 0));
            else
                binds_set_pad_binding(c.model, c.p + 1, t, 2, a, v > 0 ? 1 : -1);
            finish(c);
        }
    }
    return is_mouse_event(e.type) ? 0 : 1;
}

int dispatch(LauncherModel* model, const SDL_Event& e) {
    BindingCaptureState& cap = model->capture;
    if (!cap.capturing && !cap.hotkey_capture && !cap.camera_capture) return 0;
    // Clamped to 0 to 7 because the player indexes per-player arrays.
    int p = model->selected_player < 0 ? 0 : model->selected_player > 7 ? 7 : model->selected_player;
    CaptureContext c{model, cap, p, model->host_input_in_settings && !binds_console_is(model, "psx")};
    // Tested before the controller handlers so that Escape and Backspace also work in a controller
    // capture.
    if (e.type == SDL_KEYDOWN) return handle_key_down(c, e.key);
    if (cap.camera_capture || !cap.capturing || !cap.on_gamepad) return handle_key_wait_event(c, e);
    if (cap.shortcut_capture) return handle_shortcut_pad(c, e);
    return handle_player_pad(c, e);
}

}  // namespace

void binds_stop_auto_map() { auto_map_step = auto_map_player = -1; }

int binds_handle_capture_event(LauncherModel* model, const SDL_Event* event) {
    if (!model || !event) return 0;
    int used = dispatch(model, *event);
    binds_update_capture_index(model);
    return used;
}

void end_release_wait_when_idle(LauncherModel* model, int32_t device, bool any_controller, int32_t event_controller) {
    if (!model || !model->capture.wait_for_release) return;
    // The event only prompts the check; idleness is then polled from that controller. With no
    // device and any_controller false, the wait goes on.
    bool ours = device >= 0 ? event_controller == device : any_controller;
    if (ours && pui_gamepad_is_idle(event_controller)) model->capture.wait_for_release = 0;
}

void binds_update_capture_index(const LauncherModel* model) {
    controller_config_capture_index = -1;
    if (model && model->capture.capturing && !model->capture.shortcut_capture)
        controller_config_capture_index = model->capture.target;
    else if (auto_map_step >= 0)
        controller_config_capture_index = auto_map_step;
}

int32_t binds_player_device(const LauncherModel* model, int player) {
    // Stored as instance id plus one, so 3 means instance 2 and 0 means no choice. The player
    // index is zero-based and unchecked.
    if (model->settings.gamepad_device[player] > 0) return model->settings.gamepad_device[player] - 1;
    if (model->settings.player_source[player] == 2)
        if (const PuiGamepadInfo* pad = pui_gamepad_with_guid(model->settings.gamepad_guid[player]))
            return pad->instance_id;
    return -1;
}
