/*
 * Edits a LauncherModel in place: who plays with what, the controller type per port, mouse and
 * gyro values, and the state of a running binding capture. Changing a player's source also adjusts
 * the port type, which in turn decides how many buttons can be bound. Captures share one
 * BindingCaptureState; starting one sets the flags that say which store operation accepts the code
 * and which array it lands in. Player, port and percentage arguments are clamped, while button and
 * binding indexes out of range are ignored. The public operations that take a model accept a null
 * one.
 */
#include "launcher/model/player_input.h"

#include <algorithm>
#include <cstring>

#include "launcher/model/selection_files.h"

namespace {

const char* const pad_button_labels[] = {"Up", "Down", "Left", "Right", "A", "B",
                                         "X",  "Y",    "L",    "R",     "Start", "Select"};
// Sized by launcher_hotkeys rather than by its contents, so a raised constant without a new name
// here would compile and leave a null pointer, not empty text.
const char* const hotkey_names[launcher_hotkeys] = {
    "Fullscreen",     "Reset",          "Pause",         "Pause (dimmed)",  "Fast-forward",
    "Window bigger",  "Window smaller", "Volume up",     "Volume down",     "FPS readout",
    "Toggle renderer", "Solar level up", "Solar level down", "Resume live solar", "Rewind",
    "Save states menu", "Open launcher", "Fast-forward toggle", "Quick save", "Quick load"};
const char* const page_names[] = {"Dashboard", "Settings", "Controller",   "Netplay",
                                  "Mods",      "Assist Tools", "Credits", "Lobby"};

// The PlayStation "Map All" order: d-pad, left stick, face buttons, right
// stick, shoulders, Start, Select, stick clicks.
constexpr int map_all_order[launcher_max_buttons] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                                      20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};

// N is deduced from the array, so the bound follows each table. The sign is tested before the cast
// to size_t, and -1 or an index equal to N both give the empty text.
template <size_t N>
const char* name_at(const char* const (&names)[N], int index) {
    return index >= 0 && size_t(index) < N ? names[index] : "";
}

int clamp_player(int player) { return std::clamp(player, 0, launcher_max_players - 1); }

// Automatic port types apply only while the profile lists no controller types of its own; with
// such a list, type ids belong to the profile and 1 or 2 might not be among them.
bool types_adapt(const LauncherModel* model) {
    return model->port_types_offered && model->analog_pads_allowed &&
           !(model->profile && model->profile->controller_type_count > 0);
}

// The four fields describe one pad and are emptied together, two in the model and two in the
// settings. A guid left behind would still show up in the source label.
void clear_gamepad(LauncherModel* model, int player) {
    model->gamepad_instance[player] = 0;
    model->settings.gamepad_device[player] = 0;
    model->gamepad_name[player][0] = '\0';
    model->settings.gamepad_guid[player][0] = '\0';
}

// Keyboard (source 1) forces type 2 and a gamepad (source 2) forces type 1. Source 0 leaves the
// type as it was. Run this after player_source is stored, because it reads the new value from
// there.
void adapt_port_type(LauncherModel* model, int player) {
    if (!types_adapt(model)) return;
    const int source = model->settings.player_source[player];
    if (source == 1) model->settings.port_type[player] = 2;
    if (source == 2) model->settings.port_type[player] = 1;
}

// Without a profile the count is 12, the same as the number of entries in pad_button_labels.
int profile_button_count(const LauncherModel* model) {
    return model->profile ? std::min(int(model->profile->button_count), launcher_max_buttons) : 12;
}

// Only two port types are consulted, so players from the third on use the button count of the
// second port.
int player_button_count(const LauncherModel* model, int player) {
    return launcher_model_port_button_count(model, std::min(player, 1));
}

// A pad counts only when its guid is stored; a player merely switched to source 2 is still
// captured from the keyboard.
bool pad_player(const LauncherModel* model) {
    const int player = clamp_player(model->selected_player);
    return model->settings.player_source[player] == 2 && model->settings.gamepad_guid[player][0];
}

// Clears the shortcut, hotkey and camera flags so that the code can only go to a player's button.
// The map_all fields are left alone on purpose: the Map All walk calls this at every step and must
// keep its position.
void start_capture(LauncherModel* model, int button, int slot, bool from_pad) {
    BindingCaptureState& c = model->capture;
    c.capturing = 1;
    c.target = button;
    c.slot = slot;
    c.on_gamepad = from_pad ? 1 : 0;
    c.mouse_buttons_allowed = 1;
    c.shortcut_capture = 0;
    c.hotkey_capture = 0;
    c.camera_capture = 0;
}

