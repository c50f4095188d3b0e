// Stand-ins for the launcher model's capture and player accessors, which
// the model's own branch implements. They are weak: once the model's
// definitions are linked in, theirs are used. They follow the accessors'
// described behaviour closely enough for the binding tests.
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"
#include "launcher/model/players.h"

#include <cstdio>
#include <cstring>

#define STAND_IN __attribute__((weak))

namespace {

// Buttons that can be bound: 12 without a profile, otherwise the profile's count capped at 24. The
// player captures and stores below check their action against this.
int button_limit(const LauncherModel* m) {
    if (!m->profile) return 12;
    return m->profile->button_count < 24 ? m->profile->button_count : 24;
}

// Arms a capture for one button of the selected player. A bad action returns before anything
// changes, so a running capture survives it. Any slot other than 1 becomes 0, and the shortcut,
// hotkey and camera flags are cleared because a code can go to only one target. The map-all fields
// are left alone, which lets the map-all sequence call this at each step.
void start_player_capture(LauncherModel* m, int action, int slot, bool pad) {
    if (action < 0 || action >= button_limit(m)) return;
    BindingCaptureState& c = m->capture;
    c.capturing = 1;
    c.target = action;
    c.slot = slot == 1 ? 1 : 0;
    c.mouse_buttons_allowed = 1;
    c.on_gamepad = pad;
    c.shortcut_capture = c.hotkey_capture = c.camera_capture = 0;
}

// True when the selected player's source is 2 (gamepad) and a GUID is stored. Map-all uses it to
// choose between asking for pad buttons and asking for keys.
bool has_saved_pad(const LauncherModel* m) {
    int p = m->selected_player;
    return m->settings.player_source[p] == 2 && m->settings.gamepad_guid[p][0];
}

// Action to ask for at each map-all step; every index from 0 to 23 occurs once. With the test psx
// profile, steps 0 to 3 are the D-pad, step 4 is action 16 (LS Up), step 8 is action 6 (Cross),
// and L3 and R3 come last.
constexpr int map_all_order[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

}  // namespace

STAND_IN void launcher_model_begin_key_capture(LauncherModel* m, int action) { start_player_capture(m, action, 0, false); }
STAND_IN void launcher_model_begin_key_capture_slot(LauncherModel* m, int action, int slot) {
    start_player_capture(m, action, slot, false);
}
STAND_IN void launcher_model_begin_pad_capture(LauncherModel* m, int action) { start_player_capture(m, action, 0, true); }
// Step 0 starts directly with action 0, the first entry of the order table. Profiles other than
// psx are ignored.
STAND_IN void launcher_model_begin_map_all(LauncherModel* m) {
    if (!m->profile || std::strcmp(m->profile->id, "psx") != 0) return;
    m->capture.map_all = 1;
    m->capture.wait_for_release = 0;
    m->capture.map_all_step = 0;
    start_player_capture(m, 0, 0, has_saved_pad(m));
}
STAND_IN void launcher_model_capture_next(LauncherModel* m) {
    BindingCaptureState& c = m->capture;
    if (!c.map_all) return;
    // Step 23 is the last one. The call after it raises the step to 24, which ends the run and
    // clears its flags, including the capture itself.
    if (++c.map_all_step > 23) {
        c.map_all = c.wait_for_release = c.on_gamepad = c.capturing = 0;
        c.map_all_step = 0;
        return;
    }
    int action = map_all_order[c.map_all_step];
    bool pad = has_saved_pad(m);
    if (action < button_limit(m)) start_player_capture(m, action, 0, pad);
    // Set only from the second step on, and only for a pad: the first step starts with it at 0. It
    // has to be written here because arming the capture does not touch it.
    c.wait_for_release = pad;
}
// Assist shortcuts reuse the target field of player captures. The shortcut flag is what tells the
// store functions that the target is an assist index and not a button.
STAND_IN void launcher_model_begin_assist_capture(LauncherModel* m, int index, int from_pad) {
    if (index < 0 || index >= m->assist_count) return;
    BindingCaptureState& c = m->capture;
    c.capturing = 1;
    c.shortcut_capture = 1;
    c.hotkey_capture = 0;
    c.target = index;
    c.slot = 0;
    c.on_gamepad = from_pad != 0;
}
// Ignores a key while a pad button is wanted; the pad version does the reverse. The target is
// checked again before the write. Storing does not end the capture, so the caller must move on to
// the next step or cancel.
STAND_IN void launcher_model_store_captured_key(LauncherModel* m, int code) {
    BindingCaptureState& c = m->capture;
    if (!c.capturing || c.on_gamepad) return;
    if (c.shortcut_capture) {
        if (c.target < m->assist_count) m->settings.assist_key_binds[c.target] = code;
    } else if (c.target < button_limit(m)) {
        m->settings.key_binds[m->selected_player][c.target] = code;
    }
}
STAND_IN void launcher_model_store_captured_pad(LauncherModel* m, int code) {
    BindingCaptureState& c = m->capture;
    if (!c.capturing || !c.on_gamepad) return;
    if (c.shortcut_capture) {
        if (c.target < m->assist_count) m->settings.assist_pad_binds[c.target] = code;
    } else if (c.target < button_limit(m)) {
        m->settings.pad_binds[m->selected_player][c.target] = code;
    }
}
// A plain button is stored as its number plus one, which keeps 0 free for a button out of range.
// The chord slot holds a bit mask plus 1000 instead: button 3 gives 4 normally and 8 + 1000 = 1008
// in the chord slot.
STAND_IN int launcher_model_pad_chord_code(const LauncherModel* m, int binding, int button) {
    if (button < 0 || button >= 32) return 0;
    return binding == m->chord_slot ? static_cast<int>((1u << button) + 1000u) : button + 1;
}
// Ends player, assist and map-all captures. Hotkey and camera captures are not touched; they have
// their own end functions.
STAND_IN void launcher_model_cancel_capture(LauncherModel* m) {
    BindingCaptureState& c = m->capture;
    c.capturing = c.shortcut_capture = c.on_gamepad = c.map_all = c.wait_for_release = 0;
    c.map_all_step = 0;
}
// Indices 0 to 19 match the table of hotkey names below. A bad index leaves a running capture as
// it is; a good one stops player and camera captures first.
STAND_IN void launcher_model_begin_hotkey_capture(LauncherModel* m, int index) {
    if (index < 0 || index > 19) return;
    m->capture.capturing = m->capture.camera_capture = 0;
    m->capture.hotkey_capture = 1;
    m->capture.hotkey_index = index;
}
STAND_IN void launcher_model_end_hotkey_capture(LauncherModel* m) { m->capture.hotkey_capture = 0; }
// Takes indices 0 to 11 and, like the hotkey version, switches the other kinds of capture off.
STAND_IN void launcher_model_begin_camera_capture(LauncherModel* m, int index) {
    if (index < 0 || index > 11) return;
    m->capture.capturing = m->capture.on_gamepad = m->capture.hotkey_capture = 0;
    m->capture.camera_capture = 1;
    m->capture.camera_index = index;
}
STAND_IN void launcher_model_end_camera_capture(LauncherModel* m) { m->capture.camera_capture = 0; }
// Player and source are clamped, not refused: player 9 becomes 7. Choosing a source other than the
// gamepad also wipes the device, name and GUID, so a later map-all does not ask for a pad that is
// no longer selected.
STAND_IN void launcher_model_set_player_source(LauncherModel* m, int player, int source, int device, const char* name,
                                               const char* guid) {
    int p = player < 0 ? 0 : player > 7 ? 7 : player;
    source = source < 0 ? 0 : source > 2 ? 2 : source;
    m->settings.player_source[p] = source;
    bool pad = source == 2;
    m->gamepad_instance[p] = pad ? device : 0;
    // The setting is one higher than the live instance, so device 0 is saved as 1 and 0 means no
    // pad.
    m->settings.gamepad_device[p] = pad ? device + 1 : 0;
    // The inner choice keeps a null name away from the format call; longer names are cut to fit
    // the field and stay terminated.
    std::snprintf(m->gamepad_name[p], sizeof m->gamepad_name[p], "%s", pad ? (name ? name : "Gamepad") : "");
    std::snprintf(m->settings.gamepad_guid[p], sizeof m->settings.gamepad_guid[p], "%s", pad && guid ? guid : "");
}
// Keeps the count within 1 to 8, and a null model counts as one port. This matches the clamp to
// player 7 used elsewhere.
STAND_IN int launcher_model_port_count(const LauncherModel* m) {
    if (!m) return 1;
    return m->max_players < 1 ? 1 : m->max_players > 8 ? 8 : m->max_players;
}
STAND_IN int launcher_model_port_button_count(const LauncherModel* m, int) { return button_limit(m); }
// Copies the player's whole key and pad rows from the defaults. Without saved defaults, or when
// host input is not kept in the settings, nothing changes, because the default rows would hold no
// usable values.
STAND_IN void launcher_model_reset_player_bindings(LauncherModel* m, int player) {
    if (!m->host_input_in_settings || !m->has_defaults) return;
    int p = player < 0 ? 0 : player > 7 ? 7 : player;
    std::memcpy(m->settings.key_binds[p], m->defaults.key_binds[p], sizeof m->settings.key_binds[p]);
    std::memcpy(m->settings.pad_binds[p], m->defaults.pad_binds[p], sizeof m->settings.pad_binds[p]);
}
// Values of 0 or less read as None, and anything above 1 as Gamepad.
STAND_IN const char* launcher_model_get_player_source_label(const LauncherModel* m, int player) {
    int source = m->settings.player_source[player < 0 ? 0 : player > 7 ? 7 : player];
    return source <= 0 ? "None" : source == 1 ? "Keyboard" : "Gamepad";
}
STAND_IN const char* launcher_hotkey_name(int index) {
    static const char* const names[20] = {"Fullscreen",     "Reset",        "Pause",           "Pause (dimmed)",
                                          "Fast-forward",   "Window bigger", "Window smaller", "Volume up",
                                          "Volume down",    "FPS readout",  "Toggle renderer", "Solar level up",
                                          "Solar level down", "Resume live solar", "Rewind",   "Save states menu",
                                          "Open launcher",  "Fast-forward toggle", "Quick save", "Quick load"};
    return index >= 0 && index < 20 ? names[index] : "";
}

// Player 0 is moved to the keyboard source first, whether the option goes on or off, and that call
// also clears the player's pad fields.
STAND_IN void launcher_model_set_keyboard_mouse(LauncherModel* m, int on) {
    if (!m->mouse_supported) return;
    launcher_model_set_player_source(m, 0, 1, 0, nullptr, nullptr);
    m->settings.keyboard_mouse = on != 0;
}
// With no pak ports, the two functions after this have nothing to act on: one answers 0 and the
// other does nothing.
STAND_IN int launcher_model_pak_port_count(const LauncherModel*) { return 0; }
STAND_IN int launcher_model_tpak_enabled(const LauncherModel*, int) { return 0; }
STAND_IN void launcher_model_toggle_tpak(LauncherModel*, int) {}
// Sets the player together with the page, since captures and stores act on the selected player.
STAND_IN void launcher_model_open_controller_page(LauncherModel* m, int player) {
    m->page = launcher_page_controller;
    m->selected_player = player < 0 ? 0 : player > 7 ? 7 : player;
}
STAND_IN void launcher_model_set_player_deadzone(LauncherModel* m, int player, int percent) {
    m->settings.player_deadzone[player < 0 ? 0 : player > 7 ? 7 : player] = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}
// Flips the live flag, then saves it as 1 or -1. A saved 0 thus stays distinct from both answers.
STAND_IN void launcher_model_toggle_zapper_mouse(LauncherModel* m) {
    if (m->zapper_present) m->settings.zapper_mouse = (m->zapper_mouse = !m->zapper_mouse) ? 1 : -1;
}
STAND_IN void launcher_model_toggle_zapper_crosshair(LauncherModel* m) {
    if (m->zapper_present) m->settings.zapper_crosshair = (m->zapper_crosshair = !m->zapper_crosshair) ? 1 : -1;
}
STAND_IN void launcher_model_reset_assist_binds(LauncherModel* m) {
    std::memcpy(m->settings.assist_key_binds, m->assist_default_keys, sizeof m->settings.assist_key_binds);
    std::memcpy(m->settings.assist_pad_binds, m->assist_default_pads, sizeof m->settings.assist_pad_binds);
}
// Needs a psx profile and more than two players. The getter below checks this too, so a saved
// multitap setting reads as off when it does not apply.
STAND_IN int launcher_model_multitap_available(const LauncherModel* m) {
    return m->profile && std::strcmp(m->profile->id, "psx") == 0 && m->max_players > 2;
}
STAND_IN int launcher_model_get_multitap(const LauncherModel* m) {
    return launcher_model_multitap_available(m) && m->settings.multitap;
}
STAND_IN void launcher_model_toggle_multitap(LauncherModel* m) {
    if (launcher_model_multitap_available(m)) m->settings.multitap = !m->settings.multitap;
}
STAND_IN int launcher_model_multitap_analog_available(const LauncherModel* m) { return launcher_model_multitap_available(m); }
STAND_IN int launcher_model_get_multitap_analog(const LauncherModel* m) { return m->settings.multitap_analog; }
STAND_IN void launcher_model_toggle_multitap_analog(LauncherModel* m) { m->settings.multitap_analog = !m->settings.multitap_analog; }
STAND_IN int launcher_model_has_virtual_stylus(const LauncherModel* m) { return m->virtual_stylus_supported; }
// Zero counts as on, so a fresh zeroed model has the stylus enabled wherever it is supported.
// Toggling goes from 0 to -1, then between 1 and -1.
STAND_IN int launcher_model_get_virtual_stylus(const LauncherModel* m) {
    return m->virtual_stylus_supported && m->settings.virtual_stylus >= 0;
}
STAND_IN void launcher_model_toggle_virtual_stylus(LauncherModel* m) {
    if (m->virtual_stylus_supported) m->settings.virtual_stylus = m->settings.virtual_stylus >= 0 ? -1 : 1;
}
