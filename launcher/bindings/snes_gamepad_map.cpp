/*
 * Keeps SNES pad bindings as lists of twelve tokens in the host's config file and mirrors them
 * into the launcher model. A list is a single ini value, so changing one binding means reading the
 * whole list, replacing one item and writing it back. A profile stores a player's list, deadzone
 * and name under the controller's GUID, and applying it copies them to the player who now holds
 * that controller. Parameters called player_index count from 0, those called player from 1.
 */
#include "launcher/bindings/snes_gamepad_map.h"

#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/ini_set_value.h"
#include "launcher/bindings/ini_text.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Defaults in file order, which differs from action order. SNES A is item 6 and defaults to "B",
// because SDL names the right-hand face button B; SNES B, X and Y are crossed over in the same
// way.
constexpr const char* default_tokens[12] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
                                            "B",      "A",        "Y",        "X",         "Lb",   "Rb"};
// Items of the SNES actions Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select.
constexpr int action_items[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// SDL buttons 0..14 in order.
constexpr const char* button_tokens[15] = {"A",  "B",  "X",  "Y",  "Back",   "Guide",    "Start",    "L3",
                                           "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

// Index 0 gives "Controls", 1 gives "ControlsP2" and 7 gives "ControlsP8". Any other index also
// gives "Controls", the first player's key, so callers must pass 0 to 7.
std::string player_key(int player_index) {
    return player_index >= 1 && player_index <= 7 ? "ControlsP" + std::to_string(player_index + 1) : "Controls";
}

// The prefix takes 11 characters, so the cut leaves 84 for the GUID. Reads and writes both build
// the name here and so agree on it. The GUID must not be null.
std::string controller_section(const char* guid) {
    std::string section = std::string("Controller.") + guid;
    return section.substr(0, 95);
}

// Shared guard of the profile functions. The range test comes before the array access, and the
// non-empty GUID ensures there is a section to name.
bool snes_player(const LauncherModel* model, int player) {
    return model && binds_console_is(model, "snes") && player >= 1 && player <= 8 &&
           model->settings.gamepad_guid[player - 1][0];
}

// Empty items keep their comma, so the items after them hold their positions. Twelve items of up
// to 47 characters and eleven separators make 586, well below the cut.
std::string joined(const SnesControlItems items) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += (i ? ", " : "") + std::string(items[i]);
    return text.substr(0, 767);
}

void set_pad_name(LauncherModel* model, int p, const char* name) {
    ini_copy(model->gamepad_name[p], sizeof model->gamepad_name[p], name);
}

}  // namespace

// A missing file or key leaves all the defaults, and a short list leaves them in its tail. "A, ,
// X" sets item 0 to "A", item 1 to empty (unbound) and item 2 to "X"; items 3 to 11 stay default.
void binds_read_snes_controls(int player_index, SnesControlItems items) {
    for (int i = 0; i < 12; ++i) ini_copy(items[i], 48, default_tokens[i]);
    std::vector<std::string> lines;
    if (!ini_read_lines(binds_config_file(), lines)) return;
    std::string key = player_key(player_index);
    ini_for_each_entry(lines, "GamepadMap", [&](std::string_view entry_key, std::string_view entry) {
        if (!ini_equals_nocase(entry_key, key)) return true;
        std::string_view value = ini_value_before_comment(entry);
        for (int i = 0; i < 12 && !value.empty(); ++i) {
            size_t comma = value.find(',');
            ini_copy(items[i], 48, ini_trim_space(value.substr(0, comma)));
            value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        }
        // Ends the walk, so the first entry with the player's key wins.
        return false;
    });
}

// Replaces the whole list, so all twelve items must be filled in. The labels in the model are left
// to the caller.
void binds_write_snes_controls(int player_index, const SnesControlItems items) {
    binds_ini_set_value(binds_config_file(), "GamepadMap", player_key(player_index).c_str(), joined(items).c_str());
}

// Writes the defaults out as an ordinary list. The model's labels still show the old bindings
// until they are refreshed.
void binds_reset_snes_controls(int player_index) {
    SnesControlItems items;
    for (int i = 0; i < 12; ++i) ini_copy(items[i], 48, default_tokens[i]);
    binds_write_snes_controls(player_index, items);
}

