/*
 * Ties controllers to player slots and keeps their names and deadzones in step between the model
 * and a store for each console. A slot takes part when its source is 2, and its GUID is the key
 * into the store. The sync and commit steps first hand a pad to slots without a GUID and then
 * settle the name; rename, save and forget share one body for both consoles, picked by a store
 * record. Arguments called player count from 1, while the model's arrays and player_index count
 * from 0.
 */
#include "launcher/bindings/pad_assignment.h"

#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/ini_text.h"
#include "launcher/bindings/pad_binds_specs.h"
#include "launcher/bindings/psx_keyboard.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"
#include "launcher/model/players.h"

#include <cstring>
#include <string>

namespace {

// The PlayStation and N64 stores behind the same page operations.
struct PadStoreChoice {
    const PadBindsSpec* spec;
    const char* (*path)();
    const char* console;
    bool refresh_all;  // the N64 labels of every player read the one shared layout
};

constexpr PadStoreChoice psx_store = {&psx_pad_binds_spec, binds_psx_store_path, "psx", false};
constexpr PadStoreChoice n64_store = {&n64_pad_binds_spec, binds_n64_store_path, "n64", true};

// "Gamepad" counts as no name, so a stored name or one made from the GUID can take its place.
bool name_is_set(const char* name) { return name && *name && std::strcmp(name, "Gamepad") != 0; }

// Points into the model, so the text may change once the player's source is set; take a copy if
// the old GUID is needed afterwards.
const char* guid_of(const LauncherModel* model, int p) { return model->settings.gamepad_guid[p]; }
bool on_pad(const LauncherModel* model, int p) { return model->settings.player_source[p] == 2; }

// Only slots now on a pad count: a GUID left in a slot with another source does not block the pad.
bool guid_held_by_other(const LauncherModel* model, int p, const char* guid) {
    for (int k = 0; k < 8; ++k)
        if (k != p && on_pad(model, k) && std::strcmp(guid_of(model, k), guid) == 0) return true;
    return false;
}

void set_display_name(LauncherModel* model, int p, const char* name) {
    ini_copy(model->gamepad_name[p], sizeof model->gamepad_name[p], name);
}

std::string stored_name(const PadStoreChoice& store, const char* guid) {
    char name[64];
    pad_binds_pad_name(store.spec, store.path(), guid, name, sizeof name);
    return name;
}

std::string default_name(const char* guid) {
    char name[64];
    binds_default_pad_name(guid, name, sizeof name);
    return name;
}

// Takes a player number from 1 to 8 and looks at slot player - 1. The three helpers below call it
// first, so a call for the wrong console or for a slot without a GUID does nothing.
bool player_with_guid(const LauncherModel* model, const PadStoreChoice& store, int player) {
    return model && binds_console_is(model, store.console) && player >= 1 && player <= 8 &&
           guid_of(model, player - 1)[0];
}

void rename(LauncherModel* model, const PadStoreChoice& store, int player, const char* name) {
    if (!player_with_guid(model, store, player) || !name || !*name) return;
    pad_binds_rename_pad(store.spec, store.path(), guid_of(model, player - 1), name);
    set_display_name(model, player - 1, name);
}

void save(LauncherModel* model, const PadStoreChoice& store, int player) {
    if (!player_with_guid(model, store, player) || !on_pad(model, player - 1)) return;
    int p = player - 1;
    std::string name = name_is_set(model->gamepad_name[p]) ? model->gamepad_name[p] : default_name(guid_of(model, p));
    // Read before the profile is written and passed back unchanged, so that saving a deadzone does
    // not turn a device's own name into a custom one.
    bool custom = pad_binds_pad_name_is_custom(store.spec, store.path(), guid_of(model, p));
    int deadzone = model->settings.player_deadzone[p];
    // Held to 0..100 for the store, so 130 is saved as 100 and -5 as 0; the model's own value is
    // not changed.
    deadzone = deadzone < 0 ? 0 : deadzone > 100 ? 100 : deadzone;
    pad_binds_set_pad_profile(store.spec, store.path(), guid_of(model, p), name.c_str(), custom, deadzone);
    set_display_name(model, p, name.c_str());
    if (store.refresh_all)
        binds_refresh_all_labels(model);
    else
        binds_refresh_player_labels(model, player);
}

// Every slot on the forgotten pad moves to source 1, not just the caller's, since players can
// share one controller. A slot that has the GUID but another source is left alone.
void forget(LauncherModel* model, const PadStoreChoice& store, int player) {
    if (!player_with_guid(model, store, player)) return;
    std::string guid = guid_of(model, player - 1);  // taken before any player changes
    pad_binds_forget_pad(store.spec, store.path(), guid.c_str());
    for (int k = 0; k < 8; ++k)
        if (on_pad(model, k) && guid == guid_of(model, k)) launcher_model_set_player_source(model, k, 1, 0, nullptr, nullptr);
    binds_refresh_all_labels(model);
}

}  // namespace