// Both arguments refer to fields of the model, so option is already flipped when the binding files
// are written with the two current values. In the settings record off is stored as -1, not 0.
void flip_zapper(LauncherModel* model, uint8_t& option, int32_t& setting) {
    if (!model->zapper_present) return;
    option = option ? 0 : 1;
    if (model->host_input_in_settings)
        setting = option ? 1 : -1;
    else
        binds_save_zapper_options(model->zapper_mouse, model->zapper_crosshair);
}

}  // namespace

const char* launcher_pad_button_label(int index) { return name_at(pad_button_labels, index); }
const char* launcher_hotkey_name(int index) { return name_at(hotkey_names, index); }
const char* launcher_page_name(int index) { return name_at(page_names, index); }

void launcher_model_set_player_source(LauncherModel* model, int player, int source, int device, const char* name,
                                      const char* guid) {
    if (!model) return;
    player = clamp_player(player);
    // Negative sources become 0 and anything above 2 becomes 2, so the stored value is always
    // none, keyboard or gamepad.
    const int stored = source < 0 ? 0 : std::min(source, 2);
    model->settings.player_source[player] = stored;
    if (stored == 2) {
        model->gamepad_instance[player] = device;
        // Stored one higher than the device number, because 0 is what clear_gamepad writes for no
        // pad: device 0 is kept as 1.
        model->settings.gamepad_device[player] = device + 1;
        launcher_text_copy(model->gamepad_name[player], sizeof model->gamepad_name[player], name ? name : "Gamepad");
        launcher_text_copy(model->settings.gamepad_guid[player], sizeof model->settings.gamepad_guid[player], guid);
    } else {
        clear_gamepad(model, player);
    }
    adapt_port_type(model, player);
}

// Steps none, keyboard, gamepad and back to none. Only the source and the port type change here;
// the pad's name, guid and device stay, so a full turn returns to the same pad.
void launcher_model_cycle_player_source(LauncherModel* model, int player) {
    if (!model) return;
    player = clamp_player(player);
    // A negative stored source counts as 0, so the next step gives 1 and the remainder below is
    // never negative.
    const int source = std::max(0, int(model->settings.player_source[player]));
    model->settings.player_source[player] = (source + 1) % 3;
    adapt_port_type(model, player);
}

// May return a pointer into the model itself, so the text changes with the pad fields and must not
// outlive the model.
const char* launcher_model_get_player_source_label(const LauncherModel* model, int player) {
    if (!model) return "None";
    player = clamp_player(player);
    const int source = model->settings.player_source[player];
    if (source == 2) {
        const char* name = model->gamepad_name[player];
        // "Gamepad" is the placeholder that launcher_model_set_player_source writes for a nameless
        // pad. It is passed over so that the guid, when there is one, tells the pads apart.
        if (name[0] && std::strcmp(name, "Gamepad") != 0) return name;
        return model->settings.gamepad_guid[player][0] ? model->settings.gamepad_guid[player] : "Gamepad";
    }
    if (source == 1)
        return player == 0 && model->mouse_supported && model->settings.keyboard_mouse ? "Keyboard + Mouse"
                                                                                          : "Keyboard";
    return "None";
}

void launcher_model_set_port_type(LauncherModel* model, int port, int type) {
    if (!model || !model->port_types_offered || !model->analog_pads_allowed) return;
    port = std::clamp(port, 0, 1);
    int32_t& stored = model->settings.port_type[port];
    // With a profile list, only a type id found in that list is stored; an unknown one leaves the
    // old choice.
    if (model->profile && model->profile->controller_type_count > 0) {
        for (int i = 0; i < model->profile->controller_type_count; ++i)
            if (model->profile->controller_types[i].type_id == type) stored = type;
        return;
    }
    // A keyboard player stays on type 2, the value adapt_port_type gives it; requests for other
    // types are dropped.
    if (model->settings.player_source[port] == 1) {
        if (type == 2) stored = 2;
        return;
    }
    stored = std::clamp(type, 1, 2);
}

// Looks up the port's current type in the profile's list and uses that controller's own count; a
// type not listed falls back to the count of the whole profile.
int launcher_model_port_button_count(const LauncherModel* model, int port) {
    if (!model || !model->profile) return 12;
    const ConsoleProfile& profile = *model->profile;
    const int type = model->settings.port_type[std::clamp(port, 0, 1)];
    for (int i = 0; i < profile.controller_type_count; ++i)
        if (profile.controller_types[i].type_id == type)
            return std::clamp(int(profile.controller_types[i].button_count), 0, launcher_max_buttons);
    return profile_button_count(model);
}

void launcher_model_set_player_deadzone(LauncherModel* model, int player, int percent) {
    if (model) model->settings.player_deadzone[clamp_player(player)] = std::clamp(percent, 0, 100);
}

