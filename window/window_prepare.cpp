// Before SDL starts: the settings from config.ini (created on the first
// run), the two Zapper keys of keybinds.ini, the mods folder, and the view
// mode, and the launcher unless it is switched off.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/model/launcher_helpers.h"

#include "runtime/build_identity.h"
#include "runtime/diagnostics_log.h"
#include "runtime/disk_image_detect.h"
#include "runtime/game_adapter.h"
#include "session/session.h"
#include "window/launch_bridge.h"
#include "window/window_present.h"
#include "window/window_state.h"

WindowState window_state;

namespace {

// The hooks are looked up at call time, so window_prepare_start must set window_state.hooks before
// it reads the settings. Without a config_read hook the key is dropped.
void read_game_key(uint64_t, const char* key, const char* value) {
    const GameHooks* hooks = window_state.hooks;
    if (hooks && hooks->config_read) hooks->config_read(hooks->user_data, key, value);
}

void write_game_keys(uint64_t, FILE* file) {
    const GameHooks* hooks = window_state.hooks;
    if (hooks && hooks->config_write) hooks->config_write(hooks->user_data, file);
}

const GameConfigAdapter game_config = {0, read_game_key, write_game_keys};

// keybinds.ini belongs to the launcher; the window takes only the Zapper
// keys from it, and only those config.ini leaves unset.
void take_keybinds_zapper_keys(WindowSettings& settings) {
    char path[window_path_capacity + 16];
    std::snprintf(path, sizeof path, "%s/keybinds.ini", config_default_folder());
    WindowSettings keybinds;
    window_settings_defaults(keybinds);
    // When the file cannot be read, the Zapper settings stay as config.ini or the defaults left
    // them.
    if (!window_settings_read(keybinds, path, nullptr, nullptr)) return;
    // Bit 0 of zapper_keys_set marks the mouse key as given, bit 1 the crosshair key. With 1 from
    // config.ini and 3 from keybinds.ini, only the crosshair is taken over.
    if (!(settings.zapper_keys_set & 1) && (keybinds.zapper_keys_set & 1)) settings.zapper_mouse = keybinds.zapper_mouse;
    if (!(settings.zapper_keys_set & 2) && (keybinds.zapper_keys_set & 2))
        settings.zapper_crosshair = keybinds.zapper_crosshair;
}

// The 2 goes out unchanged as window_prepare_start's result, where anything but 0 and 1 is a
// failure. The log gets its line even when no box can be shown.
int mods_failure(const char* text, bool start_failed) {
    if (start_failed) diag_warn("%s\n", text);
    else std::fprintf(stderr, "%s\n", text);
    diag_log("error title=%s text=%s", "Mods", text);
    if (window_error_boxes_possible()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Mods", text, nullptr);
    return 2;
}

// CORVANE_NO_LAUNCHER set, not empty and not "0...", an option, or
// [Launcher] SkipLauncher keeps the launcher away.
bool launcher_skipped(const WindowSettings& settings) {
    const char* off = std::getenv("CORVANE_NO_LAUNCHER");
    // The variable can only switch the launcher off: when empty or starting with 0 it leaves the
    // choice to the option and the setting.
    if (off && *off && off[0] != '0') return true;
    return launcher_should_skip(window_options.launcher_mode, settings.skip_launcher) != 0;
}

// The ROM path is passed on by address, so the launcher can replace it; window_prepare_start reads
// it again afterwards.
int run_launcher(const char** rom_path, const char* fds_bios) {
    WindowState& ws = window_state;
    BridgeBiosRecord bios{};
    std::snprintf(bios.cli_path, sizeof bios.cli_path, "%s", fds_bios ? fds_bios : "");
    std::snprintf(bios.config_path, sizeof bios.config_path, "%s", window_options.config_path);
    bios.expected_crc = runtime_build_identity().expected_bios_crc32;
    // The path may still be null here, which counts as no disk program.
    const bool disk_program = *rom_path && disk_image_detect(*rom_path) > 0;
    const int result = bridge_run_launcher(ws.settings, window_options.config_path, ws.hooks, rom_path, disk_program,
                                           &bios, static_cast<const PlinthLauncherCModProvider*>(vek_mods_catalog()));
    diag_log("launcher handoff result=%d", result);
    // Saved whatever the result, so that settings changed in the launcher are kept even when the
    // user closes it without starting.
    window_save_settings();
    return result;
}

// A negative setting means not given and becomes 0xFF; 0 and 1 pass through unchanged.
uint8_t hle_byte(int8_t value) { return value < 0 ? 0xFF : uint8_t(value); }

}  // namespace

const GameConfigAdapter* window_game_config() { return &game_config; }

// Saving goes through the session, so the settings host must be installed first. A failure is only
// printed, and the caller carries on.
void window_save_settings() {
    const SessionResult saved = session_settings_save();
    if (!saved.ok) std::fprintf(stderr, "%s\n", saved.message);
}

int window_prepare_start(const char** rom_path, const char* fds_bios, uint8_t hle_settings[2], const char** bios_path) {
    WindowState& ws = window_state;
    ws.hooks = vek_hooks();
    // A path given with --config is already in the options and wins over the default.
    if (!window_options.config_path[0])
        std::snprintf(window_options.config_path, sizeof window_options.config_path, "%s", config_default_path());
    WindowSettings& settings = ws.settings;
    const SessionSettingsHost settings_host = {&settings, window_options.config_path, &game_config,
                                               window_apply_settings};
    session_install_settings(&settings_host);
    // Defaults come first, then the game's binding profile, then the file, so that what the player
    // wrote in config.ini overrides both.
    window_settings_defaults(settings);
    const BindingProfile* profile = ws.hooks ? ws.hooks->binding_profile : nullptr;
    bindings_apply_profile(settings.bindings, profile);
    const bool read = window_settings_read(settings, window_options.config_path, stderr, &game_config);
    window_settings_apply_profile(settings, profile);
    bindings_drop_invalid_codes(settings.bindings);
    take_keybinds_zapper_keys(settings);
    // Comes after the profile and the keybinds.ini keys are merged in, so a newly created file
    // holds those values too.
    if (!read) window_save_settings();

    char message[600] = "";
    char mods_folder[window_path_capacity + 8];
    std::snprintf(mods_folder, sizeof mods_folder, "%s/mods", config_default_folder());
    // Mods are loaded before the launcher because it is handed their catalog. The selected ones
    // start only after it, when the ROM path is final.
    if (!vek_mods_load_root(mods_folder, message, sizeof message)) return mods_failure(message, false);
    if (!launcher_skipped(settings)) {
        const int launcher = run_launcher(rom_path, fds_bios);
        // A closed or failed launcher ends the preparation here, with hle_settings and bios_path
        // not yet written.
        if (launcher != 0) return launcher;
    }
    if (!vek_mods_start_selected(*rom_path, message, sizeof message)) return mods_failure(message, true);
    SDL_version version;
    SDL_GetVersion(&version);
    diag_log("settings scale=%d fullscreen=%d integer=%d linear=%d audio=%d volume=%d skip_launcher=%d view=%d "
             "SDL=%u.%u.%u platform=%s",
             settings.window_scale, settings.fullscreen, settings.integer_scale, settings.linear_filter,
             settings.audio_enabled, settings.volume, settings.skip_launcher, settings.view_mode, version.major,
             version.minor, version.patch, SDL_GetPlatform());
    // View mode 0 is not passed on, so the game then keeps the mode it has.
    if (ws.hooks && ws.hooks->set_view_mode && settings.view_mode != 0)
        ws.hooks->set_view_mode(ws.hooks->user_data, settings.view_mode);
    // The BIOS path handed back below is the settings' own text, not a copy, so a later change to
    // the settings shows through it.
    hle_settings[0] = hle_byte(settings.fds_auto_swap);
    hle_settings[1] = hle_byte(settings.fds_fast_load);
    *bios_path = settings.fds_bios[0] ? settings.fds_bios : nullptr;
    return 0;
}