// A GUID of eight or more characters is cut to its last eight: "0123456789abcdef" gives
// "Controller …89abcdef". A shorter one is shown in full, and a null or empty one leaves just
// "Controller".
void binds_default_pad_name(const char* guid, char* out, size_t size) {
    size_t length = guid ? std::strlen(guid) : 0;
    if (length == 0) return ini_copy(out, size, "Controller");
    if (length < 8) return ini_copy(out, size, std::string("Controller ") + guid);
    ini_copy(out, size, std::string("Controller \u2026") + (guid + length - 8));
}

// Covers the ports the model has, at most eight. Slots are handled in turn, so a pad given to one
// slot counts as held when the next is filled.
void binds_sync_psx_gamepads(LauncherModel* model, const PuiGamepadInfo* pads, int count) {
    if (!model || !binds_console_is(model, "psx")) return;
    int n = launcher_model_port_count(model);
    bool given = pads && count > 0;
    for (int i = 0; i < n && i < 8; ++i) {
        if (!on_pad(model, i)) continue;
        if (!guid_of(model, i)[0]) {
            if (given) {
                // The first pad is the fallback when no free one is found. With two pads and three
                // slots lacking a GUID, the slots get the first, the second and the first again.
                const PuiGamepadInfo* chosen = &pads[0];
                for (int k = 0; k < count; ++k)
                    if (pads[k].guid[0] && !guid_held_by_other(model, i, pads[k].guid)) {
                        chosen = &pads[k];
                        break;
                    }
                launcher_model_set_player_source(model, i, 2, chosen->instance_id, chosen->name, chosen->guid);
            } else {
                char guid[40], name[64];
                // With no connected pads passed in, the slot takes the first pad known to the
                // store that no other slot holds, with instance 0. If all are held, it stays
                // without a GUID.
                for (int k = 0; binds_psx_known_pad(k, guid, sizeof guid, name, sizeof name); ++k) {
                    if (guid[0] && guid_held_by_other(model, i, guid)) continue;
                    std::string stored = stored_name(psx_store, guid);
                    std::string shown = name_is_set(stored.c_str()) ? stored : default_name(guid);
                    launcher_model_set_player_source(model, i, 2, 0, shown.c_str(), guid);
                    break;
                }
            }
        }
        const char* guid = guid_of(model, i);
        if (!guid[0]) continue;
        const PuiGamepadInfo* pad = nullptr;
        for (int k = 0; given && k < count && !pad; ++k)
            if (std::strcmp(pads[k].guid, guid) == 0) pad = &pads[k];
        if (pad) {
            model->gamepad_instance[i] = pad->instance_id;
            std::string stored = stored_name(psx_store, guid);
            if (binds_psx_pad_name_is_custom(guid)) {
                if (!stored.empty()) set_display_name(model, i, stored.c_str());
            } else if (name_is_set(pad->name)) {
                // Compared before the display name is overwritten. The store is written only when
                // the name differs, not at every sync.
                bool changed = std::strcmp(pad->name, model->gamepad_name[i]) != 0;
                set_display_name(model, i, pad->name);
                if (changed) psx_pad_binds_register_pad(binds_psx_store_path(), guid, pad->name, -1);
            }
        } else {
            // A pad that is not connected keeps its slot. Its name comes from the store, then from
            // what is already shown, then from the GUID, and its instance goes to 0.
            std::string stored = stored_name(psx_store, guid);
            if (!stored.empty())
                set_display_name(model, i, stored.c_str());
            else if (!name_is_set(model->gamepad_name[i]))
                set_display_name(model, i, default_name(guid).c_str());
            model->gamepad_instance[i] = 0;
        }
    }
}