// Both "Lb" and "L1" read as "L1". A token outside the table is shown as it stands, and null gives
// an empty label.
void binds_snes_token_label(const char* token, char out[32]) {
    static constexpr struct {
        const char* token;
        const char* label;
    } labels[] = {{"L1", "L1"},       {"Lb", "L1"},       {"R1", "R1"},           {"Rb", "R1"},
                  {"L2", "L2"},       {"R2", "R2"},       {"L3", "L3"},           {"R3", "R3"},
                  {"Back", "Back"},   {"Guide", "Guide"}, {"Start", "Start"},     {"DpadUp", "D-Pad Up"},
                  {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"}, {"DpadRight", "D-Pad Right"}};
    std::string_view text = token ? token : "";
    for (const auto& l : labels)
        if (ini_equals_nocase(text, l.token)) return ini_copy(out, 32, l.label);
    ini_copy(out, 32, text);
}

// Kind 0 clears the binding, kind 1 takes an SDL button, and kind 2 takes an axis, of which just
// the triggers (4 and 5) pushed in the positive direction have a token. Anything else returns
// before the file is touched, so the old binding stays. Action 4 (A) with button 1 stores "B" in
// item 6.
void binds_set_snes_pad_binding(LauncherModel* model, int player_index, int action, int32_t kind, int32_t code,
                                int32_t direction) {
    if (!model || action < 0 || action > 11 || player_index < 0 || player_index > 7) return;
    const char* token = nullptr;
    if (kind == 1 && code >= 0 && code <= 14) token = button_tokens[code];
    if (kind == 2 && direction >= 0 && code == 4) token = "L2";
    if (kind == 2 && direction >= 0 && code == 5) token = "R2";
    if (kind != 0 && !token) return;
    SnesControlItems items;
    binds_read_snes_controls(player_index, items);
    // The file item and the label use different orders: action 8 (L) is stored in item 10, but its
    // label stays at index 8.
    ini_copy(items[action_items[action]], 48, token ? token : "");
    binds_write_snes_controls(player_index, items);
    char* label = model->pad_labels[player_index][action];
    if (token)
        binds_snes_token_label(token, label);
    else
        ini_copy(label, 32, "(unbound)");
}

// Rebuilds the labels from the file, so it must run after the list is written. The model and the
// index are not checked here.
void binds_refresh_snes_pad_labels(LauncherModel* model, int player_index) {
    SnesControlItems items;
    binds_read_snes_controls(player_index, items);
    for (int a = 0; a < 12; ++a) {
        const char* item = items[action_items[a]];
        if (*item)
            binds_snes_token_label(item, model->pad_labels[player_index][a]);
        else
            ini_copy(model->pad_labels[player_index][a], 32, "(unbound)");
    }
}

// The output is emptied first, so every failure leaves "". A null out still tests for presence. A
// key with an empty value counts as missing, which is what binds_forget_snes_controller relies on.
int binds_read_controller_value(const char* guid, const char* key, char* out, int size) {
    if (out && size > 0) out[0] = '\0';
    if (!guid || !*guid || !key) return 0;
    std::vector<std::string> lines;
    if (!ini_read_lines(binds_config_file(), lines)) return 0;
    std::string section = controller_section(guid);
    int found = 0;
    ini_for_each_entry(lines, section, [&](std::string_view entry_key, std::string_view value) {
        if (!ini_equals_nocase(entry_key, key)) return true;
        if (out && size > 0) ini_copy(out, static_cast<size_t>(size), value);
        found = value.empty() ? 0 : 1;
        return false;
    });
    return found;
}

void binds_save_snes_controller_profile(LauncherModel* model, int player) {
    if (!snes_player(model, player)) return;
    int p = player - 1;
    std::string section = controller_section(model->settings.gamepad_guid[p]);
    SnesControlItems items;
    binds_read_snes_controls(p, items);
    int deadzone = model->settings.player_deadzone[p];
    deadzone = deadzone < 0 ? 0 : deadzone > 100 ? 100 : deadzone;
    binds_ini_set_value(binds_config_file(), section.c_str(), "Controls", joined(items).c_str());
    binds_ini_set_value(binds_config_file(), section.c_str(), "Deadzone", std::to_string(deadzone).c_str());
    // An empty name in the model leaves the stored one alone.
    if (model->gamepad_name[p][0]) binds_ini_set_value(binds_config_file(), section.c_str(), "Name", model->gamepad_name[p]);
}

// Updates the file and the model together, so the new name shows without another read. An empty
// name is refused.
void binds_rename_snes_controller(LauncherModel* model, int player, const char* name) {
    if (!snes_player(model, player) || !name || !*name) return;
    int p = player - 1;
    std::string section = controller_section(model->settings.gamepad_guid[p]);
    binds_ini_set_value(binds_config_file(), section.c_str(), "Name", name);
    binds_ini_set_value(binds_config_file(), section.c_str(), "NameCustom", "1");
    set_pad_name(model, p, name);
}

// Empty values read back as missing, so binds_snes_has_controller_profile then answers 0. The
// player's own list and the model stay as they are.
void binds_forget_snes_controller(LauncherModel* model, int player) {
    if (!snes_player(model, player)) return;
    std::string section = controller_section(model->settings.gamepad_guid[player - 1]);
    for (const char* key : {"Controls", "Name", "Deadzone"})
        binds_ini_set_value(binds_config_file(), section.c_str(), key, "");
    binds_ini_set_value(binds_config_file(), section.c_str(), "NameCustom", "0");
}

// Each stored part is applied by itself: without "Controls" or "Name" the player keeps the present
// ones, but without "Deadzone" the value becomes 10. Labels are refreshed last because the list
// may just have changed.
void binds_apply_snes_controller_profile(LauncherModel* model, int player) {
    if (!snes_player(model, player)) return;
    int p = player - 1;
    const char* guid = model->settings.gamepad_guid[p];
    char value[768];
    if (binds_read_controller_value(guid, "Controls", value, sizeof value))
        binds_ini_set_value(binds_config_file(), "GamepadMap", player_key(p).c_str(), value);
    long deadzone = 10;
    if (binds_read_controller_value(guid, "Deadzone", value, sizeof value)) {
        deadzone = std::strtol(value, nullptr, 10);
        // Clamped while still a long, before narrowing to 32 bits. Text that is not a number
        // parses as 0.
        deadzone = deadzone < 0 ? 0 : deadzone > 100 ? 100 : deadzone;
    }
    model->settings.player_deadzone[p] = static_cast<int32_t>(deadzone);
    if (binds_read_controller_value(guid, "Name", value, sizeof value)) set_pad_name(model, p, value);
    binds_refresh_player_labels(model, player);
}

// A stored deadzone alone does not count as a profile.
int binds_snes_has_controller_profile(LauncherModel* model, int player) {
    if (!snes_player(model, player)) return 0;
    const char* guid = model->settings.gamepad_guid[player - 1];
    char value[768];
    return binds_read_controller_value(guid, "Controls", value, sizeof value) ||
           binds_read_controller_value(guid, "Name", value, sizeof value);
}

// Works in three passes: give pads to slots without a GUID, find the device again for slots that
// have one, then settle the names. gamepad_device holds the instance id plus one, so 0 can mean no
// device.
void binds_assign_snes_gamepads(LauncherModel* model, const PuiGamepadInfo* pads, int count) {
    if (!model || !binds_console_is(model, "snes")) return;
    int n = model->max_players < 8 ? model->max_players : 8;
    if (n < 1) return;
    LauncherSettings& s = model->settings;
    bool given = pads && count > 0;
    auto on_pad = [&](int j) { return s.player_source[j] == 2; };
    // Keeps two players off one pad. A slot whose source is not a gamepad does not count, even if
    // it still holds a device number.
    auto taken_by_other = [&](int i, const PuiGamepadInfo& pad) {
        for (int j = 0; j < n; ++j)
            if (j != i && on_pad(j) && s.gamepad_device[j] == pad.instance_id + 1) return true;
        return false;
    };
    for (int i = 0; given && i < n; ++i) {
        if (!on_pad(i) || s.gamepad_guid[i][0]) continue;
        for (int k = 0; k < count; ++k) {
            if (!pads[k].guid[0] || taken_by_other(i, pads[k])) continue;
            // The source is set before the profile is applied, since the profile is looked up by
            // the GUID in the settings.
            launcher_model_set_player_source(model, i, 2, pads[k].instance_id, pads[k].name, pads[k].guid);
            binds_apply_snes_controller_profile(model, i + 1);
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!on_pad(i) || !s.gamepad_guid[i][0]) continue;
        if (!given) {
            // With no pads connected the device goes but the GUID stays, so the slot can find its
            // controller again later.
            s.gamepad_device[i] = 0;
            continue;
        }
        bool still_there = false;
        for (int k = 0; k < count; ++k) still_there |= s.gamepad_device[i] && pads[k].instance_id + 1 == s.gamepad_device[i];
        if (still_there) continue;
        s.gamepad_device[i] = 0;
        // Identical controllers can share a GUID. If players 0 and 1 both wait for one, and pads 3
        // and 5 carry it, player 0 gets device 4; player 1 skips pad 3 as taken and gets device 6.
        for (int k = 0; k < count; ++k) {
            if (std::strcmp(pads[k].guid, s.gamepad_guid[i]) != 0 || taken_by_other(i, pads[k])) continue;
            s.gamepad_device[i] = pads[k].instance_id + 1;
            model->gamepad_instance[i] = pads[k].instance_id;
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!on_pad(i) || !s.gamepad_guid[i][0]) continue;
        char name[64];
        // A stored name wins over the one the pad reports.
        if (binds_read_controller_value(s.gamepad_guid[i], "Name", name, sizeof name)) {
            set_pad_name(model, i, name);
        } else {
            for (int k = 0; given && k < count; ++k)
                if (std::strcmp(pads[k].guid, s.gamepad_guid[i]) == 0) {
                    set_pad_name(model, i, pads[k].name);
                    model->gamepad_instance[i] = pads[k].instance_id;
                    break;
                }
        }
    }
}