// The sum is clamped, not refused: 95 with a delta of 10 ends at 100.
void launcher_model_adjust_player_deadzone(LauncherModel* model, int player, int delta) {
    if (!model) return;
    int32_t& deadzone = model->settings.player_deadzone[clamp_player(player)];
    deadzone = std::clamp(deadzone + delta, 0, 100);
}

// Either value of on makes the first player a keyboard player and drops the pad; on only decides
// whether the mouse joins in.
void launcher_model_set_keyboard_mouse(LauncherModel* model, int on) {
    if (!model || !model->mouse_supported) return;
    model->settings.player_source[0] = 1;
    clear_gamepad(model, 0);
    adapt_port_type(model, 0);
    model->settings.keyboard_mouse = on ? 1 : 0;
}

void launcher_model_set_mouse_sensitivity(LauncherModel* model, float value) {
    if (model) model->settings.mouse_sensitivity = std::clamp(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* model) {
    if (model) model->settings.mouse_invert_x = model->settings.mouse_invert_x ? 0 : 1;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* model) {
    if (model) model->settings.mouse_invert_y = model->settings.mouse_invert_y ? 0 : 1;
}

// Any negative binding is stored as -1, so there is a single value for unbound.
void launcher_model_set_mouse_button(LauncherModel* model, int button, int binding) {
    if (model && button >= 0 && button <= 2) model->settings.mouse_button[button] = binding < 0 ? -1 : binding;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* model, float value) {
    if (model && model->motion_supported) model->settings.gyro_sensitivity = std::clamp(value, 0.25f, 4.0f);
}

void launcher_model_toggle_zapper_mouse(LauncherModel* model) {
    if (model) flip_zapper(model, model->zapper_mouse, model->settings.zapper_mouse);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* model) {
    if (model) flip_zapper(model, model->zapper_crosshair, model->settings.zapper_crosshair);
}

// Turning the option off takes effect at once. Turning it on only raises the confirm flag, and the
// setting changes when launcher_model_confirm_skip_launcher is called.
void launcher_model_toggle_skip_launcher(LauncherModel* model) {
    if (!model) return;
    if (model->settings.skip_launcher)
        model->settings.skip_launcher = 0;
    else
        model->skip_launcher_confirm = 1;
}

void launcher_model_confirm_skip_launcher(LauncherModel* model) {
    if (!model) return;
    model->settings.skip_launcher = 1;
    model->skip_launcher_confirm = 0;
}

void launcher_model_cancel_skip_launcher(LauncherModel* model) {
    if (model) model->skip_launcher_confirm = 0;
}

void launcher_model_begin_key_capture(LauncherModel* model, int button) {
    launcher_model_begin_key_capture_slot(model, button, 0);
}

// Any slot other than 1 is treated as slot 0.
void launcher_model_begin_key_capture_slot(LauncherModel* model, int button, int slot) {
    if (model && button >= 0 && button < profile_button_count(model)) start_capture(model, button, slot == 1, false);
}

// With a button out of range this starts nothing new, but a capture already running is switched to
// listen to the gamepad and keeps its target.
void launcher_model_begin_pad_capture(LauncherModel* model, int button) {
    if (!model) return;
    if (button >= 0 && button < profile_button_count(model))
        start_capture(model, button, 0, true);
    else if (model->capture.capturing)
        model->capture.on_gamepad = 1;
}

void launcher_model_begin_map_all(LauncherModel* model) {
    if (!model || !model->profile || std::strcmp(model->profile->id, "psx") != 0) return;
    BindingCaptureState& c = model->capture;
    c.map_all = 1;
    c.wait_for_release = 0;
    c.map_all_step = 0;
    // Button 0 is the first entry of map_all_order, matching step 0; a reordered table needs the
    // same change here.
    if (profile_button_count(model) > 0) start_capture(model, 0, 0, pad_player(model));
}

// Moves the Map All walk on by one step, to be called after a code is stored. After step 3 (button
// 3), for example, step 4 targets button 16. Past the last entry all walk and capture flags are
// cleared.
void launcher_model_capture_next(LauncherModel* model) {
    if (!model || !model->capture.map_all) return;
    BindingCaptureState& c = model->capture;
    if (++c.map_all_step >= launcher_max_buttons) {
        c.map_all = c.wait_for_release = c.capturing = c.on_gamepad = 0;
        c.map_all_step = 0;
        return;
    }
    const int button = map_all_order[c.map_all_step];
    // Asked again at each step, so a change of the selected player's source takes effect from the
    // next button on.
    const bool from_pad = pad_player(model);
    c.wait_for_release = from_pad ? 1 : 0;
    if (button < player_button_count(model, clamp_player(model->selected_player))) start_capture(model, button, 0, from_pad);
}

// Sets shortcut_capture, which makes capture_target read the target as an assist index instead of
// a button.
void launcher_model_begin_assist_capture(LauncherModel* model, int index, int from_pad) {
    if (!model || index < 0 || index >= model->assist_count) return;
    BindingCaptureState& c = model->capture;
    c.capturing = 1;
    c.shortcut_capture = 1;
    c.hotkey_capture = 0;
    c.target = index;
    c.slot = 0;
    c.on_gamepad = from_pad ? 1 : 0;
}

namespace {

// Where a captured code goes: an assist binding, or the selected player's
// button; null when the target is out of range.
int32_t* capture_target(LauncherModel* model, int32_t (&assist)[launcher_assist_slots],
                        int32_t (&player_binds)[launcher_max_players][launcher_max_buttons]) {
    const BindingCaptureState& c = model->capture;
    if (c.shortcut_capture) return c.target >= 0 && c.target < model->assist_count ? &assist[c.target] : nullptr;
    const int player = clamp_player(model->selected_player);
    // The limit comes from the player's port type, so a controller with fewer buttons drops codes
    // for those past its end.
    return c.target >= 0 && c.target < player_button_count(model, player) ? &player_binds[player][c.target] : nullptr;
}

}  // namespace

// Ignored while the capture listens to a gamepad; its counterpart for pads makes the opposite
// test, so a code cannot land in the wrong array.
void launcher_model_store_captured_key(LauncherModel* model, int code) {
    if (!model || !model->capture.capturing || model->capture.on_gamepad) return;
    if (int32_t* target = capture_target(model, model->settings.assist_key_binds, model->settings.key_binds))
        *target = code;
}

// Storing leaves the capture running, so the caller must cancel it or advance the walk.
void launcher_model_store_captured_pad(LauncherModel* model, int code) {
    if (!model || !model->capture.capturing || !model->capture.on_gamepad) return;
    if (int32_t* target = capture_target(model, model->settings.assist_pad_binds, model->settings.pad_binds))
        *target = code;
}

// A plain button is its number plus one, leaving 0 for no button. The chord slot gets a bit mask
// raised by 1000 instead: button 3 gives 4 normally and 8 + 1000 = 1008 there.
int launcher_model_pad_chord_code(const LauncherModel* model, int binding, int button) {
    if (button < 0 || button >= 32) return 0;
    if (model && binding == model->chord_slot) return int((1u << button) + 1000u);
    return button + 1;
}

// Needs the host to keep bindings in the settings record and defaults to be present; otherwise
// nothing is copied, as empty defaults would wipe the player's bindings.
void launcher_model_reset_player_bindings(LauncherModel* model, int player) {
    if (!model || !model->host_input_in_settings || !model->has_defaults) return;
    player = clamp_player(player);
    std::copy_n(model->defaults.key_binds[player], launcher_max_buttons, model->settings.key_binds[player]);
    std::copy_n(model->defaults.pad_binds[player], launcher_max_buttons, model->settings.pad_binds[player]);
}

// Copies every slot, not just the first assist_count ones.
void launcher_model_reset_assist_binds(LauncherModel* model) {
    if (!model) return;
    std::copy_n(model->assist_default_keys, launcher_assist_slots, model->settings.assist_key_binds);
    std::copy_n(model->assist_default_pads, launcher_assist_slots, model->settings.assist_pad_binds);
}

void launcher_model_cancel_capture(LauncherModel* model) {
    if (!model) return;
    BindingCaptureState& c = model->capture;
    // map_all has to go as well, or a later launcher_model_capture_next would resume the walk.
    c.capturing = c.shortcut_capture = c.on_gamepad = c.map_all = c.wait_for_release = c.hotkey_capture = 0;
    c.map_all_step = 0;
}

// Clears capturing, so the two store operations ignore codes meant for the hotkey. The hotkey's
// index is kept apart from the button target.
void launcher_model_begin_hotkey_capture(LauncherModel* model, int index) {
    if (!model || index < 0 || index >= launcher_hotkeys) return;
    BindingCaptureState& c = model->capture;
    c.capturing = 0;
    c.camera_capture = 0;
    c.hotkey_capture = 1;
    c.hotkey_index = index;
}

void launcher_model_end_hotkey_capture(LauncherModel* model) {
    if (model) model->capture.hotkey_capture = 0;
}

// Works like the hotkey capture with its own flag and index, and also turns that one off so the
// two never wait together.
void launcher_model_begin_camera_capture(LauncherModel* model, int index) {
    if (!model || index < 0 || index >= launcher_camera_bindings) return;
    BindingCaptureState& c = model->capture;
    c.capturing = 0;
    c.on_gamepad = 0;
    c.hotkey_capture = 0;
    c.camera_capture = 1;
    c.camera_index = index;
}

void launcher_model_end_camera_capture(LauncherModel* model) {
    if (model) model->capture.camera_capture = 0;
}