// Runs over all eight slots, whatever the port count, and writes a profile for each slot on a pad
// that has a GUID in the end.
void binds_commit_psx_gamepads(LauncherModel* model, const PuiGamepadInfo* pads, int count) {
    if (!model || !binds_console_is(model, "psx")) return;
    bool given = pads && count > 0;
    for (int i = 0; i < 8; ++i) {
        if (!on_pad(model, i)) continue;
        if (!guid_of(model, i)[0] && given) {
            const PuiGamepadInfo* chosen = &pads[0];
            // Slot 0 skips this loop and takes the first pad. A later slot takes the first pad
            // that no earlier slot holds; if all clash, chosen stays on pads[0].
            for (int k = 0; i > 0 && k < count; ++k) {
                bool clash = on_pad(model, 0) && guid_of(model, 0)[0] && std::strcmp(pads[k].guid, guid_of(model, 0)) == 0;
                for (int j = 1; j < i; ++j) clash |= on_pad(model, j) && std::strcmp(pads[k].guid, guid_of(model, j)) == 0;
                if (!clash) {
                    chosen = &pads[k];
                    break;
                }
            }
            launcher_model_set_player_source(model, i, 2, chosen->instance_id, chosen->name, chosen->guid);
        }
        const char* guid = guid_of(model, i);
        if (!guid[0]) continue;
        bool custom = binds_psx_pad_name_is_custom(guid);
        std::string name;
        if (custom) {
            // A custom name is taken from the store and not from what the pad reports, so the
            // commit cannot replace it.
            name = stored_name(psx_store, guid);
            if (name.empty()) name = default_name(guid);
        } else {
            name = name_is_set(model->gamepad_name[i]) ? model->gamepad_name[i] : default_name(guid);
            // For a name that is not custom, a connected pad's own name beats the one shown so
            // far.
            for (int k = 0; given && k < count; ++k)
                if (std::strcmp(pads[k].guid, guid) == 0 && pads[k].name[0]) {
                    name = pads[k].name;
                    set_display_name(model, i, pads[k].name);
                    model->gamepad_instance[i] = pads[k].instance_id;
                    break;
                }
        }
        int deadzone = model->settings.player_deadzone[i];
        deadzone = deadzone < 0 ? 0 : deadzone > 100 ? 100 : deadzone;
        psx_pad_binds_set_pad_profile(binds_psx_store_path(), guid, name.c_str(), custom, deadzone);
    }
}

// Fills gaps only: a slot that already shows a name is passed over, and a stored "Gamepad" is
// treated as no name.
void binds_default_psx_pad_names(LauncherModel* model) {
    if (!model || !binds_console_is(model, "psx")) return;
    for (int p = 0; p < 8; ++p) {
        if (!on_pad(model, p) || !guid_of(model, p)[0] || name_is_set(model->gamepad_name[p])) continue;
        std::string stored = stored_name(psx_store, guid_of(model, p));
        set_display_name(model, p, name_is_set(stored.c_str()) ? stored.c_str() : default_name(guid_of(model, p)).c_str());
    }
}

void binds_load_psx_controller(LauncherModel* model, int player_index) {
    if (!model || !binds_console_is(model, "psx")) return;
    // Held to 0..7, so 9 loads slot 7 and refreshes the labels of player 8.
    int p = player_index < 0 ? 0 : player_index > 7 ? 7 : player_index;
    if (!on_pad(model, p) || !guid_of(model, p)[0]) return;
    std::string stored = stored_name(psx_store, guid_of(model, p));
    if (name_is_set(stored.c_str())) set_display_name(model, p, stored.c_str());
    model->settings.player_deadzone[p] = psx_pad_binds_pad_deadzone(binds_psx_store_path(), guid_of(model, p));
    binds_refresh_player_labels(model, p + 1);
}

void binds_rename_psx_controller(LauncherModel* model, int player, const char* name) { rename(model, psx_store, player, name); }
void binds_rename_n64_controller(LauncherModel* model, int player, const char* name) { rename(model, n64_store, player, name); }
void binds_save_psx_controller(LauncherModel* model, int player) { save(model, psx_store, player); }
void binds_save_n64_controller(LauncherModel* model, int player) { save(model, n64_store, player); }
void binds_forget_psx_controller(LauncherModel* model, int player) { forget(model, psx_store, player); }
void binds_forget_n64_controller(LauncherModel* model, int player) { forget(model, n64_store, player); }

// The player number only picks whose labels are refreshed; the save itself is not told which
// player changed.
void binds_save_psx_keys(LauncherModel* model, int player) {
    if (!model || !binds_console_is(model, "psx") || player < 1 || player > 8) return;
    psx_keyboard_save(binds_bindings_file("keybinds.ini"));
    binds_refresh_player_labels(model, player);
}
