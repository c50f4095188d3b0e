/*
 * Connects the in-game menu to the NES runtime through one static NesMenu, which holds the host
 * callbacks, the row table and the text buffers the rows point into. nes_menu_create copies the
 * host, builds the rows, fills their texts and hands everything to the menu model with a set of
 * callbacks. The model then calls back here, and the row's key decides the path: game keys go to
 * the game's hooks, disk keys to the disk rows, and the rest to window settings or host actions.
 * The host must be stored before rows are built, because both the hooks and the disk check are
 * read from it.
 */
#include "runtime_ui/nes_menu.h"

#include <cstdio>
#include <cstring>

#include "cartridge/zapper.h"
#include "runtime/game_hooks.h"
#include "runtime_ui/nes_menu_disk.h"
#include "runtime_ui/states.h"
#include "settings/bindings.h"
#include "settings/window_settings.h"

namespace {

constexpr uint64_t standard_mask = 0x1c33;   // fullscreen, window scale, integer scale, linear filter, audio, volume, resume
// Bit 2, which standard_mask leaves clear. nes_menu_create adds it only when the game reports view
// modes and has a setter for them.
constexpr uint64_t view_mode_capability = 0x4;
constexpr int32_t T = RUNTIME_MENU_TOGGLE, C = RUNTIME_MENU_CHOICE, A = RUNTIME_MENU_ACTION;

// Indexed by the stored value: 0 picks the first label, 1 the second. stored_value refuses
// anything else, so a new label needs a change there and in choice_count.
const char* const synthesis_labels[] = {"Legacy (default)", "Band-limited"};
const char* const shortcut_help = "Change bindings in the launcher's Controls page.";

// Rows keep plain pointers to the label and key buffers, so these must stay at a fixed address
// while the menu exists. Static storage gives that, and lets a label be rewritten in place without
// rebuilding the rows.
struct NesMenu {
    WindowUiHost host;
    RuntimeMenuItem items[nes_menu_item_capacity];
    int item_count;
    char shortcut_labels[binding_shortcut_count][96];
    char shortcut_keys[binding_shortcut_count][24];
    uint64_t quit_pressed_ms;  // 0 none
    RuntimeMenu* menu;
};
NesMenu nes_menu;

bool key_is(const RuntimeMenuItem* item, const char* key) { return item->key && std::strcmp(item->key, key) == 0; }

bool key_starts(const char* key, const char* prefix) { return std::strncmp(key, prefix, std::strlen(prefix)) == 0; }

const GameHooks* hooks() { return nes_menu.host.hooks; }

const RuntimeMenuItemOps* game_ops() { return hooks() ? hooks()->menu_item_ops : nullptr; }

// Rows past nes_menu_item_capacity are dropped without a message: with 128 stored, the 129th is
// ignored. The rows added last, such as save states and rewind, would be the first to go.
void add_item(const RuntimeMenuItem& item) {
    if (nes_menu.item_count < nes_menu_item_capacity) nes_menu.items[nes_menu.item_count++] = item;
}

RuntimeMenuItem row(const char* key, const char* section, const char* label, int32_t kind, const char* help) {
    RuntimeMenuItem item = {};
    item.key = key;
    item.section = section;
    item.label = label;
    item.help = help;
    item.kind = kind;
    // The zeroed item already has min 0, so toggles and choices start with the range 0 to 1 in
    // steps of 1. Actions carry no value and keep zeros.
    if (kind != RUNTIME_MENU_ACTION) item.max = item.step = 1;
    return item;
}

bool zapper_connected() {
    ZapperStatus status = {};
    machine_zapper_status(status);
    return status.port != 0;
}

// Runs once per nes_menu_create, so conditions tested here, such as a connected Zapper or a disk
// image, are fixed until the menu is created again. Resetting the count first lets a second
// creation start from an empty table.
void build_items() {
    NesMenu& m = nes_menu;
    m.item_count = 0;
    RuntimeMenuItem synthesis = row("audio.synthesis", "Audio", "Audio synthesis", C,
                                    "Applies immediately. Legacy keeps the current sound.");
    synthesis.choice_labels = synthesis_labels;
    synthesis.choice_count = 2;
    add_item(synthesis);
    add_item(row("cyc.vsync", "Graphics", "VSync", T,
                 "Wait for the display before each picture: no tearing. Not needed with FreeSync / G-Sync below the "
                 "monitor's top rate. Never slows the game (fast-forward skips it)."));
    // Passes the static copy of the host, not the caller's object, because the disk rows keep this
    // pointer after the call.
    if (m.host.disk_program) nes_menu_disk_build(&m.host, add_item);
    // The disk shortcut's row only means something with a disk image.
    for (int s = m.host.disk_program ? 0 : 1; s < binding_shortcut_count; ++s) {
        // Each key needs a buffer of its own since the row stores only the pointer. The number is
        // the shortcut's index in the settings, so skipping the disk shortcut makes the first key
        // "cyc.shortcut.1", not 0.
        std::snprintf(m.shortcut_keys[s], sizeof m.shortcut_keys[s], "cyc.shortcut.%d", s);
        add_item(row(m.shortcut_keys[s], "Controls", m.shortcut_labels[s], A, shortcut_help));
    }
    // The game's rows are copied in as they are. Their keys must avoid the runtime's prefixes, or
    // get, set and activate would treat them as runtime rows.
    if (hooks() && hooks()->menu_items)
        for (uint64_t i = 0; i < hooks()->menu_item_count; ++i) add_item(hooks()->menu_items[i]);
    if (zapper_connected()) {
        add_item(row("cyc.zapper.mouse", "Zapper", "Mouse aiming", T, "Aim with the mouse and fire with the left button."));
        add_item(row("cyc.zapper.crosshair", "Zapper", "Crosshair", T, "Show the aiming marker."));
    }
    add_item(row("cyc.quit", "System", "Quit", A, "Close the game (the disk save is written first)."));
    add_item(row("cyc.states", "System", "Save states", A, "Browse twelve save slots with thumbnails (F7)."));
    add_item(row("cyc.rewind", "System", "Rewind", A, "Choose an earlier moment and resume there (F8)."));
}

// Rewrites the text buffers behind existing rows. Without settings the shortcut labels keep their
// last content, but the disk texts are still refreshed because they do not depend on that check.
void update_texts() {
    NesMenu& m = nes_menu;
    if (m.host.disk_program) nes_menu_disk_update_texts();
    if (!m.host.settings) return;
    for (int s = 0; s < binding_shortcut_count; ++s) {
        const BindingPair& pair = m.host.settings->bindings.shortcut[s];
        char binding[64];
        // A shortcut counts as bound when either half of the pair is set; only a pair with neither
        // key nor pad reads "unbound".
        if (pair.key || pair.pad) config_binding_text(pair, binding, sizeof binding);
        else std::snprintf(binding, sizeof binding, "unbound");
        std::snprintf(m.shortcut_labels[s], sizeof m.shortcut_labels[s], "%s: %s", config_shortcut_label(s), binding);
    }
}

// The settings field behind a runtime key, or null.
int32_t* settings_field(const char* key) {
    WindowSettings* s = nes_menu.host.settings;
    if (!s) return nullptr;
    struct Field {
        const char* key;
        int32_t WindowSettings::*field;
    };
    // Maps keys to members, so get_value and set_value share one table. "display.view_mode" is
    // absent on purpose of both callers: they handle it first, since the game's hook takes part in
    // it.
    static const Field fields[] = {
        {"display.fullscreen", &WindowSettings::fullscreen},
        {"display.window_scale", &WindowSettings::window_scale},
        {"graphics.integer_scale", &WindowSettings::integer_scale},
        {"graphics.linear_filter", &WindowSettings::linear_filter},
        {"cyc.vsync", &WindowSettings::vsync},
        {"audio.enabled", &WindowSettings::audio_enabled},
        {"audio.volume", &WindowSettings::volume},
        {"audio.synthesis", &WindowSettings::audio_synthesis},
        {"cyc.zapper.mouse", &WindowSettings::zapper_mouse},
        {"cyc.zapper.crosshair", &WindowSettings::zapper_crosshair},
    };
    for (const Field& f : fields)
        if (std::strcmp(f.key, key) == 0) return &(s->*f.field);
    return nullptr;
}

int32_t clamp_value(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// The value a runtime setting takes, or false when the key refuses it.
bool stored_value(const char* key, int32_t value, int32_t* out) {
    // Ranged settings are pulled to the nearest limit rather than refused: a volume of 130 is
    // stored as 100, and a window scale of 0 as 1.
    if (std::strcmp(key, "display.fullscreen") == 0) *out = clamp_value(value, 0, 2);
    else if (std::strcmp(key, "display.window_scale") == 0) *out = clamp_value(value, 1, 8);
    else if (std::strcmp(key, "audio.volume") == 0) *out = clamp_value(value, 0, 100);
    else if (std::strcmp(key, "audio.synthesis") == 0) {
        // Refused instead of clamped: a value of 2 makes set_value return 0 with the old setting
        // kept and nothing applied.
        if (value != 0 && value != 1) return false;
        *out = value;
    } else *out = value ? 1 : 0;
    return true;
}

// Returns 1 with *value filled, or 0 when the key has no value to show. A null key is not a game
// key, so it passes the first test and must be stopped before the string comparisons below.
int get_value(void*, const RuntimeMenuItem* item, int32_t* value) {
    if (nes_menu_is_game_key(item->key)) {
        const RuntimeMenuItemOps* ops = game_ops();
        return ops && ops->get ? ops->get(ops->user_data, item, value) : 0;
    }
    if (!item->key) return 0;
    if (nes_menu_disk_owns(item->key)) return nes_menu_disk_get(item, value);
    if (std::strcmp(item->key, "display.view_mode") == 0) {
        // The game's own answer wins over the saved setting, so the row shows the mode in use even
        // if the two differ.
        if (hooks() && hooks()->get_view_mode) *value = hooks()->get_view_mode(hooks()->user_data);
        else if (nes_menu.host.settings) *value = nes_menu.host.settings->view_mode;
        else return 0;
        return 1;
    }
    const int32_t* field = settings_field(item->key);
    if (!field) return 0;
    *value = *field;
    return 1;
}

// Game and disk keys return early, so only window settings reach the apply step at the end.
// Writing to disk is left to changed.
int set_value(void*, const RuntimeMenuItem* item, int32_t value) {
    if (nes_menu_is_game_key(item->key)) {
        const RuntimeMenuItemOps* ops = game_ops();
        return ops && ops->set ? ops->set(ops->user_data, item, value) : 0;
    }
    if (!item->key) return 0;
    // The drive is no setting: its rows act on it (and the features apply themselves).
    if (nes_menu_disk_owns(item->key)) return nes_menu_disk_set(item, value);
    WindowSettings* settings = nes_menu.host.settings;
    if (std::strcmp(item->key, "display.view_mode") == 0) {
        // The game must accept the mode before it is stored; a refusal leaves the setting as it
        // was.
        if (!settings || !hooks() || !hooks()->set_view_mode || !hooks()->set_view_mode(hooks()->user_data, value))
            return 0;
        settings->view_mode = value;
    } else {
        int32_t* field = settings_field(item->key);
        int32_t stored = 0;
        if (!field || !stored_value(item->key, value, &stored)) return 0;
        *field = stored;  // apply_settings hands synthesis and the rest to the machine and the window
    }
    if (nes_menu.host.apply_settings) nes_menu.host.apply_settings();
    return 1;
}

void close_menu() { runtime_menu_close(nes_menu.menu); }

// The first press arms the timer and returns 0, and a second one inside the window quits. With a
// first press at 10000 ms, one at 12999 quits, while one at 13000 is too late and arms the timer
// again.
int quit_pressed() {
    NesMenu& m = nes_menu;
    const uint64_t now = m.host.clock_ms ? m.host.clock_ms() : 0;
    if (m.quit_pressed_ms && now - m.quit_pressed_ms <= nes_menu_quit_window_ms) {
        m.quit_pressed_ms = 0;
        if (m.host.quit) m.host.quit();
        return 1;
    }
    m.quit_pressed_ms = now ? now : 1;  // 0 means no press
    runtime_menu_toast(m.menu, "Press again to quit");
    return 0;
}

// Returns nonzero when the action was carried out. Actions that hand the screen to something else
// close the menu, but only after they succeed, so a refusal leaves the user where they were.
int activate(void*, const RuntimeMenuItem* item) {
    NesMenu& m = nes_menu;
    if (nes_menu_is_game_key(item->key)) {
        const RuntimeMenuItemOps* ops = game_ops();
        if (!ops || !ops->activate || !ops->activate(ops->user_data, item)) return 0;
        // The game opened an overlay of its own.
        if (hooks()->overlay_wants_input && hooks()->overlay_wants_input(hooks()->user_data)) close_menu();
        return 1;
    }
    if (key_is(item, "system.resume")) {
        close_menu();
        return 1;
    }
    if (key_is(item, "cyc.states") || key_is(item, "cyc.rewind")) {
        if (!states_open_panel(key_is(item, "cyc.rewind"))) return 0;
        close_menu();
        return 1;
    }
    // Without a host callback the row matches nothing further down and ends in the final return 0.
    if (key_is(item, "system.save_state") && m.host.save_state) {
        const bool saved = m.host.save_state();
        runtime_menu_toast(m.menu, saved ? "State saved" : "The state was not saved");
        return saved;
    }
    if (key_is(item, "system.load_state") && m.host.load_state) {
        const bool loaded = m.host.load_state();
        runtime_menu_toast(m.menu, loaded ? "State loaded" : "No state to load for this game");
        // A loaded state returns the player to the game; a failed load keeps the menu open under
        // the toast.
        if (loaded) close_menu();
        return loaded;
    }
    if (key_is(item, "cyc.quit")) return quit_pressed();
    if (nes_menu_disk_owns(item->key)) return nes_menu_disk_activate(item);
    return 0;
}

// Rows are enabled unless a rule here says otherwise, and game rows without an is_enabled hook
// count as enabled too.
int item_enabled(void*, const RuntimeMenuItem* item) {
    const NesMenu& m = nes_menu;
    if (nes_menu_is_game_key(item->key)) {
        const RuntimeMenuItemOps* ops = game_ops();
        return ops && ops->is_enabled ? ops->is_enabled(ops->user_data, item) : 1;
    }
    // Both directions of the in-memory state are required. A missing states_allowed callback means
    // no restriction, not a ban.
    if (key_is(item, "cyc.states") || key_is(item, "cyc.rewind"))
        return m.host.save_to_memory && m.host.load_from_memory && (!m.host.states_allowed || m.host.states_allowed());
    if (item->key && key_starts(item->key, "cyc.shortcut.")) return 0;  // changed in the launcher only
    // Any fullscreen value other than 0 disables the row, so modes 1 and 2 behave alike here.
    if (key_is(item, "display.window_scale")) return !m.host.settings || m.host.settings->fullscreen == 0;
    if (nes_menu_disk_owns(item->key)) return nes_menu_disk_enabled(item);
    return 1;
}

void changed(void*) {
    if (nes_menu.host.save_settings) nes_menu.host.save_settings();
}

void on_open(void*, int open) {
    // Cleared on opening and on closing, so a first Quit press cannot be completed after the menu
    // was closed and reopened.
    nes_menu.quit_pressed_ms = 0;
    if (open) update_texts();
}

}  // namespace

// Routes each callback above. "cyc.quit" belongs to the runtime, while a key such as "hud.scale"
// belongs to the game.
bool nes_menu_is_game_key(const char* key) {
    if (!key) return false;
    for (const char* prefix : {"cyc.", "display.", "graphics.", "audio.", "system."})
        if (key_starts(key, prefix)) return false;
    return true;
}

RuntimeMenu* nes_menu_create(const WindowUiHost& host) {
    NesMenu& m = nes_menu;
    m.host = host;
    m.quit_pressed_ms = 0;
    // Building comes first because it sets up the disk rows' host and keys; the texts are then
    // filled before the model sees the rows.
    build_items();
    update_texts();
    RuntimeMenuStandardConfig config = {};
    config.base.title = host.title;
    config.base.subtitle = host.disk_program ? "FAMICOM DISK SYSTEM" : "NES";
    config.base.console_code = "nes";
    config.base.accept_label = "Enter / A";
    config.base.back_label = "Backspace / B";
    config.base.ops = {nullptr, get_value, set_value, activate, item_enabled};
    config.base.changed = changed;
    config.base.on_open = on_open;
    config.capability_mask = standard_mask;
    // Both a nonzero count and a setter are needed, since set_value refuses a view mode without
    // the setter.
    if (hooks() && hooks()->view_mode_count && hooks()->set_view_mode) {
        config.capability_mask |= view_mode_capability;
        config.view_mode_mask = hooks()->view_mode_count;
    }
    config.extra_items = m.items;
    config.extra_count = uint64_t(m.item_count);
    m.menu = runtime_menu_create_standard(&config);
    return m.menu;
}

void nes_menu_destroy() {
    runtime_menu_free(nes_menu.menu);
    // Cleared so that toggling, navigating and refreshing become no-ops after the menu is freed.
    nes_menu.menu = nullptr;
}

RuntimeMenu* nes_menu_get() { return nes_menu.menu; }

void nes_menu_refresh_status() {
    if (nes_menu.menu) update_texts();
}

// The menu, the states panel and the game's own overlay can each claim the input, and one of them
// is enough.
bool nes_menu_captures_input() {
    if (runtime_menu_is_open(nes_menu.menu) || states_panel_open()) return true;
    const GameHooks* h = hooks();
    return h && h->overlay_wants_input && h->overlay_wants_input(h->user_data);
}

void nes_menu_toggle() {
    RuntimeMenu* menu = nes_menu.menu;
    if (!menu) return;
    // The states panel is tested first, so one press closes it and returns to the game instead of
    // opening the menu on top.
    if (states_panel_open()) states_close_panel();
    else if (runtime_menu_is_open(menu)) runtime_menu_close(menu);
    else runtime_menu_open(menu);
}

bool nes_menu_open_states(bool rewind) {
    // The panel is opened before the menu closes, so if it refuses, the menu stays as it was.
    if (!nes_menu.menu || !states_open_panel(rewind)) return false;
    runtime_menu_close(nes_menu.menu);
    return true;
}

// Dropped while the states panel or the game's overlay takes input, so a key meant for them does
// not also move the menu cursor.
void nes_menu_navigate(int32_t code, int repeat) {
    const GameHooks* h = hooks();
    if (!nes_menu.menu || states_panel_open() || (h && h->overlay_wants_input && h->overlay_wants_input(h->user_data)))
        return;
    runtime_menu_navigate(nes_menu.menu, code, 1, repeat);
}

void nes_menu_set_notice(const char* title, const char* body) { runtime_menu_set_notice(nes_menu.menu, title, body); }
