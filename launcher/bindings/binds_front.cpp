/*
 * Gives the bindings page one interface over the differing key and controller files of each
 * console. console_of picks the branch, and each branch maps an action to its store, writes it and
 * brings the model's label text up to date. binds_load has to run first, since it sets the paths
 * and loads the stores from which the labels are then read. Public functions that take a player
 * number count from 1, while the stores and label arrays are mostly indexed from 0 through p.
 * Controller bindings are kept per controller GUID on psx, n64 and gba, but per player on genesis.
 */
#include "launcher/bindings/binds_front.h"

#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/gb_prefs.h"
#include "launcher/bindings/generic_keybinds.h"
#include "launcher/bindings/genesis_input.h"
#include "launcher/bindings/ini_text.h"
#include "launcher/bindings/keymap_hotkeys.h"
#include "launcher/bindings/n64_input_cfg.h"
#include "launcher/bindings/nes_keybinds.h"
#include "launcher/bindings/pad_assignment.h"
#include "launcher/bindings/pad_binds_specs.h"
#include "launcher/bindings/psx_keyboard.h"
#include "launcher/bindings/snes_gamepad_map.h"
#include "launcher/model/launcher_model.h"

#include <cstring>

namespace {

// The path functions below return these buffers and rewrite them on each call, so a returned
// pointer must not be freed.
char psx_store_path[1024];
char n64_store_path[1024];
char gba_store_path[1024];

// Front actions of the consoles without a file of their own, as inputs of
// the generic keybinds.ini.
constexpr int generic_inputs[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
// The gba has ten actions and skips generic inputs 2 and 3: action 6 is input 4 here, but input 2
// in the table above.
constexpr int gba_inputs[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

enum class Console { psx, nes, n64, genesis, gb, gba, snes, other };

// gb and gbc share one branch. An id outside the table gives other, which uses the generic key
// file.
Console console_of(const LauncherModel* model) {
    static constexpr struct {
        const char* id;
        Console console;
    } ids[] = {{"psx", Console::psx},     {"nes", Console::nes}, {"n64", Console::n64}, {"genesis", Console::genesis},
               {"gb", Console::gb},       {"gbc", Console::gb},  {"gba", Console::gba}, {"snes", Console::snes}};
    for (const auto& entry : ids)
        if (binds_console_is(model, entry.id)) return entry.console;
    return Console::other;
}

// psx and nes use the same file name, but each goes through its own reader and writer.
const char* psx_file() { return binds_bindings_file("keybinds.ini"); }
const char* nes_file() { return binds_bindings_file("keybinds.ini"); }
const char* n64_file() { return binds_bindings_file("input.cfg"); }
const char* genesis_file() { return binds_bindings_file("settings.ini"); }
const char* gb_file() { return binds_bindings_file("runtime_prefs.ini"); }

// Player numbers here start at 1; limit is the last one accepted, so 0 fails too.
bool player_ok(int player, int limit) { return player >= 1 && player <= limit; }

const char* guid_of(const LauncherModel* model, int p) { return model->settings.gamepad_guid[p]; }
// An empty GUID means there is no controller to file a binding under, so the psx, n64 and gba
// setters refuse it.
bool has_guid(const LauncherModel* model, int p) { return guid_of(model, p)[0] != '\0'; }

// slot must have room for binds_label_size bytes.
void key_label(char* slot, int32_t code) { binds_key_label(code, slot, binds_label_size); }

// The generic file's input of a front action, -1 past the console's actions.
int generic_input(Console console, int action) {
    // Callers use the -1 as their range check, so both tables must be bounded here. For gba,
    // action 10 gives -1, while elsewhere it gives input 6.
    if (console == Console::gba) return action >= 0 && action < 10 ? gba_inputs[action] : -1;
    return action >= 0 && action < 12 ? generic_inputs[action] : -1;
}

void refresh_generic_keys(LauncherModel* model, Console console, int p) {
    int count = console == Console::gba ? 10 : 12;
    // The generic store counts players from 1, the label array from 0.
    for (int a = 0; a < count; ++a) key_label(model->key_labels[p][a], keybinds_get_key(p + 1, generic_input(console, a)));
}

void refresh_psx(LauncherModel* model, int p) {
    for (int a = 0; a < 24; ++a) {
        // Slot 0 fills the main label and slot 1 the alternate one. The controller text comes from
        // a separate store, looked up by the player's GUID.
        key_label(model->key_labels[p][a], psx_keyboard_get_slot_key(psx_file(), p, a, 0));
        key_label(model->key_labels_alternate[p][a], psx_keyboard_get_slot_key(psx_file(), p, a, 1));
        psx_pad_binds_binding_text(binds_psx_store_path(), guid_of(model, p), a, model->pad_labels[p][a],
                                   binds_label_size);
    }
}

void refresh_n64(LauncherModel* model, int p) {
    for (int input = 0; input < n64_input_count; ++input) {
        int32_t type, code;
        // The key is read from device 0, slot 0, without a player, so all players show the same
        // key text. Only the controller text differs, by GUID.
        n64_input_cfg_get(n64_file(), 0, input, 0, &type, &code);
        n64_input_binding_label(type, code, model->key_labels[p][input], binds_label_size);
        n64_pad_binds_binding_text(binds_n64_store_path(), guid_of(model, p), input, model->pad_labels[p][input],
                                   binds_label_size);
    }
}

void refresh_genesis(LauncherModel* model, int p) {
    for (int b = 0; b < genesis_input_buttons; ++b) {
        key_label(model->key_labels[p][b], genesis_input_get_key(genesis_file(), p, b));
        int32_t type, code, direction;
        // Keys and controller bindings come from the same file and are both looked up by player,
        // so no GUID is needed.
        genesis_input_get_pad(genesis_file(), p, b, &type, &code, &direction);
        binds_pad_binding_label(type, code, direction, model->pad_labels[p][b], binds_label_size);
    }
}

}  // namespace

const char* binds_psx_store_path() {
    // Placed next to the keyboard file, which holds the keys only.
    binds_sibling_path(psx_file(), "input.ini", psx_store_path, sizeof psx_store_path);
    return psx_store_path;
}

const char* binds_n64_store_path() {
    n64_pad_binds_path(n64_file(), n64_store_path, sizeof n64_store_path);
    return n64_store_path;
}

const char* binds_gba_store_path() {
    binds_sibling_path(binds_file_path, "input.ini", gba_store_path, sizeof gba_store_path);
    return gba_store_path;
}

// The order matters: first the paths, then the console's own store, then the labels read from it.
// The gba store path, for one, is built from binds_file_path.
void binds_load(LauncherModel* model, const char* config_path, const char* bindings_path) {
    binds_config_path = config_path;
    binds_file_path = bindings_path;
    switch (console_of(model)) {
    case Console::psx:
        psx_keyboard_load(psx_file());
        psx_pad_binds_load(binds_psx_store_path());
        binds_default_psx_pad_names(model);
        break;
    case Console::n64:
        n64_input_cfg_load(n64_file());
        n64_pad_binds_load(binds_n64_store_path());
        break;
    case Console::nes:
        // In settings mode the zapper flags come from the settings record, and the key file is not
        // loaded.
        if (model->host_input_in_settings) {
            // The settings record keeps -1 for off; any other value is on.
            model->zapper_mouse = model->settings.zapper_mouse >= 0;
            model->zapper_crosshair = model->settings.zapper_crosshair >= 0;
        } else {
            nes_keybinds_load(nes_file());
            // Both start as on, so a value the reader leaves untouched counts as on.
            int mouse = 1, crosshair = 1;
            nes_keybinds_get_zapper(nes_file(), &mouse, &crosshair);
            model->zapper_mouse = mouse != 0;
            model->zapper_crosshair = crosshair != 0;
        }
        break;
    case Console::genesis: genesis_input_load(genesis_file()); break;
    case Console::gb: gb_prefs_load(gb_file()); break;
    default: keybinds_load(nullptr); break;
    }
    if (!model) return;
    binds_refresh_all_labels(model);
    if (console_of(model) == Console::nes && !model->host_input_in_settings) binds_refresh_camera_labels(model);
    binds_read_keymap(model);
}

// Re-reads the labels from the stores and changes no binding. Players outside 1 to 8 are ignored.
void binds_refresh_player_labels(LauncherModel* model, int player) {
    if (!model || !player_ok(player, 8)) return;
    int p = player - 1;
    Console console = console_of(model);
    switch (console) {
    case Console::psx: refresh_psx(model, p); break;
    case Console::nes:
        // Settings mode keeps no keys in the file, so the labels are left as they are.
        if (model->host_input_in_settings) break;
        for (int b = 0; b < nes_keybinds_buttons; ++b)
            key_label(model->key_labels[p][b], nes_keybinds_get_key(nes_file(), p, b));
        break;
    case Console::genesis: refresh_genesis(model, p); break;
    case Console::gb:
        // The gb file holds one player's keys, in two slots; rows of later players are not
        // touched.
        if (p != 0) break;
        for (int b = 0; b < gb_prefs_buttons; ++b) {
            key_label(model->key_labels[0][b], gb_prefs_get_key(gb_file(), b, 0));
            key_label(model->key_labels_alternate[0][b], gb_prefs_get_key(gb_file(), b, 1));
        }
        break;
    case Console::n64: refresh_n64(model, p); break;
    case Console::gba:
        // Keys are refreshed for each player, but the gba controller text only for the first.
        refresh_generic_keys(model, console, p);
        if (p == 0)
            for (int a = 0; a < 10; ++a)
                pad_binds_binding_text(&gba_pad_binds_spec, binds_gba_store_path(), guid_of(model, 0), a,
                                       model->pad_labels[0][a], binds_label_size);
        break;
    case Console::snes:
        refresh_generic_keys(model, console, p);
        binds_refresh_snes_pad_labels(model, p);
        break;
    case Console::other: refresh_generic_keys(model, console, p); break;
    }
}

void binds_refresh_all_labels(LauncherModel* model) {
    for (int player = 1; player <= 8; ++player) binds_refresh_player_labels(model, player);
}

void binds_refresh_camera_labels(LauncherModel* model) {
    if (!model || console_of(model) != Console::nes || model->host_input_in_settings) return;
    for (int i = 0; i < nes_keybinds_camera_keys; ++i)
        key_label(model->camera_labels[i], nes_keybinds_get_camera_key(nes_file(), i));
}

// Sets the main key and returns false if the console, player or action does not allow it. Consoles
// with key slots are passed on with slot 0.
bool binds_set_key(LauncherModel* model, int player, int action, int32_t code) {
    if (!model) return false;
    int p = player - 1;
    Console console = console_of(model);
    switch (console) {
    case Console::n64:
        // Code 0 is the unbinding: the front's own rule stores it as none.
        return binds_set_n64_input(model, player, action, 0, code ? 1 : 0, code ? code : -1);
    case Console::psx:
    case Console::gb: return binds_set_key_slot(model, player, action, 0, code);
    case Console::nes:
        if (!player_ok(player, 8) || action < 0 || action >= nes_keybinds_buttons) return false;
        // Only the changed label is rewritten, straight from the new code, without reading the
        // file again.
        nes_keybinds_set_key(nes_file(), p, action, code);
        key_label(model->key_labels[p][action], code);
        return true;
    case Console::genesis:
        if (!player_ok(player, 2) || action < 0 || action >= genesis_input_buttons) return false;
        genesis_input_set_key(genesis_file(), p, action, code);
        key_label(model->key_labels[p][action], code);
        return true;
    default:
        if (!player_ok(player, 8) || generic_input(console, action) < 0) return false;
        // The generic store sets and saves in two steps; without the save the change would not be
        // written out here. generic_input has already ruled out actions beyond the console's own.
        keybinds_set_key(player, generic_input(console, action), code);
        keybinds_save();
        key_label(model->key_labels[p][action], code);
        return true;
    }
}

// Works for gb and psx only and returns false for other consoles, which the mouse capture takes as
// a refusal.
bool binds_set_key_slot(LauncherModel* model, int player, int action, int slot, int32_t code) {
    if (!model) return false;
    Console console = console_of(model);
    if (console == Console::gb) {
        if (player != 1 || action < 0 || action >= gb_prefs_buttons) return false;
        if (!gb_prefs_set_key(gb_file(), action, slot, code)) return false;
        // Reads both slots of all buttons again, so the labels show what the store now holds.
        binds_refresh_player_labels(model, 1);
        return true;
    }
    if (console != Console::psx || !player_ok(player, 8) || action < 0 || action >= 24) return false;
    int p = player - 1;
    psx_keyboard_set_slot_key(psx_file(), p, action, slot, code);
    // All 24 actions are read again in both slots, so any change the store makes beyond the one
    // asked for shows up as well.
    for (int a = 0; a < 24; ++a) {
        key_label(model->key_labels[p][a], psx_keyboard_get_slot_key(psx_file(), p, a, 0));
        key_label(model->key_labels_alternate[p][a], psx_keyboard_get_slot_key(psx_file(), p, a, 1));
    }
    // Players from psx_keyboard_players upward get false, though their labels have been refreshed.
    return p < psx_keyboard_players;
}

bool binds_set_n64_input(LauncherModel* model, int player, int input, int slot, int32_t kind, int32_t code) {
    if (!model || console_of(model) != Console::n64 || !player_ok(player, 8) || input < 0 || input >= n64_input_count)
        return false;
    // Kind 1 is a keyboard key here, unlike in binds_set_pad_binding, where it is a button. It
    // always goes to device 0; other kinds go to device 1 only if the player's source is 2, a
    // gamepad.
    int device = kind == 1 || model->settings.player_source[player - 1] != 2 ? 0 : 1;
    // Kind 0 or a negative code both end up as n64_binding_none with code -1, so an unbound input
    // has a single form.
    bool clear = kind == 0 || code < 0;
    n64_input_cfg_set(n64_file(), device, input, slot, clear ? n64_binding_none : kind, clear ? -1 : code);
    // The device's keys are shared by all players, so every row may have changed.
    binds_refresh_all_labels(model);
    return true;
}

// Kind 0 clears, 1 is a button and 2 is an axis, whose direction is 1 or -1. Requests that do not
// fit the console are dropped without a result.
void binds_set_pad_binding(LauncherModel* model, int player, int action, int32_t kind, int32_t code,
                           int32_t direction) {
    if (!model) return;
    int p = player - 1;
    switch (console_of(model)) {
    case Console::gba:
        if (player != 1 || action < 0 || action >= 10 || !has_guid(model, 0)) return;
        pad_binds_set_binding(&gba_pad_binds_spec, binds_gba_store_path(), guid_of(model, 0), action, kind, code,
                              direction);
        // Registers the controller's name under the same GUID that the binding was just filed
        // under.
        pad_binds_register_pad(&gba_pad_binds_spec, binds_gba_store_path(), guid_of(model, 0), model->gamepad_name[0],
                               -1);
        binds_refresh_all_labels(model);
        return;
    case Console::psx:
        if (!player_ok(player, 8) || action < 0 || action >= 24 || !has_guid(model, p)) return;
        psx_pad_binds_set_binding(binds_psx_store_path(), guid_of(model, p), action, kind, code, direction);
        psx_pad_binds_register_pad(binds_psx_store_path(), guid_of(model, p), model->gamepad_name[p], -1);
        // The text is read back from the store rather than built from the arguments, and only for
        // this action.
        psx_pad_binds_binding_text(binds_psx_store_path(), guid_of(model, p), action, model->pad_labels[p][action],
                                   binds_label_size);
        return;
    case Console::n64: {
        if (!player_ok(player, 8) || action < 0 || action >= n64_input_count || !has_guid(model, p)) return;
        n64_pad_binds_set_binding(binds_n64_store_path(), guid_of(model, p), action, kind, code, direction);
        n64_pad_binds_register_pad(binds_n64_store_path(), guid_of(model, p), model->gamepad_name[p], -1);
        // The binding is written twice: above under the controller's GUID, and here as device 1 of
        // input.cfg. Kind 2, code 1, direction -1 becomes n64_binding_axis_negative with code 1;
        // an axis with direction 0 counts as positive.
        int32_t type = kind == 1   ? n64_binding_button
                       : kind == 2 ? (direction >= 0 ? n64_binding_axis_positive : n64_binding_axis_negative)
                                   : n64_binding_none;
        n64_input_cfg_set(n64_file(), 1, action, 0, type, type == n64_binding_none ? -1 : code);
        n64_pad_binds_binding_text(binds_n64_store_path(), guid_of(model, p), action, model->pad_labels[p][action],
                                   binds_label_size);
        return;
    }
    // Gets the zero-based player, and no range is checked on this path.
    case Console::snes: binds_set_snes_pad_binding(model, p, action, kind, code, direction); return;
    case Console::genesis:
        // Only two players, and no GUID is required because the binding belongs to the player.
        if (!player_ok(player, 2) || action < 0 || action >= genesis_input_buttons) return;
        genesis_input_set_pad(genesis_file(), p, action, kind, code, direction);
        binds_pad_binding_label(kind, code, direction, model->pad_labels[p][action], binds_label_size);
        return;
    default: return;
    }
}

// Restores either the keyboard or the controller bindings on gba, n64 and psx, and both for snes.
// Branches that return early have refreshed their labels or changed nothing; the rest share the
// code after the switch.
void binds_reset_player(LauncherModel* model, int player) {
    if (!model || !player_ok(player, 8)) return;
    int p = player - 1;
    Console console = console_of(model);
    bool on_pad = model->settings.player_source[p] == 2;
    switch (console) {
    case Console::gba:
        // Only the first player has controller bindings here. Other cases leave the switch and
        // reset the generic keys below.
        if (player == 1 && on_pad) {
            pad_binds_reset_pad(&gba_pad_binds_spec, binds_gba_store_path(), guid_of(model, 0));
            binds_refresh_all_labels(model);
            return;
        }
        break;
    case Console::n64:
        // Resetting a controller covers both places its bindings are written: the GUID store and
        // device 1. Without a GUID, or with another source, the keyboard device is reset instead.
        if (on_pad && has_guid(model, p)) {
            n64_pad_binds_reset_pad(binds_n64_store_path(), guid_of(model, p));
            n64_input_cfg_reset_device(n64_file(), 1);
        } else {
            n64_input_cfg_reset_device(n64_file(), 0);
        }
        binds_refresh_all_labels(model);
        return;
    case Console::psx:
        // The saved GUID decides here, not the player's source: with one, the controller is reset
        // and the keys stay.
        if (has_guid(model, p))
            psx_pad_binds_reset_pad(binds_psx_store_path(), guid_of(model, p));
        else
            psx_keyboard_reset_player(psx_file(), p);
        binds_refresh_player_labels(model, player);
        return;
    case Console::nes: nes_keybinds_reset_player(nes_file(), p); break;
    case Console::genesis:
        if (player > 2) return;
        genesis_input_reset_player(genesis_file(), p);
        break;
    case Console::gb:
        if (player != 1) return;
        gb_prefs_reset(gb_file());
        break;
    case Console::snes:
        // Keys and controller controls are both reset, the first by one-based player, the second
        // by zero-based p. This branch saves for itself, so the check after the switch leaves snes
        // out.
        keybinds_reset_player(player);
        keybinds_save();
        binds_reset_snes_controls(p);
        break;
    case Console::other: break;
    }
    if (console == Console::gba || console == Console::other) {
        keybinds_reset_player(player);
        keybinds_save();
    }
    binds_refresh_player_labels(model, player);
}

// The camera keys are one set without a player, kept only for nes outside settings mode; other
// calls do nothing. Code 0 clears the key, as Backspace does during a capture.
void binds_set_camera_key(LauncherModel* model, int index, int32_t code) {
    if (!model || console_of(model) != Console::nes || model->host_input_in_settings || index < 0 ||
        index >= nes_keybinds_camera_keys)
        return;
    nes_keybinds_set_camera_key(nes_file(), index, code);
    key_label(model->camera_labels[index], code);
}

void binds_reset_camera_keys(LauncherModel* model) {
    if (!model || console_of(model) != Console::nes || model->host_input_in_settings) return;
    nes_keybinds_reset_camera(nes_file());
    binds_refresh_camera_labels(model);
}

// Writes to the nes file without checking the console or settings mode, and does not update the
// model's zapper flags; both are up to the caller.
void binds_save_zapper_options(int mouse, int crosshair) { nes_keybinds_set_zapper(nes_file(), mouse, crosshair); }

int binds_psx_known_pad_count() { return psx_pad_binds_pad_count(binds_psx_store_path()); }

// Negative buffer sizes are passed on as 0, so the store never sees a size below zero.
int binds_psx_known_pad(int index, char* guid_out, int guid_size, char* name_out, int name_size) {
    return psx_pad_binds_pad_at(binds_psx_store_path(), index, guid_out, guid_size > 0 ? guid_size : 0, name_out,
                                name_size > 0 ? name_size : 0);
}

int binds_psx_pad_name_is_custom(const char* guid) {
    // A null or empty GUID is answered with 0 before the store is consulted.
    if (!guid || !*guid) return 0;
    return psx_pad_binds_pad_name_is_custom(binds_psx_store_path(), guid) ? 1 : 0;
}
